/*
 * Runs the whole program once on a scripted host and gathers its status, snapshots, bells and last
 * screen into a result. Each run releases the state of the one before, configures the machine, and
 * installs the host only for as long as the program runs. The other functions build the machine
 * set-up or append key sequences to a script, returning that script so that calls can be chained.
 */
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/machine/host.h"
#include "platform/machine/screen_memory.h"
#include "shell/program.h"
#include "support/program_state.h"

namespace zelkor::test {

// With a repeated label the first snapshot wins. A missing label still yields a usable reference,
// the final screen, so the test can go on after the failure is recorded.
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
    // The screen is read here whether the program returned or was stopped, so a stopped run also
    // shows where it stood.
    result.finalScreen = platform::screenImageNow();
    result.bells = host.bells();
    return result;
}

// The exit keys are added to the caller's own script, so running the same script through here
// twice would append them twice.
RunResult runToExit(Script& script, const platform::MachineSetup& setup) {
    exitFromMenuBar(script);
    RunResult run = runProgram(script, setup);
    EXPECT_TRUE(run.finished) << run.stopReason;
    return run;
}

platform::MachineSetup driveC(const std::string& directory) { return machineWith(false, {{'C', directory}}); }

platform::MachineSetup machineWith(bool mouse, std::vector<std::pair<char, std::string>> drives) {
    platform::MachineSetup setup;
    setup.mouse = mouse;
    // Slots count from 1 for drive A, so 'C' gives 67 - 65 + 1 = 3. Letters must be upper case for
    // this to hold.
    for (auto& [letter, dir] : drives) setup.driveDirectory[letter - 'A' + 1] = dir;
    return setup;
}

Script& exitFromMenuBar(Script& script) { return script.type("FEY").type(" "); }

Script& scanDrive(Script& script, char letter) {
    return script.type("FS").type(std::string(1, letter)).type(" ");
}

Script& search(Script& script, char kind, std::initializer_list<const char*> strings) {
    script.type("S").type(std::string(1, kind));
    for (const char* s : strings) script.line(s);
    return script.enter().escape();  // the empty line; Escape answers "press any key" and closes
}

Script& tagLists(Script& script, const std::string& letters) {
    return script.type("LT").type(letters).enter().escape();
}

// Each answer becomes a step of its own: "YN" adds two steps between the menu keys and the Escape.
Script& deleteTagged(Script& script, const std::string& answers) {
    script.type("FD");
    for (char answer : answers) script.type(std::string(1, answer));
    return script.escape();  // answers "press any key", then closes the Files menu
}

}  // namespace zelkor::test
