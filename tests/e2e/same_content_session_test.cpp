// A session of the real program in a real terminal with --same-content --long-names --trash:
// Duplicates finds the copies among files of one name, File Deletion keeps the first of them
// and moves the other copies into the trash; a file of the name with other bytes is not touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu_steps.h"
#include "terminal_fixture.h"

namespace zelkor::test {
namespace {

namespace fs = std::filesystem;

class SameContentSession : public TerminalRun {};

TEST_F(SameContentSession, FindsTheCopiesKeepsOneAndTrashesTheRest) {
    // The catalog holds the directories in the order docs, draft, old: report.pdf's run is
    // docs, old, draft, and docs and old hold the same bytes.
    writeFile("drive/docs/report.pdf", "the report, final\n");
    writeFile("drive/old/report.pdf", "the report, final\n");
    writeFile("drive/draft/report.pdf", "the report, draft\n");
    writeFile("drive/notes.txt", "notes\n");
    TmuxSession& t = openTerminal("screen-256color");
    t.runLine("XDG_DATA_HOME='" + dir_ + "/data' '" + binary_ + "' --drive C='" + dir_ +
              "/drive' --same-content --long-names --trash; echo STATUS=$?");
    ASSERT_TRUE(t.waitForText("Zelkor v2.0")) << t.capture();
    ASSERT_TRUE(t.play(thenSteps({
        scanDriveSteps('C'),
        {
            {typeText("S"), shows("Duplicates")},
            {typeText("D"), shows("press any key")},
        },
    })));
    const std::string found = t.capture();
    for (const char* line : {"checked 3", "differ 1", "unreadable 0", "success"}) {
        EXPECT_NE(found.find(line), std::string::npos) << line << " in:\n" << found;
    }
    ASSERT_TRUE(t.play(thenSteps({
        {{pressKey("Escape"), hides("Find Duplicates")}},
        tagListFromMenuSteps('A'),
        {
            {typeText("F"), shows("Select drive")},
            {typeText("D"), shows("delete (y/n)")},
        },
    })));
    const std::string question = t.capture();
    EXPECT_NE(question.find("kept: C:\\docs\\report.pdf"), std::string::npos) << question;
    EXPECT_NE(question.find("C:\\old\\report.pdf"), std::string::npos) << question;
    EXPECT_EQ(question.find("draft"), std::string::npos) << question;
    ASSERT_TRUE(t.play(thenSteps({
        {
            {typeText("Y"), shows("press any key")},
            {pressKey("Escape"), hides("Select drive")},
        },
        quitSteps(),
        {{typeText("q"), shows("STATUS=0")}},
    })));

    EXPECT_EQ(readFile("drive/docs/report.pdf"), "the report, final\n");
    EXPECT_FALSE(fs::exists(dir_ + "/drive/old/report.pdf"));
    EXPECT_EQ(readFile("data/Trash/files/report.pdf"), "the report, final\n");
    EXPECT_NE(readFile("data/Trash/info/report.pdf.trashinfo").find("Path=" + dir_ + "/drive/old/report.pdf"),
              std::string::npos);
    EXPECT_EQ(readFile("drive/draft/report.pdf"), "the report, draft\n");
    EXPECT_TRUE(fs::exists(dir_ + "/drive/notes.txt"));
}

}  // namespace
}  // namespace zelkor::test
