/*
 * Applies one MachineSetup to the platform's global state: screen, plane, input and random numbers
 * are reset first, then drives are mapped, and the event log is opened last. The directory limit
 * and the content check are held here, in file variables that directoryLimit and sameContent read
 * back. A failure returns early and leaves the earlier steps in force.
 */
#include "platform/machine/machine_setup.h"

#include "platform/disk/drives.h"
#include "platform/disk/event_log.h"
#include "platform/disk/host_files.h"
#include "platform/disk/trash.h"
#include "platform/machine/break_request.h"
#include "platform/machine/console.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine_services.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/screen_memory.h"
#include "platform/plane/plane_cells.h"

namespace zelkor::platform {

namespace {

std::int32_t limitInForce = kDefaultDirectoryLimit;
bool sameContentInForce = false;

}  // namespace

std::int32_t directoryLimit() { return limitInForce; }

bool sameContent() { return sameContentInForce; }

bool configureMachine(const MachineSetup& setup, std::string& error) {
    limitInForce = setup.directoryLimit;
    sameContentInForce = setup.sameContent;
    resetScreenMemory();
    resetPlane();
    usePlane(setup.longNames);  // host names are shown as they are
    setVideoMode(setup.mono ? kMonoVideoMode : 3);
    consoleStartup();
    clearKeyboardBuffer();
    resetBreaks();
    installMouseDriver(setup.mouse);
    resetRandom();
    setHeapBudget(UINT32_MAX);
    unmapAllDrives();
    setLongNames(setup.longNames);
    // Slot 0 is never read. The first drive that fails ends the set-up, so the start directory,
    // trash and log are not configured by that call.
    for (int d = 1; d <= 10; ++d) {
        if (setup.driveDirectory[d].empty()) continue;
        if (!mapDrive(d, setup.driveDirectory[d], error)) return false;
    }
    setStartDirectory(setup.startDirectory);
    configureTrash(setup.trash, setup.homeTrash);
    return openEventLog(setup.logFile, error);
}

}  // namespace zelkor::platform
