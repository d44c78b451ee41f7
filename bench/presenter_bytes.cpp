// Bytes the presenter sends to the terminal: the first frame, a menu opening and closing, and
// for comparison the same screens drawn whole; with --long-names, those of the character plane's
// presenter.
//
// The real program runs on a small host that types one key at each wait and, at each wait,
// presents the screen through the terminal presenter into an in-memory file (ncurses writes there
// as it would to a terminal of that type, 80 x 25). The bytes written between two waits are the
// cost of the change that one key made.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "platform/machine/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine_setup.h"
#include "platform/machine/screen_memory.h"
#include "platform/scripted/scripted_host.h"
#include "platform/plane/plane_cells.h"
#include "platform/terminal/plane_presenter.h"
#include "platform/terminal/terminal_capture.h"
#include "platform/terminal/terminal_presenter.h"
#include "shell/program.h"
#include "support/program_state.h"

namespace {

using namespace zelkor;

struct Frame {
    const char* what;  // the change the key before this wait made
    std::size_t bytes;
    int changedCells;
    platform::ScreenImage screen;
};

// The keys: end the splash, open the Files menu, close it with Escape; then leave the program.
constexpr const char* kRecorded[] = {"first frame (splash over the blue screen)", "splash closed, menu bar",
                                     "Files menu opened", "Files menu closed (Escape)"};
const std::vector<std::uint8_t> kKeys = {' ', 'F', 27, 'F', 'E', 'Y', ' '};

// The frame on the presenter of the machine's screen: the PC's cells, or the character plane.
void present(const platform::ScreenImage& screen, int column, int row) {
    if (screen.planeShown) {
        platform::presentPlaneFrame(screen.plane.data(), column, row, {});
    } else {
        platform::presentFrame(screen.data(), column, row, {});
    }
}

class BenchHost final : public platform::Host {
public:
    explicit BenchHost(test::TerminalCapture& terminal) : terminal_(terminal) {}

    void takeInput() override {}
    void waitForInput(platform::Awaited) override {
        platform::ScreenImage now = platform::screenImageNow();
        present(now, platform::consoleWindowLeft() + platform::cursorColumn() - 1,
                platform::consoleWindowTop() + platform::cursorRow() - 1);
        std::size_t bytes = terminal_.takeOutput().size();
        if (next_ < std::size(kRecorded)) {
            Frame frame{kRecorded[next_], bytes, 0, now};
            for (std::size_t i = 0; i < frame.screen.size(); i += 2) {
                bool same = previous_[i] == frame.screen[i] && previous_[i + 1] == frame.screen[i + 1];
                if (!same) ++frame.changedCells;
            }
            previous_ = frame.screen;
            frames.push_back(frame);
        }
        if (next_ >= kKeys.size()) {
            std::fputs("the program waited after its last key\n", stderr);
            std::exit(1);
        }
        platform::deliverKey(kKeys[next_++]);
    }
    void screenTouched() override {}
    void bell() override {}
    void pause(int) override {}
    [[noreturn]] void endProgram(int status) override { std::exit(status); }

    std::vector<Frame> frames;

private:
    test::TerminalCapture& terminal_;
    std::size_t next_ = 0;
    platform::ScreenImage previous_ = blankScreen();

    static platform::ScreenImage blankScreen() {
        platform::ScreenImage blank;
        for (std::size_t i = 0; i < blank.size(); i += 2) {
            blank[i] = ' ';
            blank[i + 1] = 0x07;
        }
        return blank;
    }
};

// The screen drawn whole on a fresh terminal, as a presenter without a front buffer would send
// it on every frame.
std::size_t wholeScreenBytes(const platform::ScreenImage& screen, const char* type, bool mono) {
    test::TerminalCapture terminal(type, mono);
    terminal.takeOutput();
    present(screen, 78, 24);
    return terminal.takeOutput().size();
}

bool measure(const char* type, bool mono, bool longNames = false) {
    test::releaseProgramState();
    platform::MachineSetup setup;
    setup.mono = mono;
    setup.longNames = longNames;
    std::string error;
    if (!platform::configureMachine(setup, error)) {
        std::fprintf(stderr, "machine set-up failed: %s\n", error.c_str());
        return false;
    }
    std::vector<Frame> frames;
    {
        test::TerminalCapture terminal(type, mono);
        if (!terminal.opened()) {
            std::fprintf(stderr, "%s: %s\n", type, terminal.error().c_str());
            return false;
        }
        terminal.takeOutput();  // the opening: alternate screen, colours, clearing
        BenchHost host(terminal);
        platform::installHost(&host);
        shell::runZelkor();
        platform::installHost(nullptr);
        frames = host.frames;
    }
    std::printf("\n%s%s%s\n", type, mono ? " --mono" : "", longNames ? " --long-names" : "");
    std::printf("  %-44s %8s %8s %10s %12s\n", "frame", "cells", "bytes", "bytes/cell", "whole screen");
    for (const Frame& f : frames) {
        double perCell = f.changedCells > 0 ? static_cast<double>(f.bytes) / f.changedCells : 0.0;
        std::printf("  %-44s %8d %8zu %10.2f %12zu\n", f.what, f.changedCells, f.bytes, perCell,
                    wholeScreenBytes(f.screen, type, mono));
    }
    return true;
}

}  // namespace

int main() {
    bool ok = measure("xterm-256color", false) && measure("screen-256color", false) && measure("xterm-256color", true) &&
              measure("xterm-256color", false, true);
    return ok ? 0 : 1;
}
