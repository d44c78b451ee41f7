#include "tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "process_run.h"

namespace zelkor::test {

namespace {

std::atomic<int> sessionsMade{0};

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
            style.background = -1;
        } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (c == 38 ? style.foreground : style.background) = codes[i + 2];
            i += 2;
        }
    }
}

}  // namespace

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
            if (any || !codes.empty()) codes.push_back(value);
            if (j < capture.size() && capture[j] == 'm') applySgr(codes, style);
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
    socket_ = "zelkor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(sessionsMade++);
    std::string shell = "env TERM=" + terminalType + " LC_ALL=C.UTF-8 PS1='$ ' ENV= sh";
    ProcessResult made = runProcess({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                                     std::to_string(columns), "-y", std::to_string(rows), "-c", directory,
                                     "-s", "main", shell});
    started_ = made.started && made.status == 0;
    if (started_) started_ = waitFor([](const std::string& text) { return text.find('$') != std::string::npos; });
}

TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

std::string TmuxSession::tmux(std::vector<std::string> args) const {
    std::vector<std::string> argv = {"tmux", "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult run = runProcess(argv);
    return run.out;
}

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

std::string TmuxSession::capture() { return tmux({"capture-pane", "-p", "-N", "-t", "main"}); }

PaneRows TmuxSession::captureStyled() {
    return parseStyledCapture(tmux({"capture-pane", "-p", "-N", "-e", "-t", "main"}));
}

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

}  // namespace zelkor::test
