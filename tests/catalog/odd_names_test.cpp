// Host names a DOS drive could never hold: every byte from 1 to 255 (Linux allows all but '/'
// and NUL), names of one odd byte, and the longest names Linux allows (255 bytes; a longer name
// cannot be made at all, so no scan can meet one). Each is scanned under a short name of its own,
// found, written to the report as a plain DOS path, and erased by that name: exactly the files
// chosen go, every other entry stays as it was, and the program goes on to a normal end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "catalog/records.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

// Every byte that may stand in a Linux name.
std::vector<char> nameBytes() {
    std::vector<char> bytes;
    for (int b = 1; b <= 255; ++b) {
        if (b != '/') bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

bool isShortNameText(const std::string& name) {
    static const std::string kAllowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto allowed = [](const std::string& part) { return part.find_first_not_of(kAllowed) == std::string::npos; };
    return !base.empty() && base.size() <= 8 && ext.size() <= 3 && allowed(base) && allowed(ext) &&
           (dot == std::string::npos || !ext.empty());
}

TEST(OddNames, EveryByteAndTheLongestNamesAreScannedFoundReportedAndErasedByTheirShortNames) {
    FixtureTree c, d;
    const std::vector<char> bytes = nameBytes();
    std::vector<std::string> chosen;  // what the First search of N, INSIDE, L and INLONG finds
    for (char b : bytes) {
        std::string withN = std::string("N") + b + "Z";
        c.file(withN);
        chosen.push_back(withN);
        if (b == '.') continue;  // "." names the directory itself
        c.file(std::string(1, b));
        if (b == 'N' || b == 'n' || b == 'L' || b == 'l') chosen.push_back(std::string(1, b));
    }
    std::string allBytes(bytes.begin(), bytes.end());  // 254 bytes
    c.file(allBytes + "/INSIDE.TXT");
    chosen.push_back(allBytes + "/INSIDE.TXT");
    std::string longest = std::string(251, 'L') + ".TXT";  // 255 bytes, the most Linux allows
    std::string longestDir(255, 'D');
    c.file(longest);
    c.file(longestDir + "/INLONG.TXT");
    chosen.push_back(longest);
    chosen.push_back(longestDir + "/INLONG.TXT");
    // One more byte and Linux refuses the name: no drive can hold it.
    int fd = open(c.hostPath(std::string(256, 'L')).c_str(), O_WRONLY | O_CREAT, 0644);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, ENAMETOOLONG);

    const std::vector<std::string> before = c.wholeTree();
    const std::size_t files = before.size() - 2;  // all entries less the two directories
    Script script;
    script.type(" ");
    script.type("FSC").shot("scanned").type(" ");
    search(script, 'F', {"N", "INSIDE", "L", "INLONG"});
    tagLists(script, "A");
    script.type("FT").line("D:\\REPORT.TXT").escape();
    script.act([&] {
        // Short names are valid and unique in each directory.
        std::set<std::pair<int, std::string>> seen;
        for (const catalog::CatalogEntry* e = catalog::catalogHead; e != catalog::catalogEnd; ++e) {
            std::string name(e->name());
            EXPECT_TRUE(isShortNameText(name)) << name;
            EXPECT_TRUE(seen.insert({e->dirIndex(), name}).second) << name;
        }
        EXPECT_EQ(seen.size(), files);
    });
    deleteTagged(script, "Y");
    search(script, 'P', {"~"});  // the program goes on: a further search over what is left
    RunResult run = runToExit(script, machineWith(false, {{'C', c.root()}, {'D', d.root()}}));

    EXPECT_TRUE(screenShows(run.shot("scanned"), "Directories 3"));
    EXPECT_TRUE(screenShows(run.shot("scanned"), "Files       " + std::to_string(files)));
    // The report names every chosen file by its DOS path, in plain printable ASCII.
    std::string report = d.contents("REPORT.TXT");
    std::size_t lines = 0;
    for (std::size_t at = 0; at < report.size();) {
        std::size_t end = report.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string line = report.substr(at, end - at);
        EXPECT_EQ(line.rfind("C:\\", 0), 0u) << line;
        for (char ch : line) EXPECT_TRUE(ch > 32 && ch < 127) << line;
        ++lines;
        at = end + 2;
    }
    EXPECT_EQ(lines, chosen.size());
    // Exactly the chosen files are gone; their directories and every other entry stay.
    std::vector<std::string> expected;
    for (const std::string& entry : before) {
        bool gone = false;
        for (const std::string& name : chosen) gone = gone || entry.rfind(name + " ", 0) == 0;
        if (!gone) expected.push_back(entry);
    }
    EXPECT_EQ(expected.size(), before.size() - chosen.size());
    EXPECT_EQ(c.wholeTree(), expected);
    EXPECT_EQ(deletedInCatalog().size(), chosen.size());
}

}  // namespace
}  // namespace zelkor::test
