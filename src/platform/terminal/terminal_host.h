// The terminal host: shows the screen memory in a real terminal through ncursesw and turns the
// terminal's bytes into keys and mouse reports.
#pragma once

#include <memory>
#include <string>

#include "platform/machine/host.h"

namespace zelkor::platform {

struct TerminalOptions {
    bool mouse = false;  // enable the terminal's SGR mouse reports
    bool mono = false;   // show attributes as a monochrome adapter would
    // The terminal: standard input and output, or (tests) both sides of another one, such as a
    // pseudo-terminal's.
    int inputFd = 0, outputFd = 1;
};

// Takes over the terminal (alternate screen, raw keys, signal handlers that give it back).
// Returns null with a one-line reason when its input or output is not a terminal.
std::unique_ptr<Host> openTerminalHost(const TerminalOptions& options, std::string& error);

// Gives the terminal back as it was; safe to call more than once and from every way out.
void closeTerminalHost();

}  // namespace zelkor::platform
