// Drive letters mapped to host directories: which exist, their free space, the current drive.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/drives.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

// Drives go by number, counted from A as 1, so C: is 3, D: is 4 and J: is 10, the highest number
// mapped here. The tests map host directories onto such numbers, then ask by DOS name or by number
// what exists, how much room is left and where a new file lands. The mapping belongs to the
// process and not to an object: each test starts with C: mapped and adds to that or drops it as it
// goes.
TEST_F(DiskTest, OnlyMappedLettersExist) {
    EXPECT_TRUE(driveExists("C:"));
    EXPECT_TRUE(driveExists("c:"));
    for (const char* text : {"A:", "D:", "J:", "K:", "C", "C:\\", "", "::"}) EXPECT_FALSE(driveExists(text)) << text;
    std::string error;
    EXPECT_FALSE(mapDrive(4, outside + "/missing", error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(driveExists("D:"));
    // The next call accepts the same directory for 10, so it is the number 11 that is refused.
    EXPECT_FALSE(mapDrive(11, outside, error));
    ASSERT_TRUE(mapDrive(10, outside, error)) << error;
    EXPECT_TRUE(driveExists("J:"));
    unmapAllDrives();
    EXPECT_FALSE(driveExists("C:"));
}

TEST_F(DiskTest, FreeSpaceIsCappedAndMinusOneWhenTheDirectoryIsGone) {
    std::int32_t free = freeBytes(3);
    EXPECT_GT(free, 0);
    EXPECT_LE(free, 2147483647);
    EXPECT_EQ(freeBytes(4), -1);  // not mapped
    EXPECT_EQ(freeBytes(0), -1);
    EXPECT_EQ(freeBytes(11), -1);

    std::string error;
    std::string vanishing = outside + "/vanishing";
    ASSERT_EQ(mkdir(vanishing.c_str(), 0755), 0);
    ASSERT_TRUE(mapDrive(4, vanishing, error)) << error;
    EXPECT_GE(freeBytes(4), 0);
    ASSERT_EQ(rmdir(vanishing.c_str()), 0);
    // The mapping itself has not been touched since the call above, so the answer has to come from
    // the host directory as it is now.
    EXPECT_EQ(freeBytes(4), -1);
    SearchRecord record;
    EXPECT_NE(findFirst("D:\\*.*", 63, record), kDosOk);
    // A new directory under the old name is not the drive that was mapped.
    ASSERT_EQ(mkdir(vanishing.c_str(), 0755), 0);
    EXPECT_EQ(freeBytes(4), -1);
}

TEST_F(DiskTest, ARelativeNameLandsInTheRootOfTheCurrentDrive) {
    std::string error;
    makeDirectory("sub");
    TextFile* text = nullptr;
    ASSERT_EQ(createTextFile("out.txt", text), kDosOk);
    closeTextFile(text);
    EXPECT_TRUE(exists("out.txt"));

    // Without drive C the lowest mapped letter is current.
    unmapAllDrives();
    ASSERT_EQ(mkdir((outside + "/f").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((outside + "/d").c_str(), 0755), 0);
    // F: is mapped before D:, so the report landing in d shows that the lowest letter decides and
    // not the order of mapping.
    ASSERT_TRUE(mapDrive(6, outside + "/f", error)) << error;
    ASSERT_TRUE(mapDrive(4, outside + "/d", error)) << error;
    ASSERT_EQ(createTextFile("report.txt", text), kDosOk);
    closeTextFile(text);
    EXPECT_TRUE(exists(outside + "/d/report.txt"));
    EXPECT_FALSE(exists(outside + "/f/report.txt"));
    EXPECT_EQ(createTextFile("C:report.txt", text), kPathNotFound);

    unmapAllDrives();
    EXPECT_EQ(createTextFile("nowhere.txt", text), kPathNotFound);
    EXPECT_EQ(text, nullptr);
}

}  // namespace
}  // namespace zelkor::test
