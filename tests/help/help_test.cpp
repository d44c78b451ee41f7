/*
 * Drives the whole program with scripted keys and clicks, takes named shots of the screen on the
 * way and compares them with expected text and colours once the run is over. One table describes
 * the help pages row by row; pageScreenMatches turns an entry into full screen rows, frame
 * included, and tests of options compare with altered copies of an entry. The version history is
 * left out of that comparison and has a test of its own, which checks its form and order. The
 * remaining tests cover the Help menu: its look, the keys and clicks that keep it open or close
 * it, and how prompts treat pending keys.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "help/notice.h"
#include "shell/screens.h"
#include "support/program_run.h"
#include "support/screen_match.h"

namespace zelkor::test {
namespace {

constexpr std::uint8_t kFrame = 0x07;
// Text attributes with a black background: 0x0E is yellow, 0x05 magenta, 0x07 light grey, 0x04 red
// and 0x02 green.
constexpr std::uint8_t Y = 0x0E, M = 0x05, G = 0x07, R = 0x04, GR = 0x02;

// One written row of a page. An interior row without an entry is expected to be blank, so a row
// left out of the table is still checked, the About history excepted.
struct PageRow {
    int screen;
    int row;  // within the page window's interior; 1 is screen row 5
    std::uint8_t attribute;
    const char* text;
};

struct PageCase {
    char letter;
    const char* title;
    // Blank cells of the first screen are expected in kFrame, those of the second in this colour.
    // It equals the attribute of the last row listed for screen 1: Search ends that screen with a
    // prompt in M, so its second screen is blank in M.
    std::uint8_t secondScreenBlank;  // the colour the prompt left for the clearing
    std::vector<PageRow> rows;
};

// The five pages as the user must see them, row by row.
const std::vector<PageCase>& pageCases() {
    // The order matters to one test, which takes Search by index 1. A text may have at most 59
    // characters, the width of the interior, and should stay plain ASCII because interiorRow
    // counts its bytes.
    static const std::vector<PageCase> cases = {
        {'G', "General", G, {
            {1, 1, Y, "  The purpose of this program is to allow for the quick"},
            {1, 2, Y, "locating of any files on the entire selected disk.  It"},
            {1, 3, Y, "was designed to look for both specific files, and for"},
            {1, 4, Y, "certain generalities.  For example, many programs create"},
            {1, 5, Y, "temporary files that use letters \"tmp\", \"~\" and \"bak\"."},
            {1, 6, Y, "Other programs leave around SETUP and README files. Once"},
            {1, 7, Y, "you begin looking, junk will appear to be everywhere."},
            {1, 8, Y, "ZL gives you a fast, easy way to eliminate it."},
            {1, 10, M, "  All filenames and directories are scanned ONCE only."},
            {1, 11, M, "So, the program is very fast, but it does use memory!"},
            {1, 13, G, "press any key"},
            {2, 1, Y, "  There is no limit on number of files, but there is"},
            {2, 2, Y, "an upper limit of 499 directories."},
            {2, 4, M, "  ALL matching names will be found, wherever they are."},
            {2, 6, Y, "  ZL does not currenty affect directories."},
        }},
        {'S', "Search", M, {
            {1, 1, M, "1. First Search: takes a number of strings, and then "},
            {1, 2, M, "finds all filenames whose first characters match those"},
            {1, 3, M, "strings.  For example, \"REA\" will match README, but"},
            {1, 4, M, "will not match BREACH.  Note that this method can be"},
            {1, 5, M, "used to find exact filenames also."},
            {1, 7, Y, "2. Partial Search: most useful for finding files when"},
            {1, 8, Y, "only part of the name is known.  Example : use \"read\""},
            {1, 9, Y, "to find \"README\" and \"READ.ME\", etc.."},
            {1, 11, M, "3. Duplicates: will build a list of all filenames"},
            {1, 12, M, "which are repeated anywhere on the disk.  Files "},
            {1, 13, M, "that have been deleted will not show, but may still"},
            {1, 14, M, "be listed as duplicates."},
            {1, 15, M, "for more press any key"},
            {2, 1, Y, "4. File Extension: used exclusively for finding files"},
            {2, 2, Y, "by their extensions, for example: \"tmp\" and \"tt\".  It"},
            {2, 3, Y, "will only return exact matches to the strings you "},
            {2, 4, Y, "enter.  Example: \"exe\" will not match \"ex\" and \"ex\" will"},
            {2, 5, Y, "not return any files with \"exe\" extensions."},
            {2, 7, M, "5. Results of searches are stored in lists of file-"},
            {2, 8, M, "names: one call to a search method yields one list."},
        }},
        {'L', "Lists", G, {
            {1, 1, Y, "1. Results of searches are stored in lists of names."},
            {1, 3, M, "2. \"Tagging\" a list marks the list for deletion."},
            {1, 5, Y, "3. The \"TAG\" function will toggle the status of the tag."},
            {1, 7, M, "4. Once tagged, lists of files may be deleted using"},
            {1, 8, M, "the \"delete\" command in the \"File\" function group."},
            {1, 10, Y, "5. Dropping lists will remove the list ONLY, thus "},
            {1, 11, Y, "allowing more lists to be made.  This is needed since"},
            {1, 12, Y, "there are only so many lists."},
            {1, 13, G, "press any key"},
            {2, 1, M, "6. Display allows you to view a list, and, if desired,"},
            {2, 2, M, "to edit the list, by removing specific items from the"},
            {2, 3, M, "list.  Missing numbers are deleted files."},
            {2, 5, Y, "7. Pathnames may be truncated for display."},
        }},
        {'F', "Files", G, {
            {1, 1, Y, "1. Select Drive: scans all drives, and allows you"},
            {1, 2, Y, "to select from all valid drives(containing disks)."},
            {1, 3, Y, "Then, all files on it are read in."},
            {1, 5, M, "2. Delete Mode: sets the method by which files are"},
            {1, 6, M, "deleted.  In \"normal\", they are just deleted.  In the"},
            {1, 7, M, "\"secure\" mode, the file will be wiped first, and will"},
            {1, 8, M, "not be recoverable."},
            {1, 10, G, "press any key"},
            {2, 1, M, "3. Delete: allows you to erase the files in the tagged"},
            {2, 2, M, "lists.  a. find files using Search functions"},
            {2, 3, M, "        b. examine results and modify the list using"},
            {2, 4, M, "           List functions (display/tag)"},
            {2, 5, M, "        c. once tagged, use Delete to erase them"},
            {2, 6, R, "   *****  WARNING  ***** "},
            {2, 7, R, "   ---No file is safe---"},
            {2, 9, Y, "4. Text output: writes selected lists to a file"},
            {2, 10, Y, "for you to examine later."},
        }},
        {'A', "About", GR, {
            {1, 1, GR, "Zelkor v2.0"},
            {1, 2, GR, help::kAboutNotice[0].data()},
            {1, 3, GR, help::kAboutNotice[1].data()},
            {1, 5, GR, "version summary:"},
            // rows 6-13 and 2/1-3: the version history, checked for its form below
            {1, 14, GR, "press any key"},
        }},
    };
    return cases;
}

// Builds a whole screen row around one interior row: nine cells of background, the border in
// column 10, 59 interior cells in columns 11 to 69, the border in column 70, then the background
// again. "press any key" has 13 characters, so 46 blanks follow it.
ExpectedRow interiorRow(int row, const std::string& text, std::uint8_t attribute, std::uint8_t blank) {
    Row segments{blanks(9, 0x17), {"│", kFrame}};
    // A blank row gets no text segment at all, and its 59 cells are expected in the blank colour.
    if (!text.empty()) segments.push_back({text, attribute});
    segments.push_back(blanks(59 - static_cast<int>(text.size()), blank));
    segments.push_back({"│", kFrame});
    segments.push_back(fill(0x17));
    // The top frame is on screen row 4, so interior rows 1 to 15 are screen rows 5 to 19.
    return {row + 4, segments};
}

::testing::AssertionResult pageScreenMatches(const platform::ScreenImage& shot, const PageCase& page,
                                             int screen) {
    std::string title = page.title;
    // The title starts in column 12, after the corner and one dash. The dashes after it shrink
    // with its length so that the frame stays 61 cells wide: "General" has 7 letters and leaves 51
    // dashes. Tests that only ask whether a page is open look for its title at column 12, row 4.
    auto top = rowMatches(shot, 4, {blanks(9, 0x17), {"┌─", kFrame}, {title, kFrame},
                                    repeated("─", 58 - static_cast<int>(title.size()), kFrame),
                                    {"┐", kFrame}, fill(0x17)});
    if (!top) return top;
    auto bottom = rowMatches(shot, 20, {blanks(9, 0x17), {"└", kFrame}, repeated("─", 59, kFrame),
                                        {"┘", kFrame}, fill(0x17)});
    if (!bottom) return bottom;
    std::uint8_t blank = screen == 1 ? kFrame : page.secondScreenBlank;
    for (int row = 1; row <= 15; ++row) {
        // These eleven rows hold version history that the table does not list. Without the
        // exception they would be expected blank and the About page would fail;
        // AboutHistoryHasNineEntriesOldestFirstWithTwoContinuations checks them instead.
        bool history = page.letter == 'A' && ((screen == 1 && row >= 6 && row <= 13) || (screen == 2 && row <= 3));
        if (history) continue;
        std::string text;
        // Stays like this, with an empty text, when the table has no entry for the row.
        std::uint8_t attribute = blank;
        // The scan does not stop at a match, so if two entries name the same screen and row, the
        // later one counts.
        for (const PageRow& r : page.rows) {
            if (r.screen == screen && r.row == row) {
                text = r.text;
                attribute = r.attribute;
            }
        }
        ExpectedRow expected = interiorRow(row, text, attribute, blank);
        auto result = rowMatches(shot, expected.row, expected.segments);
        // Stops at the first row that differs and names it by its interior number, which is the
        // one used in the table.
        if (!result) return result << " (page " << page.letter << ", screen " << screen << ", row " << row << ")";
    }
    return ::testing::AssertionSuccess();
}

Script& openHelp(Script& script) { return script.type("H"); }  // also ends the splash

TEST(HelpPages, EveryRowOfEveryPageInItsColours) {
    for (const PageCase& page : pageCases()) {
        Script script;
        // One blank ends each of the two screens, which leads back to the Help menu; the Esc then
        // closes the menu.
        openHelp(script).type(std::string(1, page.letter)).shot("first").type(" ").shot("second")
            .type(" ").shot("menu").escape();
        RunResult run = runToExit(script, machineWith(false));
        EXPECT_TRUE(pageScreenMatches(run.shot("first"), page, 1));
        EXPECT_TRUE(pageScreenMatches(run.shot("second"), page, 2));
        EXPECT_TRUE(textAt(run.shot("menu"), 45, 4, "Help")) << "page " << page.letter;
    }
}

// The page of that letter with some of its rows as given instead.
PageCase pageWith(char letter, const std::vector<PageRow>& changed) {
    // Each case is copied, so the changes never reach the static table that the other tests read.
    for (PageCase page : pageCases()) {
        if (page.letter != letter) continue;
        for (const PageRow& change : changed) {
            for (PageRow& row : page.rows) {
                // A change only replaces a row the page already lists; one for an unlisted row has
                // no effect. Extra rows have to be inserted, as the test of the same-content
                // option does.
                if (row.screen == change.screen && row.row == change.row) row = change;
            }
        }
        return page;
    }
    // ADD_FAILURE is used because the fatal ASSERT macros need a function that returns void.
    ADD_FAILURE() << "no page " << letter;
    return {};
}

// Rows that say what the machine does with an option come in its form on the same rows, the
// rest of the page as it is: the extension rule of host names, and with the trash where deleted
// files go (any other option leaves the page alone).
TEST(HelpPages, TheExtensionRuleWithHostNamesAndTheTrashOnTheirOwnRows) {
    // The options of one run and the page, rows replaced or not, that both of its screens must
    // then show.
    struct Case {
        const char* what;
        bool longNames, trash;
        PageCase page;
    };
    const std::vector<PageRow> hostExtension = {
        {2, 1, Y, "4. File Extension: finds the files whose names end in a"},
        {2, 2, Y, "dot and the string, in either case: \"log\" finds a.log"},
        {2, 3, Y, "and b.LOG, but not ChangeLog or x.blog; \"tar.gz\" finds"},
        {2, 4, Y, "x.tar.gz.  A name that begins with its only dot, such"},
        {2, 5, Y, "as .bashrc, has no extension."},
    };
    const std::vector<PageRow> trash = {
        {1, 6, M, "deleted.  In \"normal\", they go to the trash, and"},
        {1, 7, M, "trash-restore brings them back.  In the \"secure\" mode,"},
        {1, 8, M, "the file is wiped first, and will not be recoverable."},
    };
    // Each option is tried with the page it changes and with the page it must leave alone: the
    // trash by itself keeps Search as it was, and host names by themselves keep Files as it was.
    // With both set, each page shows only its own change.
    const Case cases[] = {
        {"host names", true, false, pageWith('S', hostExtension)},
        {"host names, trash", true, true, pageWith('S', hostExtension)},
        {"trash", false, true, pageWith('S', {})},
        {"trash", false, true, pageWith('F', trash)},
        {"host names, trash", true, true, pageWith('F', trash)},
        {"host names", true, false, pageWith('F', {})},
    };
    for (const Case& c : cases) {
        // The same page turns up under several options, so a failure has to name both.
        SCOPED_TRACE(std::string(c.what) + ", page " + c.page.letter);
        Script script;
        openHelp(script).type(std::string(1, c.page.letter)).shot("first").type(" ").shot("second").type(" ").escape();
        platform::MachineSetup setup = machineWith(false);
        setup.longNames = c.longNames;
        setup.trash = c.trash;
        setup.homeTrash = "/nonexistent/Trash";  // never made: nothing is deleted
        RunResult run = runToExit(script, setup);
        EXPECT_TRUE(pageScreenMatches(run.shot("first"), c.page, 1));
        EXPECT_TRUE(pageScreenMatches(run.shot("second"), c.page, 2));
    }
}

TEST(HelpPages, TheGeneralPageStatesTheDirectoryLimitInForce) {
    // The page table spells out 499, so the other two values show that the number comes from the
    // setup: they are far from it in size and in digits.
    for (std::int32_t limit : {1, 499, 1000000}) {
        Script script;
        openHelp(script).type("G").type(" ").shot("second").type(" ").escape();
        platform::MachineSetup setup = machineWith(false);
        setup.directoryLimit = limit;
        RunResult run = runToExit(script, setup);
        // Column 11 is the first interior column, and screen row 6 is interior row 2, where the
        // table has the sentence about the limit.
        EXPECT_TRUE(textAt(run.shot("second"), 11, 6, "an upper limit of " + std::to_string(limit) + " directories."))
            << limit;
    }
}

// With the content check the Search page's second screen goes on: what it does, within a name,
// which copy a deletion keeps, and why. Without it the page is as above.
TEST(HelpPages, TheSearchPageTellsWhatSameContentDoesWithTheOptionOnly) {
    // A copy, so that the added rows stay within this test. The letter check guards the index
    // against a reordering of the table.
    PageCase page = pageCases()[1];
    ASSERT_EQ(page.letter, 'S');
    // The table leaves rows 10 to 15 of this screen blank, and the new rows fill them down to the
    // last interior row. They are inserted because pageWith can only replace rows.
    page.rows.insert(page.rows.end(), {
        {2, 10, Y, "6. With --same-content Duplicates lists only files whose"},
        {2, 11, Y, "bytes equal another's of the SAME name, in groups of"},
        {2, 12, Y, "copies (identical files named apart are not found)."},
        {2, 13, Y, "Delete then always keeps one copy of a group, so no data"},
        {2, 14, Y, "is lost: the first in the catalog when all are tagged"},
        {2, 15, Y, "(\"kept:\"), and none if that copy has changed since."},
    });
    Script script;
    openHelp(script).type("S").shot("first").type(" ").shot("second").type(" ").shot("menu").escape();
    platform::MachineSetup setup = machineWith(false);
    setup.sameContent = true;
    RunResult run = runToExit(script, setup);
    EXPECT_TRUE(pageScreenMatches(run.shot("first"), page, 1));
    EXPECT_TRUE(pageScreenMatches(run.shot("second"), page, 2));
    EXPECT_TRUE(textAt(run.shot("menu"), 45, 4, "Help"));
}

TEST(HelpPages, AboutHistoryHasNineEntriesOldestFirstWithTwoContinuations) {
    Script script;
    openHelp(script).type("A").shot("first").type(" ").shot("second").type(" ").escape();
    exitFromMenuBar(script);
    RunResult run = runProgram(script, machineWith(false));
    std::vector<std::string> lines;
    // rowText gives UTF-8, where the border in column 10 takes three bytes: nine blanks and the
    // border make 12 bytes, so offset 12 is column 11. Screen rows 10 to 17 are interior rows 6 to
    // 13.
    for (int r = 10; r <= 17; ++r) lines.push_back(rowText(run.shot("first"), r).substr(12, 59));
    for (int r = 5; r <= 7; ++r) lines.push_back(rowText(run.shot("second"), r).substr(12, 59));
    ASSERT_EQ(lines.size(), 11u);
    // An entry has its version in the first four cells, a three-letter month at 5, a two-digit
    // year at 9 and its text from 13 on, with blanks between them.
    auto isEntry = [](const std::string& l) {
        static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
        std::size_t month = months.find(l.substr(5, 3));
        auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
        // The month must be found at a multiple of three, or letters straddling two names would
        // pass: "anF" is found at 1 and is refused.
        return l.size() > 13 && l[0] != ' ' && l[4] == ' ' && month != std::string::npos && month % 3 == 0 &&
               l[8] == ' ' && digit(l[9]) && digit(l[10]) && l.substr(11, 2) == "  " && l[13] != ' ';
    };
    // A continuation is indented by 13 blanks, which puts its text right under the text of the
    // entry above.
    auto isContinuation = [](const std::string& l) {
        return l.substr(0, 13) == std::string(13, ' ') && l[13] != ' ';
    };
    // The third and sixth lines continue the entry before them, which leaves nine entries in
    // eleven lines. The first eight lines come from the first screen, the last three from the
    // second.
    const bool continuation[11] = {false, false, true, false, false, true, false, false, false, false, false};
    int entries = 0;
    // Starts empty, which sorts before any date, so the first entry passes the comparison.
    std::string previousDate;
    for (int i = 0; i < 11; ++i) {
        const std::string& l = lines[static_cast<std::size_t>(i)];
        if (continuation[i]) {
            EXPECT_TRUE(isContinuation(l)) << "line " << i + 1 << ": '" << l << "'";
            continue;
        }
        // Fatal, because the date below is cut from fixed positions and means nothing if the line
        // has another form.
        ASSERT_TRUE(isEntry(l)) << "line " << i + 1 << ": '" << l << "'";
        ++entries;
        static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
        char date[8];
        // Year and month become a text that sorts by time: year 95 with Apr, found at 9, gives
        // month 3 and "9503". The zero in front keeps month 3 before month 10. Months count from
        // 0, which does not disturb the order, and the years have to lie in one century.
        std::snprintf(date, sizeof date, "%s%02d", l.substr(9, 2).c_str(),
                      static_cast<int>(months.find(l.substr(5, 3)) / 3));
        // Strictly less, so two entries of the same month fail too.
        EXPECT_LT(previousDate, date) << "line " << i + 1 << " is not later than the one before";
        previousDate = date;
    }
    EXPECT_EQ(entries, 9);
    // The newest entry comes last and carries the version that the About page names in its first
    // row.
    EXPECT_EQ(lines[10].substr(0, 4), "2.0 ");
    // Every history row is green, with nothing beyond its 56 columns but blanks.
    for (int r = 10; r <= 17; ++r) {
        for (int c = 11; c <= 69; ++c) {
            // Only written cells have to be green; the colour of a blank is left unchecked.
            if (charAt(run.shot("first"), c, r) != ' ') {
                EXPECT_EQ(attributeAt(run.shot("first"), c, r), GR);
            }
        }
        // The border adds two bytes to each offset after it, so offset 68 is column 67.
        EXPECT_EQ(rowText(run.shot("first"), r).substr(68, 3), "   ");  // columns 67-69
    }
}

TEST(HelpMenu, WindowItemsAndColours) {
    Script script;
    openHelp(script).shot("menu").escape();
    RunResult run = runToExit(script, machineWith(false));
    // A menu row is 13 cells wide, from column 40 to 52: the two borders, the letter, the rest of
    // the word and the padding. Letter, rest and padding must add up to 11, as "F", "iles" and 6
    // do. The single 0x07 cell before them is the window's shadow, which falls to the left and
    // below.
    auto item = [](int row, const char* letter, const char* rest, int pad) {
        return ExpectedRow{row, {blanks(38, 0x17), blanks(1, 0x07), {"│", 0x78}, {letter, 0x71}, {rest, 0x78},
                                 blanks(pad, 0x78), {"│", 0x78}, fill(0x17)}};
    };
    EXPECT_TRUE(rowsMatch(run.shot("menu"), {
        barRow1(), barRow2(), blueRow(3),
        {4, {blanks(39, 0x17), {"┌────", 0x78}, {"Help", 0x70}, {"───┐", 0x78}, fill(0x17)}},
        item(5, "F", "iles", 6), item(6, "S", "earch", 5), item(7, "L", "ists", 6),
        item(8, "G", "eneral", 4), item(9, "A", "bout...", 3),
        {10, {blanks(38, 0x17), blanks(1, 0x07), {"└───────────┘", 0x78}, fill(0x17)}},
        {11, {blanks(38, 0x17), blanks(13, 0x07), fill(0x17)}},
        blueRow(12),
        {24, {blanks(77, 0x17), blanks(3, 0x11)}},
    }));
}

// Letters work in either case. The two blanks after G and a end both screens of the page, so the
// menu must be back, while Esc, a blank, a digit or a letter without a use here closes it.
TEST(HelpMenu, KeysKeepItOpenOrCloseIt) {
    struct Case {
        const char* keys;  // after H
        bool open;
    };
    const Case cases[] = {
        {"C", true}, {"c", true}, {"G  ", true}, {"a  ", true},
        {"\x1b", false}, {"X", false}, {" ", false}, {"1", false}, {"H", false},
    };
    for (const Case& c : cases) {
        Script script;
        // The shot is all that counts, so the script simply ends here without leaving the program.
        openHelp(script).type(c.keys).shot("after");
        RunResult run = runProgram(script, machineWith(false));
        const auto& s = run.shot("after");
        // "Help" sits in the menu's top frame at column 45, row 4, which makes it the sign of an
        // open menu in these tests. The cast is needed because textAt gives an AssertionResult.
        EXPECT_EQ(static_cast<bool>(textAt(s, 45, 4, "Help")), c.open) << "keys '" << c.keys << "'";
        EXPECT_FALSE(textAt(s, 12, 4, "General")) << "keys '" << c.keys << "': a page still open";
    }
}

// F ends the second screen and is also the menu letter for Files. If the key stayed pending, the
// menu would read it and open that page; the L typed afterwards shows that the menu still takes
// new keys.
TEST(HelpMenu, TheKeyThatEndsAPageIsDiscarded) {
    Script script;
    openHelp(script).type("G").type(" ").type("F").shot("menu").type("L").shot("lists");
    RunResult run = runProgram(script, machineWith(false));
    EXPECT_TRUE(textAt(run.shot("menu"), 45, 4, "Help"));
    EXPECT_FALSE(textAt(run.shot("menu"), 12, 4, "Files"));
    EXPECT_TRUE(textAt(run.shot("lists"), 12, 4, "Lists"));
}

TEST(HelpMenu, TypedAheadKeysDoNotAnswerThePrompts) {
    Script script;
    // Both keys are there before the page is drawn. S picks the page, but the blank must not count
    // as the answer to its prompt, so the first screen stays, with the prompt on interior row 15,
    // screen row 19.
    openHelp(script).typeAhead("S ").shot("still first");
    RunResult run = runProgram(script, machineWith(false));
    EXPECT_TRUE(textAt(run.shot("still first"), 11, 19, "for more press any key"));
}

TEST(HelpMouse, ClicksPickTopicsEndPagesAndFrameRowsOrRightClicksClose) {
    Script script;
    // The steps depend on each other: a click on the bar at column 34 opens the menu again after
    // each click that closed it. The C leaves the menu open, so it is the click on row 4 that
    // closes it. The right click is on row 6, an item's row, to show that the button decides there
    // and not the place.
    script.click(40, 12)                      // ends the splash
        .click(34, 2).shot("menu")            // H on the bar
        .click(45, 8).shot("general")         // G row
        .click(1, 1).shot("general 2")        // a click ends the first screen
        .click(1, 1).shot("menu again")       // and the second
        .type("C").click(45, 4).shot("frame row")  // the top frame row closes the menu
        .click(34, 2).rightClick(45, 6).shot("right click")
        .click(34, 2).click(45, 10).shot("bottom frame");
    RunResult run = runProgram(script, machineWith(true));
    EXPECT_TRUE(textAt(run.shot("menu"), 45, 4, "Help"));
    EXPECT_TRUE(textAt(run.shot("general"), 12, 4, "General"));
    EXPECT_TRUE(textAt(run.shot("general 2"), 11, 6, "an upper limit of 499 directories."));
    EXPECT_TRUE(textAt(run.shot("menu again"), 45, 4, "Help"));
    EXPECT_FALSE(textAt(run.shot("frame row"), 45, 4, "Help"));
    EXPECT_FALSE(textAt(run.shot("right click"), 45, 4, "Help"));
    EXPECT_FALSE(textAt(run.shot("bottom frame"), 45, 4, "Help"));
}

}  // namespace
}  // namespace zelkor::test
