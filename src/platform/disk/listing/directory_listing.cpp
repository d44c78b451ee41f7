#include "platform/disk/listing/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"
#include "platform/disk/mount_points.h"
#include "platform/disk/event_log.h"
#include "platform/disk/trash.h"

namespace zelkor::platform {

namespace {

// The getdents buffer of every listing the program's own thread reads (the read-ahead has its
// own).
alignas(8) char direntBuffer[kDirentBufferSize];

// The first 8 bytes of a name read as one big-endian number (padded with zeros), so that keys
// order as the names' first bytes do.
std::uint64_t sortKeyOf(std::string_view name) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, name.data(), std::min<std::size_t>(name.size(), 8));
    return __builtin_bswap64(bytes);
}

// Below this many entries one comparison sort is as quick.
constexpr std::size_t kBucketsFrom = 64;

// Orders the entries by host name bytes: first into one run for each first byte (one pass), then
// each run by its keys and, for names alike in their first 8 bytes, the rest of the names.
void sortByHostName(std::vector<ListedEntry>& entries, const char* names) {
    auto before = [names](const ListedEntry& a, const ListedEntry& b) {
        if (a.code != b.code) return a.code < b.code;
        return compareText({names + a.nameOffset, a.nameLength}, {names + b.nameOffset, b.nameLength}) < 0;
    };
    const std::size_t n = entries.size();
    if (n < kBucketsFrom) {
        std::sort(entries.begin(), entries.end(), before);
        return;
    }
    // Room for one listing's entries is not kept between listings: every worker would keep its own.
    auto scratch = std::make_unique_for_overwrite<ListedEntry[]>(n);
    std::uint32_t starts[257] = {};
    for (const ListedEntry& e : entries) ++starts[(e.code >> 56) + 1];
    for (int b = 0; b < 256; ++b) starts[b + 1] += starts[b];
    std::uint32_t next[256];
    std::memcpy(next, starts, sizeof next);
    for (const ListedEntry& e : entries) scratch[next[e.code >> 56]++] = e;
    for (int b = 0; b < 256; ++b) {
        if (starts[b + 1] - starts[b] > 1) std::sort(scratch.get() + starts[b], scratch.get() + starts[b + 1], before);
    }
    std::memcpy(entries.data(), scratch.get(), n * sizeof(ListedEntry));
}

// Examines an entry whose kind the directory does not make final: a directory must lie on
// the drive's file system, and an entry of unknown kind gets its kind. False leaves it out; with
// refused set, the directory may be read but not searched, and so cannot be listed at all: its
// subdirectories would go unseen, and not one of its entries could be opened or erased.
bool examineEntry(int fd, const char* name, const DriveRoot& root, ListedEntry& entry, DirectoryListing& listing,
                  bool& refused) {
    struct statx sx {};
    unsigned int want = STATX_TYPE | STATX_MODE | STATX_INO | STATX_MNT_ID;
    if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, want, &sx) != 0) {
        refused = errno == EACCES || errno == EPERM;
        return false;  // else gone since the directory was read
    }
    if (S_ISDIR(sx.stx_mode)) {
        DirectoryIdentity identity{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
        if (!onDriveFileSystem(root, sx) || isTrashDirectory(fd, name, identity)) return false;
        entry.kind = EntryKind::directory;
        entry.readOnly = (sx.stx_mode & S_IWUSR) == 0 ? 1 : 0;
        listing.directories.push_back({entry.nameOffset, identity});
    } else {
        entry.kind = S_ISREG(sx.stx_mode) ? EntryKind::regular : EntryKind::other;
    }
    return true;
}

std::string_view listedName(const void* context, std::size_t index) {
    const auto* listing = static_cast<const DirectoryListing*>(context);
    return listing->hostName(listing->entries[index]);
}

}  // namespace

std::int16_t readHostEntries(int fd, const DriveRoot& root, DirectoryListing& listing, char* buffer) {
    listing.names.clear();
    listing.entries.clear();
    listing.directories.clear();
    listing.shortTexts.clear();
    listing.directoryModesListed = true;
    if (lseek(fd, 0, SEEK_SET) < 0) return kPathNotFound;
    // Mount points are left out by the drive's table; only a directory that holds some asks.
    const MountPoints* mounts = root.mounts.get();
    DirectoryIdentity here;
    if (mounts != nullptr && !mounts->names.empty()) {
        struct statx sx {};
        if (statx(fd, "", AT_EMPTY_PATH, STATX_INO, &sx) != 0) return kPathNotFound;
        here = identityOfStatx(sx);
    }
    if (mounts != nullptr && !mounts->anyIn(here)) mounts = nullptr;
    while (true) {
        long got = getdents64(fd, buffer, kDirentBufferSize);
        if (got < 0) return errno == EACCES || errno == EPERM ? kAccessDenied : kPathNotFound;
        if (got == 0) break;
        for (long at = 0; at < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (isEventLogFile(root.identity.device, d->d_ino)) continue;
            std::size_t length = std::strlen(name);
            if (mounts != nullptr && mounts->holds(here, {name, length})) continue;
            ListedEntry entry{};
            entry.nameOffset = static_cast<std::uint32_t>(listing.names.size());
            entry.nameLength = static_cast<std::uint8_t>(length);
            switch (d->d_type) {
                case DT_REG: entry.kind = EntryKind::regular; break;
                case DT_LNK: case DT_FIFO: case DT_SOCK: case DT_CHR: case DT_BLK:
                    entry.kind = EntryKind::other;
                    break;
                default: {
                    bool refused = false;
                    if (examineEntry(fd, name, root, entry, listing, refused)) break;
                    if (refused) return kAccessDenied;
                    continue;
                }
            }
            entry.code = sortKeyOf({name, length});
            listing.names.append(name, length);
            listing.entries.push_back(entry);
        }
    }

    sortByHostName(listing.entries, listing.names.data());

    return kDosOk;
}

void giveListingShortNames(const DirectoryListing& listing, NameRecords& records, std::vector<ShortCode>& codes,
                           std::vector<BoundedText<12>>* texts) {
    giveShortNames(HostNameList{&listing, listing.entries.size(), listedName}, records, codes, texts);
}

void applyShortNames(DirectoryListing& listing, const std::vector<ShortCode>& codes, NameRecords& records) {
    std::vector<std::uint8_t> byAlias;
    if (longNames()) chooseShownAliases(HostNameList{&listing, listing.entries.size(), listedName}, codes, records, byAlias);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        if (codes[i] == kNoShortName) continue;
        listing.entries[kept] = listing.entries[i];
        listing.entries[kept].byAlias = byAlias.empty() ? 0 : byAlias[i];
        listing.entries[kept++].code = codes[i];
    }
    listing.entries.resize(kept);
}

Text dosName(const DirectoryListing& listing, const ListedEntry& entry) {
    Text name;
    writeDosName(listing, static_cast<std::size_t>(&entry - listing.entries.data()), name);
    return name;
}

void writeNameWithoutText(const DirectoryListing& listing, std::size_t index, Text& name) {
    const ListedEntry& entry = listing.entries[index];
    if (longNames() && entry.byAlias == 0) {
        name.assign(listing.hostName(entry));
    } else {
        name.assign(shortNameText(entry.code).view());
    }
}

std::int16_t readDirectory(int fd, const DriveRoot& root, NameRecords& records, DirectoryListing& listing) {
    std::int16_t code = readHostEntries(fd, root, listing, direntBuffer);
    if (code != kDosOk) return code;
    std::vector<ShortCode> codes;
    giveListingShortNames(listing, records, codes);
    applyShortNames(listing, codes, records);
    return kDosOk;
}

DirectoryIdentity identityOf(const DirectoryListing& listing, const ListedEntry& directory) {
    auto it = std::lower_bound(listing.directories.begin(), listing.directories.end(), directory.nameOffset,
                               [](const ListedDirectory& d, std::uint32_t offset) { return d.nameOffset < offset; });
    return it != listing.directories.end() && it->nameOffset == directory.nameOffset ? it->identity
                                                                                      : DirectoryIdentity{};
}

void sortForLookups(DirectoryListing& listing) {
    if (longNames()) return;  // host-name byte order already
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.code < b.code; });
}

namespace {

// Long names: the entry shown by exactly this host name, else the one shown by this short name
// (any case), as sortForLookups left the listing.
std::vector<ListedEntry>::const_iterator findByLongName(const DirectoryListing& listing, std::string_view component) {
    const auto& entries = listing.entries;
    auto at = std::lower_bound(entries.begin(), entries.end(), component, [&](const ListedEntry& e, std::string_view c) {
        return compareText(listing.hostName(e), c) < 0;
    });
    if (at != entries.end() && at->byAlias == 0 && sameText(listing.hostName(*at), component)) return at;
    ShortCode code = shortCodeOf(component);
    if (code == kNoShortName) return entries.end();
    return std::find_if(entries.begin(), entries.end(), [code](const ListedEntry& e) { return e.byAlias != 0 && e.code == code; });
}

}  // namespace

std::int32_t findListedEntry(const DirectoryListing& listing, std::string_view component) {
    const auto& entries = listing.entries;
    auto at = entries.end();
    ShortCode code = shortCodeOf(component);
    if (longNames()) {
        at = findByLongName(listing, component);
    } else if (code != kNoShortName) {
        at = std::lower_bound(entries.begin(), entries.end(), code,
                              [](const ListedEntry& e, ShortCode c) { return e.code < c; });
        if (at != entries.end() && at->code != code) at = entries.end();
    } else {
        // Only a typed long name comes here; a walk through the listing is soon enough.
        at = std::find_if(entries.begin(), entries.end(),
                          [&](const ListedEntry& e) { return sameText(listing.hostName(e), component); });
    }
    if (at == entries.end() || at->kind == EntryKind::gone) return -1;
    return static_cast<std::int32_t>(at - entries.begin());
}

}  // namespace zelkor::platform
