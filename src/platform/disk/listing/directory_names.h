// What the file services remember of each directory they have listed, for the rest of the
// run (until the drives are mapped afresh):
//   - the name records, so that the directory keeps its short names (12 bytes per own name
//     given, 17 bytes and the host name per alias);
//   - the short and host names of its subdirectories and where each lives (device and inode),
//     so that a path is walked without listing every directory on the way, and so that a path
//     through a directory that has been replaced since is not found (see below);
//   - for the directories the program looks files up in (erasing, wiping, writing a report),
//     a kept listing ordered by short name, so that a run of lookups in the same directory
//     costs no new listing. Beyond a budget of entries (a million, or the entries the scan
//     listed on a larger drive) kept listings are dropped again. A kept
//     listing holds only until the directory is listed again or a scan begins: a lookup after
//     either sees each entry as that listing or that scan sees it (a file that has taken a
//     directory's name is a file, and the reverse), never as an older listing did.
// Directories are told apart by device and inode.
//
// A subdirectory keeps the identity it was first seen with until the next scan begins
// (beginNamingRound): a later listing that finds another directory under that name, or none,
// leaves it as it was, so the walk refuses what has taken the name. The table adds no record of
// its own: it is the subdirectory table every listed directory has anyway.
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
    std::uint8_t byAlias;        // long names: shown by its short name
};

struct DirectoryNames {
    KeptNameRecords records;
    // Every one seen in this round, by short name (with long names by host name).
    std::vector<SubdirectoryName> subdirectories;
    DirectoryIdentity identity;  // the directory whose names these are
    std::uint32_t round = 0;     // the round the table belongs to
};

// The directory's kept records made workable, for one naming or look-up at a time (the next call
// reuses them); a naming keeps them again with keepNamingRecords. The program's thread alone.
NameRecords& namingRecords(const DirectoryNames& names);
void keepNamingRecords(DirectoryNames& names, const NameRecords& records);

DirectoryNames& directoryNames(const DirectoryIdentity& directory);

// The same by number, for a caller that keeps a number (4 bytes) rather than an identity: the
// number of a directory's record, made when there is none yet, and the record of a number
// (nullptr for 0 or a number not given since everything was last forgotten).
std::uint32_t directoryNamesNumber(const DirectoryIdentity& directory);
DirectoryNames* numberedDirectoryNames(std::uint32_t number);

// The record of a subdirectory, as directoryNames(sub.identity). Records stay where they are
// until everything is forgotten.
DirectoryNames& namesOf(const SubdirectoryName& sub);

// Drops everything remembered: a fresh machine names its directories afresh.
void forgetAllDirectoryNames();

// A scan begins: every subdirectory table is stale from now on, and the next listing of each
// directory pins its subdirectories' identities afresh. Every kept listing goes. The names stay.
void beginNamingRound();

// Reads the directory open at fd with its names (readDirectory) and adds the subdirectories
// it finds to its table.
std::int16_t listDirectory(int fd, const DriveRoot& root, DirectoryNames& names, DirectoryListing& listing);

// Adds the subdirectories of a listing to the directory's table: in a stale table (an earlier
// round) every one as listed; otherwise only those not in it yet, so that a name already there
// keeps the identity it was first seen with. Also for a listing read and named by other means
// (the read-ahead's). Every listing of a directory comes through here, so here its kept listing,
// now older than what the program has seen, goes.
void noteSubdirectories(DirectoryNames& names, const DirectoryListing& listing);

// The table noteSubdirectories makes of a listing in a stale table, made apart (by a worker of
// the read-ahead, which touches nothing of the program's).
void tableSubdirectories(const DirectoryListing& listing, std::vector<SubdirectoryName>& table);
// Adds the subdirectories of a listing as noteSubdirectories does, given the table that
// tableSubdirectories made of it; the table is used up.
void noteSubdirectories(DirectoryNames& names, const DirectoryListing& listing, std::vector<SubdirectoryName>& table);

// Changes whenever a table of this round gains a subdirectory, a round begins or everything is
// forgotten: while it stays, every path step found in this round's tables finds the same again.
std::uint64_t subdirectoryTablesVersion();

// The subdirectory a path component names in this round's table, or nullptr (also when the
// directory has not been listed in this round); as findListedEntry names entries.
const SubdirectoryName* findSubdirectory(const DirectoryNames& names, std::string_view component);

// The kept listing of a directory, or nullptr when there is none; a lookup in it counts as a
// use. The pointer holds until the next call of either function. Kept listings are few beside
// the directories (those a deletion walks through), so they lie in a table of their own.
DirectoryListing* useKeptListing(DirectoryNames& names);
// The same without counting a use (to mark an entry in it).
DirectoryListing* keptListing(const DirectoryNames& names);

// Reads the directory open at fd afresh and keeps the listing, sorted by short name, in place of
// the one kept before; nullptr with the code when the directory cannot be read.
DirectoryListing* readKeptListing(int fd, const DriveRoot& root, DirectoryNames& names, std::int16_t& code);

// For tests: the kept entries' budget in place of a million or the entries the round listed (0
// puts it back), and the entries the kept listings hold now.
void setKeptEntryBudget(std::size_t entries);
std::size_t keptListingEntries();

}  // namespace zelkor::platform
