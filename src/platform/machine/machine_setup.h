// The machine the program runs on, set up from a few options before the program starts, the
// way a PC was set up before the program was run. The program itself never sees them.
#pragma once

#include <cstdint>
#include <string>

namespace zelkor::platform {

constexpr std::int32_t kDefaultDirectoryLimit = 499;
constexpr std::int32_t kLargestDirectoryLimit = 1000000;

struct MachineSetup {
    std::string driveDirectory[11];  // index 1..10 = A..J; empty when the letter is not mapped
    bool mouse = false;
    bool mono = false;
    bool trash = false;      // a deletion moves files into the trash (platform/disk/trash.h)
    std::string homeTrash;   // the home trash's directory, for trash
    std::string logFile;     // the event log (platform/disk/event_log.h); empty: none
    // The highest directory index of the scan's directory table (the root is 0): 1 to
    // 1,000,000.
    std::int32_t directoryLimit = kDefaultDirectoryLimit;
    // The disk services name entries by their host names, as a long-name DOS would, and the
    // screen shows them on the character plane (platform/plane/plane_cells.h).
    bool longNames = false;
    // The duplicate finder keeps only copies with equal bytes (platform/disk/content), and a
    // deletion keeps one copy of each group it found.
    bool sameContent = false;
    // The directory the program was started from: with long names a report's relative host path
    // starts there. Empty: a relative one names nothing.
    std::string startDirectory;
};

// Puts a fresh machine in place: screen memory, console, keyboard, mouse driver, video mode,
// drives, the start directory, trash, event log, random sequence. Returns false with a reason when a drive cannot be
// mapped or the log cannot be opened.
bool configureMachine(const MachineSetup& setup, std::string& error);

// The directory limit the machine was set up with.
std::int32_t directoryLimit();

// Whether the machine was set up with the content check (MachineSetup::sameContent).
bool sameContent();

}  // namespace zelkor::platform
