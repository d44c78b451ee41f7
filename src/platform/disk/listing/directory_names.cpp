#include "platform/disk/listing/directory_names.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"

namespace zelkor::platform {

namespace {

// Every directory's record, by identity. The records lie in blocks that never move (the tables
// keep their addresses), in the order the directories were first seen; a table of record numbers,
// open-addressed and at most three quarters full, finds them, so that finding a record or adding one looks
// at one place of memory besides the record in most cases (a scan adds one for every directory
// it reads, and 4 bytes a place keep the table small beside them).
constexpr std::size_t kRecordsPerBlock = 256;
std::vector<std::unique_ptr<DirectoryNames[]>> recordBlocks;
std::size_t recordCount = 0;

constexpr std::uint32_t kFreePlace = 0;  // else the record's number plus one
std::vector<std::uint32_t> registry;     // a power of two long
int registryBits = 0;

DirectoryNames& recordNumber(std::uint32_t number) {
    return recordBlocks[number / kRecordsPerBlock][number % kRecordsPerBlock];
}

std::size_t slotFor(const DirectoryIdentity& d) {
    std::uint64_t h = (static_cast<std::uint64_t>(d.inode) ^ (static_cast<std::uint64_t>(d.device) << 40)) *
                      0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> (64 - registryBits));
}

void placeInRegistry(std::uint32_t number) {
    const std::size_t mask = registry.size() - 1;
    std::size_t at = slotFor(recordNumber(number).identity);
    while (registry[at] != kFreePlace) at = (at + 1) & mask;
    registry[at] = number + 1;
}

void growRegistry() {
    registryBits = std::max(registryBits + 1, 10);
    registry.assign(std::size_t{1} << registryBits, kFreePlace);
    for (std::size_t number = 0; number < recordCount; ++number) placeInRegistry(static_cast<std::uint32_t>(number));
}

void newRecord(const DirectoryIdentity& identity) {
    if (recordCount % kRecordsPerBlock == 0) recordBlocks.push_back(std::make_unique<DirectoryNames[]>(kRecordsPerBlock));
    recordBlocks.back()[recordCount++ % kRecordsPerBlock].identity = identity;
}

std::uint64_t lookupClock = 0;
std::uint32_t namingRound = 0;
std::size_t keptEntries = 0;
std::uint64_t tablesVersion = 0;

// The kept listings, by record, and the same by their last lookup, so that the budget finds the
// one to drop without a walk.
struct KeptListing {
    std::unique_ptr<DirectoryListing> listing;
    std::uint64_t lastLookup = 0;
};
std::unordered_map<const DirectoryNames*, KeptListing> keptListings;
std::map<std::uint64_t, const DirectoryNames*> keptByLookup;

// About 30 bytes a kept entry: every directory a deletion walks through is kept, at about half of
// what the catalog takes: for any drive of up to a million entries, and for a larger one up to
// the entries the round listed (each directory's first listing), so that a deletion of a whole
// drive reads each directory once whatever its size.
constexpr std::size_t kKeptEntryBudget = std::size_t{1} << 20;
std::size_t entriesListed = 0;
std::size_t budgetSet = 0;  // a test's, in place of the budget above; 0: none

std::size_t keptEntryBudget() {
    return budgetSet != 0 ? budgetSet : std::max(kKeptEntryBudget, entriesListed);
}

void dropKept(const DirectoryNames& names) {
    auto it = keptListings.find(&names);
    if (it == keptListings.end()) return;
    keptEntries -= it->second.listing->entries.size();
    keptByLookup.erase(it->second.lastLookup);
    keptListings.erase(it);
}

void noteLookup(KeptListing& kept, const DirectoryNames& names) {
    keptByLookup.erase(kept.lastLookup);
    kept.lastLookup = ++lookupClock;
    keptByLookup.emplace(kept.lastLookup, &names);
}

// Beyond the budget the most recently used listings other than the one in use go first: the
// deletion walks its files in name order, which visits the directories round and round, and
// for that round it is the listings kept longest that are asked for again soonest.
void keepWithinBudget(const DirectoryNames& inUse) {
    while (keptEntries > keptEntryBudget()) {
        auto newest = keptByLookup.rbegin();
        if (newest != keptByLookup.rend() && newest->second == &inUse) ++newest;
        if (newest == keptByLookup.rend()) return;
        dropKept(*newest->second);
    }
}

// The one set of records a naming works with (the program's thread alone names).
NameRecords workingRecords;

}  // namespace

namespace {

// The number of the record of a directory, made when there is none yet.
std::uint32_t recordOf(const DirectoryIdentity& directory) {
    if (4 * (recordCount + 1) > 3 * registry.size()) growRegistry();
    const std::size_t mask = registry.size() - 1;
    for (std::size_t at = slotFor(directory);; at = (at + 1) & mask) {
        std::uint32_t place = registry[at];
        if (place == kFreePlace) {
            registry[at] = static_cast<std::uint32_t>(recordCount + 1);
            newRecord(directory);
            return static_cast<std::uint32_t>(recordCount - 1);
        }
        if (recordNumber(place - 1).identity == directory) return place - 1;
    }
}

}  // namespace

DirectoryNames& directoryNames(const DirectoryIdentity& directory) { return recordNumber(recordOf(directory)); }

std::uint32_t directoryNamesNumber(const DirectoryIdentity& directory) { return recordOf(directory) + 1; }

DirectoryNames* numberedDirectoryNames(std::uint32_t number) {
    return number >= 1 && number <= recordCount ? &recordNumber(number - 1) : nullptr;
}

DirectoryNames& namesOf(const SubdirectoryName& sub) { return directoryNames(sub.identity); }

NameRecords& namingRecords(const DirectoryNames& names) {
    names.records.unpack(workingRecords);
    return workingRecords;
}

void keepNamingRecords(DirectoryNames& names, const NameRecords& records) { names.records.keep(records); }

void forgetAllDirectoryNames() {
    registry = {};
    registryBits = 0;
    keptListings.clear();
    keptByLookup.clear();
    recordBlocks.clear();
    recordCount = 0;
    keptEntries = 0;
    entriesListed = 0;
    lookupClock = 0;
    namingRound = 0;
    ++tablesVersion;
}

// The kept listings were read before the scan: what the scan finds is what a lookup must see.
void beginNamingRound() {
    ++namingRound;
    ++tablesVersion;
    entriesListed = 0;
    keptListings.clear();
    keptByLookup.clear();
    keptEntries = 0;
}

std::uint64_t subdirectoryTablesVersion() { return tablesVersion; }

std::int16_t listDirectory(int fd, const DriveRoot& root, DirectoryNames& names, DirectoryListing& listing) {
    NameRecords& records = namingRecords(names);
    std::int16_t code = readDirectory(fd, root, records, listing);
    if (code != kDosOk) return code;
    keepNamingRecords(names, records);
    noteSubdirectories(names, listing);
    return kDosOk;
}

namespace {

bool byCode(const SubdirectoryName& a, const SubdirectoryName& b) { return a.code < b.code; }
bool byHostName(const SubdirectoryName& a, const SubdirectoryName& b) { return compareText(a.hostName, b.hostName) < 0; }

// In the first count records of the table, which are in order.
const SubdirectoryName* withCode(const std::vector<SubdirectoryName>& table, std::size_t count, ShortCode code) {
    auto end = table.begin() + static_cast<std::ptrdiff_t>(count);
    auto it = std::lower_bound(table.begin(), end, code, [](const SubdirectoryName& s, ShortCode c) { return s.code < c; });
    return it != end && it->code == code ? &*it : nullptr;
}

const SubdirectoryName* withHostName(const std::vector<SubdirectoryName>& table, std::size_t count,
                                     std::string_view host) {
    auto end = table.begin() + static_cast<std::ptrdiff_t>(count);
    auto it = std::lower_bound(table.begin(), end, host,
                               [](const SubdirectoryName& s, std::string_view h) { return compareText(s.hostName, h) < 0; });
    return it != end && sameText(it->hostName, host) ? &*it : nullptr;
}

// A short name and its host name belong to each other for the run, so either tells a
// subdirectory already in the table: the code in a table by short name, the host name in one by
// host name (long names).
const SubdirectoryName* alreadyThere(const std::vector<SubdirectoryName>& table, std::size_t count,
                                     const DirectoryListing& listing, const ListedEntry& entry) {
    if (count == 0) return nullptr;
    return longNames() ? withHostName(table, count, listing.hostName(entry)) : withCode(table, count, entry.code);
}

// Adds the listing's subdirectories that the first known records of the table lack, and orders
// the table again.
void addSubdirectories(std::vector<SubdirectoryName>& table, const DirectoryListing& listing) {
    const std::size_t known = table.size();
    for (const ListedEntry& entry : listing.entries) {
        if (entry.kind != EntryKind::directory || alreadyThere(table, known, listing, entry) != nullptr) continue;
        table.push_back({entry.code, std::string(listing.hostName(entry)), identityOf(listing, entry), entry.byAlias});
    }
    if (table.size() == known) return;
    std::sort(table.begin(), table.end(), longNames() ? byHostName : byCode);
    table.shrink_to_fit();
}

}  // namespace

// A table that was stale before takes no part in a step found in this round, so only a table of
// this round that gains a subdirectory changes the version. The kept listing, older than this
// one, goes.
void noteSubdirectories(DirectoryNames& names, const DirectoryListing& listing) {
    dropKept(names);
    const bool ofThisRound = names.round == namingRound;
    if (!ofThisRound) {
        names.subdirectories.clear();
        names.round = namingRound;
        entriesListed += listing.entries.size();
    }
    const std::size_t known = names.subdirectories.size();
    addSubdirectories(names.subdirectories, listing);
    if (ofThisRound && names.subdirectories.size() != known) ++tablesVersion;
}

void tableSubdirectories(const DirectoryListing& listing, std::vector<SubdirectoryName>& table) {
    table.clear();
    addSubdirectories(table, listing);
}

void noteSubdirectories(DirectoryNames& names, const DirectoryListing& listing, std::vector<SubdirectoryName>& table) {
    if (names.round == namingRound) {
        noteSubdirectories(names, listing);
        return;
    }
    // A directory with a stale table has no kept listing: the round's beginning dropped them all.
    names.subdirectories.swap(table);
    names.round = namingRound;
    entriesListed += listing.entries.size();
    table.clear();
}

const SubdirectoryName* findSubdirectory(const DirectoryNames& names, std::string_view component) {
    if (names.round != namingRound) return nullptr;
    ShortCode code = shortCodeOf(component);
    if (longNames()) {
        const SubdirectoryName* exact = withHostName(names.subdirectories, names.subdirectories.size(), component);
        if (exact != nullptr && exact->byAlias == 0) return exact;
        if (code == kNoShortName) return nullptr;
        for (const SubdirectoryName& s : names.subdirectories) {
            if (s.byAlias != 0 && s.code == code) return &s;
        }
        return nullptr;
    }
    if (code != kNoShortName) return withCode(names.subdirectories, names.subdirectories.size(), code);
    for (const SubdirectoryName& s : names.subdirectories) {
        if (sameText(s.hostName, component)) return &s;
    }
    return nullptr;
}

DirectoryListing* useKeptListing(DirectoryNames& names) {
    auto it = keptListings.find(&names);
    if (it == keptListings.end()) return nullptr;
    noteLookup(it->second, names);
    return it->second.listing.get();
}

DirectoryListing* keptListing(const DirectoryNames& names) {
    auto it = keptListings.find(&names);
    return it == keptListings.end() ? nullptr : it->second.listing.get();
}

void setKeptEntryBudget(std::size_t entries) { budgetSet = entries; }

std::size_t keptListingEntries() { return keptEntries; }

DirectoryListing* readKeptListing(int fd, const DriveRoot& root, DirectoryNames& names, std::int16_t& code) {
    dropKept(names);
    auto listing = std::make_unique<DirectoryListing>();
    code = listDirectory(fd, root, names, *listing);
    if (code != kDosOk) return nullptr;
    sortForLookups(*listing);
    listing->names.shrink_to_fit();
    listing->entries.shrink_to_fit();
    keptEntries += listing->entries.size();
    KeptListing& kept = keptListings[&names];
    kept.listing = std::move(listing);
    noteLookup(kept, names);
    keepWithinBudget(names);
    return keptListing(names);
}

}  // namespace zelkor::platform
