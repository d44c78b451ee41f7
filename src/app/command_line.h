// The command line of zelkor: the machine options, read into a MachineSetup before the program
// starts, and the usage text.
#pragma once

#include <string>

#include "platform/machine/machine_setup.h"

namespace zelkor::app {

enum class OptionsVerdict { run, help, version, bad };

// Reads the options; on `bad`, error holds the one line to print. The current working directory
// is the machine's start directory, and without any --drive also drive C.
OptionsVerdict parseMachineOptions(int argc, char** argv, platform::MachineSetup& setup, std::string& error);

// The usage text printed for --help.
const char* machineUsage();

}  // namespace zelkor::app
