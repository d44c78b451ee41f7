/*
 * Reads an open directory into a listing and finds names in it. Reading collects names and kinds,
 * sorts the entries by host name, has short names given and drops entries that got none. Names lie
 * back to back in one string, and entries refer to them by offset. An optional hash index over the
 * short codes speeds up later lookups; without it they scan. All reads share one buffer, so two
 * must not overlap.
 */
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/disk.h"

namespace zelkor::platform {

namespace {

// One getdents buffer for every listing: large enough that a directory of a few thousand
// entries is read in one or two calls.
alignas(8) char direntBuffer[64 * 1024];

// Packs the first eight bytes with the first one highest, zero padded, so comparing numbers orders
// names as comparing bytes does: "ab" gives 0x6162000000000000, below 0x6200000000000000 for "b".
std::uint64_t sortKeyOf(std::string_view name) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), 8));
    std::uint64_t key = 0;
    for (unsigned char b : bytes) key = key << 8 | b;
    return key;
}

// Examines an entry whose kind the directory does not make final: a directory must lie on
// the drive's file system, and an entry of unknown kind gets its kind. False leaves it out.
bool examineEntry(int fd, const char* name, const DriveRoot& root, ListedEntry& entry) {
    struct statx sx {};
    // A symbolic link is described itself, not its target, and the query triggers no automount.
    if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MODE | STATX_MNT_ID, &sx) != 0) {
        return false;  // gone since the directory was read
    }
    if (S_ISDIR(sx.stx_mode)) {
        if (!onDriveFileSystem(root, sx)) return false;
        entry.kind = EntryKind::directory;
        entry.readOnly = (sx.stx_mode & S_IWUSR) == 0 ? 1 : 0;
    } else {
        entry.kind = S_ISREG(sx.stx_mode) ? EntryKind::regular : EntryKind::other;
    }
    return true;
}

// Callback through which the short-name step reads host names by position; context must be the
// listing.
std::string_view listedName(const void* context, std::size_t index) {
    const auto* listing = static_cast<const DirectoryListing*>(context);
    return listing->hostName(listing->entries[index]);
}

// Mixes the high bits into the low ones, since the index mask keeps only the low bits.
std::uint64_t spread(std::uint64_t code) {
    code ^= code >> 31;
    code *= 0x9E3779B97F4A7C15ULL;
    return code ^ (code >> 29);
}

}  // namespace

std::int16_t readDirectory(int fd, const DriveRoot& root, NameRecords& records, DirectoryListing& listing) {
    listing.names.clear();
    listing.entries.clear();
    listing.byCode.clear();
    // Rewinds, so a descriptor that was read before lists from the start again.
    if (lseek(fd, 0, SEEK_SET) < 0) return kPathNotFound;
    while (true) {
        long got = getdents64(fd, direntBuffer, sizeof direntBuffer);
        // On this return the listing may hold entries still unsorted and without short codes.
        if (got < 0) return errno == EACCES || errno == EPERM ? kAccessDenied : kPathNotFound;
        if (got == 0) break;
        for (long at = 0; at < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(direntBuffer + at);
            // Advancing before any test lets every continue below move on to the next record.
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            std::size_t length = std::strlen(name);
            ListedEntry entry{};
            // An offset stays valid when the growing string moves its storage; a pointer would
            // not.
            entry.nameOffset = static_cast<std::uint32_t>(listing.names.size());
            entry.nameLength = static_cast<std::uint8_t>(length);
            switch (d->d_type) {
                case DT_REG: entry.kind = EntryKind::regular; break;
                case DT_LNK: case DT_FIFO: case DT_SOCK: case DT_CHR: case DT_BLK:
                    entry.kind = EntryKind::other;
                    break;
                default:
                    // Directories and unknown kinds come here. Nothing has been appended yet, so a
                    // skipped entry leaves no trace.
                    if (!examineEntry(fd, name, root, entry)) continue;
            }
            // The field holds the sort key for now; the short code replaces it after the sort.
            entry.code = sortKeyOf({name, length});
            listing.names.append(name, length);
            listing.entries.push_back(entry);
        }
    }

    // Taken only after the last append, so the pointer holds during the sort.
    const char* names = listing.names.data();
    std::sort(listing.entries.begin(), listing.entries.end(), [names](const ListedEntry& a, const ListedEntry& b) {
        // Equal keys mean the first eight bytes agree, so only then are the full names compared.
        if (a.code != b.code) return a.code < b.code;
        return compareText({names + a.nameOffset, a.nameLength}, {names + b.nameOffset, b.nameLength}) < 0;
    });

    std::vector<ShortCode> codes;
    giveShortNames(HostNameList{&listing, listing.entries.size(), listedName}, records, codes);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        if (codes[i] == kNoShortName) continue;
        // kept never passes i, so no unread entry is overwritten and the host name order stays.
        listing.entries[kept] = listing.entries[i];
        listing.entries[kept++].code = codes[i];
    }
    listing.entries.resize(kept);
    return kDosOk;
}

void indexByShortName(DirectoryListing& listing) {
    // A power of two lets a mask replace the remainder, and at least half the slots stay free, so
    // each probe ends: 9 entries get 32 slots.
    std::size_t size = 16;
    while (size < listing.entries.size() * 2) size *= 2;
    listing.byCode.assign(size, 0);
    std::size_t mask = size - 1;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        std::size_t slot = spread(listing.entries[i].code) & mask;
        while (listing.byCode[slot] != 0) slot = (slot + 1) & mask;
        // Stores position + 1, because 0 marks a free slot. The index must be rebuilt when entries
        // move.
        listing.byCode[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

std::int32_t findListedEntry(const DirectoryListing& listing, std::string_view component) {
    std::int32_t found = -1;
    // A component with a short code is sought by that code alone, any other by its exact host
    // name.
    ShortCode code = shortCodeOf(component);
    if (code != kNoShortName) {
        if (!listing.byCode.empty()) {
            std::size_t mask = listing.byCode.size() - 1;
            for (std::size_t slot = spread(code) & mask; listing.byCode[slot] != 0; slot = (slot + 1) & mask) {
                std::uint32_t i = listing.byCode[slot] - 1;
                if (listing.entries[i].code == code) {
                    found = static_cast<std::int32_t>(i);
                    break;
                }
            }
        } else {
            // Entries are ordered by host name, not by code, so a search by code has to scan.
            for (std::size_t i = 0; i < listing.entries.size() && found < 0; ++i) {
                if (listing.entries[i].code == code) found = static_cast<std::int32_t>(i);
            }
        }
    } else {
        // Needs the order readDirectory left; the lower bound is only a candidate until the names
        // match.
        auto it = std::lower_bound(listing.entries.begin(), listing.entries.end(), component,
                                   [&listing](const ListedEntry& e, std::string_view c) {
                                       return compareText(listing.hostName(e), c) < 0;
                                   });
        if (it != listing.entries.end() && sameText(listing.hostName(*it), component)) {
            found = static_cast<std::int32_t>(it - listing.entries.begin());
        }
    }
    // An entry marked gone keeps its place, so positions in the index hold, but it is reported as
    // absent.
    if (found >= 0 && listing.entries[static_cast<std::size_t>(found)].kind == EntryKind::gone) return -1;
    return found;
}

}  // namespace zelkor::platform
