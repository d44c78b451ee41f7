#include "platform/disk/listing/directory_names.h"

#include <algorithm>
#include <unordered_map>

#include "platform/disk/disk.h"

namespace zelkor::platform {

namespace {

struct IdentityHash {
    std::size_t operator()(const DirectoryIdentity& d) const {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(d.inode) * 0x9E3779B97F4A7C15ULL ^ d.device);
    }
};

std::unordered_map<DirectoryIdentity, DirectoryNames, IdentityHash> registry;
std::uint64_t lookupClock = 0;
std::size_t keptEntries = 0;

// About 30 bytes a kept entry: every directory a deletion walks through is kept for drives of
// up to a million files, at half of what the catalog of such a drive takes.
constexpr std::size_t kKeptEntryBudget = std::size_t{1} << 20;

void dropKept(DirectoryNames& names) {
    if (!names.kept) return;
    keptEntries -= names.kept->entries.size();
    names.kept.reset();
}

// Beyond the budget the most recently used listings other than the one in use go first: the
// deletion walks its files in name order, which visits the directories round and round, and
// for that round it is the listings kept longest that are asked for again soonest.
void keepWithinBudget(const DirectoryNames& inUse) {
    while (keptEntries > kKeptEntryBudget) {
        DirectoryNames* newest = nullptr;
        for (auto& [identity, names] : registry) {
            if (&names == &inUse || !names.kept) continue;
            if (newest == nullptr || names.lastLookup > newest->lastLookup) newest = &names;
        }
        if (newest == nullptr) return;
        dropKept(*newest);
    }
}

}  // namespace

DirectoryNames& directoryNames(const DirectoryIdentity& directory) { return registry[directory]; }

DirectoryNames& namesOf(const SubdirectoryName& sub) {
    if (sub.names == nullptr) sub.names = &directoryNames(sub.identity);
    return *sub.names;
}

void forgetAllDirectoryNames() {
    registry.clear();
    keptEntries = 0;
    lookupClock = 0;
}

std::int16_t listDirectory(int fd, const DriveRoot& root, DirectoryNames& names, DirectoryListing& listing) {
    std::int16_t code = readDirectory(fd, root, names.records, listing);
    if (code != kDosOk) return code;
    noteSubdirectories(names, listing);
    return kDosOk;
}

void noteSubdirectories(DirectoryNames& names, const DirectoryListing& listing) {
    names.subdirectories.clear();
    for (const ListedEntry& entry : listing.entries) {
        if (entry.kind == EntryKind::directory) {
            names.subdirectories.push_back(
                {entry.code, std::string(listing.hostName(entry)), identityOf(listing, entry), nullptr});
        }
    }
    std::sort(names.subdirectories.begin(), names.subdirectories.end(),
              [](const SubdirectoryName& a, const SubdirectoryName& b) { return a.code < b.code; });
    names.subdirectories.shrink_to_fit();
}

const SubdirectoryName* findSubdirectory(const DirectoryNames& names, std::string_view component) {
    ShortCode code = shortCodeOf(component);
    if (code != kNoShortName) {
        auto it = std::lower_bound(names.subdirectories.begin(), names.subdirectories.end(), code,
                                   [](const SubdirectoryName& s, ShortCode c) { return s.code < c; });
        return it != names.subdirectories.end() && it->code == code ? &*it : nullptr;
    }
    for (const SubdirectoryName& s : names.subdirectories) {
        if (sameText(s.hostName, component)) return &s;
    }
    return nullptr;
}

DirectoryListing* useKeptListing(DirectoryNames& names) {
    if (!names.kept) return nullptr;
    names.lastLookup = ++lookupClock;
    return names.kept.get();
}

DirectoryListing* readKeptListing(int fd, const DriveRoot& root, DirectoryNames& names, std::int16_t& code) {
    names.lastLookup = ++lookupClock;
    dropKept(names);
    auto listing = std::make_unique<DirectoryListing>();
    code = listDirectory(fd, root, names, *listing);
    if (code != kDosOk) return nullptr;
    sortByShortName(*listing);
    listing->names.shrink_to_fit();
    listing->entries.shrink_to_fit();
    keptEntries += listing->entries.size();
    names.kept = std::move(listing);
    keepWithinBudget(names);
    return names.kept.get();
}

}  // namespace zelkor::platform
