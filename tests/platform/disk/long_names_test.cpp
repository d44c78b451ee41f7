// The disk services with long names: entries are named by their host names, except those a
// long-name DOS could not hold; a component names the entry of exactly that host name, or the
// entry shown by that short name; and a short name shown once stays its host name's, so that no
// other entry ever answers to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/drives.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;
using Names = std::vector<std::string>;

class LongNameDisk : public DiskTest {
protected:
    void SetUp() override {
        setLongNames(true);
        DiskTest::SetUp();
    }
    void TearDown() override {
        DiskTest::TearDown();
        setLongNames(false);
    }
    std::int16_t lookUp(const std::string& path, std::string& name) {
        SearchRecord record;
        std::int16_t code = findFirst(path, 63, record);
        name = record.name.str();
        return code;
    }
};

TEST_F(LongNameDisk, EntriesAreNamedByHostNamesSaveThoseALongNameDosCannotHold) {
    const std::string longest = std::string(251, 'L') + ".txt";
    struct Case {
        std::string host, shown;
    } cases[] = {
        {"package.json", "package.json"},       // lower case, an extension of four
        {"Makefile", "Makefile"},               // case kept
        {".profile", ".profile"},               // a leading dot
        {"archive.tar.gz", "archive.tar.gz"},   // several dots
        {"trailing.", "trailing."},
        {"style.css~", "style.css~"},           // '~'
        {"Read me first.txt", "Read me first.txt"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"}, // UTF-8
        {"bad\xFF.txt", "bad\xFF.txt"},         // not UTF-8
        {longest, longest},                     // 255 bytes
        {"ask?.txt", "ASK_~1.TXT"},             // characters a long-name DOS forbids
        {"a:b", "A_B~1"},
        {"x|y<z>", "X_Y_Z_~1"},
        {"say \"hi\"", "SAY_HI~1"},
        {"tab\tname", "TAB_NA~1"},              // a byte below 32
        {"back\\slash", "BACK_S~1"},
    };
    Names want;
    for (const Case& c : cases) {
        makeFile(c.host, c.host);
        want.push_back(c.shown);
    }
    Names listed = names("C:\\*.*", 63);
    std::sort(listed.begin(), listed.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(listed, want);
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(lookUp("C:\\" + c.shown, name), kDosOk) << c.shown;
        EXPECT_EQ(name, c.shown);
    }
}

TEST_F(LongNameDisk, AComponentNamesExactlyOneHostNameOrAShownShortName) {
    makeFile("package.json", "lower");
    makeFile("README", "upper");
    makeFile("ask?.txt", "asked");
    makeDirectory("Sub Dir");
    makeFile("Sub Dir/inner.txt", "inner");
    struct Case {
        const char* path;
        std::int16_t code;
        const char* name;
    } cases[] = {
        {"C:\\package.json", kDosOk, "package.json"},
        {"C:\\PACKAGE.JSON", kFileNotFound, ""},  // host names are exact
        {"C:\\PACKAG~1.JSO", kFileNotFound, ""},  // a name shown by its host name has no other
        {"C:\\readme", kFileNotFound, ""},
        {"C:\\README", kDosOk, "README"},
        {"C:\\ASK_~1.TXT", kDosOk, "ASK_~1.TXT"},
        {"C:\\ask_~1.txt", kDosOk, "ASK_~1.TXT"},  // a short name in either case
        {"C:\\Sub Dir\\inner.txt", kDosOk, "inner.txt"},
        {"C:/Sub Dir/inner.txt", kDosOk, "inner.txt"},
        {"C:\\sub dir\\inner.txt", kPathNotFound, ""},
        {"C:\\SUBDIR~1\\inner.txt", kPathNotFound, ""},
    };
    for (const Case& c : cases) {
        std::string name;
        EXPECT_EQ(lookUp(c.path, name), c.code) << c.path;
        if (c.code == kDosOk) {
            EXPECT_EQ(name, c.name) << c.path;
        }
    }
    EXPECT_EQ(eraseFile("C:\\PACKAGE.JSON"), kFileNotFound);
    EXPECT_EQ(contents("package.json"), "lower");
    EXPECT_EQ(eraseFile("C:\\ask_~1.txt"), kDosOk);
    EXPECT_FALSE(exists("ask?.txt"));
}

TEST_F(LongNameDisk, AShortNameShownOnceAnswersForNoOtherEntryLater) {
    makeFile("WHAT?.TXT", "asked");
    EXPECT_EQ(names("C:\\*.*", 63), (Names{"WHAT_~1.TXT"}));
    // The file goes; one whose host name is that short name comes: it is shown by a short name
    // of its own, and the old name finds nothing.
    ASSERT_EQ(eraseFile("C:\\WHAT_~1.TXT"), kDosOk);
    makeFile("WHAT_~1.TXT", "newcomer");
    EXPECT_EQ(names("C:\\*.*", 63), (Names{"WHAT_~~1.TXT"}));
    std::string name;
    EXPECT_EQ(lookUp("C:\\WHAT_~1.TXT", name), kFileNotFound);
    EXPECT_EQ(eraseFile("C:\\WHAT_~1.TXT"), kFileNotFound);
    EXPECT_EQ(contents("WHAT_~1.TXT"), "newcomer");
}

TEST_F(LongNameDisk, WildcardsMatchTheNamesShownWithLettersInEitherCase) {
    for (const char* name : {"package.json", "Package.JSON.bak", "notes", "a.b.c", "ask?.txt"}) makeFile(name);
    struct Case {
        const char* pattern;
        Names expected;
    } cases[] = {
        {"*.*", {"ASK_~1.TXT", "Package.JSON.bak", "a.b.c", "notes", "package.json"}},
        {"*", {"ASK_~1.TXT", "Package.JSON.bak", "a.b.c", "notes", "package.json"}},
        {"*.json", {"package.json"}},
        {"PACK*", {"Package.JSON.bak", "package.json"}},
        {"?.?.?", {"a.b.c"}},
        {"*.TXT", {"ASK_~1.TXT"}},
        {"*.zip", {}},
    };
    for (const Case& c : cases) {
        Names listed = names(std::string("C:\\") + c.pattern, 63);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.expected) << c.pattern;
    }
}

}  // namespace
}  // namespace zelkor::test
