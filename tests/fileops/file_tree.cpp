/*
 * Builds throwaway host directories for tests, offers a read-only mount of one, types menu keys,
 * and reads the program's catalog back as plain paths. The tree methods take paths relative to a
 * root that lives as long as its object. The key helpers only append to the script they are given
 * and return it, so calls chain. The two readers at the end walk the catalog's global chains and
 * report their state at the moment of the call.
 */
#include "file_tree.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelkor::test {

namespace fs = std::filesystem;

FileTree::FileTree() {
    // mkdtemp writes the chosen name over the X's in this buffer, so root_ is copied from it only
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "zelkor-files-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    root_ = pattern;
}

FileTree::~FileTree() {
    std::error_code ignored;
    chmod(root_.c_str(), 0755);
    // The iterator opens a directory only on the increment after the loop body, so each one is
    // made accessible before it is entered.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::end(it); it.increment(ignored)) {
        if (it->is_directory(ignored)) chmod(it->path().c_str(), 0755);
    }
    fs::remove_all(root_, ignored);
}

void FileTree::file(const std::string& path, const std::string& contents) const {
    fs::path full = fs::path(root_) / path;
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << contents;
}

void FileTree::sizedFile(const std::string& path, std::size_t bytes) const {
    std::string contents(bytes, 'Q');
    // The letters repeat every 26 bytes: byte 25 is 'z', byte 26 is 'a' again.
    for (std::size_t i = 0; i < bytes; ++i) contents[i] = static_cast<char>('a' + i % 26);
    file(path, contents);
}

bool FileTree::exists(const std::string& path) const {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a dangling link counts as present.
    return fs::exists(fs::symlink_status(fs::path(root_) / path, ignored));
}

std::string FileTree::contents(const std::string& path) const {
    std::ifstream in(fs::path(root_) / path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened yields an empty string, just like an empty file; exists() tells
    // them apart.
    out << in.rdbuf();
    return out.str();
}

void FileTree::remove(const std::string& path) const { fs::remove_all(fs::path(root_) / path); }

std::vector<std::pair<std::string, std::string>> FileTree::snapshot() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        if (!entry.is_regular_file()) continue;
        std::string rel = fs::relative(entry.path(), root_).string();
        files.emplace_back(rel, contents(rel));
    }
    // Directory iteration has no fixed order; sorting lets two snapshots be compared directly.
    std::sort(files.begin(), files.end());
    return files;
}

bool ownMountNamespace(std::string& reason) {
    // The outcome is kept for the whole process, so later calls repeat the first answer and its
    // reason.
    static int state = 0;  // 0 not tried, 1 done, -1 refused
    static std::string refusal;
    if (state == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            refusal = std::string("no mount namespace: ") + std::strerror(errno);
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
    // Set before mounting, so the destructor removes the directory even when a mount is refused.
    path_ = pattern;
    if (mount(directory.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        reason_ = std::string("bind mount refused: ") + std::strerror(errno);
        return;
    }
    // A bind mount takes its read-only flag in a second step; MS_BIND here limits it to this
    // mount, leaving the source directory writable.
    if (mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        reason_ = std::string("read-only remount refused: ") + std::strerror(errno);
        // Undone here because the destructor unmounts only a valid view.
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

Script& scanDrive(Script& script, char letter) {
    return script.type("FS").type(std::string(1, letter)).type(" ");
}

Script& search(Script& script, char kind, std::initializer_list<const char*> strings) {
    script.type("S").type(std::string(1, kind));
    for (const char* s : strings) script.line(s);
    return script.enter().escape();  // the empty line; Escape answers "press any key" and closes
}

Script& tagLists(Script& script, const std::string& letters) {
    return script.type("LT").type(letters).enter().escape();
}

Script& deleteTagged(Script& script, const std::string& answers) {
    script.type("FD");
    // One key per question: "YN" accepts the first and declines the second.
    for (char answer : answers) script.type(std::string(1, answer));
    return script.escape();  // answers "press any key", then closes the Files menu
}

std::vector<std::vector<std::string>> listPaths() {
    std::vector<std::vector<std::string>> lists;
    // Slots count from 1 and the walk stops at the first empty one, so slot 1 becomes element 0.
    for (int i = 1; i <= catalog::kMaxLists && catalog::listHead[i] != nullptr; ++i) {
        std::vector<std::string> paths;
        for (const catalog::FileEntry* r = catalog::listHead[i]; r != nullptr; r = r->next) {
            paths.push_back((r->deleted ? "*" : "") + catalog::directoryTable[r->dirIndex].str() + r->name.str());
        }
        lists.push_back(paths);
    }
    return lists;
}

std::vector<std::string> deletedInCatalog() {
    std::vector<std::string> paths;
    // Paths come in chain order, not sorted: copies in B and C may be reported C first.
    for (const catalog::FileEntry* r = catalog::catalogHead; r != nullptr; r = r->next) {
        if (r->deleted) paths.push_back(catalog::directoryTable[r->dirIndex].str() + r->name.str());
    }
    return paths;
}

}  // namespace zelkor::test
