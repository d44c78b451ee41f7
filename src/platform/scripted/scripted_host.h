// The scripted host: tests and benchmarks run the real program with keys and clicks taken from
// a script, screen memory read back at chosen waits, a silent speaker and instant delays.
//
// Each time the program waits (see idle_detector.h), the host delivers the next input step: one key,
// a group of keys typed ahead, or a click. Snapshot and action steps in front of it run at the
// same wait. A script that is used up while the program waits ends the run with a reason that
// names what was awaited; so does the break key, with status 130. A break in work is armed at
// its wait and arrives later, in the middle of the work that follows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/host.h"
#include "platform/machine/screen_memory.h"
#include "platform/plane/plane_cells.h"

namespace zelkor::platform {

// The screen as a test reads it back: the PC's cells (the bytes, as screen memory lays them
// out) and, with host names, the character plane that the terminal would show instead.
struct ScreenImage : std::array<std::uint8_t, kScreenBytes> {
    bool planeShown = false;
    std::array<PlaneCell, kPlaneCellCount> plane{};
};

// The screen as it stands.
ScreenImage screenImageNow();

// Where long work lets a scripted break arrive: just after it took a file in hand (see
// break_request.h), or at a write to the screen (a scan's running counts).
enum class WorkPoint : std::uint8_t { fileInHand, screenWrite };

struct ScriptStep {
    enum class Kind : std::uint8_t { keys, characters, click, pointer, snapshot, action, breakInWork };
    Kind kind = Kind::keys;
    std::vector<std::uint8_t> keys;  // key codes; an extended key is 0 and its scan code
    std::u32string characters;       // typed characters, as a terminal delivers them with host names
    int column = 0, row = 0, button = 0;
    // A break in work: the status it ends the run with, at the count-th such point from the wait
    // where the step is reached.
    WorkPoint point = WorkPoint::fileInHand;
    int count = 0, status = 0;
    std::string label;               // a snapshot's name
    std::function<void()> action;    // runs at the wait, e.g. a change behind the program's back
};

// Thrown by endProgram and by a script used up at a wait; caught by whoever started the run.
struct RunEnded {
    int status;           // 130 for the break key, -1 when the script ran dry
    std::string reason;
};

class ScriptedHost final : public Host {
public:
    explicit ScriptedHost(std::vector<ScriptStep> steps);

    void takeInput() override {}
    void waitForInput(Awaited what) override;
    void screenTouched() override { workPointPassed(WorkPoint::screenWrite); }
    void fileTakenInHand() override { workPointPassed(WorkPoint::fileInHand); }
    void bell() override { ++bells_; }
    void pause(int milliseconds) override { pausedMs_ += milliseconds; }
    [[noreturn]] void endProgram(int status) override;

    struct Snapshot {
        std::string label;
        ScreenImage screen;
        int cursorColumn, cursorRow;  // console cursor, relative to the clipping window
    };
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }
    int bells() const { return bells_; }
    long pausedMs() const { return pausedMs_; }
    int waits() const { return waits_; }
    std::size_t stepsLeft() const { return steps_.size() - next_; }

private:
    void workPointPassed(WorkPoint point);

    std::vector<ScriptStep> steps_;
    ScriptStep armedBreak_;  // count 0: none armed
    std::size_t next_ = 0;
    std::vector<Snapshot> snapshots_;
    int bells_ = 0;
    long pausedMs_ = 0;
    int waits_ = 0;
};

}  // namespace zelkor::platform
