// A fresh temporary directory per test, holding the drive (drive/) and a place outside it
// (outside/), removed again afterwards without following any link.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk/disk.h"

namespace zelkor::test {

class DiskTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string top;    // the temporary directory
    std::string drive;  // top/drive, mapped as drive C
    std::string outside;

    // Paths below are relative to the drive's directory unless they start with '/'.
    std::string host(const std::string& path) const;
    void makeFile(const std::string& path, const std::string& content = "");
    void makeDirectory(const std::string& path);
    void makeLink(const std::string& path, const std::string& target);
    bool exists(const std::string& path) const;  // without following a link
    std::string contents(const std::string& path) const;
    unsigned mode(const std::string& path) const;  // permission bits, without following a link
    std::vector<std::string> hostEntries(const std::string& directory) const;  // sorted

    // Maps drive C (and only it) to the drive's directory.
    void mapDriveC();

    struct Found {
        std::string name;
        std::uint8_t attribute;
        std::uint32_t size;
    };
    // Every entry findFirst/findNext give for the pattern, with attributes and sizes.
    std::vector<Found> find(const std::string& pattern, std::uint8_t mask);
    std::vector<std::string> names(const std::string& pattern, std::uint8_t mask);
};

}  // namespace zelkor::test
