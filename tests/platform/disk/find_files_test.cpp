// Find-first and find-next: wildcards, the attribute mask, attributes, sizes and result codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;
using Names = std::vector<std::string>;

// Builds real entries in a host directory through the fixture, searches them with DOS patterns and
// compares names, attributes, sizes and result codes with literal tables. Expected names are
// ordered vectors, so the order of a listing is checked along with its content. AttributeTest adds
// a fixed tree of differing entry kinds to DiskTest, and its tests vary the attribute mask over
// that tree. Where a SearchRecord is used directly, findFirst fills it and findNext carries on
// from it, so the order of those calls matters.
TEST_F(DiskTest, WildcardsMatchNameAndExtensionApart) {
    for (const char* name : {"A.TXT", "AB.TXT", "ABC", "ABCD.C", "NOEXT", "READ.ME", "README.TXT", "X.TX"}) {
        makeFile(name);
    }
    struct Case {
        const char* pattern;
        Names expected;
    };
    // Name and extension are matched as separate fields, and '?' may stand for no character at the
    // end of either. So "*.?" takes ABC (empty extension) and ABCD.C (one character) but not X.TX,
    // while "*.T?" takes X.TX and leaves out A.TXT, whose extension has a third character.
    const std::vector<Case> cases = {
        {"*.*", {"A.TXT", "AB.TXT", "ABC", "ABCD.C", "NOEXT", "READ.ME", "README.TXT", "X.TX"}},
        {"*", {"ABC", "NOEXT"}},                    // no extension
        {"*.TXT", {"A.TXT", "AB.TXT", "README.TXT"}},
        {"A?.TXT", {"A.TXT", "AB.TXT"}},            // '?' also matches the end of the name
        {"?.T*", {"A.TXT", "X.TX"}},
        {"A*", {"ABC"}},
        {"a*.*", {"A.TXT", "AB.TXT", "ABC", "ABCD.C"}},  // lower case matches too
        {"*.?", {"ABC", "ABCD.C", "NOEXT"}},
        {"*.T?", {"X.TX"}},
        {"READ*.*", {"READ.ME", "README.TXT"}},
        {"R*E.*", {"READ.ME", "README.TXT"}},       // what follows '*' in a field is ignored
        {"????????.???", {"A.TXT", "AB.TXT", "ABC", "ABCD.C", "NOEXT", "READ.ME", "README.TXT", "X.TX"}},
        {"*.ZIP", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(std::string("C:\\") + c.pattern, 63), c.expected) << c.pattern;
    }
}

class AttributeTest : public DiskTest {
protected:
    // The links may be made before "plain" and "sub" exist, because a symbolic link merely stores
    // its target's text. A fatal assertion here makes GoogleTest skip the test body.
    void SetUp() override {
        DiskTest::SetUp();
        makeDirectory(".cache");
        makeFile(".hidden", "hh");
        makeLink(".lnk", "plain");
        makeLink("link", "sub");
        ASSERT_EQ(mkfifo(host("pipe").c_str(), 0644), 0);
        makeFile("plain", "plain!");
        makeFile("readonly", "r");
        // The mode changes after the content is written; clearing the owner's write bit is what
        // shows up as kAttrReadOnly.
        ASSERT_EQ(chmod(host("readonly").c_str(), 0444), 0);
        makeDirectory("sub");
    }
};

TEST_F(AttributeTest, EveryKindOfEntryHasItsAttributeAndSize) {
    std::vector<Found> found = find("C:\\*.*", 63);
    struct Expected {
        const char* name;
        std::uint8_t attribute;
        std::uint32_t size;
    };
    // The order follows the host names, not the short ones: LNK~1 precedes LINK because ".lnk"
    // sorts before "link". A link's size is the length of its target text, 5 for "plain" and 3 for
    // "sub".
    const std::vector<Expected> expected = {
        {"CACHE~1", kAttrDirectory | kAttrHidden, 0},
        {"HIDDEN~1", kAttrArchive | kAttrHidden, 2},
        {"LNK~1", kAttrSystem | kAttrHidden, 5},  // a link's size is its own
        {"LINK", kAttrSystem, 3},                 // never a directory, though it points at one
        {"PIPE", kAttrSystem, 0},
        {"PLAIN", kAttrArchive, 6},
        {"READONLY", kAttrArchive | kAttrReadOnly, 1},
        {"SUB", kAttrDirectory, 0},
    };
    // Fatal on a mismatch, since the loop indexes both vectors by the same counter.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(found[i].name, expected[i].name);
        EXPECT_EQ(found[i].attribute, expected[i].attribute) << expected[i].name;
        EXPECT_EQ(found[i].size, expected[i].size) << expected[i].name;
    }
}

TEST_F(AttributeTest, TheMaskAdmitsHiddenSystemAndDirectoryEntriesOnlyWithTheirBits) {
    struct Case {
        std::uint8_t mask;
        Names expected;
    };
    // An entry needs all of its hidden, system and directory bits in the mask: LNK~1 is missing
    // under kAttrHidden alone and under kAttrSystem alone. Read-only and archive bits filter
    // nothing, so READONLY appears even with mask 0.
    const std::vector<Case> cases = {
        {0, {"PLAIN", "READONLY"}},
        {kAttrReadOnly | kAttrArchive, {"PLAIN", "READONLY"}},
        {kAttrHidden, {"HIDDEN~1", "PLAIN", "READONLY"}},
        {kAttrSystem, {"LINK", "PIPE", "PLAIN", "READONLY"}},
        {kAttrDirectory, {"PLAIN", "READONLY", "SUB"}},
        {kAttrDirectory | kAttrHidden, {"CACHE~1", "HIDDEN~1", "PLAIN", "READONLY", "SUB"}},
        {70, {"HIDDEN~1", "LNK~1", "LINK", "PIPE", "PLAIN", "READONLY"}},
        {63, {"CACHE~1", "HIDDEN~1", "LNK~1", "LINK", "PIPE", "PLAIN", "READONLY", "SUB"}},
    };
    // The cast makes the mask print as a number; a std::uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(names("*.*", c.mask), c.expected) << "mask " << int(c.mask);

    // A subdirectory lists "." and ".." first, as directories.
    makeFile("sub/inner");
    EXPECT_EQ(names("SUB\\*.*", 63), (Names{".", "..", "INNER"}));
    // The dot entries count as directories, so a mask without the directory bit drops them too.
    EXPECT_EQ(names("SUB\\*.*", 0), (Names{"INNER"}));
    std::vector<Found> dots = find("SUB\\*.*", kAttrDirectory);
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(dots[0].attribute, kAttrDirectory);
    EXPECT_EQ(dots[1].attribute, kAttrDirectory);
}

TEST_F(AttributeTest, OneNamedEntryIsFoundOnlyWhenTheMaskAdmitsIt) {
    SearchRecord record;
    // An exact name that the mask rejects gives the same code as a name that does not exist.
    EXPECT_EQ(findFirst("C:\\SUB", 0, record), kFileNotFound);
    ASSERT_EQ(findFirst("C:\\SUB", kAttrDirectory, record), kDosOk);
    EXPECT_EQ(record.attribute(), kAttrDirectory);
    EXPECT_TRUE(record.isDirectory());
    EXPECT_EQ(findNext(record), kNoMoreFiles);
    // The host name finds the entry as well, though listings show it as HIDDEN~1. The same record
    // is reused, each findFirst starting a new search in it.
    EXPECT_EQ(findFirst(".hidden", 70, record), kDosOk);
    EXPECT_EQ(record.attribute(), kAttrArchive | kAttrHidden);
    EXPECT_EQ(findFirst("C:\\.hidden", 0, record), kFileNotFound);
    EXPECT_EQ(findFirst("SUB\\.", kAttrDirectory, record), kDosOk);
    EXPECT_EQ(record.name.str(), ".");
    EXPECT_EQ(findFirst("C:\\.", kAttrDirectory, record), kFileNotFound);  // a root has no "."
}

TEST_F(DiskTest, ResultCodesOfFindFirstAndFindNext) {
    makeFile("file.txt", "x");
    makeDirectory("sub");
    struct Case {
        const char* pattern;
        std::int16_t code;
    };
    // A miss is kFileNotFound for an exact name but kNoMoreFiles for a wildcard pattern. A
    // directory part that cannot be resolved gives kPathNotFound in both forms.
    const std::vector<Case> cases = {
        {"C:\\*.*", kDosOk},
        {"C:\\FILE.TXT", kDosOk},
        {"C:\\NOSUCH.TXT", kFileNotFound},
        {"C:\\*.ZZZ", kNoMoreFiles},
        {"C:\\NOPE\\*.*", kPathNotFound},
        {"C:\\NOPE\\FILE.TXT", kPathNotFound},
        {"C:\\FILE.TXT\\*.*", kPathNotFound},  // a file is no directory
        {"C:\\", kPathNotFound},
        {"D:\\*.*", kPathNotFound},            // not mapped
        {"K:\\*.*", kPathNotFound},            // no drive letter at all
        {"C:\\SUB\\*.TXT", kNoMoreFiles},
    };
    for (const Case& c : cases) {
        SearchRecord record;
        EXPECT_EQ(findFirst(c.pattern, 63, record), c.code) << c.pattern;
    }
    SearchRecord record;
    // The root holds two entries, so findFirst and one findNext use them up. Further calls must
    // keep answering kNoMoreFiles, as must a record that never began a search.
    ASSERT_EQ(findFirst("*.*", 63, record), kDosOk);
    ASSERT_EQ(findNext(record), kDosOk);
    EXPECT_EQ(findNext(record), kNoMoreFiles);
    EXPECT_EQ(findNext(record), kNoMoreFiles);
    SearchRecord unused;
    EXPECT_EQ(findNext(unused), kNoMoreFiles);
}

// The size shown stops at 4 GiB; the real length stays known for what must cover all of it.
TEST_F(DiskTest, SizesShownAreCappedAt32BitsAndTheHostSizeIsTheRealLength) {
    makeFile("huge.bin");
    // This length exceeds 32 bits: plain truncation would show 705,032,704, so the test tells a
    // cap from a wrap-around.
    ASSERT_EQ(truncate(host("huge.bin").c_str(), 5'000'000'000LL), 0);  // sparse: no blocks used
    makeFile("edge.bin");
    // The largest value 32 bits can hold, shown unchanged; it lists first as EDGE.BIN.
    ASSERT_EQ(truncate(host("edge.bin").c_str(), 4'294'967'295LL), 0);
    std::vector<Found> found = find("*.BIN", 63);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].size, 4'294'967'295u);
    EXPECT_EQ(found[1].size, 4'294'967'295u);
    // The exact name and the wildcard must both report the capped and the real length.
    for (const char* pattern : {"HUGE.BIN", "H*.BIN"}) {
        SearchRecord record;
        ASSERT_EQ(findFirst(pattern, 63, record), kDosOk) << pattern;
        EXPECT_EQ(record.size(), 4'294'967'295u) << pattern;
        EXPECT_EQ(record.hostSize(), 5'000'000'000u) << pattern;
    }
}

TEST_F(DiskTest, EntriesChangedBehindTheProgramsBackAreSeenByTheNextSearch) {
    makeFile("first.txt", "1");
    SearchRecord record;
    ASSERT_EQ(findFirst("FIRST.TXT", 63, record), kDosOk);
    makeFile("second.txt", "22");
    ASSERT_EQ(findFirst("SECOND.TXT", 63, record), kDosOk);
    EXPECT_EQ(record.size(), 2u);
    // Removed directly on the host, not through eraseFile, so the following search and erase must
    // notice the loss themselves.
    ASSERT_EQ(unlink(host("first.txt").c_str()), 0);
    EXPECT_EQ(findFirst("FIRST.TXT", 63, record), kFileNotFound);
    EXPECT_EQ(eraseFile("FIRST.TXT"), kFileNotFound);
    EXPECT_EQ(eraseFile("SECOND.TXT"), kDosOk);
    EXPECT_EQ(names("*.*", 63), Names{});
}

}  // namespace
}  // namespace zelkor::test
