/*
 * Drives a shell in a detached tmux server by running one tmux command per operation, and turns
 * what the pane shows into data a test can compare. Input goes out through send-keys. The screen
 * comes back through capture-pane, as plain text for the polling in waitFor, or with escape
 * sequences that parseStyledCapture makes into cells and screenImage into code and attribute
 * bytes. The socket name chosen in the constructor ties the calls of one object to one server,
 * which the destructor ends. play joins both directions, holding back each input until the screen
 * has answered the one before.
 */
#include "tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "platform/base/cp437.h"
#include "process_run.h"

namespace zelkor::test {

namespace {

std::atomic<int> sessionsMade{0};

// Codes act from left to right on the running style, so 0;1;31 first resets, then sets bold and
// foreground 1. Codes not listed here are passed over.
void applySgr(const std::vector<int>& codes, PaneCell& style) {
    if (codes.empty()) {
        style = PaneCell{};
        return;
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int c = codes[i];
        if (c == 0) {
            style = PaneCell{};
        } else if (c == 1) {
            style.bold = true;
        } else if (c == 22) {
            style.bold = false;
        } else if (c == 4 || c == 24) {
            style.underline = c == 4;
        } else if (c == 5 || c == 25) {
            style.blink = c == 5;
        } else if (c == 7 || c == 27) {
            style.reverse = c == 7;
        } else if (c >= 30 && c <= 37) {
            style.foreground = c - 30;
        } else if (c >= 90 && c <= 97) {
            style.foreground = c - 90 + 8;
        } else if (c == 39) {
            style.foreground = -1;
        } else if (c >= 40 && c <= 47) {
            style.background = c - 40;
        } else if (c >= 100 && c <= 107) {
            style.background = c - 100 + 8;
        } else if (c == 49) {
            // The palette form 38;5;n carries its colour in the third number. Skipping two entries
            // keeps the 5 from being read as blink and n as a code of its own.
            style.background = -1;
        } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (c == 38 ? style.foreground : style.background) = codes[i + 2];
            i += 2;
        }
    }
}

// The terminal's colour order (red first) to the PC's (blue first); -1 is the terminal's default,
// light grey on black.
std::uint8_t pcColour(int terminalColour, int otherwise) {
    // Swaps the red and blue bits and carries the bright bit over: terminal 9 (bright red) has low
    // bits 1, which map to 4, and with the 8 gives 12.
    static constexpr std::uint8_t kTerminalToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (terminalColour < 0 || terminalColour > 15) return static_cast<std::uint8_t>(otherwise);
    return static_cast<std::uint8_t>(kTerminalToPc[terminalColour & 7] | (terminalColour & 8));
}

// Blink is bit 7, the background bits 4-6, the foreground bits 0-3. Bold with foreground 3 on
// background 4 gives 6 | 8 = 14 over 1, so 0x1E.
std::uint8_t attributeOf(const PaneCell& cell) {
    std::uint8_t foreground = pcColour(cell.foreground, 7);
    if (cell.bold) foreground |= 8;  // bright colours on a terminal of eight
    // A bright background loses its 8, which would otherwise land on the blink bit.
    std::uint8_t background = pcColour(cell.background, 0) & 7;
    return static_cast<std::uint8_t>((cell.blink ? 0x80 : 0) | background << 4 | foreground);
}

std::uint8_t codeOf(const std::string& glyph) {
    char32_t cp = 0;
    if (glyph.empty()) return ' ';
    auto lead = static_cast<unsigned char>(glyph[0]);
    std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F,
    // leaving 3; the next byte adds six bits, 3 << 6 | 0x29 = 0xE9.
    cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra && k < glyph.size(); ++k) {
        cp = cp << 6 | (static_cast<unsigned char>(glyph[k]) & 0x3F);
    }
    std::uint8_t code = '?';
    platform::unicodeToCp437(cp, code);
    return code;
}

}  // namespace

platform::ScreenImage screenImage(const PaneRows& rows) {
    platform::ScreenImage screen{};
    for (int r = 0; r < platform::kScreenRows; ++r) {
        const std::vector<PaneCell> none;
        // A row beyond the capture reads as empty. Since none is a const vector like the rows,
        // both arms are lvalues of one type and cells binds without a copy.
        const auto& cells = r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : none;
        // An empty row has no last cell to take a style from, so its blanks get the default
        // colours, attribute 0x07.
        PaneCell erased = cells.empty() ? PaneCell{} : cells.back();
        erased.glyph = " ";
        for (int c = 0; c < platform::kScreenColumns; ++c) {
            const PaneCell& cell = c < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(c)] : erased;
            std::size_t at = static_cast<std::size_t>((r * platform::kScreenColumns + c) * 2);
            screen[at] = codeOf(cell.glyph);
            screen[at + 1] = attributeOf(cell);
        }
    }
    return screen;
}

std::string sgrClick(int column, int row, int button) {
    std::string at = std::to_string(button) + ";" + std::to_string(column) + ";" + std::to_string(row);
    return "\x1b[<" + at + "M\x1b[<" + at + "m";
}

// Each branch moves i forward itself. The style outlives a newline, and a capture that ends in a
// newline yields one more, empty row.
PaneRows parseStyledCapture(const std::string& capture) {
    PaneRows rows(1);
    PaneCell style;
    for (std::size_t i = 0; i < capture.size();) {
        auto c = static_cast<unsigned char>(capture[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t j = i + 2;
            std::vector<int> codes;
            int value = 0;
            bool any = false;
            while (j < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[j])) || capture[j] == ';')) {
                if (capture[j] == ';') {
                    codes.push_back(value);
                    value = 0;
                    any = false;
                } else {
                    value = value * 10 + (capture[j] - '0');
                    any = true;
                }
                ++j;
            }
            // A bare ESC[m must leave codes empty, which applySgr takes as a reset. After a
            // semicolon a blank last parameter counts as 0, so "1;" gives 1 and 0.
            if (any || !codes.empty()) codes.push_back(value);
            if (j < capture.size() && capture[j] == 'm') applySgr(codes, style);
            // Steps over the final byte whatever it is, so sequences other than SGR vanish without
            // making cells. One cut off by the end of the capture ends the loop.
            i = j + 1;
        } else if (c == 0x1b) {
            i += 2;  // a character set choice and the like: not a cell
        } else {
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            PaneCell cell = style;
            cell.glyph = capture.substr(i, length);
            rows.back().push_back(cell);
            i += length;
        }
    }
    return rows;
}

// Columns past the end of the row are left out, and a row outside the capture gives an empty
// string. fromColumn must be at least 1, as it becomes an index by subtracting one.
std::string paneText(const PaneRows& rows, int row, int fromColumn, int toColumn) {
    std::string text;
    if (row < 1 || row > static_cast<int>(rows.size())) return text;
    const auto& cells = rows[static_cast<std::size_t>(row - 1)];
    for (int c = fromColumn; c <= toColumn && c <= static_cast<int>(cells.size()); ++c) {
        text += cells[static_cast<std::size_t>(c - 1)].glyph;
    }
    return text;
}

TmuxSession::TmuxSession(const std::string& terminalType, int columns, int rows, const std::string& directory) {
    // The process id keeps parallel test processes apart, the counter the sessions within one: the
    // first in process 4321 gets zelkor-e2e-4321-0.
    socket_ = "zelkor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(sessionsMade++);
    std::string shell = "env TERM=" + terminalType + " LC_ALL=C.UTF-8 PS1='$ ' ENV= sh";
    // Reading /dev/null as the configuration keeps the user's own tmux settings from changing the
    // run.
    ProcessResult made = runProcess({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                                     std::to_string(columns), "-y", std::to_string(rows), "-c", directory,
                                     "-s", "main", shell});
    started_ = made.started && made.status == 0;
    // A session counts as started only once the prompt set in PS1 is on the screen, so that the
    // first input meets a shell ready to read it.
    if (started_) started_ = waitFor([](const std::string& text) { return text.find('$') != std::string::npos; });
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

std::string TmuxSession::tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv = {"tmux", "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult run = runProcess(argv);
    return run.out;
}

// Two calls are needed: with -l the word Enter would be typed as five letters instead of pressed.
void TmuxSession::runLine(const std::string& line) {
    sendLiteral(line);
    sendKey("Enter");
}

void TmuxSession::sendKey(const std::string& name) { tmux({"send-keys", "-t", "main", name}); }

void TmuxSession::sendLiteral(const std::string& bytes) { tmux({"send-keys", "-t", "main", "-l", bytes}); }

std::string TmuxSession::paneFormat(const std::string& format) {
    std::string value = tmux({"display-message", "-p", "-t", "main", format});
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// -N keeps trailing spaces, which tmux otherwise trims from each row.
std::string TmuxSession::capture() { return tmux({"capture-pane", "-p", "-N", "-t", "main"}); }

PaneRows TmuxSession::captureStyled() {
    return parseStyledCapture(tmux({"capture-pane", "-p", "-N", "-e", "-t", "main"}));
}

// The screen is tested before the clock, so even a timeout of 0 gets one look. The steady clock
// keeps the deadline unaffected by changes to the system time.
bool TmuxSession::waitFor(const std::function<bool(const std::string&)>& ready, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (ready(capture())) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::waitForText(const std::string& text, int timeoutMs) {
    return waitFor([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeoutMs);
}

::testing::AssertionResult TmuxSession::play(const std::vector<SessionStep>& steps, int timeoutMs) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const SessionStep& step = steps[i];
        if (step.input.named) {
            sendKey(step.input.value);
        } else {
            sendLiteral(step.input.value);
        }
        const ScreenWait& until = step.until;
        bool came = waitFor(
            [&](const std::string& screen) {
                // An empty string sets no condition. When both are given, a single capture must
                // satisfy both.
                return (until.shown.empty() || screen.find(until.shown) != std::string::npos) &&
                       (until.gone.empty() || screen.find(until.gone) == std::string::npos);
            },
            timeoutMs);
        if (!came) {
            std::string input = step.input.value;
            for (char& c : input) {
                // Escape and carriage return would act on the terminal that prints the message.
                // The cast keeps UTF-8 bytes above 127 from comparing as negative and being
                // replaced too.
                if (static_cast<unsigned char>(c) < 32) c = '^';
            }
            return ::testing::AssertionFailure()
                   << "step " << i + 1 << " (" << input << "): the screen did not "
                   << (until.shown.empty() ? "" : "show \"" + until.shown + "\" ")
                   << (until.gone.empty() ? "" : "lose \"" + until.gone + "\"") << "\n"
                   << capture();
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zelkor::test
