// A fresh machine with a scripted host, for tests of single services below the program.
#pragma once

#include <functional>

#include "platform/machine/machine_setup.h"
#include "platform/scripted/scripted_host.h"
#include "support/script.h"

namespace zelkor::test {

struct ServiceRun {
    bool completed = false;  // body returned without the script running dry
    std::string stopReason;
    int bells = 0;
    std::vector<platform::ScriptedHost::Snapshot> shots;
};

// Sets up a fresh machine, installs a scripted host fed by the script and runs body on it.
ServiceRun onScriptedMachine(const Script& script, const std::function<void()>& body,
                             const platform::MachineSetup& setup = {});

// A copy of the screen memory as it stands.
platform::ScreenImage currentScreen();

}  // namespace zelkor::test
