/*
 * Makes a uniquely named directory under the system's temporary path, resolves each relative path
 * against it, and deletes the whole tree on destruction.
 */
#include "temp_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zelkor::test {

namespace fs = std::filesystem;

TempDrive::TempDrive() {
    std::string pattern = (fs::temp_directory_path() / "zelkor-drive-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
    root_ = pattern;
}

TempDrive::~TempDrive() {
    std::error_code ignored;
    // Entries a test made unreadable must be readable again to be removed.
    for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::end(it); it.increment(ignored)) {
        // Must precede the increment, which opens this directory to descend into it.
        chmod(it->path().c_str(), 0755);
    }
    chmod(root_.c_str(), 0755);
    fs::remove_all(root_, ignored);
}

void TempDrive::directory(const std::string& path) const { fs::create_directories(fs::path(root_) / path); }

void TempDrive::file(const std::string& path) const {
    fs::path full = fs::path(root_) / path;
    fs::create_directories(full.parent_path());
    // The temporary stream closes here, so the one-byte file is complete on return.
    std::ofstream(full).put('x');
}

// An absolute path would replace the root in this join.
void TempDrive::remove(const std::string& path) const { fs::remove_all(fs::path(root_) / path); }

}  // namespace zelkor::test
