// The command line of zelkor: the machine options, read into a MachineSetup before the program
// starts, and the usage text.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine/machine_setup.h"

namespace zelkor::app {

enum class OptionsVerdict { run, help, version, bad };

// Reads the options; on `bad`, error holds the one line to print. The current working directory
// is the machine's start directory, and without any --drive also drive C.
OptionsVerdict parseMachineOptions(int argc, char** argv, platform::MachineSetup& setup, std::string& error);

// Text as an error line on the terminal shows it: control bytes, C1 controls and bytes that are
// not UTF-8 as \xNN, a backslash doubled. For the refusals found after the options were read
// (a log that cannot be made, a terminal type not known), whose lines name what was given.
std::string shownArgument(std::string_view text);

// The usage text printed for --help.
const char* machineUsage();

}  // namespace zelkor::app
