// One reading of a host directory as the disk operating system shows it: every entry on the
// drive's file system with its short name, in the byte order of the host names.
//
// A listing costs one pass of getdents and no stat per file: the kind of an entry comes from
// the directory itself; only subdirectories (and entries of file systems that do not tell the
// kind) are examined, to leave out mount points. Files mounted in the drive are left out by the
// drive's mount table (mount_points.h), which a listing consults (one statx of the directory)
// only on a drive that has mount points below its root. Whatever else a caller wants to know of
// a file (its size, whether it may be written) it asks of the host when it needs it.
//
// Two kinds of entry are left out besides: the trash directories with --trash (trash.h) and
// the event log file with --log (by its inode), since the program writes them itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/drive_table.h"
#include "platform/disk/drives.h"
#include "platform/disk/listing/short_names.h"

namespace zelkor::platform {

enum class EntryKind : std::uint8_t {
    regular,
    directory,
    other,  // symbolic links, FIFOs, sockets, devices
    gone,   // erased by the program since the listing was read
};

struct ListedEntry {
    ShortCode code;            // the short name (the sort key while the listing is read)
    std::uint32_t nameOffset;  // the host name within DirectoryListing::names
    std::uint8_t nameLength;
    EntryKind kind;
    std::uint8_t readOnly;     // directories only: 1 when the owner may not write it
    std::uint8_t byAlias;      // long names: 1 when the entry is shown by its short name
};

// Where a listed subdirectory lives, found when it was checked to lie on the drive.
struct ListedDirectory {
    std::uint32_t nameOffset;  // of its entry
    DirectoryIdentity identity;
};

struct DirectoryListing {
    std::string names;                 // the host names, back to back
    std::vector<ListedEntry> entries;  // in host-name byte order, or by short name once sorted so
    std::vector<ListedDirectory> directories;  // by name offset
    // The read-ahead's listings leave the subdirectories' read-only bits to be asked of the host
    // when a search is asked for them, since the bits may have changed since the listing was read.
    bool directoryModesListed = true;
    // The read-ahead's listings also carry each entry's short name as text (in entries' order),
    // made by the worker, so that a search hands names out without taking codes apart.
    std::vector<BoundedText<12>> shortTexts;

    std::string_view hostName(const ListedEntry& entry) const {
        return {names.data() + entry.nameOffset, entry.nameLength};
    }
};

// The name the disk services give an entry: its short name, or with long names its host name
// unless it is shown by its short name.
Text dosName(const DirectoryListing& listing, const ListedEntry& entry);
// The part of writeDosName for a name the listing carries no text of, or a host name.
void writeNameWithoutText(const DirectoryListing& listing, std::size_t index, Text& name);

// The same written into name, for the entry at index (the short name's text as the listing
// carries it, when it does). A search hands out every entry through here: a text carried is
// copied whole, its twelve bytes at once, without a call.
inline void writeDosName(const DirectoryListing& listing, std::size_t index, Text& name) {
    if (index < listing.shortTexts.size() && (listing.entries[index].byAlias != 0 || !longNames())) {
        const BoundedText<12>& text = listing.shortTexts[index];
        std::memcpy(name.bytes, text.bytes, sizeof text.bytes);
        name.length = text.length;
        return;
    }
    writeNameWithoutText(listing, index, name);
}

// A getdents buffer: large enough that a directory of a few thousand entries is read in one or
// two calls.
constexpr std::size_t kDirentBufferSize = 64 * 1024;

// The first half of readDirectory, which touches nothing shared: reads the entries of the
// directory open at fd into listing, ordered by host name bytes, each code still a sort key and
// no entry named yet. buffer holds kDirentBufferSize bytes. Codes as readDirectory's.
std::int16_t readHostEntries(int fd, const DriveRoot& root, DirectoryListing& listing, char* buffer);

// The second half: the short names of a listing readHostEntries read, given with the directory's
// records (which learn every name given anew); then the listing takes them, leaving out the
// entries that could not be named. With texts, the names' texts as giveShortNames makes them (the
// read-ahead's shortTexts, which hold only while no entry is left out).
void giveListingShortNames(const DirectoryListing& listing, NameRecords& records, std::vector<ShortCode>& codes,
                           std::vector<BoundedText<12>>* texts = nullptr);
// With long names, the records also learn which entries are shown by their short names.
void applyShortNames(DirectoryListing& listing, const std::vector<ShortCode>& codes, NameRecords& records);

// Reads the directory open at fd (its offset is rewound) and names its entries with the
// directory's records. Codes: 0; kAccessDenied when the directory may not be read, or may be
// read but not searched (its subdirectories could not be examined);
// kPathNotFound when it cannot be listed (removed, an I/O error).
std::int16_t readDirectory(int fd, const DriveRoot& root, NameRecords& records, DirectoryListing& listing);

// The device and inode of a listed directory entry.
DirectoryIdentity identityOf(const DirectoryListing& listing, const ListedEntry& directory);

// Orders a kept listing for lookups, so that one is a binary search: by short name, or with
// long names by host name (the order it was read in).
void sortForLookups(DirectoryListing& listing);

// The entry a last path component names in a listing sorted for lookups, -1 when none. Short
// names: a component that is a valid short name names only the entry with that short name; any
// other names the entry with exactly that host name. Long names: a component names the entry
// shown by exactly that host name, or else the entry shown by that short name (ASCII letters in
// any case). An entry the program erased is named by nothing.
std::int32_t findListedEntry(const DirectoryListing& listing, std::string_view component);

}  // namespace zelkor::platform
