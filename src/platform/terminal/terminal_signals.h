// The terminal host's signals: the terminal is given back on every signal that ends the program,
// and a resize or a continue after a stop is noted for the next wait. The break signals (SIGINT,
// which Ctrl-C sends, SIGTERM and SIGHUP) end it at once, or are kept while a file is in hand
// (break_request.h) and end it at the next file boundary.
//
// Everything a handler needs (the bytes that give the terminal back, the saved terminal modes) is
// worked out when the handlers are armed, so the handlers themselves only write and tcsetattr,
// both safe in a signal handler. A handler for an ending signal then re-raises it with its
// default action, so that the program ends as the signal says (status 128 + the signal number
// in a shell, a core file for a crash).
#pragma once

#include <termios.h>

#include <string>

namespace zelkor::platform {

// Installs the handlers for the break signals, the ending ones (SIGQUIT and the fatal ones such as
// SIGSEGV and SIGABRT) and for SIGWINCH and SIGCONT; SIGXFSZ is ignored, so that a write past the
// file size limit fails as a full disk's does. False when no wake-up pipe can be had.
bool armTerminalSignals(int inputFd, int outputFd, const termios& savedModes, const std::string& restoreBytes);

// Puts the handlers found at arming back and closes the wake-up pipe.
void disarmTerminalSignals();

// Readable once a resize or a continue has been noted: a wait on input also watches it.
int terminalWakeFd();

struct TerminalEvents {
    bool resized = false;
    bool continued = false;
};
// What was noted since the last call; empties the wake-up pipe.
TerminalEvents takeTerminalEvents();

}  // namespace zelkor::platform
