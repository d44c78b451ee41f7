// The machine the program runs on, set up from a few options before the program starts, the
// way a PC was set up before the program was run. The program itself never sees them.
#pragma once

#include <string>

namespace zelkor::platform {

struct MachineSetup {
    std::string driveDirectory[11];  // index 1..10 = A..J; empty when the letter is not mapped
    bool mouse = false;
    bool mono = false;
};

// Puts a fresh machine in place: screen memory, console, keyboard, mouse driver, video mode,
// drives, random sequence. Returns false with a reason when a drive cannot be mapped.
bool configureMachine(const MachineSetup& setup, std::string& error);

}  // namespace zelkor::platform
