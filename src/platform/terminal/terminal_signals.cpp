#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/base/write_all.h"
#include "platform/machine/break_request.h"

namespace zelkor::platform {

namespace {

// The break (Ctrl-C comes as SIGINT) and the requests to end; then what ends the program at once.
constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndingSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
constexpr int kNotedSignals[] = {SIGWINCH, SIGCONT};
// The file size limit refuses a write half way, as a full disk does: ignored, the write fails
// (EFBIG) and the report, the wipe or the log says so and takes back what it began. Ending the
// program there would leave a report's new file beside the old one, or half a report.
constexpr int kIgnoredSignals[] = {SIGXFSZ};
constexpr int kHandled = std::size(kBreakSignals) + std::size(kEndingSignals) + std::size(kNotedSignals) +
                         std::size(kIgnoredSignals);

// Written by arming before any handler can run, read by the handlers.
struct Restore {
    int inputFd = -1, outputFd = -1;
    termios savedModes{};
    char bytes[512] = {};
    std::size_t length = 0;
};
Restore restore;

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
int wakePipe[2] = {-1, -1};
bool armed = false;
struct sigaction previous[kHandled];

// A crash by stack overflow leaves no stack for a handler: the ending signals run on their own.
alignas(16) char handlerStack[64 * 1024];
stack_t previousStack{};

void giveTerminalBack() {
    int savedErrno = errno;
    writeAll(restore.outputFd, restore.bytes, restore.length);
    tcsetattr(restore.inputFd, TCSANOW, &restore.savedModes);
    errno = savedErrno;
}

extern "C" void endingSignal(int signal) {
    giveTerminalBack();
    // The action is the default again (SA_RESETHAND); the signal is blocked in here and ends
    // the program as soon as the handler returns.
    raise(signal);
}

// A break while a file is in hand is kept for the next file boundary; any other ends the
// program at once, as the ending signals do.
extern "C" void breakSignal(int signal) {
    if (fileInHand()) {
        keepBreak(128 + signal);
        return;
    }
    giveTerminalBack();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

extern "C" void notedSignal(int signal) {
    int savedErrno = errno;
    if (signal == SIGWINCH) resized = 1;
    if (signal == SIGCONT) continued = 1;
    char wake = 1;
    [[maybe_unused]] ssize_t n = write(wakePipe[1], &wake, 1);  // a full pipe already wakes
    errno = savedErrno;
}

void install(int signal, void (*handler)(int), int flags, struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, &old);
}

}  // namespace

bool armTerminalSignals(int inputFd, int outputFd, const termios& savedModes, const std::string& restoreBytes) {
    if (armed) disarmTerminalSignals();
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    restore.inputFd = inputFd;
    restore.outputFd = outputFd;
    restore.savedModes = savedModes;
    restore.length = std::min(restoreBytes.size(), sizeof restore.bytes);
    std::memcpy(restore.bytes, restoreBytes.data(), restore.length);
    resized = 0;
    continued = 0;
    stack_t own{};
    own.ss_sp = handlerStack;
    own.ss_size = sizeof handlerStack;
    sigaltstack(&own, &previousStack);
    int slot = 0;
    for (int signal : kBreakSignals) install(signal, breakSignal, SA_RESTART | SA_ONSTACK, previous[slot++]);
    for (int signal : kEndingSignals) install(signal, endingSignal, static_cast<int>(SA_RESETHAND | SA_ONSTACK), previous[slot++]);
    for (int signal : kNotedSignals) install(signal, notedSignal, SA_RESTART, previous[slot++]);
    for (int signal : kIgnoredSignals) install(signal, SIG_IGN, 0, previous[slot++]);
    armed = true;
    return true;
}

void disarmTerminalSignals() {
    if (!armed) return;
    int slot = 0;
    for (int signal : kBreakSignals) sigaction(signal, &previous[slot++], nullptr);
    for (int signal : kEndingSignals) sigaction(signal, &previous[slot++], nullptr);
    for (int signal : kNotedSignals) sigaction(signal, &previous[slot++], nullptr);
    for (int signal : kIgnoredSignals) sigaction(signal, &previous[slot++], nullptr);
    sigaltstack(&previousStack, nullptr);
    close(wakePipe[0]);
    close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
    armed = false;
}

int terminalWakeFd() { return wakePipe[0]; }

TerminalEvents takeTerminalEvents() {
    char drain[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    // A signal between a test and its clearing is not lost for what matters: the size and the
    // modes are taken when the event is handled, after this.
    TerminalEvents events;
    if (resized != 0) {
        resized = 0;
        events.resized = true;
    }
    if (continued != 0) {
        continued = 0;
        events.continued = true;
    }
    return events;
}

}  // namespace zelkor::platform
