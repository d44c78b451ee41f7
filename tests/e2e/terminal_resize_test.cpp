// The terminal shrunk to 40 x 10 in the middle of a dialog and given its size back: the notice
// asks for 80 x 25 while it is too small, the keys typed meanwhile answer nothing (the user could
// not see the dialog), and the dialog stands on the screen again as it was and goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "terminal_fixture.h"

namespace zelkor::test {
namespace {

class TerminalResize : public TerminalRun {};

// The rows above the text, without their trailing blanks: a terminal may hold a blank cell as
// erased or as written, and capture-pane shows only the written ones.
std::string rowsAbove(const std::string& capture, const std::string& text) {
    std::string rows, line;
    for (char c : capture.substr(0, capture.find(text))) {
        if (c != '\n') {
            line += c;
            continue;
        }
        rows += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        line.clear();
    }
    return rows;
}

TEST_F(TerminalResize, ADialogOutlivesA40By10TerminalAndTheKeysTypedMeanwhileAnswerNothing) {
    for (const char* name : {"TMP1.TXT", "TMPX.DAT", "KEEP.DAT"}) std::ofstream(path(name)) << name;
    TmuxSession& t = openTerminal();
    t.runLine(zelkorLine());
    waitForSplash();
    t.sendKey("x");
    t.sendKey("F");
    t.sendKey("S");
    t.sendKey("C");
    ASSERT_TRUE(t.waitForText("done....")) << t.capture();
    t.sendKey("x");  // answers "press any key"; names no item at the bar
    t.sendKey("S");
    t.sendKey("F");
    t.sendLiteral("tm");
    ASSERT_TRUE(t.waitForText("Enter string 1: tm")) << t.capture();
    const std::string before = t.capture();

    t.resize(40, 10);
    ASSERT_TRUE(t.waitForText("80 x 25")) << t.capture();
    std::string notice = t.capture();
    EXPECT_NE(notice.find("This one is 40 x 10."), std::string::npos) << notice;
    EXPECT_EQ(notice.find("First Search"), std::string::npos) << notice;
    t.sendLiteral("k");      // typed while the terminal is too small: dropped
    t.sendKey("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    t.resize(80, 25);
    ASSERT_TRUE(t.waitFor([](const std::string& s) { return s.find("80 x 25") == std::string::npos; }))
        << t.capture();
    ASSERT_TRUE(t.waitForText("Enter string 1: tm")) << t.capture();
    EXPECT_EQ(t.capture().find("Enter string 2"), std::string::npos) << t.capture();
    t.sendLiteral("p");
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitForText("Enter string 2: ")) << t.capture();
    std::string back = t.capture();
    EXPECT_NE(back.find("Enter string 1: tmp"), std::string::npos) << back;
    // Everything but the dialog's new rows is as it was before the terminal shrank.
    EXPECT_EQ(rowsAbove(back, "Enter string 1"), rowsAbove(before, "Enter string 1")) << back;
    PaneRows styled = t.captureStyled();
    EXPECT_TRUE(cellIs(styled, 24, 10, "╒", kBlack, kLightGrey)) << "the search window's frame";
    t.sendKey("Enter");
    ASSERT_TRUE(t.waitForText("press any key")) << t.capture();
    EXPECT_NE(t.capture().find("success"), std::string::npos) << t.capture();
    t.sendKey("Escape");
    ASSERT_TRUE(t.waitFor([](const std::string& s) { return s.find("First Search") == std::string::npos; }))
        << t.capture();
    t.sendKey("F");
    t.sendKey("E");
    t.sendKey("Y");
    ASSERT_TRUE(t.waitForText("Thank you for using ZL 2.0")) << t.capture();
    t.sendKey("q");
    expectShellBack("0");
}

}  // namespace
}  // namespace zelkor::test
