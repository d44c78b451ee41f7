// The machine the program runs on, set up from a few options before the program starts, the
// way a PC was set up before the program was run. The program itself never sees them.
#pragma once

#include <string>

namespace zelkor::platform {

struct MachineSetup {
    std::string driveDirectory[11];  // index 1..10 = A..J; empty when the letter is not mapped
    bool mouse = false;
    bool mono = false;
    bool trash = false;      // a deletion moves files into the trash (platform/disk/trash.h)
    std::string homeTrash;   // the home trash's directory, for trash
    std::string logFile;     // the event log (platform/disk/event_log.h); empty: none
};

// Puts a fresh machine in place: screen memory, console, keyboard, mouse driver, video mode,
// drives, trash, event log, random sequence. Returns false with a reason when a drive cannot be
// mapped or the log cannot be opened.
bool configureMachine(const MachineSetup& setup, std::string& error);

}  // namespace zelkor::platform
