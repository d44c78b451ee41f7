// Small directory trees made in a temporary directory for the scans to read, removed again when
// the test is done.
#pragma once

#include <string>

namespace zelkor::test {

class TempDrive {
public:
    TempDrive();
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::string& root() const { return root_; }
    // Paths relative to the root, '/' between components; parents are made as needed.
    void directory(const std::string& path) const;
    void file(const std::string& path) const;
    void remove(const std::string& path) const;  // a file or a whole subtree

private:
    std::string root_;
};

}  // namespace zelkor::test
