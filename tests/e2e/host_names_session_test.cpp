// A session of the real program with --long-names in a real terminal (tmux): a drive of CJK,
// Cyrillic and 200-character names, scanned and displayed. The terminal shows the names as
// they are, wide characters two columns wide with the window's frame where it belongs, a long
// path over several rows, and an escape in its own colour.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "menu_steps.h"
#include "terminal_fixture.h"

namespace zelkor::test {
namespace {

// A row through the Display Lists window below the Lists menu: the 44 interior columns between
// the frame, the window's shadow left of it. cells: the columns the text takes.
std::string displayLine(const std::string& text, int cells) {
    return std::string(33, ' ') + "│" + text + std::string(static_cast<std::size_t>(44 - cells), ' ') + "│ ";
}

std::string rowOf(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int r = 1; r < row && at != std::string::npos; ++r) {
        at = screen.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return screen.substr(at, screen.find('\n', at) - at);
}

class HostNamesSession : public TerminalRun {};

TEST_F(HostNamesSession, TheTerminalShowsNamesAsTheyAreAndWholePaths) {
    const std::string longName = std::string(196, 'n') + ".txt";
    std::filesystem::create_directories(path("deep"));
    for (const std::string& name : {std::string("写真.txt"), std::string("動画.txt"), std::string("Привет.md"),
                                    "deep/" + longName, std::string("rtl\u202etxt.exe")}) {
        std::ofstream(path(name)) << "x\n";
    }
    TmuxSession& t = openTerminal("screen-256color");
    t.runLine(zelkorLine("--long-names"));
    waitForSplash();
    ASSERT_TRUE(t.play(thenSteps({
        scanDriveSteps('C'),
        {
            {typeText("S"), shows("First letters")},
            {typeText("P"), shows("Enter string 1:")},
            {typeLine("."), shows("Enter string 2:")},
            {pressKey("Enter"), shows("press any key")},
            {pressKey("Escape"), hides("First letters")},
            {typeText("L"), shows("dRop")},
            {typeText("D"), shows("Enter list to display")},
            {typeText("A"), shows("<r> to revise, <b> back, <esc> end")},
        },
    })));
    std::string screen = t.capture();
    const std::string path = "C:\\deep\\" + longName;  // 208 columns: five rows of 41 and one of 3
    EXPECT_EQ(rowOf(screen, 10), displayLine("   " + path.substr(123, 41), 44)) << screen;
    EXPECT_EQ(rowOf(screen, 12), displayLine("   " + path.substr(205), 6)) << screen;
    EXPECT_EQ(rowOf(screen, 13), displayLine("2  C:\\rtl\\u202etxt.exe", 22)) << screen;
    EXPECT_EQ(rowOf(screen, 14), displayLine("3  C:\\Привет.md", 15)) << screen;
    EXPECT_EQ(rowOf(screen, 15), displayLine("4  C:\\写真.txt", 14)) << screen;
    EXPECT_EQ(rowOf(screen, 16), displayLine("5  C:\\動画.txt", 14)) << screen;
    EXPECT_EQ(rowOf(screen, 17), displayLine("<r> to revise, <b> back, <esc> end", 34)) << screen;
    EXPECT_EQ(screen.find("??"), std::string::npos) << screen;

    // The escape in magenta, the backslash before rtl in the text's black.
    PaneRows pane = t.captureStyled();
    EXPECT_TRUE(cellIs(pane, 40, 13, "\\", kBlack, kLightGrey));
    EXPECT_TRUE(cellIs(pane, 44, 13, "\\", 5, kLightGrey));
    EXPECT_TRUE(cellIs(pane, 49, 13, "e", 5, kLightGrey));

    ASSERT_TRUE(t.play(thenSteps({
        {
            {pressKey("Escape"), shows("Enter list to display")},
            {pressKey("Enter"), hides("Display Lists")},
            {pressKey("Escape"), hides("dRop")},
        },
        quitSteps(),
        {{typeText("q"), hides("Thank you for using ZL 2.0")}},
    })));
    expectShellBack("0");
}

}  // namespace
}  // namespace zelkor::test
