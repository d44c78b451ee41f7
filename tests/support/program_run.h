// Runs the whole program on the scripted host and hands back what the user would have seen.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "platform/scripted/scripted_host.h"
#include "support/script.h"

namespace zelkor::test {

struct RunResult {
    bool finished = false;  // the program returned on its own
    int status = -1;        // its exit code, 130 after the break key
    std::string stopReason; // why the run stopped when it did not finish
    std::vector<platform::ScriptedHost::Snapshot> shots;
    platform::ScreenImage finalScreen{};
    int bells = 0;

    // The snapshot of that label; a test failure when there is none.
    const platform::ScreenImage& shot(const std::string& label) const;
};

// A fresh machine each run: the catalog and lists of an earlier run are released first.
RunResult runProgram(const Script& script, const platform::MachineSetup& setup = {});

// Most program tests end this way: the exit keys are appended (exitFromMenuBar), the script
// runs, and a run that did not end on its own is a test failure that says why.
RunResult runToExit(Script& script, const platform::MachineSetup& setup = {});

// The machine of most tests: given drives, with or without a mouse.
platform::MachineSetup machineWith(bool mouse, std::vector<std::pair<char, std::string>> drives = {});
// No mouse, and drive C the given directory.
platform::MachineSetup driveC(const std::string& directory);

// The keys that end the program from the menu bar: Files, Exit, yes, and a key for the
// closing screen.
Script& exitFromMenuBar(Script& script);

// Keys typed at the menu bar. Each leaves the bar waiting for its next choice.
Script& scanDrive(Script& script, char letter = 'C');
// kind F (first letters), P (partial name) or E (extension); the strings, then an empty line.
Script& search(Script& script, char kind, std::initializer_list<const char*> strings);
Script& tagLists(Script& script, const std::string& letters);
// Files, Delete files, the answers to each "delete (y/n)", and the key for "press any key".
Script& deleteTagged(Script& script, const std::string& answers);

}  // namespace zelkor::test
