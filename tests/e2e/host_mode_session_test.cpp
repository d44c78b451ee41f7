// A session of the real program in a real terminal with host names and the trash
// (--long-names --trash): the deletion question says the list's counts and where its files go,
// the deletion ends with its totals, and the report written to an absolute path is one the
// shell's tools take whole: `xargs -d '\n' ls --` and `while read -r` find every file in it,
// names with spaces, Cyrillic and CJK characters and 200 bytes included.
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

class HostModeSession : public TerminalRun {};

TEST_F(HostModeSession, TrashesAListWithItsCountsAndWritesAReportThatXargsTakesWhole) {
    const std::string drive = dir_ + "/drive";
    const std::string data = dir_ + "/data";
    const std::string report = dir_ + "/reports/week report.txt";
    writeFile(drive + "/build.log", std::string(1000, 'b'));
    writeFile(drive + "/logs/Server.LOG", std::string(2072, 's'));
    writeFile(drive + "/ChangeLog", "not an extension\n");
    writeFile(drive + "/notes/Read me first.txt", "read me\n");
    writeFile(drive + "/notes/second notes.md", "second\n");
    const std::string cyrillic = "notes \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE5\x86\x99\xE7\x9C\x9F.md";
    const std::string longName = "notes" + std::string(192, 'x') + ".md";  // 200 bytes
    writeFile(drive + "/notes/" + cyrillic, "privet\n");
    writeFile(drive + "/notes/" + longName, "long\n");
    const std::string notes = drive + "/notes/" + cyrillic + "\n" + drive + "/notes/" + longName + "\n" + drive +
                              "/notes/Read me first.txt\n" + drive + "/notes/second notes.md\n";
    fs::create_directories(dir_ + "/reports");

    TmuxSession& t = openTerminal("screen-256color");
    t.runLine("XDG_DATA_HOME='" + data + "' '" + binary_ + "' --drive C='" + drive +
              "' --long-names --trash; echo STATUS=$?");
    ASSERT_TRUE(t.waitForText("Zelkor v2.0")) << t.capture();
    ASSERT_TRUE(t.play(thenSteps({
        scanDriveSteps('C'),
        {
            {typeText("S"), shows("First letters")},
            {typeText("E"), shows("Enter string 1:")},  // list A: the .log files
            {typeLine("log"), shows("Enter string 2:")},
            {pressKey("Enter"), shows("press any key")},
            {typeText("F"), hides("success")},  // list B: the notes, by their first letters
            {typeLine("read"), shows("Enter string 2:")},
            {typeLine("second"), shows("Enter string 3:")},
            {typeLine("notes"), shows("Enter string 4:")},
            {pressKey("Enter"), shows("press any key")},
            {pressKey("Escape"), hides("First letters")},
        },
        tagListFromMenuSteps('A'),
        {
            {typeText("F"), shows("Select drive")},
            {typeText("D"), shows("delete (y/n)")},
        },
    })));
    std::string question = t.capture();
    EXPECT_NE(question.find("C:\\build.log"), std::string::npos) << question;
    EXPECT_NE(question.find("C:\\logs\\Server.LOG"), std::string::npos) << question;
    EXPECT_EQ(question.find("ChangeLog"), std::string::npos) << question;
    EXPECT_NE(question.find("list A: 2 files, 3.0 KiB"), std::string::npos) << question;
    EXPECT_NE(question.find("to the trash"), std::string::npos) << question;
    ASSERT_TRUE(t.play({{typeText("Y"), shows("press any key")}}));
    std::string done = t.capture();
    EXPECT_NE(done.find("2 trashed, 0 not erased"), std::string::npos) << done;
    EXPECT_NE(done.find("in all: 2 trashed, 0 not erased"), std::string::npos) << done;
    ASSERT_TRUE(t.play(thenSteps({
        {{pressKey("Escape"), hides("Select drive")}},  // answers the wait, then closes the Files menu
        // the notes' list is list A now
        tagListFromMenuSteps('A'),
        writeReportSteps(report),
        exitFromFilesSteps(),
        {{typeText("q"), shows("STATUS=0")}},
    })));

    EXPECT_EQ(readFile(data + "/Trash/files/build.log"), std::string(1000, 'b'));
    EXPECT_EQ(readFile(data + "/Trash/files/Server.LOG"), std::string(2072, 's'));
    EXPECT_TRUE(fs::exists(drive + "/ChangeLog"));
    EXPECT_EQ(readFile(report), notes);

    // ls -dU: each name as given, in the order given.
    ProcessResult listed = runProcess({"sh", "-c", "xargs -d '\\n' ls -dU -- < \"$0\"", report});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, notes);
    ProcessResult read = runProcess(
        {"sh", "-c", "n=0; while read -r f; do [ -f \"$f\" ] && n=$((n + 1)); done < \"$0\"; echo $n", report});
    EXPECT_EQ(read.out, "4\n") << read.err;
}

}  // namespace
}  // namespace zelkor::test
