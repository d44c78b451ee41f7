// A session of the real program in a real terminal with --linux alone: host names shown as they
// are (CJK, Cyrillic, a 200-byte name), the whole tree past the PC's 499 directories, Duplicates
// by content that keeps one copy, the deletion into the trash, and a report that the shell's
// tools take whole. And the one rule of its own: a --max-dirs given beside it wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu_steps.h"
#include "process_run.h"
#include "terminal_fixture.h"

namespace zelkor::test {
namespace {

namespace fs = std::filesystem;

class LinuxSession : public TerminalRun {
protected:
    // Starts the program on drive C = drive with the options, and scans C.
    void startAndScan(TmuxSession& t, const std::string& drive, const std::string& options) {
        t.runLine("XDG_DATA_HOME='" + dir_ + "/data' '" + binary_ + "' --drive C='" + drive + "' " + options +
                  "; echo STATUS=$?");
        ASSERT_TRUE(t.waitForText("Zelkor v2.0")) << t.capture();
        ASSERT_TRUE(t.play(scanDriveSteps('C')));
    }
};

TEST_F(LinuxSession, ShowsRealNamesKeepsACopyTrashesTheRestAndWritesAReportForXargs) {
    const std::string drive = dir_ + "/drive";
    const std::string report = dir_ + "/reports/copies.txt";
    const std::string photo = "\xE5\x86\x99\xE7\x9C\x9F.txt";                                 // 写真.txt
    const std::string hello = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.md";          // Привет.md
    const std::string longName = std::string(197, 'x') + ".md";                                // 200 bytes
    writeFile(drive + "/a/" + photo, "the same photo\n");
    writeFile(drive + "/b/" + photo, "the same photo\n");
    writeFile(drive + "/c/" + hello, "privet\n");
    writeFile(drive + "/c/" + longName, "long\n");
    // More directories than the PC's 499: with --linux the file in the last one is catalogued.
    for (int i = 0; i < 520; ++i) fs::create_directories(drive + "/many/d" + std::to_string(i));
    writeFile(drive + "/many/d519/" + hello, "privet too\n");
    fs::create_directories(dir_ + "/reports");

    TmuxSession& t = openTerminal("screen-256color");
    startAndScan(t, drive, "--linux");
    const std::string scanned = t.capture();
    EXPECT_NE(scanned.find("Directories 525"), std::string::npos) << scanned;
    EXPECT_EQ(scanned.find("dirs not read"), std::string::npos) << scanned;
    ASSERT_TRUE(t.play({
        {typeText("S"), shows("Duplicates")},
        {typeText("D"), shows("press any key")},  // list A: the photo's two copies, by content
    }));
    const std::string found = t.capture();
    EXPECT_NE(found.find("differ 2"), std::string::npos) << found;  // the two Привет.md differ
    ASSERT_TRUE(t.play({
        {pressKey("Escape"), hides("Find Duplicates")},
        {typeText("S"), shows("First letters")},
        {typeText("F"), shows("Enter string 1:")},  // list B: the long name and a Cyrillic one
        {typeLine("xxx"), shows("Enter string 2:")},
        {typeLine("\xD0\x9F\xD1\x80\xD0\xB8"), shows("Enter string 3:")},  // При
        {pressKey("Enter"), shows("press any key")},
        {pressKey("Escape"), hides("First letters")},
        {typeText("L"), shows("dRop")},
        {typeText("D"), shows("Enter list to display")},
        {typeText("B"), shows("<r> to revise")},
    }));
    const std::string shown = t.capture();
    EXPECT_NE(shown.find("C:\\c\\" + hello), std::string::npos) << shown;
    EXPECT_NE(shown.find("C:\\many\\d519\\" + hello), std::string::npos) << shown;
    EXPECT_NE(shown.find("C:\\c\\xxxx"), std::string::npos) << shown;  // the long name's first row
    ASSERT_TRUE(t.play(thenSteps({
        {
            {pressKey("Escape"), shows("Enter list to display")},
            {pressKey("Enter"), hides("Enter list to display")},
        },
        tagListSteps('A'),
        {
            {pressKey("Escape"), hides("dRop")},
            {typeText("F"), shows("Select drive")},
            {typeText("D"), shows("delete (y/n)")},
        },
    })));
    const std::string question = t.capture();
    EXPECT_NE(question.find("kept: C:\\a\\" + photo), std::string::npos) << question;
    EXPECT_NE(question.find("C:\\b\\" + photo), std::string::npos) << question;
    EXPECT_NE(question.find("list A: 1 file,"), std::string::npos) << question;
    EXPECT_NE(question.find("to the trash"), std::string::npos) << question;
    ASSERT_TRUE(t.play(thenSteps({
        {
            {typeText("Y"), shows("press any key")},
            {pressKey("Escape"), hides("Select drive")},  // answers the wait, then closes the Files menu
        },
        // the names' list is list A now
        tagListFromMenuSteps('A'),
        writeReportSteps(report),
        exitFromFilesSteps(),
        {{typeText("q"), shows("STATUS=0")}},
    })));

    EXPECT_EQ(readFile(drive + "/a/" + photo), "the same photo\n");
    EXPECT_FALSE(fs::exists(drive + "/b/" + photo));
    EXPECT_EQ(readFile(dir_ + "/data/Trash/files/" + photo), "the same photo\n");
    // The list's order: a later name run of a list comes in reverse.
    const std::string names = drive + "/c/" + longName + "\n" + drive + "/many/d519/" + hello + "\n" + drive +
                              "/c/" + hello + "\n";
    EXPECT_EQ(readFile(report), names);
    ProcessResult listed = runProcess({"sh", "-c", "xargs -d '\\n' ls -dU -- < \"$0\"", report});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, names);
}

TEST_F(LinuxSession, AMaxDirsGivenBesideItWins) {
    const std::string drive = dir_ + "/drive";
    for (int i = 0; i < 9; ++i) fs::create_directories(drive + "/d" + std::to_string(i));
    TmuxSession& t = openTerminal("screen-256color");
    startAndScan(t, drive, "--max-dirs 4 --linux");
    const std::string scanned = t.capture();
    EXPECT_NE(scanned.find("dirs not read: 5"), std::string::npos) << scanned;
    ASSERT_TRUE(t.play(thenSteps({
        {{pressKey("Escape"), hides("Drive Selection")}},
        quitSteps(),
        {{typeText("q"), shows("STATUS=0")}},
    })));
}

}  // namespace
}  // namespace zelkor::test
