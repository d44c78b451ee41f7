// What the file services remember of each directory they have listed, for the rest of the
// run (until the drives are mapped afresh):
//   - the name records, so that the directory keeps its short names (12 bytes per own name
//     given, 17 bytes and the host name per alias);
//   - the short and host names of its subdirectories, so that a path is walked without
//     listing every directory on the way;
//   - for the directories the program looks files up in (erasing, wiping, writing a report),
//     a kept listing ordered by short name, so that a run of lookups in the same directory
//     costs no new listing. Beyond a budget of entries kept listings are dropped again.
// Directories are told apart by device and inode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/drive_table.h"
#include "platform/disk/listing/directory_listing.h"
#include "platform/disk/listing/short_names.h"

namespace zelkor::platform {

struct DirectoryNames;

struct SubdirectoryName {
    ShortCode code;
    std::string hostName;
    DirectoryIdentity identity;  // as the listing found it
    mutable DirectoryNames* names = nullptr;  // its record, once looked up (see namesOf)
};

struct DirectoryNames {
    NameRecords records;
    std::vector<SubdirectoryName> subdirectories;  // of the latest listing, by short name
    std::unique_ptr<DirectoryListing> kept;        // listing for lookups, or null
    std::uint64_t lastLookup = 0;
};

DirectoryNames& directoryNames(const DirectoryIdentity& directory);

// The record of a subdirectory, as directoryNames(sub.identity), remembered in the table so
// that a walk down known paths looks up each directory once. Records stay where they are until
// everything is forgotten, and the tables with them.
DirectoryNames& namesOf(const SubdirectoryName& sub);

// Drops everything remembered: a fresh machine names its directories afresh.
void forgetAllDirectoryNames();

// Reads the directory open at fd with its names (readDirectory) and refreshes its
// subdirectory table.
std::int16_t listDirectory(int fd, const DriveRoot& root, DirectoryNames& names, DirectoryListing& listing);

// Refreshes the subdirectory table from a listing of the directory read and named by other
// means (the read-ahead's), as listDirectory does from its own.
void noteSubdirectories(DirectoryNames& names, const DirectoryListing& listing);

// The subdirectory a path component names in the latest listing, or nullptr.
const SubdirectoryName* findSubdirectory(const DirectoryNames& names, std::string_view component);

// The kept listing of a directory, or nullptr when there is none; a lookup in it counts as a
// use. The pointer holds until the next call of either function.
DirectoryListing* useKeptListing(DirectoryNames& names);

// Reads the directory open at fd afresh and keeps the listing, sorted by short name, in place of
// the one kept before; nullptr with the code when the directory cannot be read.
DirectoryListing* readKeptListing(int fd, const DriveRoot& root, DirectoryNames& names, std::int16_t& code);

}  // namespace zelkor::platform
