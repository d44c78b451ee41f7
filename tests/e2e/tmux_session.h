// A real terminal for end-to-end runs: a detached tmux session of a given size and terminal type
// with a plain shell in it, on a tmux server of its own (so tests run side by side), removed
// with the object.
#pragma once

#include <functional>
#include <string>
#include <vector>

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
};
using PaneRows = std::vector<std::vector<PaneCell>>;

// Rows of `capture-pane -e` output: SGR colour changes carry over from cell to cell and row to row.
PaneRows parseStyledCapture(const std::string& capture);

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

private:
    std::string tmux(std::vector<std::string> args) const;
    std::string socket_;
    bool started_ = false;
};

// The text of row (1-based) columns from..to (1-based, inclusive) of a styled capture.
std::string paneText(const PaneRows& rows, int row, int fromColumn, int toColumn);

}  // namespace zelkor::test
