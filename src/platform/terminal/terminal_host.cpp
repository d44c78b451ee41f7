// The terminal host: the terminal's bytes become keys and pointer reports, the screen memory is
// shown whenever the program waits (and every 50 ms while it works), and waiting sleeps on the
// terminal instead of spinning.
#include "platform/terminal/terminal_host.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/write_all.h"
#include "platform/machine/console.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/screen_memory.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_presenter.h"
#include "platform/terminal/terminal_signals.h"

namespace zelkor::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kEscapeDelay{25};     // a lone Escape is a key after this
constexpr milliseconds kIdleWait{15};        // one wait of an idle program on the terminal
constexpr milliseconds kWorkingFrameGap{50}; // frames of a program that works without waiting

constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l";

struct Terminal {
    bool open = false;
    bool mouse = false;
    termios savedModes{};
    KeyDecoder decoder;
    Clock::time_point lastByte{};
    Clock::time_point lastFrame{};
    std::vector<InputEvent> events;
};
Terminal terminal;

void writeToTerminal(const char* bytes) {
    writeAll(STDOUT_FILENO, bytes, std::char_traits<char>::length(bytes));
}

void handleTerminalEvents() {
    TerminalEvents noted = takeTerminalEvents();
    if (noted.continued) {
        presenterResumed();
        if (terminal.mouse) writeToTerminal(kMouseOn);
    } else if (noted.resized) {
        presenterResized();
    }
}

void present() {
    handleTerminalEvents();
    PointerState pointer = pointerState();
    FramePointer shown{pointer.installed && pointer.visibility == 0, pointer.column, pointer.row};
    presentFrame(screenCells(), consoleWindowLeft() + cursorColumn() - 1,
                 consoleWindowTop() + cursorRow() - 1, shown);
    terminal.lastFrame = Clock::now();
}

// The terminal is gone: nothing can be shown or typed any more. Ends as a hang-up would.
[[noreturn]] void terminalLost() {
    closeTerminalHost();
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    std::_Exit(129);
}

void deliver(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) {
        switch (event.kind) {
        case InputEvent::Kind::key: deliverKey(event.code); break;
        case InputEvent::Kind::extendedKey: deliverExtendedKey(event.code); break;
        case InputEvent::Kind::pointer: reportPointer(event.column, event.row); break;
        case InputEvent::Kind::press: reportPress(event.button, event.column, event.row); break;
        }
    }
}

// Reads what the terminal has sent, without waiting.
void readTerminal() {
    terminal.events.clear();
    bool gotBytes = false;
    while (true) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) break;
        if ((input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) break;
        std::uint8_t bytes[1024];
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) terminalLost();
        decodeInput(terminal.decoder, bytes, static_cast<std::size_t>(n), terminal.events);
        gotBytes = true;
        if (static_cast<std::size_t>(n) < sizeof bytes) break;
    }
    Clock::time_point now = Clock::now();
    if (gotBytes) {
        terminal.lastByte = now;
    } else if (hasPendingInput(terminal.decoder) && now - terminal.lastByte >= kEscapeDelay) {
        flushPendingInput(terminal.decoder, terminal.events);
    }
    std::vector<InputEvent> ready;
    ready.swap(terminal.events);  // delivery may end the run (the break key)
    deliver(ready);
}

class TerminalHost final : public Host {
public:
    void takeInput() override { readTerminal(); }

    void waitForInput(Awaited) override {
        present();
        milliseconds timeout = kIdleWait;
        if (hasPendingInput(terminal.decoder)) {
            auto left = std::chrono::duration_cast<milliseconds>(kEscapeDelay - (Clock::now() - terminal.lastByte));
            timeout = std::clamp(left + milliseconds{1}, milliseconds{1}, kEscapeDelay);
        }
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminalWakeFd(), POLLIN, 0}};
        poll(watched, 2, static_cast<int>(timeout.count()));
        if (watched[1].revents != 0) present();  // a resize is shown at once
    }

    void screenTouched() override {
        if (Clock::now() - terminal.lastFrame >= kWorkingFrameGap) present();
    }

    void bell() override { presenterBell(); }

    void pause(int ms) override {
        present();
        timespec left{ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

    [[noreturn]] void endProgram(int status) override {
        present();
        closeTerminalHost();
        std::exit(status);
    }
};

}  // namespace

std::unique_ptr<Host> openTerminalHost(const TerminalOptions& options, std::string& error) {
    if (terminal.open) closeTerminalHost();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    terminal = Terminal{};
    if (tcgetattr(STDIN_FILENO, &terminal.savedModes) != 0) {
        error = "the terminal's modes cannot be read";
        return nullptr;
    }
    // Until the handlers are armed, a signal that ends the program would leave the terminal raw:
    // those from outside wait until then.
    sigset_t ending, previousMask;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&ending, signal);
    sigprocmask(SIG_BLOCK, &ending, &previousMask);
    PresenterOptions shown;
    shown.mono = options.mono;
    bool opened = openPresenter(stdout, stdin, shown, error);
    terminal.mouse = options.mouse;
    std::string restoreBytes = (terminal.mouse ? std::string(kMouseOff) : std::string()) + presenterRestoreBytes();
    if (opened && !armTerminalSignals(STDIN_FILENO, STDOUT_FILENO, terminal.savedModes, restoreBytes)) {
        closePresenter();
        tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedModes);
        error = "the terminal's signals cannot be watched";
        opened = false;
    }
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    if (!opened) return nullptr;
    if (terminal.mouse) writeToTerminal(kMouseOn);
    terminal.open = true;
    terminal.lastFrame = Clock::now();
    return std::make_unique<TerminalHost>();
}

void closeTerminalHost() {
    if (!terminal.open) return;
    terminal.open = false;
    if (terminal.mouse) writeToTerminal(kMouseOff);
    closePresenter();
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedModes);
    disarmTerminalSignals();
}

}  // namespace zelkor::platform
