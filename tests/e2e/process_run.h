// Runs a program with pipes for its standard streams and collects what it wrote and how it
// ended: the executable tests' way to run zelkor and tmux.
#pragma once

#include <string>
#include <vector>

namespace zelkor::test {

struct ProcessResult {
    bool started = false;
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// argv[0] is looked up on PATH; input is written to the program's standard input, then closed.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input = "");

// The path in ZELKOR_BINARY (set by the test runner), or empty.
std::string zelkorBinary();

bool programOnPath(const std::string& name);

}  // namespace zelkor::test
