// Trees of files with known contents in a temporary directory, mapped as a drive for the
// deletion and the text output, and the keys that scan, search, tag and delete from the bar.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "support/script.h"

namespace zelkor::test {

class FileTree {
public:
    FileTree();
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    const std::string& root() const { return root_; }
    std::string hostPath(const std::string& path) const { return root_ + "/" + path; }
    // Paths relative to the root, '/' between components; parents are made as needed. Each file
    // holds its own path unless contents are given.
    void file(const std::string& path) const { file(path, "contents of " + path); }
    void file(const std::string& path, const std::string& contents) const;
    void sizedFile(const std::string& path, std::size_t bytes) const;
    bool exists(const std::string& path) const;
    std::string contents(const std::string& path) const;
    void remove(const std::string& path) const;
    // Every regular file under the root, relative path and contents, sorted by path.
    std::vector<std::pair<std::string, std::string>> snapshot() const;

private:
    std::string root_;
};

// A bind mount of a tree, read-only, in a mount namespace of the test process's own (nothing
// is visible outside it). valid() is false where the system refuses, with the reason.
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

// Mounting needs a mount namespace of the test process's own; false with the reason where the
// system refuses one.
bool ownMountNamespace(std::string& reason);

// Keys typed at the menu bar. Each leaves the bar waiting for its next choice.
Script& scanDrive(Script& script, char letter = 'C');
// kind F (first letters), P (partial name) or E (extension); the strings, then an empty line.
Script& search(Script& script, char kind, std::initializer_list<const char*> strings);
Script& tagLists(Script& script, const std::string& letters);
// Files, Delete files, the answers to each "delete (y/n)", and the key for "press any key".
Script& deleteTagged(Script& script, const std::string& answers);

// The result lists as the full paths of their records, slot by slot; deleted records marked *.
std::vector<std::vector<std::string>> listPaths();
// The full paths of the catalog records marked deleted.
std::vector<std::string> deletedInCatalog();

}  // namespace zelkor::test
