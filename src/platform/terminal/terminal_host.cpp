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
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/write_all.h"
#include "platform/machine/console.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/screen_memory.h"
#include "platform/plane/plane_cells.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/plane_presenter.h"
#include "platform/terminal/terminal_keys.h"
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
    int in = STDIN_FILENO, out = STDOUT_FILENO;
    std::FILE* inStream = nullptr;  // ncurses' own streams over the two
    std::FILE* outStream = nullptr;
    termios savedModes{};
    KeyDecoder decoder;
    Clock::time_point lastByte{};
    Clock::time_point lastFrame{};
    std::vector<InputEvent> events;
    bool reading = false;  // inside readTerminal
};
Terminal terminal;

void writeToTerminal(const char* bytes) {
    writeAll(terminal.out, bytes, std::char_traits<char>::length(bytes));
}

// A stream of ncurses' own over a copy of the descriptor, so that closing it leaves the
// terminal's descriptor open.
std::FILE* openStream(int fd, const char* mode) {
    int copy = dup(fd);
    if (copy < 0) return nullptr;
    std::FILE* stream = fdopen(copy, mode);
    if (stream == nullptr) close(copy);
    return stream;
}

void closeStreams() {
    if (terminal.inStream != nullptr) std::fclose(terminal.inStream);
    if (terminal.outStream != nullptr) std::fclose(terminal.outStream);
    terminal.inStream = terminal.outStream = nullptr;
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

void readTerminal();

void present() {
    handleTerminalEvents();
    // Bytes typed at the notice and not read yet go before the screen comes back.
    if (presenterShowsNotice()) readTerminal();
    PointerState pointer = pointerState();
    FramePointer shown{pointer.installed && pointer.visibility == 0, pointer.column, pointer.row};
    int column = consoleWindowLeft() + cursorColumn() - 1, row = consoleWindowTop() + cursorRow() - 1;
    if (planeInUse()) {
        presentPlaneFrame(planeCells(), column, row, shown);
    } else {
        presentFrame(screenCells(), column, row, shown);
    }
    terminal.lastFrame = Clock::now();
}

// The terminal is gone: nothing can be shown or typed any more. Ends as a hang-up would.
[[noreturn]] void terminalLost() {
    closeTerminalHost();
    std::signal(SIGHUP, SIG_DFL);
    std::raise(SIGHUP);
    std::_Exit(129);
}

// Keys and clicks that came while the notice hid the screen are dropped: the user could not see
// what they would answer. The break key still ends the run, and the pointer still moves.
void deliver(const std::vector<InputEvent>& events, bool blind) {
    for (const InputEvent& event : events) {
        bool answers = event.kind != InputEvent::Kind::pointer &&
                       !(event.kind == InputEvent::Kind::key && event.code == 3);
        if (blind && answers) continue;
        switch (event.kind) {
        case InputEvent::Kind::key: deliverKey(event.code); break;
        case InputEvent::Kind::character: deliverCharacter(event.character); break;
        case InputEvent::Kind::extendedKey: deliverExtendedKey(event.code); break;
        case InputEvent::Kind::pointer: reportPointer(event.column, event.row); break;
        case InputEvent::Kind::press: reportPress(event.button, event.column, event.row); break;
        }
    }
}

// Reads what the terminal has sent, without waiting. Not again from inside a delivery (the
// break key shows the screen on its way out).
void readTerminal() {
    if (terminal.reading) return;
    terminal.reading = true;
    terminal.events.clear();
    bool gotBytes = false;
    while (true) {
        pollfd input{terminal.in, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) break;
        if ((input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) break;
        std::uint8_t bytes[1024];
        ssize_t n = read(terminal.in, bytes, sizeof bytes);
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
    deliver(ready, presenterShowsNotice());
    terminal.reading = false;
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
        pollfd watched[2] = {{terminal.in, POLLIN, 0}, {terminalWakeFd(), POLLIN, 0}};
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
    if (!isatty(options.inputFd) || !isatty(options.outputFd)) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    terminal = Terminal{};
    terminal.in = options.inputFd;
    terminal.out = options.outputFd;
    if (tcgetattr(terminal.in, &terminal.savedModes) != 0) {
        error = "the terminal's modes cannot be read";
        return nullptr;
    }
    terminal.inStream = openStream(terminal.in, "r");
    terminal.outStream = openStream(terminal.out, "w");
    if (terminal.inStream == nullptr || terminal.outStream == nullptr) {
        closeStreams();
        error = "the terminal cannot be opened";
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
    bool opened = openPresenter(terminal.outStream, terminal.inStream, shown, error);
    terminal.mouse = options.mouse;
    std::string restoreBytes = (terminal.mouse ? std::string(kMouseOff) : std::string()) + presenterRestoreBytes();
    if (opened && !armTerminalSignals(terminal.in, terminal.out, terminal.savedModes, restoreBytes)) {
        closePresenter();
        tcsetattr(terminal.in, TCSANOW, &terminal.savedModes);
        error = "the terminal's signals cannot be watched";
        opened = false;
    }
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    if (!opened) {
        closeStreams();
        return nullptr;
    }
    setTerminalKeys(terminal.decoder, terminfoKeys());
    terminal.decoder.typedCharacters = planeInUse();  // host names: typed text is Unicode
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
    closeStreams();
    tcsetattr(terminal.in, TCSANOW, &terminal.savedModes);
    disarmTerminalSignals();
}

}  // namespace zelkor::platform
