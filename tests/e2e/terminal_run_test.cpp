// The real program in a real terminal (tmux): what shows, what keys and clicks do, and that the
// terminal comes back as it was on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "menu_steps.h"
#include "terminal_fixture.h"

namespace zelkor::test {
namespace {

struct TerminalType {
    const char* name;
    // tmux's capture leaves out cells that the terminal erased rather than wrote, which a
    // terminal with background colour erase (xterm) lets ncurses do for runs of blanks.
    bool blanksCaptured;
};

void PrintTo(const TerminalType& type, std::ostream* out) { *out << type.name; }

class KeysOnTerminalType : public TerminalRun, public ::testing::WithParamInterface<TerminalType> {};

TEST_P(KeysOnTerminalType, SplashMenusExitAndTheShellBack) {
    TmuxSession& t = openTerminal(GetParam().name);
    t.runLine(zelkorLine());
    waitForSplash();
    PaneRows splash = t.captureStyled();
    if (GetParam().blanksCaptured) {
        EXPECT_TRUE(cellIs(splash, 1, 9, " ", kLightGrey, kBlue));
        EXPECT_TRUE(cellIs(splash, 24, 17, " ", kLightGrey, kBlack)) << "the shadow";
    }
    EXPECT_TRUE(cellIs(splash, 24, 12, " ", kLightGrey, kBlack)) << "the shadow";
    EXPECT_TRUE(cellIs(splash, 25, 10, "┌", kBlue, kLightGrey));
    EXPECT_EQ(paneText(splash, 10, 37, 47), "Zelkor v2.0");
    EXPECT_TRUE(cellIs(splash, 37, 10, "Z", kLightBlue, kLightGrey));
    EXPECT_TRUE(cellIs(splash, 58, 10, "┐", kBlue, kLightGrey));
    EXPECT_TRUE(cellIs(splash, 36, 12, "T", kWhite, kLightGrey));
    EXPECT_TRUE(cellIs(splash, 25, 16, "└", kBlue, kLightGrey));
    EXPECT_TRUE(cellIs(splash, 58, 16, "┘", kBlue, kLightGrey));
    EXPECT_EQ(t.paneFormat("#{alternate_on} #{cursor_x},#{cursor_y}"), "1 77,23") << "cursor in its corner window";

    t.sendKey("x");
    ASSERT_TRUE(t.waitForText("Files     Search     Lists     Help")) << t.capture();
    t.sendKey("F");
    ASSERT_TRUE(t.waitForText("Select drive")) << t.capture();
    t.sendKey("Escape");  // a lone Escape closes the menu once the escape delay has passed
    ASSERT_TRUE(t.waitFor([](const std::string& s) { return s.find("Select drive") == std::string::npos; }))
        << t.capture();
    t.sendKey("F");
    ASSERT_TRUE(t.waitForText("Select drive")) << t.capture();
    PaneRows menu = t.captureStyled();
    EXPECT_TRUE(cellIs(menu, 1, 4, "╔", kBlue, kLightGrey));
    EXPECT_TRUE(cellIs(menu, 2, 9, "E", kWhite, kLightGrey)) << "the item letter in its highlight";
    t.sendKey("E");
    ASSERT_TRUE(t.waitForText("Are you sure(y/n)?")) << t.capture();
    t.sendKey("Y");
    ASSERT_TRUE(t.waitForText("Thank you for using ZL 2.0")) << t.capture();
    t.sendKey("q");
    expectShellBack("0");
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeysOnTerminalType,
                         ::testing::Values(TerminalType{"xterm-256color", false}, TerminalType{"screen-256color", true}),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             return name.substr(0, name.find('-'));
                         });

// On an eight-colour terminal the menu bar's light grey and white on black are drawn in those
// colours, never in the terminal's own defaults (dark on white on a light-themed terminal). A
// blank the terminal erased keeps only a background, which is all it shows.
TEST_F(TerminalRun, EightColoursDrawNoCellInTheTerminalsDefaultColours) {
    TmuxSession& t = openTerminal("xterm");
    t.runLine(zelkorLine());
    waitForSplash();
    t.sendKey("x");
    ASSERT_TRUE(t.waitForText("Files     Search     Lists     Help")) << t.capture();
    PaneRows bar = t.captureStyled();
    ASSERT_GE(bar.size(), 25u);
    int cells = 0;
    for (std::size_t row = 0; row < 25; ++row) {
        for (std::size_t column = 0; column < bar[row].size() && column < 80; ++column, ++cells) {
            const PaneCell& cell = bar[row][column];
            ASSERT_TRUE((cell.foreground >= 0 || cell.glyph == " ") && cell.background >= 0)
                << "cell " << column + 1 << "," << row + 1 << " '" << cell.glyph << "' in the default colours";
        }
    }
    EXPECT_GT(cells, 80) << "the bar's rows at least";
    EXPECT_TRUE(cellIs(bar, 2, 2, "F", kLightGrey, kBlack) || bar[1][1].bold) << "white is bold light grey";
    t.sendKey("C-c");
    expectShellBack("130");
}

TEST_F(TerminalRun, MouseClicksPickFilesAndExit) {
    TmuxSession& t = openTerminal();
    t.runLine(zelkorLine("--mouse"));
    waitForSplash();
    EXPECT_EQ(t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}"), "11");
    t.sendLiteral(sgrClick(40, 12));
    ASSERT_TRUE(t.waitForText("Files     Search")) << t.capture();
    // The pointer waits on the menu bar's F (white on black) with its colours exchanged.
    ASSERT_TRUE(t.waitFor([&](const std::string&) { return cellIs(t.captureStyled(), 2, 2, "F", kBlack, kLightGrey); }));
    t.sendLiteral("\x1b[<35;16;2M");  // motion: the pointer follows
    ASSERT_TRUE(t.waitFor([&](const std::string&) { return cellIs(t.captureStyled(), 16, 2, "c", kBlack, kLightGrey); }));
    EXPECT_TRUE(cellIs(t.captureStyled(), 2, 2, "F", kWhite, kBlack));
    t.sendLiteral(sgrClick(3, 2));
    ASSERT_TRUE(t.waitForText("Select drive")) << t.capture();
    t.sendLiteral(sgrClick(3, 9));
    ASSERT_TRUE(t.waitForText("Are you sure(y/n)?")) << t.capture();
    t.sendLiteral(sgrClick(3, 22));   // beside the question: no answer at all
    t.sendLiteral(sgrClick(17, 16));  // "/n)": no, and the Files menu stays
    ASSERT_TRUE(t.waitFor([](const std::string& s) { return s.find("Are you sure") == std::string::npos; }))
        << t.capture();
    EXPECT_NE(t.capture().find("Select drive"), std::string::npos) << t.capture();
    t.sendLiteral(sgrClick(3, 9));
    ASSERT_TRUE(t.waitForText("Are you sure(y/n)?")) << t.capture();
    t.sendLiteral(sgrClick(15, 16));
    ASSERT_TRUE(t.waitForText("Thank you for using ZL 2.0")) << t.capture();
    t.sendLiteral(sgrClick(40, 12));
    expectShellBack("0");
}

// While the notice hides the screen the keys typed answer nothing: here F E y would have ended
// the program. Once the terminal is large enough the splash still waits, and the program goes on.
TEST_F(TerminalRun, SmallTerminalShowsTheNoticeAndItsKeysAnswerNothing) {
    TmuxSession& t = openTerminal("xterm-256color", 60, 20);
    t.runLine(zelkorLine());
    ASSERT_TRUE(t.waitForText("needs a terminal of at least 80 x 25")) << t.capture();
    EXPECT_EQ(t.capture().find("Zelkor v2.0"), std::string::npos);
    for (const char* key : {"x", "F", "E", "y", "q"}) t.sendKey(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // read and dropped meanwhile
    t.resize(80, 25);
    ASSERT_TRUE(t.waitForText("Zelkor v2.0")) << "the splash still waits:\n" << t.capture();
    EXPECT_EQ(t.capture().find("needs a terminal"), std::string::npos);
    t.sendKey("x");
    t.sendKey("F");
    ASSERT_TRUE(t.waitForText("Select drive")) << t.capture();
    t.resize(100, 30);
    ASSERT_TRUE(t.waitFor([&](const std::string&) { return t.paneFormat("#{pane_width}") == "100"; }));
    ASSERT_TRUE(t.waitForText("Select drive")) << t.capture();
    PaneRows large = t.captureStyled();
    EXPECT_TRUE(cellIs(large, 1, 4, "╔", kBlue, kLightGrey)) << "the screen at the top left";
    t.sendKey("E");
    t.sendKey("Y");
    ASSERT_TRUE(t.waitForText("Thank you for using ZL 2.0")) << t.capture();
    t.sendKey("q");
    expectShellBack("0");
}

TEST_F(TerminalRun, MonochromeShowsTheMenusInReverse) {
    TmuxSession& t = openTerminal();
    t.runLine(zelkorLine("--mono"));
    waitForSplash();
    t.sendKey("x");
    t.sendKey("F");
    ASSERT_TRUE(t.waitForText("Select drive")) << t.capture();
    PaneRows menu = t.captureStyled();
    const PaneCell& frame = menu[3][0];  // the Files menu's corner, blue on light grey
    EXPECT_EQ(frame.glyph, "╔");
    EXPECT_TRUE(frame.reverse && !frame.underline && !frame.bold);
    EXPECT_EQ(frame.foreground, -1) << "no colours on a monochrome display";
    const PaneCell& letter = menu[4][1];  // S of Select drive, white on light grey
    EXPECT_EQ(letter.glyph, "S");
    EXPECT_TRUE(letter.bold && !letter.reverse);
    t.sendKey("C-c");
    expectShellBack("130");
}

TEST_F(TerminalRun, CtrlCEndsWithStatus130) {
    TmuxSession& t = openTerminal();
    t.runLine(zelkorLine("--mouse"));
    waitForSplash();
    t.sendKey("C-c");
    expectShellBack("130");
}

// A refusal found once the streams are known to be a terminal (a log that cannot be made, a
// terminal type not known) shows what it names, as the option checks do: its line on the
// terminal never acts on it.
TEST_F(TerminalRun, ARefusalAtStartShowsWhatItNamesWithoutActingOnIt) {
    const struct {
        const char* name;
        std::string prefix;   // before the program on the command line
        std::string options;  // after --drive C=.
        std::string says;
    } cases[] = {
        {"log", "", "--log \"$(printf 'gone/\\033]0;owned\\007\\033[2J.log')\"", "gone/\\x1B]0;owned\\x07\\x1B[2J.log"},
        {"term", "TERM=\"$(printf 'no\\033[2Jterm')\" ", "", "no\\x1B[2Jterm"},
    };
    TmuxSession& t = openTerminal();
    for (const auto& c : cases) {
        const std::string err = std::string(c.name) + ".err";
        t.runLine(zelkorLine(c.options + " 2>" + err, c.prefix) + "; " + finishedMark(std::string(c.name) + ".done"));
        ASSERT_TRUE(waitUntilFinished(std::string(c.name) + ".done")) << c.name;
        const std::string said = readFile(err);
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << c.name << ": " << ::testing::PrintToString(said);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << ::testing::PrintToString(said);
    }
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << "SIG" << c.name; }

class SignalEnding : public TerminalRun, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalEnding, GivesTheTerminalBack) {
    TmuxSession& t = openTerminal();
    // exec keeps the process id that the little shell wrote down.
    t.runLine(zelkorLine("--mouse", "ulimit -c 0; sh -c 'echo $$ >pid; exec \"$0\" \"$@\"' "));
    waitForSplash();
    pid_t pid = static_cast<pid_t>(std::stol(readFile("pid")));
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, GetParam().signal), 0);
    expectShellBack(std::to_string(128 + GetParam().signal));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEnding,
                         ::testing::Values(SignalCase{"TERM", SIGTERM}, SignalCase{"HUP", SIGHUP},
                                           SignalCase{"INT", SIGINT}, SignalCase{"SEGV", SIGSEGV}),
                         [](const auto& param) { return std::string(param.param.name); });

// A file size limit refuses a write half way, as a full disk does: the report is said to be not
// written and the program goes on. It must not end the program in the middle of the report,
// which would leave the new file beside the old report, or half a report under a new name.
struct SizeLimitCase {
    const char* name;
    bool replacing;  // an old report is there to be replaced
};

void PrintTo(const SizeLimitCase& c, std::ostream* out) { *out << c.name; }

class ReportPastTheFileSizeLimit : public TerminalRun, public ::testing::WithParamInterface<SizeLimitCase> {};

TEST_P(ReportPastTheFileSizeLimit, IsRefusedAndLeavesNoFileBehind) {
    const bool replacing = GetParam().replacing;
    // 200 lines of 22 bytes: past a limit of two 512-byte blocks (dash counts in those).
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "bulk/BULK%04d.DAT", i);
        writeFile(name, "x");
    }
    if (replacing) writeFile("OUT.TXT", "last week's report\r\n");
    TmuxSession& t = openTerminal();
    t.runLine(zelkorLine("", "ulimit -f 2; "));
    waitForSplash();
    SessionSteps steps = thenSteps({
        scanDriveSteps('C'),
        {
            {typeText("S"), shows("First letters")},
            {typeText("F"), shows("Enter string 1:")},
            {typeLine("bulk"), shows("Enter string 2:")},
            {pressKey("Enter"), shows("press any key")},
            {pressKey("Escape"), hides("First letters")},
        },
        tagListFromMenuSteps('A'),
        openReportSteps(),
    });
    if (replacing) {
        steps.push_back({typeLine("C:\\OUT.TXT"), shows("overwrite(y/n)")});
        steps.push_back({typeText("Y"), shows("not written: write error")});
    } else {
        steps.push_back({typeLine("C:\\OUT.TXT"), shows("not written: write error")});
    }
    steps.push_back({typeText(" "), hides("Text File Output")});
    EXPECT_TRUE(t.play(steps));
    // What lies in the directory once the report is refused (or the program has ended in it).
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) entries.push_back(entry.path().filename());
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> expected = {"before", "bulk"};
    if (replacing) expected.insert(expected.begin(), "OUT.TXT");
    EXPECT_EQ(entries, expected);
    if (replacing) {
        EXPECT_EQ(readFile("OUT.TXT"), "last week's report\r\n");
    }
    ASSERT_TRUE(t.play(quitSteps()));
    t.sendLiteral("q");
    expectShellBack("0");
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportPastTheFileSizeLimit,
                         ::testing::Values(SizeLimitCase{"Replacing", true}, SizeLimitCase{"New", false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zelkor::test
