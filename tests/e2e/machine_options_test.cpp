// Machine options and standard streams that cannot make a machine: one line on stderr, status 2,
// and nothing else done.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process_run.h"

namespace zelkor::test {
namespace {

namespace fs = std::filesystem;

// Runs the zelkor executable once per option set with pipes for its streams, and checks how it
// refuses or answers before any screen could open. The fixture gives every test its own temporary
// directory holding one plain file, and `run` adds the program's path and collects the result.
// `refusedInOneLine` judges the form of a refusal, while the tests look in stderr for the words
// that tell which refusal it was. A test is skipped when ZELKOR_BINARY names no program.
class MachineOptions : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = zelkorBinary();
        if (binary_.empty()) GTEST_SKIP() << "ZELKOR_BINARY is not set";
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/zelkor-options-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::ofstream(fs::path(dir_) / "plain.txt") << "not a directory\n";
    }
    void TearDown() override {
        // TearDown runs even after SetUp skipped or failed, and dir_ is still empty then.
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Standard input, output and error are pipes here, never a terminal.
    ProcessResult run(std::vector<std::string> options) const {
        // The program's path goes first, as argv[0]. The vector is a copy, so the caller's options
        // keep their positions.
        options.insert(options.begin(), binary_);
        return runProcess(options, "FEY ");
    }

    // The first newline must also be the last character: "bad\n" has it at 3 of size 4 and passes,
    // "a\nb\n" has it at 1 of size 4 and fails. The empty test comes first because back() needs a
    // character.
    static ::testing::AssertionResult refusedInOneLine(const ProcessResult& r) {
        if (!r.started) return ::testing::AssertionFailure() << "did not start";
        if (r.status != 2) return ::testing::AssertionFailure() << "status " << r.status;
        if (!r.out.empty()) return ::testing::AssertionFailure() << "wrote to stdout: " << r.out;
        if (r.err.empty() || r.err.back() != '\n' || r.err.find('\n') != r.err.size() - 1) {
            return ::testing::AssertionFailure() << "stderr is not one line: '" << r.err << "'";
        }
        return ::testing::AssertionSuccess() << r.err;
    }

    std::string binary_;
    std::string dir_;
};

TEST_F(MachineOptions, BadOptionsAreRefusedInOneLine) {
    const std::string file = dir_ + "/plain.txt";
    // The link's target is a regular file, yet the link itself has to be refused as a log.
    fs::create_symlink(file, dir_ + "/link.log");
    ASSERT_EQ(mkfifo((dir_ + "/fifo.log").c_str(), 0600), 0);
    fs::create_directory(dir_ + "/esc\x1b[2J");
    // `says` is a part of the expected line, not the whole of it. In the cases with control bytes,
    // ESC must come back as the four characters \x1B and a backslash doubled; the two bytes of é
    // stay as they are, while a lone FF and the control character C2 9B turn into hex.
    const struct {
        std::vector<std::string> options;
        std::string says;
    } cases[] = {
        {{"--colour"}, "--colour"},
        {{"--drive", "K=" + dir_}, "'K'"},
        {{"--drive", "C=" + dir_, "--drive", "c=" + dir_}, "twice"},
        {{"--drive", "D=" + dir_ + "/missing"}, "not an existing directory"},
        {{"--drive", "D=" + file}, "not an existing directory"},
        {{"--drive"}, "--drive"},
        {{"--log"}, "--log needs a FILE"},
        {{"--log="}, "--log needs a FILE"},
        {{"--log", dir_}, "not a regular file"},
        {{"--log", dir_ + "/link.log"}, "not a regular file"},
        {{"--log=" + dir_ + "/fifo.log"}, "not a regular file"},
        {{"--max-dirs", "0"}, "--max-dirs"},
        {{"--max-dirs", "-1"}, "--max-dirs"},
        {{"--max-dirs", "12x"}, "--max-dirs"},
        {{"--max-dirs", ""}, "--max-dirs"},
        {{"--max-dirs=1000001"}, "--max-dirs"},
        {{"--max-dirs", "99999999999999999999"}, "--max-dirs"},
        {{"--max-dirs"}, "--max-dirs"},
        // What the argument holds is shown, never acted on by the terminal that shows the line.
        {{"--drive", "D=" + dir_ + "/\x1b]0;owned\x07\x1b[2J\r"}, "/\\x1B]0;owned\\x07\\x1B[2J\\x0D' is not"},
        {{"--drive", "D=" + dir_ + "/caf\xc3\xa9\xff\xc2\x9b\\"}, "/caf\xc3\xa9\\xFF\\xC2\\x9B\\\\' is not"},
        {{"--drive", "\x1b=" + dir_}, "'\\x1B' is not one of A to J"},
        {{"--colour\x1b[5m"}, "'--colour\\x1B[5m'"},
        {{"--log", dir_ + "/esc\x1b[2J"}, "esc\\x1B[2J' is not a regular file"},
        {{"--max-dirs", "9\x1b[2J"}, "not '9\\x1B[2J'"},
    };
    for (const auto& c : cases) {
        ProcessResult r = run(c.options);
        // Some cases hold a single option, so the second is printed only if there is one.
        EXPECT_TRUE(refusedInOneLine(r)) << c.options[0] << " " << (c.options.size() > 1 ? c.options[1] : "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(MachineOptions, StreamsThatAreNotATerminalAreRefused) {
    // The drive is a valid one, which leaves the streams as the reason to refuse.
    ProcessResult r = run({"--drive", "C=" + dir_});
    EXPECT_TRUE(refusedInOneLine(r));
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    // The one entry is SetUp's plain.txt; a log or any other file left by the run would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "a file was made";
}

// 1 and 1000000 are the ends of the accepted range; the cases of BadOptionsAreRefusedInOneLine
// hold their refused neighbours, 0 and 1000001.
TEST_F(MachineOptions, DirectoryLimitsFromOneToAMillionLongNamesSameContentAndLinuxAreTaken) {
    // Taken, the options leave only the missing terminal to refuse.
    for (std::vector<std::string> options : {std::vector<std::string>{"--max-dirs", "1"},
                                             std::vector<std::string>{"--max-dirs=499"},
                                             std::vector<std::string>{"--max-dirs", "1000000"},
                                             std::vector<std::string>{"--long-names"},
                                             std::vector<std::string>{"--same-content"},
                                             std::vector<std::string>{"--linux"},
                                             std::vector<std::string>{"--linux", "--max-dirs", "7"}}) {
        // Added last and in the one-argument form, so the drive is also read after the option
        // under test.
        options.push_back("--drive=C=" + dir_);
        ProcessResult r = run(options);
        EXPECT_TRUE(refusedInOneLine(r)) << options[0];
        // A rejected option would give the same status 2 and single line, so only this word shows
        // that the option was taken.
        EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    }
}

TEST_F(MachineOptions, HelpAndVersionNeedNoTerminal) {
    ProcessResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--drive"), std::string::npos);
    EXPECT_NE(help.out.find("--same-content"), std::string::npos);
    EXPECT_NE(help.out.find("--linux"), std::string::npos);
    ProcessResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(version.out.rfind("zelkor ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace zelkor::test
