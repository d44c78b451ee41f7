// The drive the read-ahead tests list, and how they list it: one line per entry a listing
// gives, so that a listing taken from the read-ahead is compared whole with one read afresh.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/disk_fixture.h"
#include "platform/disk/listing/readahead.h"

namespace zelkor::test {

using Lines = std::vector<std::string>;

// One line per entry a listing of the directory gives (path, name, attribute, size), then the
// code that ended it; the subdirectories it handed out are added to found.
Lines listingLines(const std::string& directory, std::vector<std::string>* found = nullptr);

// Waits until count listings have been read ahead: a loaded machine may keep the workers waiting
// for a while.
bool readAheadReaches(std::size_t count);

// The times the read-ahead reads, from clock, for the object's lifetime.
class DirectoryClockForTests {
public:
    explicit DirectoryClockForTests(platform::DirectoryClock clock) { platform::setDirectoryClockForTests(clock); }
    ~DirectoryClockForTests() { platform::setDirectoryClockForTests(nullptr); }
    DirectoryClockForTests(const DirectoryClockForTests&) = delete;
    DirectoryClockForTests& operator=(const DirectoryClockForTests&) = delete;
};

// A worker held inside its read of the directory at hostPath below the drive's root (the first
// read of it, before the worker opens it) until let go; it then notes whether its descriptor of
// the drive's root still is the drive's. Other directories are read as ever. At the end the
// worker is let go and the drives are unmapped, so that no worker is inside the hook as it goes.
class HeldRead {
public:
    HeldRead(std::string hostPath, const std::string& driveDirectory);
    ~HeldRead();
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;

    bool waitUntilHeld();  // false when no worker came within seconds
    void letGo();
    bool waitUntilLeft();  // the worker let go has left its hold
    bool rootWasTheDrive();

private:
    static void hold(std::string_view hostPath, int rootFd);

    std::string hostPath_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false, free_ = false, left_ = false, rootWasTheDrive_ = false;
};

// A drive of files with short and long names, hidden and nested directories, links in and out;
// every directory made an hour old, since one modified a moment ago is never read ahead.
class ReadAheadTest : public DiskTest {
protected:
    void SetUp() override;

    void settle(const std::vector<std::string>& directories);
    Lines listing(const std::string& directory, std::vector<std::string>* found = nullptr) {
        return listingLines(directory, found);
    }
    // The drive's directories breadth-first, in the order the listings hand them out, as the
    // drive scan reads them; directories lists the paths read. Each listing gives the workers a
    // moment, as the scan's work on a listing does.
    Lines walk(std::vector<std::string>& directories);
    // The listing of path on a fresh machine, where nothing was read ahead.
    Lines listingAfresh(const std::string& path);
};

}  // namespace zelkor::test
