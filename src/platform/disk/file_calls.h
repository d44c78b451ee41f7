// The host calls that decide whether what the disk services wrote lasts: the wipe's writes, and
// the sync, the cut and the close of the wipe's record files, the reports and the event log. They
// go through one small interface so that a test can see every call with its result, and make one
// fail as a failing disk would; the program itself always uses the host's.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zelkor::platform {

// Each call is the host's call of that name, with its result and errno.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual ssize_t write(int fd, const void* bytes, std::size_t count) = 0;
    virtual int sync(int fd) = 0;      // fsync
    virtual int syncData(int fd) = 0;  // fdatasync
    virtual int truncate(int fd, off_t length) = 0;
    virtual int close(int fd) = 0;
};

// The host's own calls.
FileCalls& hostFileCalls();

// The calls in use: the host's, or those a test put in their place with useFileCalls (null puts
// the host's back; the caller keeps its calls alive while they are in use).
FileCalls& fileCalls();
void useFileCalls(FileCalls* calls);

// Writes count bytes through fileCalls(), going on after a short or interrupted write. False
// when a write was refused; errno says why (EIO for a write that took nothing).
bool writeAllThrough(int fd, const void* bytes, std::size_t count);

}  // namespace zelkor::platform
