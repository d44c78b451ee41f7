// The fixture of the runs of the real program in a real terminal (tmux): a test directory that
// is drive C, a terminal of a given size over it, and the check that the program has ended and
// given the terminal back as it was.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "process_run.h"
#include "tmux_session.h"

namespace zelkor::test {

// Terminal colour numbers as tmux reports them: blue 4, light grey 7, light blue 12, white 15.
constexpr int kBlack = 0, kBlue = 4, kLightGrey = 7, kLightBlue = 12, kWhite = 15;

inline ::testing::AssertionResult cellIs(const PaneRows& pane, int column, int row, const std::string& glyph,
                                         int foreground, int background) {
    const auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(column);
    if (row < 1 || column < 1 || r > pane.size() || c > pane[r - 1].size()) {
        return ::testing::AssertionFailure() << "no cell " << column << "," << row;
    }
    const PaneCell& cell = pane[r - 1][c - 1];
    if (cell.glyph == glyph && cell.foreground == foreground && cell.background == background) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "cell " << column << "," << row << " is '" << cell.glyph << "' "
                                         << cell.foreground << " on " << cell.background << ", expected '"
                                         << glyph << "' " << foreground << " on " << background;
}

class TerminalRun : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = zelkorBinary();
        if (binary_.empty()) GTEST_SKIP() << "ZELKOR_BINARY is not set";
        if (!programOnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
        char pattern[] = "/tmp/zelkor-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        session_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    TmuxSession& openTerminal(const std::string& type = "xterm-256color", int columns = 80, int rows = 25) {
        session_ = std::make_unique<TmuxSession>(type, columns, rows, dir_);
        EXPECT_TRUE(session_->started()) << "tmux did not start";
        return *session_;
    }

    // The command line that runs zelkor on drive C = the test directory, the terminal's modes
    // saved before it. The status is asked for by the next line (after a death by SIGINT the shell
    // would drop the rest of this one).
    std::string zelkorLine(const std::string& options = "", const std::string& prefix = "") const {
        return "stty -g >before; " + prefix + "'" + binary_ + "' --drive C=. " + options;
    }

    // The program has ended with this status and the shell's own screen is back as it was.
    void expectShellBack(const std::string& status) {
        TmuxSession& t = *session_;
        ASSERT_TRUE(t.waitFor([&](const std::string&) { return t.paneFormat("#{alternate_on}") == "0"; }))
            << t.capture();
        EXPECT_EQ(t.paneFormat("#{mouse_any_flag}#{mouse_sgr_flag}#{cursor_flag}"), "001");
        t.runLine("echo STATUS=$?; stty -g >after; " + finishedMark("after.done"));
        ASSERT_TRUE(t.waitForText("STATUS=" + status + "\n")) << t.capture();
        std::string screen = t.capture();
        // A command line wrapped on a narrow terminal may leave a blank row above it once the
        // terminal is widened again; the shell's screen is back all the same.
        const std::string commandLine = "$ stty -g >before; ";
        std::size_t top = screen.find_first_not_of('\n');
        EXPECT_TRUE(top != std::string::npos && screen.compare(top, commandLine.size(), commandLine) == 0)
            << "the command line is not on top:\n" << screen;
        EXPECT_EQ(screen.find("ZL v2.03"), std::string::npos) << screen;
        ASSERT_TRUE(waitUntilFinished("after.done"));
        EXPECT_EQ(readFile("before"), readFile("after")) << "the terminal's modes were not given back";
    }

    // The shell makes a file as it starts the command that fills it, so a file's name says nothing
    // of what is in it yet. A command line whose files a test reads ends with finishedMark: the
    // shell writes the mark last, and waitUntilFinished waits until it is there whole, after
    // everything the line wrote before it. Each line takes a mark of its own name.
    std::string finishedMark(const std::string& mark) const {
        return "echo finished > '" + path(mark).string() + "'";
    }
    ::testing::AssertionResult waitUntilFinished(const std::string& mark, int timeoutMs = 30000) {
        if (session_->waitFor([&](const std::string&) { return readFile(mark) == "finished\n"; }, timeoutMs)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the shell did not finish its line (" << mark << "):\n"
                                             << session_->capture();
    }

    // Files by their name in the test directory, or by an absolute path.
    std::string readFile(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeFile(const std::string& name, const std::string& contents) const {
        std::filesystem::create_directories(path(name).parent_path());
        std::ofstream(path(name), std::ios::binary) << contents;
    }

    std::filesystem::path path(const std::string& name) const { return std::filesystem::path(dir_) / name; }

    void waitForSplash() {
        ASSERT_TRUE(session_->waitForText("Zelkor v2.0")) << session_->capture();
    }

    std::string binary_;
    std::string dir_;
    std::unique_ptr<TmuxSession> session_;
};

}  // namespace zelkor::test
