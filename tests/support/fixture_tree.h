// Fixture drives: trees of files with known contents in a temporary directory, mapped as a drive
// for the scans, the deletion and the text output, and removed again when the test is done; and
// the mounts that make a tree read-only or full, in a mount namespace of the test process's own.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zelkor::test {

class FixtureTree {
public:
    // In memory: on /dev/shm where there is one, for trees of so many entries that making and
    // removing them on a disk would take most of the test's time.
    enum class Storage { disk, memory };
    explicit FixtureTree(Storage storage = Storage::disk);
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::string& root() const { return root_; }
    std::string hostPath(const std::string& path) const { return root_ + "/" + path; }

    // Paths relative to the root, '/' between components, any other byte allowed; parents are
    // made as needed. Each file holds its own path unless contents are given.
    void directory(const std::string& path) const;
    void file(const std::string& path) const { file(path, "contents of " + path); }
    void file(const std::string& path, const std::string& contents) const;
    void sizedFile(const std::string& path, std::size_t bytes) const;
    // Empty files of these names in one directory, made without a stream each (fast for many).
    void emptyFiles(const std::string& directory, const std::vector<std::string>& names) const;
    bool exists(const std::string& path) const;
    std::size_t entryCount(const std::string& directory) const;  // entries directly in it
    std::string contents(const std::string& path) const;
    void remove(const std::string& path) const;  // a file or a whole subtree; "" the root itself

    // Every regular file under the root, relative path and contents, sorted by path.
    std::vector<std::pair<std::string, std::string>> snapshot() const;
    // Every entry under the root, sorted by path: its kind and permission bits, and a file's
    // contents or a link's target. Equal before and after means nothing was touched.
    std::vector<std::string> wholeTree() const;

private:
    std::string root_;
};

// Mounting needs a mount namespace of the test process's own; false with the reason where the
// system refuses one.
bool ownMountNamespace(std::string& reason);

// A bind mount of a tree, read-only (nothing is visible outside the namespace). valid() is false
// where the system refuses, with the reason.
class ReadOnlyView {
public:
    explicit ReadOnlyView(const std::string& directory);
    ~ReadOnlyView();
    bool valid() const { return valid_; }
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }

private:
    bool valid_ = false;
    std::string reason_, path_;
};

// A file system of a few pages (tmpfs), filled to the last byte by a file FILLER after the given
// files (path and size, sizedFile's contents) were made on it. valid() is false where the system
// refuses the mount, with the reason.
class FullDisk {
public:
    explicit FullDisk(const std::vector<std::pair<std::string, std::size_t>>& sizedFiles = {});
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool valid() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const std::string& root() const { return dir_.root(); }
    const FixtureTree& tree() const { return dir_; }

private:
    FixtureTree dir_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace zelkor::test
