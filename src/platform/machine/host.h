// The machine under the program: a terminal in real use, a script in tests and benchmarks.
//
// The console, the keyboard buffer and the mouse driver are the same code on both; a Host only
// brings input in, shows the screen memory, rings and pauses. Exactly one host is installed
// while the program runs; it is owned by whoever installed it (main, or a test harness).
#pragma once

#include <cstdint>

namespace zelkor::platform {

// What the program is waiting for when it idles: named in a scripted run that ran dry.
enum class Awaited : std::uint8_t {
    key,          // a blocking key read
    keyPoll,      // polling for a pending key
    buttonPoll,   // polling the mouse driver for a button press
};

const char* awaitedName(Awaited what);

class Host {
public:
    virtual ~Host() = default;

    // Takes in what has arrived, without waiting: keys through deliverKey, pointer reports
    // through the mouse driver's report functions.
    virtual void takeInput() = 0;

    // The program polls without finding anything: show the screen and wait a little for input
    // (terminal), or deliver the next step of the script (scripted host).
    virtual void waitForInput(Awaited what) = 0;

    // The program wrote to the screen while working; a terminal presents it at most every 50 ms.
    virtual void screenTouched() = 0;

    // Long work has taken a file in hand (see break_request.h): a scripted host may let a break
    // arrive here; a terminal's breaks come by signal.
    virtual void fileTakenInHand() {}

    virtual void bell() = 0;
    virtual void pause(int milliseconds) = 0;

    // Ends the run from wherever the program is (the break key). Does not return.
    [[noreturn]] virtual void endProgram(int status) = 0;
};

void installHost(Host* host);  // null uninstalls
Host& host();                  // the installed host; a program run without one is a fault

}  // namespace zelkor::platform
