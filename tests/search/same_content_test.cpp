// The duplicate finder with --same-content over real trees scanned from disk: a name run splits
// into groups of files with equal bytes, each group of two or more goes into the list, files
// changed behind the program's back are left out, and the window shows the counts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "platform/disk/content/content_check.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "search/content_groups.h"
#include "support/descriptor_limit.h"
#include "support/file_access.h"
#include "support/fixture_tree.h"
#include "support/host_overlay.h"
#include "support/machine_fixture.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

using Paths = std::vector<std::string>;

// n bytes that differ from one seed to the next and from one position to the next.
std::string bytes(std::size_t n, unsigned seed = 1) {
    std::string text(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : text) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return text;
}

std::string withByteChanged(std::string text, std::size_t at) {
    text[at] = static_cast<char>(text[at] ^ 0x5A);
    return text;
}

platform::MachineSetup sameContentOn(const std::string& root, bool longNames = false) {
    platform::MachineSetup setup = driveC(root);
    setup.sameContent = true;
    setup.longNames = longNames;
    return setup;
}

// Scan, then whatever happens behind the program's back, then Search, Duplicates.
RunResult findCopies(const FixtureTree& tree, const std::function<void()>& meanwhile = {}, bool longNames = false) {
    Script script;
    script.type(" ");
    scanDrive(script);
    if (meanwhile) script.act(meanwhile);
    script.type("SD").shot("result").escape().escape();
    return runToExit(script, sameContentOn(tree.root(), longNames));
}

Paths listA() {
    std::vector<Paths> lists = listPaths();
    return lists.empty() ? Paths{} : lists[0];
}

// The counts the window ends with, rows 11 to 14, and the result line.
void expectCounts(const RunResult& run, long checked, long differ, long unreadable, const char* what) {
    const platform::ScreenImage& screen = run.shot("result");
    EXPECT_TRUE(textAt(screen, 26, 11, "checked " + std::to_string(checked) + " ")) << what << "\n" << describeScreen(screen);
    EXPECT_TRUE(textAt(screen, 26, 13, "differ " + std::to_string(differ) + " ")) << what;
    EXPECT_TRUE(textAt(screen, 26, 14, "unreadable " + std::to_string(unreadable) + " ")) << what;
    EXPECT_TRUE(textAt(screen, 26, 15, checked - differ - unreadable > 0 ? "success " : "no success ")) << what;
}

struct ContentCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // path and contents
    Paths listed;                                             // list A, as full paths
    long checked, differ, unreadable;
    std::size_t groups;
};

constexpr std::size_t kBig = (5u << 20) / 2;  // past the first block, in three segments

TEST(SameContent, AFileGoesInOnlyWhereItsBytesEqualThoseOfAnotherOfItsName) {
    const std::string big = bytes(kBig);
    const ContentCase cases[] = {
        {"equal bytes", {{"A/X.TXT", "same"}, {"B/X.TXT", "same"}}, {"C:\\A\\X.TXT", "C:\\B\\X.TXT"}, 2, 0, 0, 1},
        {"sizes differ", {{"A/X.TXT", "same"}, {"B/X.TXT", "same!"}}, {}, 2, 2, 0, 0},
        {"one byte differs at the start", {{"A/X.BIN", big}, {"B/X.BIN", withByteChanged(big, 0)}}, {}, 2, 2, 0, 0},
        {"one byte differs in the middle", {{"A/X.BIN", big}, {"B/X.BIN", withByteChanged(big, kBig / 2)}}, {}, 2, 2, 0, 0},
        {"one byte differs at the end", {{"A/X.BIN", big}, {"B/X.BIN", withByteChanged(big, kBig - 1)}}, {}, 2, 2, 0, 0},
        {"equal in every segment", {{"A/X.BIN", big}, {"B/X.BIN", big}}, {"C:\\A\\X.BIN", "C:\\B\\X.BIN"}, 2, 0, 0, 1},
        {"empty files", {{"A/E", ""}, {"B/E", ""}, {"C/E", "x"}}, {"C:\\A\\E", "C:\\B\\E"}, 3, 1, 0, 1},
        {"three alike, a fourth differing at the end",
         {{"A/X.BIN", big}, {"B/X.BIN", big}, {"C/X.BIN", big}, {"D/X.BIN", withByteChanged(big, kBig - 1)}},
         {"C:\\A\\X.BIN", "C:\\B\\X.BIN", "C:\\C\\X.BIN"}, 4, 1, 0, 1},
        // The chain holds A, then D, C, B (the others newest first): the groups come by their
        // first file, the first as r1, rk ... r2, the second as rk ... r1.
        {"two groups of one name",
         {{"A/X.TXT", "one"}, {"B/X.TXT", "two"}, {"C/X.TXT", "one"}, {"D/X.TXT", "two"}},
         {"C:\\A\\X.TXT", "C:\\C\\X.TXT", "C:\\B\\X.TXT", "C:\\D\\X.TXT"}, 4, 0, 0, 2},
        {"a name found once is not checked", {{"A/ONLY.TXT", "x"}, {"A/X.TXT", "y"}, {"B/X.TXT", "y"}},
         {"C:\\A\\X.TXT", "C:\\B\\X.TXT"}, 2, 0, 0, 1},
    };
    for (const ContentCase& c : cases) {
        FixtureTree tree;
        for (const auto& [path, contents] : c.files) tree.file(path, contents);
        RunResult run = findCopies(tree);
        EXPECT_EQ(listA(), c.listed) << c.what;
        expectCounts(run, c.checked, c.differ, c.unreadable, c.what);
        EXPECT_EQ(search::contentGroupCount(), c.groups) << c.what;
    }
}

TEST(SameContent, HardLinksToOneFileAreCopiesOfIt) {
    FixtureTree tree;
    tree.file("A/X.TXT", "linked");
    tree.file("B/X.TXT", "other!");
    tree.directory("C");
    ASSERT_EQ(link(tree.hostPath("A/X.TXT").c_str(), tree.hostPath("C/X.TXT").c_str()), 0);
    RunResult run = findCopies(tree);
    EXPECT_EQ(listA(), (Paths{"C:\\A\\X.TXT", "C:\\C\\X.TXT"}));
    expectCounts(run, 3, 1, 0, "hard links");
}

// Every block hashes alike: only the byte comparison tells the files apart.
std::uint64_t everyBlockAlike(const void*, std::size_t) { return 7; }

TEST(SameContent, AHashCollisionRulesNothingIn) {
    const std::string big = bytes(kBig);
    const std::string other = withByteChanged(big, 0);
    FixtureTree tree;
    tree.file("A/X.BIN", big);
    tree.file("B/X.BIN", other);
    tree.file("C/X.BIN", big);
    tree.file("D/X.BIN", other);
    tree.file("A/Y.TXT", "abc");
    tree.file("B/Y.TXT", "abd");
    tree.file("A/Z.TXT", "4 alike");
    tree.file("B/Z.TXT", "4 alike");
    tree.file("C/Z.TXT", "4 unlike");
    platform::setContentHash(&everyBlockAlike);
    RunResult run = findCopies(tree);
    platform::setContentHash(nullptr);
    // X: chain A, D, C, B; Z (a later run of the list): chain A, C, B, its group as B, A.
    EXPECT_EQ(listA(), (Paths{"C:\\A\\X.BIN", "C:\\C\\X.BIN", "C:\\B\\X.BIN", "C:\\D\\X.BIN", "C:\\B\\Z.TXT",
                              "C:\\A\\Z.TXT"}));
    expectCounts(run, 9, 3, 0, "every block alike");
}

struct ChangeCase {
    const char* what;
    std::function<void(const FixtureTree&)> change;  // to C:\B\X.TXT, between the scan and the search
    long differ, unreadable;
};

TEST(SameContent, AFileChangedSinceTheScanIsLeftOut) {
    const ChangeCase cases[] = {
        {"gone", [](const FixtureTree& t) { t.remove("B/X.TXT"); }, 1, 1},
        {"replaced by a link to its twin",
         [](const FixtureTree& t) {
             t.remove("B/X.TXT");
             ASSERT_EQ(symlink(t.hostPath("A/X.TXT").c_str(), t.hostPath("B/X.TXT").c_str()), 0);
         },
         1, 1},
        {"replaced by a directory",
         [](const FixtureTree& t) {
             t.remove("B/X.TXT");
             t.directory("B/X.TXT");
         },
         1, 1},
        {"grown: compared as it is now", [](const FixtureTree& t) { t.file("B/X.TXT", "twin+"); }, 2, 0},
        {"rewritten alike: compared as it is now", [](const FixtureTree& t) { t.file("B/X.TXT", "twin"); }, 0, 0},
    };
    for (const ChangeCase& c : cases) {
        FixtureTree tree;
        tree.file("A/X.TXT", "twin");
        tree.file("B/X.TXT", "twin");
        RunResult run = findCopies(tree, [&] { c.change(tree); });
        EXPECT_EQ(listA().size(), c.differ + c.unreadable == 0 ? 2u : 0u) << c.what;
        expectCounts(run, 2, c.differ, c.unreadable, c.what);
    }
}

TEST(SameContent, AFileThatCannotBeReadIsLeftOut) {
    FixtureTree tree;
    tree.file("A/X.TXT", "twin");
    tree.file("B/X.TXT", "twin");
    tree.file("C/X.TXT", "twin");
    chmod(tree.hostPath("B/X.TXT").c_str(), 0);
    PermissionsBind permissions;  // the program's thread, which opens the files, may not override
    if (!permissions.valid()) GTEST_SKIP() << permissions.reason();
    RunResult run = findCopies(tree);
    EXPECT_EQ(listA(), (Paths{"C:\\A\\X.TXT", "C:\\C\\X.TXT"}));
    expectCounts(run, 3, 0, 1, "unreadable");
}

TEST(SameContent, AnErasedFileIsLeftOut) {
    FixtureTree tree;
    tree.file("A/X.TXT", "twin");
    tree.file("B/X.TXT", "twin");
    tree.file("C/X.TXT", "twin");
    RunResult run = findCopies(tree, [] {
        for (catalog::CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) {
            if (catalog::directoryPath(r->dirIndex()).str() == "C:\\B\\") r->markDeleted();
        }
    });
    EXPECT_EQ(listA(), (Paths{"C:\\A\\X.TXT", "C:\\C\\X.TXT"}));
    expectCounts(run, 3, 0, 1, "erased");
}

// The file that grows while it is read: after its first segment is read, a byte more.
std::atomic<ino_t> growingInode{0};
std::string growingPath;
void growAfterARead(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_ino != growingInode.load()) return;
    if (growingInode.exchange(0) == 0) return;
    int out = open(growingPath.c_str(), O_WRONLY | O_APPEND);
    if (out >= 0) {
        [[maybe_unused]] ssize_t n = write(out, "+", 1);
        close(out);
    }
}

// Whether its bytes equal the others' or not, the file that grew is counted unreadable.
TEST(SameContent, AFileThatGrowsWhileItIsReadIsLeftOut) {
    const std::string big = bytes(kBig);
    struct GrowCase {
        const char* what;
        std::string grownContents;  // of B/X.BIN, before it grows
    } cases[] = {
        {"a copy grows", big},
        {"a file that differs at the end grows", withByteChanged(big, kBig - 1)},
    };
    for (const GrowCase& c : cases) {
        FixtureTree tree;
        tree.file("A/X.BIN", big);
        tree.file("B/X.BIN", c.grownContents);
        tree.file("C/X.BIN", big);
        struct stat st {};
        ASSERT_EQ(stat(tree.hostPath("B/X.BIN").c_str(), &st), 0);
        growingPath = tree.hostPath("B/X.BIN");
        growingInode = st.st_ino;
        platform::setSegmentReadHook(&growAfterARead);
        RunResult run = findCopies(tree);
        platform::setSegmentReadHook(nullptr);
        EXPECT_EQ(growingInode.load(), 0u) << c.what << ": the file was read";
        EXPECT_EQ(listA(), (Paths{"C:\\A\\X.BIN", "C:\\C\\X.BIN"})) << c.what;
        expectCounts(run, 3, 0, 1, c.what);
    }
}

// Short of descriptors (a handful free, then none but those the program already holds) the
// check opens what it can at a time and closes files that wait: every copy is still found.
TEST(SameContent, ShortOfDescriptorsEveryCopyIsStillFound) {
    if (kSanitizersNeedDescriptors) GTEST_SKIP() << "the sanitizers need descriptors of their own";
    FixtureTree tree;
    for (int i = 0; i < 30; ++i) {
        tree.file("D" + std::to_string(i) + "/X.TXT", "the same");
        tree.file("D" + std::to_string(i) + "/Y.TXT", i % 2 == 0 ? "even" : "odd!");
    }
    for (int spare : {12, 3}) {
        std::unique_ptr<DescriptorLimit> limit;
        RunResult run = findCopies(tree, [&] { limit = std::make_unique<DescriptorLimit>(limitWithSpare(spare)); });
        limit.reset();
        EXPECT_EQ(listA().size(), 60u) << spare << " spare";
        expectCounts(run, 60, 0, 0, "short of descriptors");
    }
}

TEST(SameContent, WithLongNamesARunHoldsNamesThatDifferInCaseAndTheListStaysInNameOrder) {
    FixtureTree tree;
    tree.file("a/Read.me", "one");
    tree.file("b/READ.ME", "one");
    tree.file("c/read.me", "two");
    tree.file("d/READ.ME", "two");
    findCopies(tree, {}, true);
    // The groups {a, b} and {c, d}; each entry stands with its own name, the names in order.
    EXPECT_EQ(listA(), (Paths{"C:\\b\\READ.ME", "C:\\d\\READ.ME", "C:\\a\\Read.me", "C:\\c\\read.me"}));
}

// The running counts of the search, which no script step can see (the search waits for
// nothing): a host laid over the scripted one records the two rows of the counts' window each
// time both stand complete, as a terminal would show them.
class RunningCounts final : public HostOverlay {
public:
    const std::vector<std::pair<long, long>>& states() const { return states_; }  // checked, MB

    void screenTouched() override {
        HostOverlay::screenTouched();
        const screen::WindowRecord& w = screen::windowRecords[screen::windowCount];
        if (screen::windowCount == 0 || w.left != 25 || w.top != 10 || w.right != 41 || w.bottom != 11) return;
        platform::ScreenImage screen = currentScreen();
        long checked = 0, megabytes = 0;
        char unit[4] = {};
        if (std::sscanf(cells(screen, 11).c_str(), "checked %ld", &checked) != 1 ||
            std::sscanf(cells(screen, 12).c_str(), "read %ld %3s", &megabytes, unit) != 2 ||
            std::string(unit) != "MB" || platform::cursorRow() != 2) {
            return;
        }
        if (states_.empty() || states_.back() != std::pair{checked, megabytes}) states_.emplace_back(checked, megabytes);
    }

private:
    // The counts' window's row: columns 26 to 42, plain ASCII.
    static std::string cells(const platform::ScreenImage& screen, int row) {
        std::string text;
        for (int column = 26; column <= 42; ++column) text += static_cast<char>(charAt(screen, column, row));
        return text;
    }

    std::vector<std::pair<long, long>> states_;
};

TEST(SameContent, TheCountsRunWhileTheFilesAreCompared) {
    FixtureTree tree;
    const std::string big = bytes(kBig);
    for (int i = 0; i < 12; ++i) {
        std::string name = "F" + std::to_string(i) + ".BIN";
        tree.file("A/" + name, big);
        tree.file("B/" + name, big);
    }
    RunningCounts watch;
    Script script;
    script.type(" ");
    scanDrive(script);
    script.act([&] { watch.layOver(); });
    script.type("SD").shot("result").escape().escape();
    RunResult run = runToExit(script, sameContentOn(tree.root()));

    const auto& states = watch.states();
    ASSERT_GE(states.size(), 3u);
    for (std::size_t i = 1; i < states.size(); ++i) {
        EXPECT_GE(states[i].first, states[i - 1].first);
        EXPECT_GE(states[i].second, states[i - 1].second);
    }
    EXPECT_EQ(states.back().first, 24);
    EXPECT_GE(states.back().second, 60) << "every copy was read whole";
    EXPECT_TRUE(textAt(run.shot("result"), 26, 11, "checked 24 "));
    EXPECT_EQ(listA().size(), 24u);
}

TEST(SameContent, ABreakEndsTheSearchAtOnceAndNothingIsTouched) {
    FixtureTree tree;
    const std::string big = bytes(kBig);
    for (int i = 0; i < 12; ++i) {
        std::string name = "F" + std::to_string(i) + ".BIN";
        tree.file("A/" + name, big);
        tree.file("B/" + name, big);
    }
    const std::vector<std::string> before = tree.wholeTree();
    Script script;
    script.type(" ");
    scanDrive(script);
    script.type("S").breakAtScreenWrite(120).type("D").shot("never");
    exitFromMenuBar(script);
    RunResult run = runProgram(script, sameContentOn(tree.root()));
    EXPECT_EQ(run.status, 130) << run.stopReason;
    EXPECT_TRUE(screenShows(run.finalScreen, "checked ")) << describeScreen(run.finalScreen);
    EXPECT_FALSE(screenShows(run.finalScreen, "differ ")) << describeScreen(run.finalScreen);
    EXPECT_EQ(tree.wholeTree(), before);
    EXPECT_EQ(search::contentGroupCount(), 0u);
}

TEST(SameContent, TheWindowAsTheUserSeesIt) {
    FixtureTree tree;
    tree.file("A/X.TXT", "twin");
    tree.file("B/X.TXT", "twin");
    tree.file("C/X.TXT", "other");
    tree.file("D/Y.TXT", "alone");
    RunResult run = findCopies(tree);
    auto interior = [](int row, const std::string& text) {
        return ExpectedRow{row, {blanks(24, 0x17), {"│", 0x71}, {text, 0x71}, blanks(17 - static_cast<int>(text.size()), 0x71),
                                 {"│", 0x71}, blanks(1, 0x07), fill(0x17)}};
    };
    EXPECT_TRUE(rowsMatch(run.shot("result"), {
        {10, {blanks(8, 0x17), blanks(16, 0x07), {"┌─", 0x71}, {"Find Duplicates", 0x70}, {"─┐", 0x71}, fill(0x17)}},
        interior(11, "checked 3"),
        interior(12, "read 0 MB"),
        interior(13, "differ 1"),
        interior(14, "unreadable 0"),
        interior(15, "success"),
        interior(16, "press any key"),
        interior(17, ""),
        interior(18, ""),
        {19, {blanks(24, 0x17), {"└─────────────────┘", 0x71}, blanks(1, 0x07), fill(0x17)}},
        {20, {blanks(25, 0x17), blanks(19, 0x07), fill(0x17)}},
    }));
}

}  // namespace
}  // namespace zelkor::test
