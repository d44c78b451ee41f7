// The terminal host on a pseudo-terminal: the bytes typed become keys and clicks on the machine,
// except while the terminal is too small for the screen, when the notice hides what they would
// answer and they are dropped.
#include "platform/terminal/terminal_host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/machine/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine_setup.h"
#include "platform/machine/mouse_driver.h"
#include "platform/terminal/pseudo_terminal.h"
#include "support/program_state.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

const std::string kClick = "\x1b[<0;5;5M\x1b[<0;5;5m";

class TerminalHostRun : public ::testing::Test {
protected:
    void open(int columns, int rows, const char* type = "xterm-256color") {
        terminal_ = std::make_unique<PseudoTerminal>(columns, rows);
        ASSERT_TRUE(terminal_->valid()) << "no pseudo-terminal";
        setenv("TERM", type, 1);
        releaseProgramState();
        MachineSetup setup;
        setup.mouse = true;
        std::string error;
        ASSERT_TRUE(configureMachine(setup, error)) << error;
        TerminalOptions options;
        options.mouse = true;
        options.inputFd = options.outputFd = terminal_->slave();
        host_ = openTerminalHost(options, error);
        ASSERT_NE(host_, nullptr) << error;
        installHost(host_.get());
        driverReset();
    }
    void TearDown() override {
        if (host_ != nullptr) {
            closeTerminalHost();
            installHost(nullptr);
        }
        host_.reset();
        terminal_.reset();
    }

    // The terminal takes its new size as on a resize: the signal, then a poll's wait and read.
    void resize(int columns, int rows) {
        terminal_->resize(columns, rows);
        std::raise(SIGWINCH);
        host_->waitForInput(Awaited::key);
        host_->takeInput();
    }

    // Types the bytes, lets the host take them in, and tells what reached the machine.
    struct Arrived {
        int keys, clicks;
    };
    Arrived typeAndTake(const std::string& bytes) {
        EXPECT_TRUE(terminal_->type(bytes));
        host_->takeInput();
        return taken();
    }
    static Arrived taken() {
        int keys = pendingKeyCount();
        clearKeyboardBuffer();
        return {keys, driverPressInfoAnywhere(0).count};
    }

    std::unique_ptr<PseudoTerminal> terminal_;
    std::unique_ptr<Host> host_;
};

TEST_F(TerminalHostRun, InputWhileTheNoticeIsShownIsDropped) {
    open(60, 20);
    host_->waitForInput(Awaited::key);  // shows the notice
    Arrived blind = typeAndTake("FEy" + kClick);
    EXPECT_EQ(blind.keys, 0);
    EXPECT_EQ(blind.clicks, 0);

    resize(80, 25);
    Arrived seen = typeAndTake("ab" + kClick);
    EXPECT_EQ(seen.keys, 2);
    EXPECT_EQ(seen.clicks, 1);
    EXPECT_NE(terminal_->shown().find("80 x 25"), std::string::npos) << "the notice was shown";
}

// Bytes typed at the notice but read only after the terminal has grown again (the program was
// working meanwhile) answered nothing either.
TEST_F(TerminalHostRun, InputTypedAtTheNoticeAndReadLaterIsDropped) {
    open(80, 25);
    resize(70, 20);
    ASSERT_TRUE(terminal_->type("s"));
    ASSERT_TRUE(terminal_->type(kClick));
    resize(80, 25);  // the new size is taken before the bytes are read
    Arrived late = taken();
    EXPECT_EQ(late.keys, 0);
    EXPECT_EQ(late.clicks, 0);
    Arrived seen = typeAndTake("c");
    EXPECT_EQ(seen.keys, 1);
}

// A vt52's Up arrow and PF1 are ESC A and ESC P, which the built-in forms would take for Alt+A
// and Alt+P: the host hands the decoder the keys of the terminal's own terminfo entry.
TEST_F(TerminalHostRun, KeysComeAsTheTerminalsTerminfoEntrySaysThem) {
    open(80, 25, "vt52");
    ASSERT_TRUE(terminal_->type("\x1b" "A\x1bP"));
    host_->takeInput();
    std::uint8_t codes[4] = {};
    for (std::uint8_t& code : codes) ASSERT_TRUE(takeKey(code));
    EXPECT_EQ(codes[1], 72);
    EXPECT_EQ(codes[3], 59);
    EXPECT_EQ(codes[0] | codes[2], 0);
}

}  // namespace
}  // namespace zelkor::test
