// How the content check finds and opens a file: through the path walk (disk_paths.h), and only a
// file the directory's listing holds as a regular file; what is opened must then be a regular
// file of the drive (no mount point), or it is closed again unread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk/content/content_check.h"
#include "platform/disk/drive_table.h"

namespace zelkor::platform {

// The file a DOS path names, as it is now, without opening it for reading. Codes as
// currentIdentity's (content_check.h).
std::int16_t identifyFile(std::string_view path, FileIdentity& identity);

// Opens that file read-only. When identity was known (known), the file must still be the one it
// describes (kAccessDenied otherwise, nothing left open); else identity is filled in. Codes as
// identifyFile's, and kTooManyOpenFiles when no descriptor was to be had.
std::int16_t openForReading(std::string_view path, FileIdentity& identity, bool known, int& fd);

// The same open in two halves, so that the second may run on a worker: the first finds the file
// through the path walk (on the program's thread, as every path is) and hands over a descriptor
// of its directory, the caller's from now on, and its host name; the second opens it there,
// read-only, as openForReading does, and closes the directory's descriptor. Codes as above.
std::int16_t findForOpening(std::string_view path, int& directoryFd, std::string& hostName, const DriveRoot*& drive);
std::int16_t openFoundFile(int directoryFd, const std::string& hostName, const DriveRoot& drive, int& fd,
                           FileIdentity& identity);

// The identity of the file open at fd as it is now; false when the host cannot tell.
bool identityNow(int fd, FileIdentity& identity);
// Whether the file open at fd is still as identity describes it (same device, inode, size and
// times).
bool unchangedSince(int fd, const FileIdentity& identity);

}  // namespace zelkor::platform
