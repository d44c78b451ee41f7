// Every kind of wait of the program, each reached from the start over one fixture machine, so
// that a fault (the break key, keys typed ahead, control keys) can be tried at each in turn.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/machine_setup.h"
#include "support/fixture_tree.h"
#include "support/program_run.h"
#include "support/script.h"

namespace zelkor::test {

// Drive C holds TMP1.TXT, KEEP.DAT, SUB/TMP2.TXT and SUB/KEEP.DAT; drive D the report OLD.TXT
// and a directory SUBDIR.
struct WaitsMachine {
    FixtureTree c, d;
    WaitsMachine();
    platform::MachineSetup setup(bool mouse) const;
    std::vector<std::string> wholeTrees() const;  // both drives, to compare before and after
};

enum class Input { keys, mouse };

struct ProgramWait {
    std::string name;
    Input input;
    std::function<void(Script&)> reach;  // from the program's start up to the wait
    std::string shows;                   // a text on the screen while the program waits there
};

const std::vector<ProgramWait>& programWaits();
const ProgramWait& programWait(const std::string& name);

// For parameterised tests over the waits: the name as printed, and as a test name.
void PrintTo(const ProgramWait& wait, std::ostream* out);
std::string waitTestName(const ProgramWait& wait);

}  // namespace zelkor::test
