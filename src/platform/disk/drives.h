// Drive letters A..J mapped to host directories: the disk operating system's drive services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelkor::platform {

void unmapAllDrives();

// How the disk services name entries, for every drive: by short names (a plain DOS), or, with
// long names on, by their host names as a long-name DOS would (short_names.h tells the names it
// could not hold). Set with the drives, before any is listed.
void setLongNames(bool on);
bool longNames();
// drive 1 = A ... 10 = J. Fails with a reason when the directory cannot be opened.
bool mapDrive(int drive, const std::string& hostDirectory, std::string& error);

// Given a letter A-J and a colon, whether the letter is mapped; touches no disk.
bool driveExists(std::string_view letterColon);

// A scan of the drive begins. From now on a path means the directories this scan reads: each
// subdirectory keeps the identity (device and inode) its parent's listing in this scan found,
// and a path through a directory that is no longer that one is not found.
void beginDriveScan(int drive);

// Free space of the drive's file system in bytes, capped at 2,147,483,647; -1 when the drive is
// not mapped or its directory cannot be opened and listed.
std::int32_t freeBytes(int drive);

}  // namespace zelkor::platform
