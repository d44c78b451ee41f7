/*
 * Builds and inspects file trees under a fresh temporary directory, and lays mounts over
 * directories to get a read-only or a full file system. Both mount classes first ask
 * ownMountNamespace, so that their mounts stay out of the rest of the system, and they keep a
 * refusal as a reason for the test to read instead of failing it. Cleanup runs in reverse: a mount
 * goes first, then the directory under it.
 */
#include "support/fixture_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>


namespace zelkor::test {

namespace fs = std::filesystem;

FixtureTree::FixtureTree(Storage storage) {
    std::error_code error;
    // Falls back to the ordinary temporary directory where /dev/shm is missing.
    fs::path base = storage == Storage::memory && fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm")
                                                                                       : fs::temp_directory_path();
    std::string pattern = (base / "zelkor-tree-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    root_ = pattern;
}

FixtureTree::~FixtureTree() {
    std::error_code ignored;
    // Directories a test closed must be open again for their entries to be removed.
    chmod(root_.c_str(), 0755);
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::end(it); it.increment(ignored)) {
        // The iterator enters a directory only when it is next advanced, so opening it here comes
        // in time for its entries to be visited. Links are left out because chmod follows them and
        // would change a target that may lie outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
    }
    fs::remove_all(root_, ignored);
}

void FixtureTree::directory(const std::string& path) const { fs::create_directories(fs::path(root_) / path); }

void FixtureTree::file(const std::string& path, const std::string& contents) const {
    fs::path full = fs::path(root_) / path;
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << contents;
}

void FixtureTree::sizedFile(const std::string& path, std::size_t bytes) const {
    std::string contents(bytes, 'Q');
    // The alphabet repeats every 26 bytes: byte 25 is 'z', byte 26 is 'a' again. The contents thus
    // follow from the size alone, and a shifted or missing piece shows up.
    for (std::size_t i = 0; i < bytes; ++i) contents[i] = static_cast<char>('a' + i % 26);
    file(path, contents);
}

void FixtureTree::emptyFiles(const std::string& directory, const std::vector<std::string>& names) const {
    fs::path dir = fs::path(root_) / directory;
    fs::create_directories(dir);
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0) << dir;
    for (const std::string& name : names) {
        // Opened relative to the directory's descriptor, so the path to it is not resolved again
        // for each name.
        int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << name << ": " << std::strerror(errno);
        if (fd >= 0) close(fd);
    }
    close(dirFd);
}

bool FixtureTree::exists(const std::string& path) const {
    std::error_code ignored;
    // symlink_status looks at the entry itself, so a link whose target is gone still exists.
    return fs::exists(fs::symlink_status(fs::path(root_) / path, ignored));
}

std::size_t FixtureTree::entryCount(const std::string& directory) const {
    std::error_code error;
    std::size_t count = 0;
    // A directory that cannot be opened gives 0, the same as an empty one.
    for (fs::directory_iterator it(fs::path(root_) / directory, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        ++count;
    }
    return count;
}

std::string FixtureTree::contents(const std::string& path) const {
    std::ifstream in(fs::path(root_) / path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void FixtureTree::remove(const std::string& path) const { fs::remove_all(fs::path(root_) / path); }

std::vector<std::pair<std::string, std::string>> FixtureTree::snapshot() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        // This check follows links, so a link to a regular file is listed too, with the contents
        // of its target.
        if (!entry.is_regular_file()) continue;
        std::string rel = entry.path().lexically_relative(root_).string();
        files.emplace_back(rel, contents(rel));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> FixtureTree::wholeTree() const {
    std::vector<std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root_, error); it != fs::end(it); it.increment(error)) {
        std::string rel = it->path().lexically_relative(root_).string();
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0) {
            // Listed rather than left out, so that an entry vanishing during the walk shows in a
            // comparison.
            entries.push_back(rel + " (gone while listed)");
            continue;
        }
        char mode[8];
        // The mask keeps the set-id and sticky bits beside the permissions: a plain 0755 directory
        // gives "0755", a sticky one "1755".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        std::string line = rel + " " + mode;
        if (S_ISDIR(st.st_mode)) {
            line += " dir";
        } else if (S_ISLNK(st.st_mode)) {
            line += " link -> " + fs::read_symlink(it->path(), error).string();
        } else if (S_ISREG(st.st_mode)) {
            // The link count makes a hard link added or removed elsewhere visible, though the
            // contents stay equal.
            line += " file " + std::to_string(st.st_nlink) + " links: " + contents(rel);
        } else {
            line += " special";
        }
        entries.push_back(line);
    }
    // A walk cut short leaves this entry, so its partial list does not pass for a complete one.
    if (error) entries.push_back("listing failed: " + error.message());
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool ownMountNamespace(std::string& reason) {
    // Kept for the whole process: the namespace is entered once, and later callers get the same
    // answer, a refusal with its first reason included.
    static int state = 0;  // 0 not tried, 1 done, -1 refused
    static std::string refusal;
    if (state == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            refusal = std::string("no mount namespace: ") + std::strerror(errno);
            // A new namespace inherits shared propagation, so without this step mounts made here
            // could still reach the namespace it was copied from.
            state = -1;
        } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            refusal = std::string("mounts cannot be made private: ") + std::strerror(errno);
            state = -1;
        } else {
            state = 1;
        }
    }
    reason = refusal;
    return state == 1;
}

ReadOnlyView::ReadOnlyView(const std::string& directory) {
    if (!ownMountNamespace(reason_)) return;
    std::string pattern = (fs::temp_directory_path() / "zelkor-readonly-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        reason_ = "no temporary directory";
        return;
    }
    path_ = pattern;
    if (mount(directory.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        reason_ = std::string("bind mount refused: ") + std::strerror(errno);
        return;
    }
    // Linux ignores the read-only flag when a bind mount is first made, so it takes a second call
    // that remounts it.
    if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        reason_ = std::string("read-only remount refused: ") + std::strerror(errno);
        // The destructor unmounts only a valid view, so the writable bind must go here, or its
        // rmdir would meet a mount point and fail.
        umount2(path_.c_str(), MNT_DETACH);
        return;
    }
    valid_ = true;
}

ReadOnlyView::~ReadOnlyView() {
    if (path_.empty()) return;
    if (valid_) umount2(path_.c_str(), MNT_DETACH);
    rmdir(path_.c_str());
}

FullDisk::FullDisk(const std::vector<std::pair<std::string, std::size_t>>& sizedFiles) {
    if (!ownMountNamespace(reason_)) return;
    if (mount("zelkor-full", dir_.root().c_str(), "tmpfs", 0, "size=32k") != 0) {
        reason_ = std::string("tmpfs mount refused: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    // The mount now covers the tree's directory, so the tree's own methods write to the small file
    // system.
    for (const auto& [path, size] : sizedFiles) dir_.sizedFile(path, size);
    int fd = open((dir_.root() + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    char block[512] = {};
    // Ends at the first write that takes nothing, which on the full tmpfs is the one refused for
    // lack of space.
    while (write(fd, block, sizeof block) > 0) {
    }
    close(fd);
}

FullDisk::~FullDisk() {
    // Runs before dir_ is destroyed, which then removes the plain directory that lay under the
    // mount. Detaching works even while files on it are still open.
    if (mounted_) umount2(dir_.root().c_str(), MNT_DETACH);
}

}  // namespace zelkor::test
