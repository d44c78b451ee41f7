// The catalog chain the scan's collection is ordered into: whatever order the names of each
// directory arrive in, the chain is sorted, and each name run starts with the first occurrence
// found and goes on with the others, newest first. Short names order byte-wise; host names with
// ASCII letters folded, the bytes deciding a tie; names too long for a record order the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/name_order.h"
#include "catalog/records.h"
#include "support/program_state.h"

namespace zelkor::test {
namespace {

using namespace zelkor::catalog;

using Arrival = std::pair<std::string, std::int32_t>;  // (name, directory) as the scan finds it

void collectAll(const std::vector<Arrival>& arrivals) {
    for (const auto& [name, dir] : arrivals) collectFile(name, dir);
}

// The catalog chain the arrivals must give: names ascending in the catalog's order; within a
// run the first arrival, then the later ones, newest first.
std::vector<Arrival> expectedChain(const std::vector<Arrival>& arrivals) {
    auto order = [](const std::string& x, const std::string& y) { return compareNames(x, y) < 0; };
    std::map<std::string, std::vector<std::int32_t>, decltype(order)> runs(order);
    for (const auto& [name, dir] : arrivals) runs[name].push_back(dir);
    std::vector<Arrival> chain;
    for (const auto& [name, dirs] : runs) {
        chain.emplace_back(name, dirs.front());
        for (auto it = dirs.rbegin(); it + 1 != dirs.rend(); ++it) chain.emplace_back(name, *it);
    }
    return chain;
}

std::vector<Arrival> chainContents() {
    std::vector<Arrival> chain;
    for (const CatalogEntry* e = catalogHead; e != catalogEnd; ++e) {
        chain.emplace_back(std::string(e->name()), e->dirIndex());
        EXPECT_EQ(e->deleted(), 0);
    }
    return chain;
}

// The sorted catalog holds the chain the arrivals must give, and counts one name run a name.
void expectChainAndRunsOf(const std::vector<Arrival>& arrivals) {
    std::vector<Arrival> expected = expectedChain(arrivals);
    std::int32_t distinct = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) distinct += i == 0 || expected[i].first != expected[i - 1].first;
    EXPECT_EQ(distinctNameCount, distinct);
    EXPECT_TRUE(chainContents() == expected);
}

std::string nameNumber(int i) {
    char text[48];
    // "N00012" and "N00012.X": a name and a longer one it is a prefix of; lower case, and names
    // longer than a record holds (sharing their first 16 bytes)
    const char* form = i % 3 == 0 ? "N%05d.X" : (i % 7 == 0 ? "n%05d" : (i % 11 == 0 ? "LONGNAMESHARED--%05d.txt" : "N%05d"));
    std::snprintf(text, sizeof text, form, i);
    return text;
}

// The scan reads directory after directory, ascending: each directory's names arrive together,
// in the order its listing gives (ascending, descending, or any).
std::vector<Arrival> directoryByDirectory(int names, int directories, int order, std::mt19937& rng) {
    std::vector<Arrival> arrivals;
    for (int d = 0; d < directories; ++d) {
        std::vector<std::string> listing;
        for (int i = d; i < names; i += 1 + d % 3) listing.push_back(nameNumber(i));
        if (order == 0) std::sort(listing.begin(), listing.end());
        if (order == 1) std::sort(listing.rbegin(), listing.rend());
        if (order == 2) std::shuffle(listing.begin(), listing.end(), rng);
        for (const std::string& name : listing) arrivals.emplace_back(name, d);
    }
    return arrivals;
}

TEST(CatalogOrder, ChainAndRunsForEveryListingOrderInBothRules) {
    std::mt19937 rng(12345);
    for (std::uint8_t folded : {std::uint8_t{0}, std::uint8_t{1}}) {
        for (int order : {0, 1, 2}) {
            SCOPED_TRACE(std::string(folded ? "folded" : "byte-wise") + " order " + std::to_string(order));
            releaseProgramState();
            foldedNames = folded;
            std::vector<Arrival> arrivals = directoryByDirectory(20000, 6, order, rng);
            collectAll(arrivals);
            sortCatalog();
            expectChainAndRunsOf(arrivals);
        }
    }
    releaseProgramState();
}

struct RuleCase {
    std::uint8_t folded;
    std::vector<Arrival> arrivals;
    std::vector<Arrival> chain;
};

TEST(CatalogOrder, OneRunPerNameFirstFoundThenNewestFirst) {
    const std::string longer = "package-lock.backup.json";  // longer than a record holds
    const RuleCase cases[] = {
        // byte-wise: upper case before lower case, a prefix first
        {0,
         {{"README", 0}, {"A.TXT", 0}, {"README", 2}, {"readme", 1}, {"README", 5}, {"README.TXT", 3}},
         {{"A.TXT", 0}, {"README", 0}, {"README", 5}, {"README", 2}, {"README.TXT", 3}, {"readme", 1}}},
        // folded: names equal but for case stand together, the bytes ordering them; '_' after
        // the letters as upper case has it
        {1,
         {{"readme", 0}, {"README", 0}, {"Readme", 1}, {"read_me", 1}, {"README.txt", 2}, {"readme", 3}},
         {{"README", 0}, {"Readme", 1}, {"readme", 0}, {"readme", 3}, {"README.txt", 2}, {"read_me", 1}}},
        {1,
         {{longer, 0}, {"Package-Lock.json", 0}, {longer, 1}, {"PACKAGE", 2}, {longer, 2}, {"package-lock.backup.JSON", 3}},
         {{"PACKAGE", 2}, {"package-lock.backup.JSON", 3}, {longer, 0}, {longer, 2}, {longer, 1},
          {"Package-Lock.json", 0}}},
    };
    for (const RuleCase& c : cases) {
        releaseProgramState();
        foldedNames = c.folded;
        collectAll(c.arrivals);
        sortCatalog();
        EXPECT_TRUE(chainContents() == c.chain) << c.chain.front().first;
    }
    releaseProgramState();
}

// The common case of a real tree: the same few names in hundreds of directories, some of them
// alike but for case, some longer than a record holds, so that a name run is far bigger than
// the handful an insertion sort is left with.
TEST(CatalogOrder, NamesInHundredsOfDirectoriesKeepTheirRuns) {
    const std::vector<std::string> names = {"README", "readme", "Readme", "README.md", "index.js",
                                            "INDEX.JS", "package-lock.backup.json",
                                            "Package-Lock.Backup.json", "a", "A"};
    std::mt19937 rng(777);
    for (std::uint8_t folded : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(folded ? "folded" : "byte-wise");
        releaseProgramState();
        foldedNames = folded;
        std::vector<Arrival> arrivals;
        for (std::int32_t d = 0; d < 700; ++d) {
            std::vector<std::string> listing;
            for (std::size_t i = 0; i < names.size(); ++i) {
                if ((d + static_cast<std::int32_t>(i)) % 4 != 0) listing.push_back(names[i]);
            }
            std::shuffle(listing.begin(), listing.end(), rng);
            for (const std::string& name : listing) arrivals.emplace_back(name, d);
        }
        collectAll(arrivals);
        sortCatalog();
        EXPECT_TRUE(chainContents() == expectedChain(arrivals));
    }
    releaseProgramState();
}

// Arrivals directory by directory, ascending, each directory's listing shuffled: directory d
// holds the names that inDirectory(name number, d) takes.
template <typename Takes>
std::vector<Arrival> listings(const std::vector<std::string>& names, std::int32_t directories, Takes inDirectory,
                              std::mt19937& rng) {
    std::vector<Arrival> arrivals;
    for (std::int32_t d = 0; d < directories; ++d) {
        std::vector<std::string> listing;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (inDirectory(i, d)) listing.push_back(names[i]);
        }
        std::shuffle(listing.begin(), listing.end(), rng);
        for (const std::string& name : listing) arrivals.emplace_back(name, d);
    }
    return arrivals;
}

// Names found in exactly two directories, and alike but for their last byte, in numbers that
// keep their bucket above the insertion sort's size: the level that splits them on that byte
// leaves one bucket of two records a name, still to be put in directory order.
TEST(CatalogOrder, NamesInExactlyTwoDirectoriesComeOutInDirectoryOrder) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_-~";
    std::vector<std::string> names;
    for (const std::string start : {"A", "READ.M", "LONG-NAME-OF-A-HOST-FILE."}) {
        for (char first : alphabet.substr(0, 12)) {
            for (char last : alphabet) names.push_back(start + first + last);
        }
    }
    // Name i lies in directories i % 9 and i % 9 + 1 + i % 4.
    auto inDirectory = [](std::size_t i, std::int32_t d) {
        std::int32_t a = static_cast<std::int32_t>(i % 9);
        return d == a || d == a + 1 + static_cast<std::int32_t>(i % 4);
    };
    std::mt19937 rng(2024);
    for (std::uint8_t folded : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(folded ? "folded" : "byte-wise");
        releaseProgramState();
        foldedNames = folded;
        std::vector<Arrival> arrivals = listings(names, 13, inDirectory, rng);
        if (!folded) {  // byte-wise: the names a record holds itself
            std::erase_if(arrivals, [](const Arrival& a) { return a.first.size() > kInlineName; });
        }
        collectAll(arrivals);
        sortCatalog();
        expectChainAndRunsOf(arrivals);
    }
    releaseProgramState();
}

// Host names of the longest length, alike but for the case of their letters, each in more than
// a small bucket's number of directories: they stay in one bucket through every byte of the
// key, the folded name, the name itself and the directory index, and come out in order only if
// the sort reads to the key's last byte.
TEST(CatalogOrder, LongestNamesAlikeButForCaseInManyDirectoriesKeepTheirOrder) {
    std::string base;
    while (base.size() < 251) base += "abcdefghijklmnopqrstuvwxyz-0123456789";
    base = base.substr(0, 251) + ".txt";
    ASSERT_EQ(base.size(), 255u);
    std::vector<std::string> names;
    for (unsigned variant = 0; variant < 8; ++variant) {  // bit k: upper case at the k-th place
        std::string name = base;
        const std::size_t places[] = {0, 120, 254};
        for (unsigned k = 0; k < 3; ++k) {
            if (variant & (1u << k)) name[places[k]] = static_cast<char>(foldedByte(static_cast<unsigned char>(name[places[k]])));
        }
        names.push_back(name);
    }
    // Directory d holds variant i unless (d + i) % 3 == 0: each variant in 40 of 60.
    auto inDirectory = [](std::size_t i, std::int32_t d) { return (d + static_cast<std::int32_t>(i)) % 3 != 0; };
    std::mt19937 rng(99);
    releaseProgramState();
    foldedNames = 1;
    std::vector<Arrival> arrivals = listings(names, 60, inDirectory, rng);
    collectAll(arrivals);
    sortCatalog();
    expectChainAndRunsOf(arrivals);
    releaseProgramState();
}

// A catalog large enough to be ordered in parts (by the first byte of the key, each part apart):
// names whose first bytes fold alike ("a", "A"), a byte between the upper and lower case letters
// ('_'), long names whose first byte lies only in their folded start, and runs of one name in
// many directories; a part of two records (one name in two directories) and one of one; the
// chain is the one a single sort gives.
TEST(CatalogOrder, ALargeCatalogOrderedInPartsIsTheChainOfOneSort) {
    const std::string starts[] = {"a", "A", "_", "z", "Z", "0", "~", "b", "longname-shared-by-many-", "LONGNAME-"};
    std::mt19937 rng(4242);
    for (std::uint8_t folded : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(folded ? "folded" : "byte-wise");
        releaseProgramState();
        foldedNames = folded;
        std::vector<Arrival> arrivals;
        for (std::int32_t d = 0; d < 40; ++d) {
            std::vector<std::string> listing;
            for (int i = d % 5; i < 12000; i += 5) {  // a name in every fifth directory
                const std::string& start = starts[static_cast<std::size_t>(i) % std::size(starts)];
                if (!folded && start.size() > 1) continue;  // byte-wise: short names only
                listing.push_back(start + std::to_string(i));
            }
            if (d == 3 || d == 7) listing.push_back("!TWO");
            if (d == 5) listing.push_back("#ONE");
            std::shuffle(listing.begin(), listing.end(), rng);
            for (const std::string& name : listing) arrivals.emplace_back(name, d);
        }
        ASSERT_GT(arrivals.size(), std::size_t{1} << 16);
        collectAll(arrivals);
        sortCatalog();
        expectChainAndRunsOf(arrivals);
    }
    releaseProgramState();
}

TEST(CatalogOrder, NoFilesLeaveTheChainEmpty) {
    releaseProgramState();
    sortCatalog();
    EXPECT_EQ(catalogHead, nullptr);
    EXPECT_EQ(catalogEnd, nullptr);
    EXPECT_EQ(distinctNameCount, 0);
}

}  // namespace
}  // namespace zelkor::test
