/*
 * Runs one test body against a newly configured machine whose input comes from a script: earlier
 * program state is released first, the machine is configured, the host is installed, and the bells
 * and snapshots are copied out after the body ends or is stopped.
 */
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/machine/host.h"
#include "platform/machine/screen_memory.h"
#include "support/program_state.h"

namespace zelkor::test {

ServiceRun onScriptedMachine(const Script& script, const std::function<void()>& body,
                             const platform::MachineSetup& setup) {
    releaseProgramState();
    std::string error;
    ServiceRun run;
    if (!platform::configureMachine(setup, error)) {
        ADD_FAILURE() << "machine set-up failed: " << error;
        return run;
    }
    platform::ScriptedHost host(script.steps);
    platform::installHost(&host);
    try {
        body();
        run.completed = true;
    } catch (const platform::RunEnded& ended) {
        run.stopReason = ended.reason;
    }
    // The host is a local of this function, so it must be uninstalled before the function returns.
    platform::installHost(nullptr);
    run.bells = host.bells();
    run.shots = host.snapshots();
    return run;
}

platform::ScreenImage currentScreen() {
    return platform::screenImageNow();
}

}  // namespace zelkor::test
