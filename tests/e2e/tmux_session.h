// A real terminal for end-to-end runs: a detached tmux session of a given size and terminal type
// with a plain shell in it, on a tmux server of its own (so tests run side by side), removed
// with the object.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"

namespace zelkor::test {

// One cell of a captured pane: its glyph and its colours as the terminal holds them
// (0-15, -1 for the terminal's default).
struct PaneCell {
    std::string glyph;  // UTF-8
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
};
using PaneRows = std::vector<std::vector<PaneCell>>;

// Rows of `capture-pane -e` output: SGR colour changes carry over from cell to cell and row to row.
PaneRows parseStyledCapture(const std::string& capture);

// The 80 x 25 pane read back as the program's screen memory (code page 437 codes and attribute
// bytes), so that whole rows can be compared with rowsMatch (support/screen_match.h). The cells
// a capture leaves out at the end of a row (blanks the terminal erased rather than wrote) take
// the style the row ends in.
platform::ScreenImage screenImage(const PaneRows& rows);

// The bytes a terminal in SGR mouse mode sends for a press and release of the left (0) or right
// (2) button on a cell, 1-based.
std::string sgrClick(int column, int row, int button = 0);

// What the user does in one step of a scripted session: a key by tmux name (Enter, Escape), or
// bytes sent as they are (typed text, mouse reports).
struct SessionInput {
    bool named = false;
    std::string value;
};
inline SessionInput pressKey(std::string tmuxName) { return {true, std::move(tmuxName)}; }
inline SessionInput typeText(std::string text) { return {false, std::move(text)}; }
inline SessionInput typeLine(std::string text) { return {false, std::move(text) + "\r"}; }
inline SessionInput clickAt(int column, int row) { return {false, sgrClick(column, row)}; }
inline SessionInput rightClickAt(int column, int row) { return {false, sgrClick(column, row, 2)}; }

// What the screen must show, and what it must no longer show, once the program has taken a step
// in. The next step waits for it, so that no key reaches a reader that has not started (a
// pressAnyKey discards keys typed ahead) and a lone Escape is not read with the next key as Alt.
struct ScreenWait {
    std::string shown;
    std::string gone;
};
inline ScreenWait shows(std::string text) { return {std::move(text), {}}; }
inline ScreenWait hides(std::string text) { return {{}, std::move(text)}; }
inline ScreenWait showsAndHides(std::string shown, std::string gone) { return {std::move(shown), std::move(gone)}; }

struct SessionStep {
    SessionInput input;
    ScreenWait until;
};

class TmuxSession {
public:
    // The shell starts in directory with TERM set to terminalType and a UTF-8 locale.
    TmuxSession(const std::string& terminalType, int columns, int rows, const std::string& directory);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }

    // Types a command line into the shell and presses Enter.
    void runLine(const std::string& line);
    // Keys by tmux name (C-c, Enter) or literally (-l: bytes such as mouse reports).
    void sendKey(const std::string& name);
    void sendLiteral(const std::string& bytes);
    void resize(int columns, int rows);

    // A tmux format of the pane, e.g. #{alternate_on} or #{mouse_any_flag}.
    std::string paneFormat(const std::string& format);

    std::string capture();  // text only, one line per row
    PaneRows captureStyled();

    // Polls the pane until the predicate holds for its text; false after the timeout.
    bool waitFor(const std::function<bool(const std::string&)>& ready, int timeoutMs = 10000);
    bool waitForText(const std::string& text, int timeoutMs = 10000);

    // Plays the steps in order, each one's input once the previous one's screen has come; fails
    // naming the first step whose screen did not come within the timeout, with the screen.
    ::testing::AssertionResult play(const std::vector<SessionStep>& steps, int timeoutMs = 10000);

private:
    std::string tmux(std::vector<std::string> args) const;
    std::string socket_;
    bool started_ = false;
};

// The text of row (1-based) columns from..to (1-based, inclusive) of a styled capture.
std::string paneText(const PaneRows& rows, int row, int fromColumn, int toColumn);

}  // namespace zelkor::test
