// The trash tests' drive: DiskTest with the trash on, its home trash at top/data/Trash (made
// when first needed), and what the tests read back of a trash.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/disk/disk_fixture.h"

namespace zelkor::test {

class Trash : public DiskTest {
protected:
    void SetUp() override;
    void TearDown() override;  // also takes away any trash step hook

    // The DOS path of a host path below the drive, found by listing, so that tests can use
    // host names that get aliases.
    std::string dosPath(const std::string& hostPath);

    std::string home;
};

std::string readAll(const std::string& path);
std::vector<std::string> hostEntriesOf(const std::string& directory);  // unsorted; none if missing
bool present(const std::string& path);                                // without following a link
std::string repeated(const std::string& text, int times);

// The Path= line of a .trashinfo, or what stands there instead.
std::string infoPath(const std::string& info);

// The reason a trash of that user is refused with: the user's name too, where the host knows it.
std::string belongsTo(uid_t uid);

}  // namespace zelkor::test
