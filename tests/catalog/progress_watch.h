// Watches the scan's progress window while the program works without waiting, which no script
// step can see: a host laid over the scripted host records the window each time a directory's
// counts stand complete in it, as a terminal would show them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/host_overlay.h"

namespace zelkor::test {

class ProgressWatch final : public HostOverlay {
public:
    // The two rows of the progress window after each directory read, in the order read.
    struct Counts {
        std::string top, bottom;
        int pointerLevel;  // the mouse driver's visibility level meanwhile (drawn only at 0)
    };

    // Laid over the host in place by layOver (host_overlay.h), from a script's act step.

    // Runs once, when the counts of the first directory (the root) stand complete.
    void afterRoot(std::function<void()> action) { afterDirectories(1, std::move(action)); }
    // Runs once, when the counts of that many directories stand complete. The watch sees them
    // at the program's next write, which comes after the next directory has been read.
    void afterDirectories(std::size_t read, std::function<void()> action) {
        actAfter_ = read;
        action_ = std::move(action);
    }

    const std::vector<Counts>& states() const { return states_; }

    void screenTouched() override;

private:
    std::vector<Counts> states_;
    std::size_t actAfter_ = 0;
    std::function<void()> action_;
};

}  // namespace zelkor::test
