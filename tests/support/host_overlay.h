// A host laid over the installed one (the scripted host, as a rule) to see what no script step
// can: the program's writes while it works without waiting. Every call goes on to the host
// below; a watch overrides screenTouched (calling HostOverlay::screenTouched first) to look at
// the screen as a terminal would show it.
//   - layOver() installs the overlay, from a script's act step; the run's end uninstalls both.
//   - The overlay is owned by the test and must outlive the run.
#pragma once

#include <cstdlib>

#include "platform/machine/host.h"

namespace zelkor::test {

class HostOverlay : public platform::Host {
public:
    void layOver() {
        below_ = &platform::host();
        platform::installHost(this);
    }

    void takeInput() override { below_->takeInput(); }
    void waitForInput(platform::Awaited what) override { below_->waitForInput(what); }
    void screenTouched() override { below_->screenTouched(); }
    void fileTakenInHand() override { below_->fileTakenInHand(); }
    void bell() override { below_->bell(); }
    void pause(int milliseconds) override { below_->pause(milliseconds); }
    [[noreturn]] void endProgram(int status) override {
        below_->endProgram(status);
        std::abort();  // the host below never returns from it either
    }

private:
    platform::Host* below_ = nullptr;
};

}  // namespace zelkor::test
