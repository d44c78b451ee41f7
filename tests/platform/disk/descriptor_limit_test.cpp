// Listings when the process is short of descriptors: the kept directories and the read-ahead give
// theirs back before a listing fails, and a directory that still cannot be opened says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "support/descriptor_limit.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

// The root holds 10 directories of 4 subdirectories each, every directory 40 files; all of it
// an hour old, so that the read-ahead reads it.
class DescriptorLimitTest : public DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        std::vector<std::string> directories{""};
        for (int d = 0; d < 10; ++d) {
            std::string upper = std::string("D").append(std::to_string(d));
            directories.push_back(upper);
            for (int s = 0; s < 4; ++s) directories.push_back(upper + "/S" + std::to_string(s));
        }
        for (const std::string& d : directories) {
            if (!d.empty()) makeDirectory(d);
            for (int f = 0; f < 40; ++f) {
                makeFile(d + (d.empty() ? "" : "/") + std::string("F").append(std::to_string(f)) + ".TXT");
            }
        }
        timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        for (const std::string& d : directories) {
            ASSERT_EQ(utimensat(AT_FDCWD, (drive + "/" + d).c_str(), past, 0), 0) << d;
        }
    }

    struct Walk {
        std::vector<std::int16_t> codes;  // of each directory's findFirst, breadth-first
        long files = 0;
    };

    // Lists the drive breadth-first as the drive scan does, each directory to its end.
    static Walk walk() {
        Walk result;
        std::vector<std::string> directories{"C:\\"};
        for (std::size_t i = 0; i < directories.size(); ++i) {
            SearchRecord record;
            std::int16_t code = findFirst(directories[i] + "*.*", 63, record);
            result.codes.push_back(code);
            for (; code == kDosOk; code = findNext(record)) {
                std::string name = record.name.str();
                if (!record.isDirectory()) ++result.files;
                else if (name != "." && name != "..") directories.push_back(directories[i] + name + "\\");
            }
        }
        return result;
    }
};

TEST_F(DescriptorLimitTest, TheKeptDirectoriesAndTheReadAheadGiveTheirDescriptorsBack) {
    if (kSanitizersNeedDescriptors) GTEST_SKIP() << "the sanitizers need a descriptor to check the read-ahead's records";
    // A limit high enough that the read-ahead and the kept directories take their shares, with
    // every descriptor but three held by the test.
    std::vector<int> held;
    Walk walked;
    {
        DescriptorLimit limit(64);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
        for (int i = 0; i < 3; ++i) {
            close(held.back());
            held.pop_back();
        }
        walked = walk();
    }
    for (int fd : held) close(fd);
    EXPECT_EQ(walked.codes, std::vector<std::int16_t>(51, kDosOk));
    EXPECT_EQ(walked.files, 51 * 40);
}

TEST_F(DescriptorLimitTest, ADirectoryThatCannotBeOpenedForWantOfDescriptorsSaysSo) {
    const std::vector<std::int16_t> subdirectories(50, kTooManyOpenFiles);
    struct Case {
        int spare;
        std::vector<std::int16_t> codes;
        long files;
    } cases[] = {
        {0, {kTooManyOpenFiles}, 0},
        {1, {}, 40},  // the root's own descriptor is had; each subdirectory needs a second one
        {2, std::vector<std::int16_t>(51, kDosOk), 51 * 40},
    };
    cases[1].codes.push_back(kDosOk);
    cases[1].codes.insert(cases[1].codes.end(), 10, kTooManyOpenFiles);
    for (const Case& c : cases) {
        SCOPED_TRACE("spare descriptors: " + std::to_string(c.spare));
        mapDriveC();
        Walk walked;
        {
            DescriptorLimit limit(limitWithSpare(c.spare));
            walked = walk();
        }
        EXPECT_EQ(walked.codes, c.codes);
        EXPECT_EQ(walked.files, c.files);
    }
}

}  // namespace
}  // namespace zelkor::test
