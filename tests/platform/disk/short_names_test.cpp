// Short names as a directory of host entries shows them, and the way back from each name to
// exactly its own host file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/listing/short_names.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

struct NameCase {
    const char* hostName;
    const char* shortName;
};

// Listed in the byte order of the host names, which is the order names are given in.
const std::vector<NameCase> kNameTable = {
    {" lead.txt", "LEAD~1.TXT"},         // leading space dropped
    {"...", "_~1"},                      // nothing left of the basis
    {".git", "GIT~1"},                   // leading dot
    {"DATA.BIN", "DATA.BIN"},            // already a short name
    {"My File.txt", "MYFILE~1.TXT"},     // space dropped
    {"PACKAG~1.JSO", "PACKAG~1.JSO"},    // a host name that looks like an alias keeps it...
    {"README.TXT", "README.TXT"},
    {"Readme.txt", "README~1.TXT"},      // ...clashes without case get the next tails
    {"UPPER.TXTX", "UPPER~1.TXT"},       // extension too long
    {"a+b.txt", "A_B~1.TXT"},            // a character DOS forbids
    {"a.b.c", "AB~1.C"},                 // several dots: the last one starts the extension
    {"abcdefghi", "ABCDEF~1"},           // too long
    {"caf\xc3\xa9.txt", "CAF_~1.TXT"},   // one '_' for a character above 127
    {"notes.md", "NOTES.MD"},            // lower case only: upper-cased, no alias
    {"package.json", "PACKAG~2.JSO"},    // ~1 is taken by the host name above
    {"readme.txt", "README~2.TXT"},
    {"trailing.", "TRAILI~1"},           // a final point
    {"~tmp", "~TMP"},
};

class ShortNamesTest : public DiskTest {
protected:
    // Each file's size is its place in the table plus one, so a size tells which file it is.
    void makeTable(const std::vector<NameCase>& table) {
        for (std::size_t i = 0; i < table.size(); ++i) makeFile(table[i].hostName, std::string(i + 1, 'x'));
    }
};

TEST_F(ShortNamesTest, HostNamesGetTheirShortNamesInByteOrder) {
    makeTable(kNameTable);
    std::vector<Found> found = find("C:\\*.*", 63);
    ASSERT_EQ(found.size(), kNameTable.size());
    for (std::size_t i = 0; i < kNameTable.size(); ++i) {
        EXPECT_EQ(found[i].name, kNameTable[i].shortName) << "host name '" << kNameTable[i].hostName << "'";
        EXPECT_EQ(found[i].size, i + 1) << kNameTable[i].hostName;
    }
}

// A directory large enough to be ordered run by run of first bytes, with many names alike in
// their first eight bytes and bytes above 127 (which order after every ASCII byte).
TEST_F(ShortNamesTest, ABigDirectoryIsListedInTheByteOrderOfItsHostNames) {
    const std::vector<std::string> fronts = {"package-", "packag\xc3\xa9", "PACKAGE-", "abcdefgh", "abcdefg", "a", "~",
                                             "\xc3\xa9t\xc3\xa9"};
    const std::string tails = "az09-.~_\xc3";
    std::set<std::string> hosts;
    std::uint32_t seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    while (hosts.size() < 400) {
        std::string host = fronts[next() % fronts.size()];
        for (std::uint32_t k = next() % 7; k > 0; --k) host.push_back(tails[next() % tails.size()]);
        if (host.back() == '.') host.push_back('x');
        hosts.insert(host);
    }
    std::size_t rank = 0;
    for (const std::string& h : hosts) makeFile(h, std::string(++rank, 'x'));  // a set is in byte order
    std::vector<Found> found = find("C:\\*.*", 63);
    ASSERT_EQ(found.size(), hosts.size());
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].size, i + 1) << found[i].name;
}

TEST_F(ShortNamesTest, EachShortNameFindsItsOwnFileAndAHostNameFindsItsFile) {
    makeTable(kNameTable);
    for (std::size_t i = 0; i < kNameTable.size(); ++i) {
        SearchRecord record;
        ASSERT_EQ(findFirst(std::string("C:\\") + kNameTable[i].shortName, 63, record), kDosOk)
            << kNameTable[i].shortName;
        EXPECT_EQ(record.size(), i + 1) << kNameTable[i].shortName;
        EXPECT_EQ(record.name.str(), kNameTable[i].shortName);
    }
    // A host name that is no short name names its own file; one that is a short name (in any
    // case) names the entry with that short name, whatever host file has it.
    SearchRecord record;
    ASSERT_EQ(findFirst("package.json", 63, record), kDosOk);
    EXPECT_EQ(record.name.str(), "PACKAG~2.JSO");
    ASSERT_EQ(findFirst("readme.txt", 63, record), kDosOk);
    EXPECT_EQ(record.name.str(), "README.TXT");
    EXPECT_EQ(record.size(), 7u);
}

TEST_F(ShortNamesTest, ErasingEachShortNameRemovesExactlyItsHostFile) {
    makeTable(kNameTable);
    ASSERT_EQ(names("*.*", 63).size(), kNameTable.size());
    // Erase from the end of the table, so that names whose clash partner is gone come first.
    std::vector<std::string> left = hostEntries("");
    for (std::size_t i = kNameTable.size(); i-- > 0;) {
        ASSERT_EQ(eraseFile(std::string("C:\\") + kNameTable[i].shortName), kDosOk) << kNameTable[i].shortName;
        left.erase(std::find(left.begin(), left.end(), kNameTable[i].hostName));
        EXPECT_EQ(hostEntries(""), left) << "after erasing " << kNameTable[i].shortName;
    }
}

TEST_F(ShortNamesTest, NumericTailsGrowByShorteningTheBasis) {
    for (int i = 1; i <= 120; ++i) {
        std::string number = std::to_string(1000 + i).substr(1);
        makeFile("longfilename" + number + ".txt", number);
    }
    std::vector<std::string> found = names("*.*", 63);
    ASSERT_EQ(found.size(), 120u);
    struct Sample {
        std::size_t place;
        const char* name;
    };
    for (Sample s : {Sample{1, "LONGFI~1.TXT"}, Sample{9, "LONGFI~9.TXT"}, Sample{10, "LONGF~10.TXT"},
                     Sample{99, "LONGF~99.TXT"}, Sample{100, "LONG~100.TXT"}, Sample{120, "LONG~120.TXT"}}) {
        EXPECT_EQ(found[s.place - 1], s.name) << "name " << s.place;
    }
    SearchRecord record;
    ASSERT_EQ(findFirst("LONGF~11.TXT", 63, record), kDosOk);
    EXPECT_EQ(record.size(), 3u);
    ASSERT_EQ(eraseFile("LONGF~11.TXT"), kDosOk);
    EXPECT_FALSE(exists("longfilename011.txt"));
    EXPECT_EQ(hostEntries("").size(), 119u);

    // A basis short enough for any tail keeps all of itself.
    std::string spaces;
    for (int i = 1; i <= 11; ++i) makeDirectory("x" + (spaces += " ") + "y");
    std::vector<std::string> expected;
    for (int i = 1; i <= 11; ++i) expected.push_back("XY~" + std::to_string(i));
    EXPECT_EQ(names("X*", kAttrDirectory), expected);
}

TEST_F(ShortNamesTest, ADirectoryKeepsItsNamesWhenEntriesComeAndGo) {
    makeFile("readme.txt", "first");
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"README.TXT"}));

    // Newcomers that come first in byte order do not take a name already given...
    makeFile("Readme.Txt", "second");
    makeFile("README.TXT", "third");
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"README~1.TXT", "README~2.TXT", "README.TXT"}));

    // ...and the alias of an erased entry is not given again.
    ASSERT_EQ(eraseFile("README~2.TXT"), kDosOk);
    EXPECT_FALSE(exists("Readme.Txt"));
    makeFile("readme.TXT", "fourth");
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"README~1.TXT", "README~3.TXT", "README.TXT"}));

    // The name the catalog took at the start still means the first file; once that is gone,
    // the name finds nothing, not the host file that happens to be called so.
    ASSERT_EQ(eraseFile("C:\\README.TXT"), kDosOk);
    EXPECT_FALSE(exists("readme.txt"));
    EXPECT_EQ(eraseFile("C:\\README.TXT"), kFileNotFound);
    SearchRecord record;
    EXPECT_EQ(findFirst("README.TXT", 63, record), kFileNotFound);
    EXPECT_EQ(hostEntries(""), (std::vector<std::string>{"README.TXT", "readme.TXT"}));
}

// Host files that leave the directory for a while (moved out behind the program's back) and
// come back, while other files with a name like theirs appear. Each listing names the files
// present, in byte order of their host names.
struct Listing {
    std::vector<std::string> present;
    std::vector<std::string> names;
};
struct ComingAndGoing {
    const char* what;
    std::vector<std::string> hosts;  // each file's size is its place here plus one
    std::vector<Listing> listings;
};

const std::vector<ComingAndGoing> kComingAndGoing = {
    {"an own name kept from a file differing in case only",
     {"ABC", "abc"},
     {{{"abc"}, {"ABC"}}, {{"ABC"}, {"ABC~1"}}, {{"ABC", "abc"}, {"ABC~1", "ABC"}}}},
    {"an own name in the form of an alias kept from the alias of a newcomer",
     {"FOO BAR", "FOOBAR~1"},
     {{{"FOOBAR~1"}, {"FOOBAR~1"}}, {{"FOO BAR"}, {"FOOBAR~2"}}, {{"FOO BAR", "FOOBAR~1"}, {"FOOBAR~2", "FOOBAR~1"}}}},
    {"three case forms, each alone in its listing, then all three",
     {"ABC.TXT", "Abc.txt", "abc.txt"},
     {{{"abc.txt"}, {"ABC.TXT"}},
      {{"Abc.txt"}, {"ABC~1.TXT"}},
      {{"ABC.TXT"}, {"ABC~2.TXT"}},
      {{"ABC.TXT", "Abc.txt", "abc.txt"}, {"ABC~2.TXT", "ABC~1.TXT", "ABC.TXT"}}}},
};

TEST_F(ShortNamesTest, ANameOnceGivenStaysWithItsHostFileWhileItIsAway) {
    for (const ComingAndGoing& c : kComingAndGoing) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case: its records start empty.
        std::string dir = std::string("case") + std::to_string(&c - kComingAndGoing.data());
        makeDirectory(dir);
        for (std::size_t i = 0; i < c.hosts.size(); ++i) makeFile(outside + "/" + c.hosts[i], std::string(i + 1, 'x'));
        std::vector<std::string> inside;
        std::vector<std::pair<std::string, std::size_t>> given;  // name, host file's place
        for (std::size_t l = 0; l < c.listings.size(); ++l) {
            const Listing& listing = c.listings[l];
            for (const std::string& h : c.hosts) {
                bool wanted = std::find(listing.present.begin(), listing.present.end(), h) != listing.present.end();
                bool there = exists(dir + "/" + h);
                if (wanted != there) {
                    std::string in = host(dir + "/" + h), out = outside + "/" + h;
                    ASSERT_EQ(std::rename(wanted ? out.c_str() : in.c_str(), wanted ? in.c_str() : out.c_str()), 0);
                }
            }
            ASSERT_EQ(hostEntries(dir), listing.present);
            EXPECT_EQ(names("C:\\" + dir + "\\*.*", kAttrArchive), listing.names) << "listing " << l + 1;
            for (std::size_t i = 0; i < listing.present.size() && i < listing.names.size(); ++i) {
                auto place = static_cast<std::size_t>(
                    std::find(c.hosts.begin(), c.hosts.end(), listing.present[i]) - c.hosts.begin());
                given.emplace_back(listing.names[i], place);
            }
        }
        // Every name given on the way, as a path the catalog took then, still means its own file;
        // erasing by the first one removes exactly that file.
        for (const auto& [name, place] : given) {
            SearchRecord record;
            ASSERT_EQ(findFirst("C:\\" + dir + "\\" + name, 63, record), kDosOk) << name;
            EXPECT_EQ(record.size(), place + 1) << name << " names another file";
        }
        std::vector<std::string> left = hostEntries(dir);
        ASSERT_EQ(eraseFile("C:\\" + dir + "\\" + given.front().first), kDosOk);
        left.erase(std::find(left.begin(), left.end(), c.hosts[given.front().second]));
        EXPECT_EQ(hostEntries(dir), left);
    }
}

// Two host names "long name N.txt" whose hashes are the same, found by trying numbers in turn:
// of 400,000 names some pairs share a 32-bit hash for any fair hash.
std::pair<std::string, std::string> hostNamesSharingAHash() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hashes;  // hash, number
    constexpr std::uint32_t kTries = 400000;
    hashes.reserve(kTries);
    auto nameOf = [](std::uint32_t number) { return "long name " + std::to_string(number) + ".txt"; };
    for (std::uint32_t k = 0; k < kTries; ++k) hashes.emplace_back(hostNameHash(nameOf(k)), k);
    std::sort(hashes.begin(), hashes.end());
    for (std::size_t i = 1; i < hashes.size(); ++i) {
        if (hashes[i].first == hashes[i - 1].first) {
            std::string a = nameOf(hashes[i - 1].second), b = nameOf(hashes[i].second);
            return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        }
    }
    return {};
}

TEST_F(ShortNamesTest, AnAliasGoesBackOnlyToItsOwnHostNameWhenAnotherSharesItsHash) {
    auto [first, second] = hostNamesSharingAHash();
    ASSERT_FALSE(first.empty()) << "no two names shared a hash";
    ASSERT_EQ(hostNameHash(first), hostNameHash(second));
    for (const std::string& h : {first, second}) makeFile(outside + "/" + h, h);
    // The first alone, then away while the second is there: the second is a newcomer.
    ASSERT_EQ(std::rename((outside + "/" + first).c_str(), host(first).c_str()), 0);
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"LONGNA~1.TXT"}));
    ASSERT_EQ(std::rename(host(first).c_str(), (outside + "/" + first).c_str()), 0);
    ASSERT_EQ(std::rename((outside + "/" + second).c_str(), host(second).c_str()), 0);
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"LONGNA~2.TXT"}));

    // The catalog's path for the first file finds nothing, and erasing by it touches nothing.
    SearchRecord record;
    EXPECT_EQ(findFirst("C:\\LONGNA~1.TXT", 63, record), kFileNotFound);
    EXPECT_EQ(eraseFile("C:\\LONGNA~1.TXT"), kFileNotFound);
    EXPECT_EQ(hostEntries(""), (std::vector<std::string>{second}));

    // Back, the first file has its alias again, and each alias names its own file.
    ASSERT_EQ(std::rename((outside + "/" + first).c_str(), host(first).c_str()), 0);
    EXPECT_EQ(names("*.*", 63), (std::vector<std::string>{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
    for (const auto& [name, hostName] : {std::pair{"LONGNA~1.TXT", first}, std::pair{"LONGNA~2.TXT", second}}) {
        ASSERT_EQ(findFirst(std::string("C:\\") + name, 63, record), kDosOk) << name;
        EXPECT_EQ(record.size(), hostName.size()) << name;
    }
    ASSERT_EQ(eraseFile("C:\\LONGNA~1.TXT"), kDosOk);
    EXPECT_EQ(hostEntries(""), (std::vector<std::string>{second}));
}

TEST_F(ShortNamesTest, SubdirectoriesKeepTheirNamesAcrossPathLookups) {
    makeDirectory("Program Files");
    makeDirectory("program data");
    makeFile("Program Files/app.cfg", "12345");
    EXPECT_EQ(names("*.*", 16), (std::vector<std::string>{"PROGRA~1", "PROGRA~2"}));
    EXPECT_EQ(names("C:\\PROGRA~1\\*.*", 63), (std::vector<std::string>{".", "..", "APP.CFG"}));
    EXPECT_EQ(names("C:\\Program Files\\*.*", 63), (std::vector<std::string>{".", "..", "APP.CFG"}));
    EXPECT_EQ(names("C:\\progra~2\\*.*", 63), (std::vector<std::string>{".", ".."}));
}

}  // namespace
}  // namespace zelkor::test
