#include "support/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host.h"
#include "platform/screen_memory.h"
#include "shell/program.h"
#include "support/program_state.h"

namespace zelkor::test {

const platform::ScreenImage& RunResult::shot(const std::string& label) const {
    for (const auto& s : shots) {
        if (s.label == label) return s.screen;
    }
    ADD_FAILURE() << "no snapshot labelled '" << label << "' (the run stopped: " << stopReason << ")";
    return finalScreen;
}

RunResult runProgram(const Script& script, const platform::MachineSetup& setup) {
    releaseProgramState();
    std::string error;
    RunResult result;
    if (!platform::configureMachine(setup, error)) {
        ADD_FAILURE() << "machine set-up failed: " << error;
        return result;
    }
    platform::ScriptedHost host(script.steps);
    platform::installHost(&host);
    try {
        result.status = shell::runZelkor();
        result.finished = true;
    } catch (const platform::RunEnded& ended) {
        result.status = ended.status;
        result.stopReason = ended.reason;
    }
    platform::installHost(nullptr);
    result.shots = host.snapshots();
    std::copy(platform::screenCells(), platform::screenCells() + platform::kScreenBytes,
              result.finalScreen.begin());
    result.bells = host.bells();
    return result;
}

platform::MachineSetup machineWith(bool mouse, std::vector<std::pair<char, std::string>> drives) {
    platform::MachineSetup setup;
    setup.mouse = mouse;
    for (auto& [letter, dir] : drives) setup.driveDirectory[letter - 'A' + 1] = dir;
    return setup;
}

Script& exitFromMenuBar(Script& script) { return script.type("FEY").type(" "); }

}  // namespace zelkor::test
