/*
 * Builds a directory tree under /tmp for each test, maps part of it as drive C and takes it all
 * down afterwards. SetUp has to succeed before any helper is used, since host() resolves relative
 * paths against the drive directory set there. The file helpers go straight to the host's file
 * system, while find and names ask the platform's own search, so a test can hold one view against
 * the other.
 */
#include "platform/disk/disk_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/disk/drives.h"

namespace zelkor::test {

namespace {

// The depth-first walk reports a directory as FTW_DP after its contents, so rmdir finds it empty;
// links come under the other types and are unlinked themselves.
int removeOne(const char* path, const struct stat* /*st*/, int type, struct FTW* /*ftw*/) {
    if (type == FTW_DP) {
        chmod(path, 0700);
        rmdir(path);
    } else {
        unlink(path);
    }
    return 0;
}

// Directories a test made unwritable or unreadable must be opened up before they are removed.
int openUp(const char* path, const struct stat* st, int type, struct FTW* /*ftw*/) {
    // This needs a walk of its own: the removing walk reaches a directory only after its contents,
    // too late to unlink files from an unwritable one.
    if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
    (void)st;
    return 0;
}

}  // namespace

void DiskTest::SetUp() {
    char pattern[] = "/tmp/zelkor-disk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    drive = top + "/drive";
    outside = top + "/outside";
    ASSERT_EQ(mkdir(drive.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    mapDriveC();
}

void DiskTest::TearDown() {
    platform::unmapAllDrives();
    // FTW_PHYS keeps both walks from following a link out of the tree; 16 limits the descriptors
    // nftw holds open.
    nftw(top.c_str(), openUp, 16, FTW_PHYS);
    nftw(top.c_str(), removeOne, 16, FTW_PHYS | FTW_DEPTH);
}

std::string DiskTest::host(const std::string& path) const {
    return !path.empty() && path[0] == '/' ? path : drive + "/" + path;
}

void DiskTest::makeFile(const std::string& path, const std::string& content) {
    std::ofstream out(host(path), std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << path;
}

void DiskTest::makeDirectory(const std::string& path) { ASSERT_EQ(mkdir(host(path).c_str(), 0755), 0) << path; }

void DiskTest::makeLink(const std::string& path, const std::string& target) {
    ASSERT_EQ(symlink(target.c_str(), host(path).c_str()), 0) << path;
}

bool DiskTest::exists(const std::string& path) const {
    struct stat st {};
    return lstat(host(path).c_str(), &st) == 0;
}

unsigned DiskTest::mode(const std::string& path) const {
    struct stat st {};
    // A missing path gives 0 too, the same as a file without permission bits.
    return lstat(host(path).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string DiskTest::contents(const std::string& path) const {
    std::ifstream in(host(path), std::ios::binary);
    std::ostringstream text;
    // A missing or unreadable file reads as an empty string, so only exists() tells it from an
    // empty one.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> DiskTest::hostEntries(const std::string& directory) const {
    std::vector<std::string> found;
    DIR* dir = opendir(host(directory).c_str());
    if (dir == nullptr) return found;
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name != "." && name != "..") found.push_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting lets tests compare with a fixed list.
    std::sort(found.begin(), found.end());
    return found;
}

void DiskTest::mapDriveC() {
    platform::unmapAllDrives();
    std::string error;
    ASSERT_TRUE(platform::mapDrive(3, drive, error)) << error;
}

std::vector<DiskTest::Found> DiskTest::find(const std::string& pattern, std::uint8_t mask) {
    std::vector<Found> found;
    platform::SearchRecord record;
    // Any code but 0 ends the loop, so a failed search looks like one without matches.
    for (std::int16_t code = platform::findFirst(pattern, mask, record); code == 0; code = platform::findNext(record)) {
        found.push_back({record.name.str(), record.attribute(), record.size()});
    }
    return found;
}

std::vector<std::string> DiskTest::names(const std::string& pattern, std::uint8_t mask) {
    std::vector<std::string> found;
    for (const Found& f : find(pattern, mask)) found.push_back(f.name);
    return found;
}

}  // namespace zelkor::test
