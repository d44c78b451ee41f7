// Whole sessions of the real program in a real 80 x 25 terminal over a small drive: scan, search,
// display and revise, tag, erase, write the report, read help and exit, once with keys and once
// with mouse clicks. Afterwards the drive holds exactly what it should, the report exactly the
// lines it should, and at the key moments whole rows show the right text in the right colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menu_steps.h"
#include "process_run.h"
#include "support/screen_match.h"
#include "tmux_session.h"

namespace zelkor::test {
namespace {

namespace fs = std::filesystem;

// Every entry below a directory: a directory as its path and a slash with an empty text, a file
// as its path with its contents.
using Tree = std::map<std::string, std::string>;

// The drive both sessions start from. Long and lower-case host names reach the program as short
// names: "Temporary Files" is TEMPOR~1, "Read me first.txt" README~1.TXT.
const Tree kDrive = {
    {"README.TXT", "Read me, then tidy up.\r\n"},
    {"Temporary Files/", ""},
    {"Temporary Files/tmp0001.dat", std::string(2500, 'x')},
    {"Temporary Files/tmpfile.bak", "an old backup\n"},
    {"docs/", ""},
    {"docs/Read me first.txt", "Start here.\n"},
    {"docs/old/", ""},
    {"docs/old/TMP.TXT", "notes worth keeping\n"},
    {"docs/old/readme.md", "# The old docs\n"},
    {"docs/readme.md", "# Docs\n"},
    {"out.txt", "last week's report\r\n"},
    {"src/", ""},
    {"src/main.c", "int main(void) { return 0; }\n"},
};

void makeTree(const fs::path& root, const Tree& tree) {
    fs::create_directories(root);
    for (const auto& [path, contents] : tree) {
        if (path.back() == '/') {
            fs::create_directories(root / path);
        } else {
            std::ofstream(root / path, std::ios::binary) << contents;
        }
    }
}

Tree treeOf(const fs::path& root) {
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string path = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            tree[path + "/"] = "";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[path] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return tree;
}

Tree without(Tree tree, const std::vector<std::string>& gone) {
    for (const std::string& path : gone) tree.erase(path);
    return tree;
}

// Attributes as the program writes them: background * 16 + foreground.
constexpr std::uint8_t kScreen = 0x17;    // light grey on blue
constexpr std::uint8_t kShadow = 0x07;    // light grey on black: the shadows
constexpr std::uint8_t kMenu = 0x71;      // blue on light grey: menus
constexpr std::uint8_t kItemKey = 0x7F;   // white on light grey: the Files menu's item letters
constexpr std::uint8_t kText = 0x70;      // black on light grey: dialog text
constexpr std::uint8_t kDeletion = 0x74;  // red on light grey: the File Deletion window
constexpr std::uint8_t kCursor = 0x11;    // blue on blue: the window the cursor waits in
constexpr std::uint8_t kMarker = 0xF0;    // blinking black on light grey: the delete mode marker
constexpr std::uint8_t kPointer = 0x07;   // black text under the pointer, its colours exchanged

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = zelkorBinary();
        if (binary_.empty()) GTEST_SKIP() << "ZELKOR_BINARY is not set";
        if (!programOnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        char pattern[] = "/tmp/zelkor-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        drive_ = dir_ / "drive";
        makeTree(drive_, kDrive);
        // Read-only files are erased like any other.
        fs::permissions(drive_ / "Temporary Files/tmpfile.bak", fs::perms::owner_read | fs::perms::group_read);
    }
    void TearDown() override {
        session_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The program on drive C = the fixture drive, in a screen-type terminal, which keeps every
    // blank that ncurses writes in the capture; its status is echoed when it ends.
    TmuxSession& start(const std::string& options = "") {
        session_ = std::make_unique<TmuxSession>("screen-256color", 80, 25, dir_.string());
        EXPECT_TRUE(session_->started()) << "tmux did not start";
        session_->runLine("'" + binary_ + "' --drive C=drive " + options + "; echo STATUS=$?");
        EXPECT_TRUE(session_->waitForText("Zelkor v2.0")) << session_->capture();
        return *session_;
    }

    platform::ScreenImage screen() { return screenImage(session_->captureStyled()); }

    std::string binary_;
    fs::path dir_;
    fs::path drive_;
    std::unique_ptr<TmuxSession> session_;
};

// A row of the Files menu (columns 1-19, its shadow in column 20) with a dialog beside it.
Row besideFilesMenu(const std::string& before, const std::string& key, const std::string& after, Row rest) {
    Row row = {{"║" + before, kMenu}, {key, kItemKey}, {after + "║", kMenu}, blanks(1, kShadow)};
    row.insert(row.end(), rest.begin(), rest.end());
    return row;
}

TEST_F(Session, WithKeys) {
    TmuxSession& t = start();
    ASSERT_TRUE(t.play(thenSteps({
        // the key that ends the splash opens the menu
        scanDriveSteps('C'),
        {
            {typeText("S"), shows("First letters")},  // the key that ended the wait opens Search
            {typeText("F"), shows("Enter string 1:")},
            {typeLine("tmp"), shows("Enter string 2:")},
            {pressKey("Enter"), shows("press any key")},
            {typeText("F"), hides("success")},  // list A: the TMP files; again First letters
            {typeLine("read"), shows("Enter string 2:")},
            {typeLine("TMP"), shows("Enter string 3:")},
            {pressKey("Enter"), shows("press any key")},
        },
    })));
    // List B: every name that begins with READ or TMP.
    EXPECT_TRUE(rowsMatch(screen(), {
        {10, {blanks(8, kScreen), blanks(15, kShadow), {"╒", kText}, repeated("═", 9, kText),
              {"First Search", kText}, repeated("═", 8, kText), {"╕", kText}, fill(kScreen)}},
        {11, {blanks(23, kScreen), {"│Enter up to 10 strings       │", kText}, blanks(1, kShadow), fill(kScreen)}},
        {12, {blanks(23, kScreen), {"│Enter string 1: read         │", kText}, blanks(1, kShadow), fill(kScreen)}},
        {13, {blanks(23, kScreen), {"│Enter string 2: TMP          │", kText}, blanks(1, kShadow), fill(kScreen)}},
        {14, {blanks(23, kScreen), {"│Enter string 3:              │", kText}, blanks(1, kShadow), fill(kScreen)}},
        {15, {blanks(23, kScreen), {"│success                      │", kText}, blanks(1, kShadow), fill(kScreen)}},
        {16, {blanks(23, kScreen), {"│press any key                │", kText}, blanks(1, kShadow), fill(kScreen)}},
        {21, {blanks(23, kScreen), {"╘", kText}, repeated("═", 29, kText), {"╛", kText}, blanks(1, kShadow),
              fill(kScreen)}},
        {22, {blanks(24, kScreen), blanks(31, kShadow), fill(kScreen)}},
    }));

    ASSERT_TRUE(t.play({
        {pressKey("Escape"), hides("First letters")},  // answers the wait, then closes Search
        {typeText("L"), shows("dRop")},
        {typeText("D"), shows("Enter list to display")},
        {typeText("A"), shows("<r> to revise")},
        {typeText("R"), shows("drop number...?")},
        {typeLine("1"), shows("dropped #1")},  // DOCS\OLD\TMP.TXT stays on the drive
        {pressKey("Enter"), shows("Enter list to display")},
        {pressKey("Enter"), hides("Display Lists")},
        {typeText("T"), shows("List to (un)tag:")},
        {typeText("A"), shows("List A <tagged>")},
        {typeText("B"), shows("List B <tagged>")},
        {pressKey("Enter"), hides("List to (un)tag:")},
        {pressKey("Escape"), hides("dRop")},
        {typeText("F"), shows("Select drive")},
        {typeText("D"), shows("delete (y/n)")},  // list B comes first
    }));
    EXPECT_TRUE(rowsMatch(screen(), {
        {6, besideFilesMenu("Delete ", "M", "ode      ",
                            {{"┌", kDeletion}, repeated("─", 16, kDeletion), {"File Deletion", kDeletion},
                             repeated("─", 15, kDeletion), {"┐", kDeletion}, fill(kScreen)})},
        {7, besideFilesMenu("", "D", "elete files     ",
                            {{"│C:\\DOCS\\README.MD", kDeletion}, blanks(27, kDeletion), {"│", kDeletion},
                             blanks(1, kShadow), fill(kScreen)})},
        {9, besideFilesMenu("", "E", "xit             ",
                            {{"│C:\\README.TXT", kDeletion}, blanks(31, kDeletion), {"│", kDeletion},
                             blanks(1, kShadow), fill(kScreen)})},
        {13, {blanks(20, kScreen), {"│C:\\TEMPOR~1\\TMPFILE.BAK", kDeletion}, blanks(21, kDeletion),
              {"│", kDeletion}, blanks(1, kShadow), fill(kScreen)}},
        {14, {blanks(20, kScreen), {"│delete (y/n)", kDeletion}, blanks(32, kDeletion), {"│", kDeletion},
              blanks(1, kShadow), fill(kScreen)}},
        {24, {blanks(20, kScreen), {"└", kDeletion}, repeated("─", 44, kDeletion), {"┘", kDeletion},
              blanks(1, kShadow), blanks(10, kScreen), blanks(3, kCursor)}},
        {25, {blanks(21, kScreen), blanks(46, kShadow), blanks(10, kScreen), blanks(3, kCursor)}},
    }));

    ASSERT_TRUE(t.play(thenSteps({
        {
            {typeText("N"), showsAndHides("delete (y/n)", "README")},  // B stays; now list A
            {typeText("Y"), shows("press any key")},
            {typeText("T"), shows("Enter output filename")},  // the key that ended the wait
            {typeLine("report.txt"), hides("Text File Output")},
            {pressKey("Escape"), hides("Select drive")},
            {typeText("H"), shows("About...")},
            {typeText("L"), shows("press any key")},
            {typeText("x"), shows("7. Pathnames may be truncated for display.")},
            {typeText("x"), hides("7. Pathnames")},
            {pressKey("Escape"), hides("About...")},
        },
        quitSteps(),
        {{typeText("q"), shows("STATUS=0")}},
    })));

    // List B survived as list A, still tagged; its erased files are written like the others.
    Tree expected = without(kDrive, {"Temporary Files/tmp0001.dat", "Temporary Files/tmpfile.bak"});
    expected["report.txt"] =
        "C:\\DOCS\\README.MD\r\n"
        "C:\\DOCS\\OLD\\README.MD\r\n"
        "C:\\README.TXT\r\n"
        "C:\\DOCS\\README~1.TXT\r\n"
        "C:\\DOCS\\OLD\\TMP.TXT\r\n"
        "C:\\TEMPOR~1\\TMP0001.DAT\r\n"
        "C:\\TEMPOR~1\\TMPFILE.BAK\r\n";
    EXPECT_EQ(treeOf(drive_), expected);
}

TEST_F(Session, WithTheMouse) {
    // Another name of the first file to be erased: a file with two names is erased but not
    // overwritten. The second is held open, so that what the wipe wrote can be read afterwards.
    fs::create_hard_link(drive_ / "Temporary Files/tmp0001.dat", drive_ / "src/keep.dat");
    int held = open((drive_ / "Temporary Files/tmpfile.bak").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    TmuxSession& t = start("--mouse");
    ASSERT_TRUE(t.play({
        {clickAt(40, 12), shows("Files     Search")},
        {clickAt(2, 2), shows("Select drive")},
        {clickAt(3, 5), shows("Select Drive:")},
        {clickAt(25, 12), shows("press any key")},  // C, the third letter of the line
        {clickAt(40, 12), hides("Select drive")},
        {clickAt(12, 2), shows("First letters")},
        {clickAt(9, 5), shows("Enter string 1:")},
        {typeLine("tmp"), shows("Enter string 2:")},
        {pressKey("Enter"), shows("press any key")},
        {clickAt(40, 12), hides("First Search")},
        {clickAt(9, 7), shows("press any key")},  // Duplicates: list B
        {clickAt(40, 12), hides("Find Duplicates")},
        {clickAt(8, 4), hides("First letters")},  // the frame closes the menu
        {clickAt(23, 2), shows("dRop")},
        {clickAt(24, 5), shows("Enter list to display")},
        {clickAt(35, 8), shows("revise?(Yes/No)")},  // list A, three files
        {clickAt(43, 10), shows("drop number...?")},
        {typeLine("1"), shows("dropped #1")},
        {pressKey("Enter"), shows("Enter list to display")},
        {clickAt(34, 8), hides("Display Lists")},
        {clickAt(24, 6), shows("List to (un)tag:")},
        {clickAt(40, 12), shows("List A <tagged>")},
        {clickAt(40, 13), shows("List B <tagged>")},
        {clickAt(40, 11), hides("List to (un)tag:")},
        {clickAt(23, 4), hides("dRop")},
        {clickAt(2, 2), shows("Select drive")},
        {clickAt(3, 6), shows("Normal")},
        {clickAt(25, 11), shows("►  Secure")},
    }));
    // The marker blinks in front of the mode; the pointer waits on the S it was clicked on, its
    // colours exchanged.
    EXPECT_TRUE(rowsMatch(screen(), {
        {10, {{"╚═════════════════╝", kMenu}, blanks(1, kShadow), {"┌Delete Mode┐", kDeletion}, fill(kScreen)}},
        {11, {blanks(1, kScreen), blanks(19, kShadow), {"│", kDeletion}, {"►", kMarker}, {"  ", kText}, {"S", kPointer},
              {"ecure  │", kDeletion}, fill(kScreen)}},
        {12, {blanks(20, kScreen), {"│", kDeletion}, {" ", kMarker}, {"  N", kText}, {"ormal  │", kDeletion},
              fill(kScreen)}},
    }));

    ASSERT_TRUE(t.play({
        {clickAt(25, 10), hides("Normal")},
        {clickAt(3, 7), shows("delete (y/n)")},  // the answer comes from the keyboard
    }));
    EXPECT_TRUE(rowsMatch(screen(), {
        {7, besideFilesMenu("", "D", "elete files     ",
                            {{"│C:\\DOCS\\README.MD", kDeletion}, blanks(27, kDeletion), {"│", kDeletion},
                             blanks(1, kShadow), fill(kScreen)})},
        {8, besideFilesMenu("", "T", "ext file output ",
                            {{"│C:\\DOCS\\OLD\\README.MD", kDeletion}, blanks(23, kDeletion), {"│", kDeletion},
                             blanks(1, kShadow), fill(kScreen)})},
        {9, besideFilesMenu("", "E", "xit             ",
                            {{"│delete (y/n)", kDeletion}, blanks(32, kDeletion), {"│", kDeletion},
                             blanks(1, kShadow), fill(kScreen)})},
        {24, {blanks(20, kScreen), {"└", kDeletion}, repeated("─", 9, kDeletion),
              {"WARNING-Secure Mode is set", kDeletion}, repeated("─", 9, kDeletion), {"┘", kDeletion},
              blanks(1, kShadow), blanks(10, kScreen), blanks(3, kCursor)}},
    }));

    ASSERT_TRUE(t.play({
        {typeText("n"), showsAndHides("delete (y/n)", "README")},  // B stays; now list A
        {typeText("y"), shows("press any key")},
        {clickAt(40, 12), hides("File Deletion")},
        {clickAt(3, 8), shows("Enter output filename")},
        {typeLine("out.txt"), shows("overwrite(y/n)")},
        {typeText("y"), hides("Text File Output")},
        {clickAt(1, 4), hides("Select drive")},
        {clickAt(33, 2), shows("About...")},
        {clickAt(41, 9), shows("version summary:")},
        {clickAt(40, 12), hides("version summary:")},
        {clickAt(40, 12), hides("2.0  Apr 26")},
        {clickAt(40, 4), hides("About...")},
        {clickAt(2, 2), shows("Select drive")},
        {clickAt(3, 9), shows("Are you sure(y/n)?")},
        {clickAt(14, 16), shows("Thank you for using ZL 2.0")},  // the "(y"
        {clickAt(40, 12), shows("STATUS=0")},
    }));

    // TMPFILE.BAK was overwritten where it lay: its old blocks hold one record of the wipe.
    std::string wiped(8192, '\0');
    ssize_t length = pread(held, wiped.data(), wiped.size(), 0);
    close(held);
    ASSERT_EQ(length, 2048);
    wiped.resize(2048);
    EXPECT_EQ(wiped.find_first_not_of("  !\"#$%&'()*+,-./012345678"), std::string::npos) << wiped;
    Tree expected = without(kDrive, {"Temporary Files/tmp0001.dat", "Temporary Files/tmpfile.bak"});
    expected["src/keep.dat"] = kDrive.at("Temporary Files/tmp0001.dat");
    expected["out.txt"] =
        "C:\\DOCS\\README.MD\r\n"
        "C:\\DOCS\\OLD\\README.MD\r\n";
    EXPECT_EQ(treeOf(drive_), expected);
}

// A list of thousands of files fills several blocks of the list records' pool; once it is erased
// every record is back in the pool, and the program still ends with status 0: under
// LeakSanitizer no block the pool keeps for the next list is reported at the exit.
TEST_F(Session, ErasingAListOfThousandsOfFilesEndsWithStatusZero) {
    constexpr int kFiles = 10000;
    fs::create_directories(drive_ / "bulk");
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "BULK%04d.DAT", i);
        std::ofstream(drive_ / "bulk" / name) << "x";
    }
    TmuxSession& t = start();
    ASSERT_TRUE(t.play({
        {typeText("F"), shows("Select drive")},
        {typeText("S"), shows("Select Drive:")},
        {typeText("C"), shows("press any key")},
        {typeText("S"), shows("First letters")},
        {typeText("F"), shows("Enter string 1:")},
        {typeLine("bulk"), shows("Enter string 2:")},
        {pressKey("Enter"), shows("press any key")},
        {pressKey("Escape"), hides("First letters")},
        {typeText("L"), shows("dRop")},
        {typeText("T"), shows("List to (un)tag:")},
        {typeText("A"), shows("List A <tagged>")},
        {pressKey("Enter"), hides("List to (un)tag:")},
        {pressKey("Escape"), hides("dRop")},
        {typeText("F"), shows("Select drive")},
        {typeText("D"), shows("delete (y/n)")},
        {typeText("Y"), shows("press any key")},
        {pressKey("Escape"), hides("Select drive")},
        {typeText("F"), shows("Select drive")},
        {typeText("E"), shows("Are you sure(y/n)?")},
        {typeText("Y"), shows("Thank you for using ZL 2.0")},
        {typeText("q"), shows("STATUS=")},
    }, 60000));
    EXPECT_TRUE(t.waitForText("STATUS=0")) << t.capture();
    EXPECT_TRUE(fs::is_empty(drive_ / "bulk"));
}

TEST_F(Session, WithLongNames) {
    std::ofstream(drive_ / "docs/caf\xC3\xA9 notes.txt") << "coffee\n";
    TmuxSession& t = start("--long-names");
    ASSERT_TRUE(t.play(thenSteps({
        scanDriveSteps('C'),
        {
            {typeText("S"), shows("First letters")},
            {typeText("F"), shows("Enter string 1:")},
            {typeLine("read"), shows("Enter string 2:")},
            {pressKey("Enter"), shows("press any key")},
            {typeText("P"), hides("success")},  // list A: every name that begins with read, any case
            {typeLine("\xC3\xA9"), shows("Enter string 2:")},  // an e acute, typed
            {pressKey("Enter"), shows("press any key")},
            {pressKey("Escape"), hides("First letters")},
            {typeText("L"), shows("dRop")},
            {typeText("D"), shows("Enter list to display")},
            {typeText("A"), shows("<r> to revise")},
        },
    })));
    // Host names, case kept, behind the end of their directory's path.
    platform::ScreenImage page = screen();
    EXPECT_TRUE(textAt(page, 35, 7, "1  C:\\docs\\Read me first.txt   ")) << describeScreen(page);
    EXPECT_TRUE(textAt(page, 35, 8, "2  C:\\docs\\old\\readme.md   "));
    EXPECT_TRUE(textAt(page, 35, 9, "3  C:\\docs\\readme.md   "));
    EXPECT_TRUE(textAt(page, 35, 10, "4  C:\\README.TXT   "));
    ASSERT_TRUE(t.play({
        {typeText(" "), shows("Enter list to display")},
        {typeText("B"), shows("<r> to revise")},
    }));
    EXPECT_TRUE(screenShows(screen(), "1  C:\\docs\\caf\xC3\xA9 notes.txt"));  // code page 437's e acute
    ASSERT_TRUE(t.play(thenSteps({
        {
            {typeText(" "), shows("Enter list to display")},
            {pressKey("Enter"), hides("Display Lists")},
        },
        tagListSteps('A'),
        {{pressKey("Escape"), hides("dRop")}},
        writeReportSteps("Report of the week.txt"),
        {
            {typeText("D"), shows("delete (y/n)")},
            {typeText("Y"), shows("press any key")},
            {pressKey("Escape"), hides("Select drive")},
        },
        quitSteps(),
        {{typeText("q"), shows("STATUS=0")}},
    })));
    Tree expected = without(kDrive, {"docs/Read me first.txt", "docs/old/readme.md", "docs/readme.md", "README.TXT"});
    expected["docs/caf\xC3\xA9 notes.txt"] = "coffee\n";
    EXPECT_EQ(treeOf(drive_), expected);
    // The report's name is a host path, relative to where the program was started; its lines
    // are host paths.
    std::ifstream report(dir_ / "Report of the week.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(report), {}),
              (drive_ / "docs/Read me first.txt").string() + "\n" + (drive_ / "docs/old/readme.md").string() + "\n" +
                  (drive_ / "docs/readme.md").string() + "\n" + (drive_ / "README.TXT").string() + "\n");
}

}  // namespace
}  // namespace zelkor::test
