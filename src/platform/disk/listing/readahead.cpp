/*
 * Hands the program directory listings that workers read ahead of need. Directories are queued
 * first; a later take either yields a listing with its open descriptor, or -1, and then nothing
 * has been noted in the directory's names. A taken listing is reconciled with the names the
 * directory already has, and its descriptor comes back through closeListedDirectory.
 */
#include "platform/disk/listing/readahead.h"

#include <unistd.h>

#include <memory>

#include "platform/disk/listing/readahead_jobs.h"
#include "platform/disk/listing/readahead_queue.h"

namespace zelkor::platform {

namespace {

std::uint32_t listingsTaken = 0;

ReadAhead readAhead;

}  // namespace

void readAheadSubdirectories(const DriveRoot& root, std::string_view hostPath,
                             const std::vector<QueuedDirectory>& directories) {
    readAhead.queue(root, hostPath, directories);
}

namespace {

// A listing a worker wrote lies in another core's cache: its entries and their names are asked
// for now, so that they arrive while the listing is checked, instead of a line at a time while
// the search hands them out.
void fetchAhead(const DirectoryListing& listing) {
    auto fetch = [](const void* data, std::size_t bytes) {
        const char* at = static_cast<const char*>(data);
        for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
    };
    fetch(listing.entries.data(), listing.entries.size() * sizeof(ListedEntry));
    fetch(listing.shortTexts.data(), listing.shortTexts.size() * sizeof(BoundedText<12>));
}

}  // namespace

int takeReadAhead(const DirectoryIdentity& identity, const DriveRoot& root, DirectoryNames& names,
                  DirectoryListing& listing, bool everySubdirectory, bool& subdirectoriesQueued,
                  std::string* hostPath) {
    subdirectoriesQueued = false;
    if (readAhead.idle()) return -1;
    std::shared_ptr<ReadAheadJob> job = readAhead.take(identity, root, everySubdirectory, subdirectoriesQueued);
    if (!job || !job->usable) return -1;
    fetchAhead(job->listing);
    if (!unchangedSinceRead(*job)) return -1;
    ++listingsTaken;
    readAhead.noteTaken(job->listing.entries.size());
    // With no earlier names to respect, the worker's names stand, and records it already packed
    // are moved in whole.
    if (names.records.empty()) {
        if (job->named) {
            names.records = std::move(job->keptRecords);
        } else {
            applyShortNames(job->listing, job->codes, job->records);
            keepNamingRecords(names, job->records);
        }
    } else {
        // The worker named without the directory's earlier records, so its texts and subdirectory
        // table may disagree with them. Clearing named steers the step below to the table-less
        // noteSubdirectories; clearing shortTexts matters because writeDosName prefers a carried
        // text to the code.
        job->named = false;
        job->listing.shortTexts.clear();
        NameRecords& records = namingRecords(names);
        giveListingShortNames(job->listing, records, job->codes);  // names it had keep
        applyShortNames(job->listing, job->codes, records);
        // Kept only after applyShortNames, which with long names still adds to the records.
        keepNamingRecords(names, records);
    }
    if (job->named) {
        noteSubdirectories(names, job->listing, job->subdirectories);
    } else {
        noteSubdirectories(names, job->listing);
    }
    // Moved last, since noteSubdirectories reads the entries and host names.
    listing = std::move(job->listing);
    if (hostPath != nullptr) hostPath->assign(job->hostPath);
    int fd = job->fd;
    // The descriptor is now the caller's, so the job gives it up before being retired.
    job->fd = -1;
    readAhead.retire(job);
    return fd;
}

void dropReadAhead() {
    if (!readAhead.idle()) readAhead.drop();
}

void releaseReadAhead() {
    if (!readAhead.idle()) readAhead.release();
}

void stopReadAhead() {
    readAhead.stop();
    listingsTaken = 0;
}

std::uint32_t readAheadListingsTaken() { return listingsTaken; }

std::size_t readAheadListingsReady() { return readAhead.ready(); }

void closeListedDirectory(int fd, DirectoryListing& listing) {
    // A true result from retire means the queue took the descriptor, so it must not be closed here
    // too.
    if (fd < 0 || (!readAhead.idle() && readAhead.retire(fd, listing))) return;
    close(fd);
}

}  // namespace zelkor::platform
