// zelkor: sets up the machine from its options, takes over the terminal and runs the program.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "platform/machine/host.h"
#include "platform/machine/machine_setup.h"
#include "platform/terminal/terminal_host.h"
#include "shell/program.h"

// Exit status is 0 for help and version, 2 for each refusal before the program starts, and
// otherwise whatever runZelkor returns.
int main(int argc, char** argv) {
    using namespace zelkor::platform;
    using namespace zelkor::app;
    MachineSetup setup;
    std::string error;
    switch (parseMachineOptions(argc, argv, setup, error)) {
    case OptionsVerdict::help:
        std::fputs(machineUsage(), stdout);
        return 0;
    case OptionsVerdict::version:
        std::printf("zelkor %s\n", ZELKOR_VERSION);
        return 0;
    case OptionsVerdict::bad:
        std::fprintf(stderr, "zelkor: %s\n", error.c_str());
        return 2;
    case OptionsVerdict::run:
        break;
    }
    // Tested after help and version have returned, so their text can still go to a file or a pipe.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("zelkor: standard input and output must be a terminal\n", stderr);
        return 2;
    }
    if (!configureMachine(setup, error)) {
        std::fprintf(stderr, "zelkor: %s\n", shownArgument(error).c_str());
        return 2;
    }
    auto terminal = openTerminalHost(TerminalOptions{setup.mouse, setup.mono}, error);
    if (!terminal) {
        std::fprintf(stderr, "zelkor: %s\n", shownArgument(error).c_str());
        return 2;
    }
    // Only a bare pointer is installed; terminal keeps ownership and has to outlive the run.
    installHost(terminal.get());
    int status = zelkor::shell::runZelkor();
    // The status is held while the terminal is closed and the pointer withdrawn; terminal is
    // destroyed at the return, when no installed pointer refers to it.
    closeTerminalHost();
    installHost(nullptr);
    return status;
}
