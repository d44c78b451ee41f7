// Bad input at the output file name prompt: names of 126 characters and longer, empty names,
// control and extended keys inside the name, code 255, wildcards, directories, missing drives
// and directories, and paths that climb above a drive's root. A name is used as typed or asked
// for again; only the file named is written; nothing outside the drives is touched, and the
// program goes on: a further search, then Exit.
#include <gtest/gtest.h>

#include "files_menu_cells.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/program_state.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

// Drive C is C/ and drive D is D/ of one tree, beside a file of neither.
struct OutputMachine {
    FixtureTree tree;
    OutputMachine() {
        tree.file("C/TMP1.TXT");
        tree.file("C/SUB/TMP2.TXT");
        tree.file("C/KEEP.DAT");
        tree.file("D/OLD.TXT", "old report");
        tree.file("D/SUBDIR/INSIDE.TXT", "inside");
        tree.file("OUTSIDE.TXT", "outside");
    }
    platform::MachineSetup setup() const {
        return machineWith(false, {{'C', tree.hostPath("C")}, {'D', tree.hostPath("D")}});
    }
};

const std::string kReport = "C:\\TMP1.TXT\r\nC:\\SUB\\TMP2.TXT\r\n";

struct NameCase {
    const char* what;
    std::string typed;    // typed ahead at the prompt, Enter included; a 0 and a key is an extended key
    std::string then;     // the answers after it, one key per wait, up to the dialog's end
    std::string created;  // the file that holds the report afterwards, in the tree; "" none
    std::string shows;    // on the screen after what was typed
};

TEST(OutputNameInput, ANameIsUsedAsTypedOrAskedForAgainAndOnlyItIsWritten) {
    const std::string r119(119, 'R');
    const NameCase cases[] = {
        {"126 characters", "D:\\" + r119 + ".TXT\r", "", "D/" + r119 + ".TXT", "Files     Search"},
        {"130 typed, 126 kept", "D:\\" + r119 + ".TXTXXXX\r", "", "D/" + r119 + ".TXT", "Files     Search"},
        {"126 characters in a missing directory", "D:\\NODIR\\" + std::string(117, 'N') + "\r", "\r", "",
         "Enter output filename"},
        {"empty", "\r", "", "", "Files     Search"},
        {"Tab, a Ctrl letter and an extended key are no text", std::string("D:\\R\t\x01\0H.TXT\r", 13), "",
         "D/R.TXT", "Files     Search"},
        {"Escape clears, Backspace takes one back", "xyz\x1b" "D:\\RX\b.TXT\r", "", "D/R.TXT", "Files     Search"},
        {"code 255 is a character of the name", "D:\\R\xff.TXT\r", "", "D/R\xff.TXT", "Files     Search"},
        {"a wildcard that matches a file is not that file", "D:\\*.TXT\r", "Y ", "", "overwrite(y/n)"},
        {"a drive's root", "D:\\\r", "\r", "", "Text File Output"},
        {"a directory", "D:\\SUBDIR\r", " ", "", "not written: cannot create"},
        {"a drive not mapped", "K:\\R.TXT\r", "\r", "", "Text File Output"},
        {"a drive letter past J", "Q:\\R.TXT\r", "\r", "", "Text File Output"},
        {"'..' never climbs above the drive's root", "D:\\..\\..\\R.TXT\r", "", "D/R.TXT", "Files     Search"},
        {"slashes separate like backslashes", "D:/SUBDIR/NEW.TXT\r", "", "D/SUBDIR/NEW.TXT", "Files     Search"},
        {"blanks are a name, in the current drive's root", "   \r", "", "C/   ", "Files     Search"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        OutputMachine machine;
        const std::vector<std::string> before = machine.tree.wholeTree();
        Script script;
        script.type(" ");
        scanDrive(script);
        search(script, 'F', {"TMP"});
        tagLists(script, "A");
        script.type("FT").typeAhead(c.typed).shot("typed").type(c.then).shot("closed").escape();
        search(script, 'F', {"KEEP"});
        RunResult run = runToExit(script, machine.setup());

        EXPECT_TRUE(screenShows(run.shot("typed"), c.shows)) << describeScreen(run.shot("typed"));
        EXPECT_FALSE(screenShows(run.shot("closed"), "Text File Output")) << describeScreen(run.shot("closed"));
        if (!c.created.empty()) {
            EXPECT_EQ(machine.tree.contents(c.created), kReport);
            machine.tree.remove(c.created);
        }
        EXPECT_EQ(machine.tree.wholeTree(), before);
        EXPECT_EQ(listPaths(), (std::vector<std::vector<std::string>>{{"C:\\TMP1.TXT", "C:\\SUB\\TMP2.TXT"},
                                                                      {"C:\\KEEP.DAT"}}));
    }
}

}  // namespace
}  // namespace zelkor::test
