/*
 * Plays a list of steps against the machine layer, moving forward only when the program waits for
 * input. A wait runs steps until one delivers keys, characters or a click, and throws RunEnded if
 * none is left. An armed break is counted down separately, by the screen writes and file notices
 * between waits.
 */
#include "platform/scripted/scripted_host.h"

#include <algorithm>

#include "platform/machine/break_request.h"
#include "platform/machine/console.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"

namespace zelkor::platform {

ScreenImage screenImageNow() {
    ScreenImage image{};
    std::copy(screenCells(), screenCells() + kScreenBytes, image.begin());
    image.planeShown = planeInUse();
    // With no plane in use, image.plane keeps its default cells.
    if (image.planeShown) std::copy(planeCells(), planeCells() + kPlaneCellCount, image.plane.begin());
    return image;
}

ScriptedHost::ScriptedHost(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}

void ScriptedHost::waitForInput(Awaited what) {
    ++waits_;
    while (next_ < steps_.size()) {
        // next_ moves on before the step runs, so a step whose action throws still counts as used.
        ScriptStep& step = steps_[next_++];
        switch (step.kind) {
        case ScriptStep::Kind::snapshot: {
            snapshots_.push_back(Snapshot{step.label, screenImageNow(), cursorColumn(), cursorRow()});
            continue;
        }
        case ScriptStep::Kind::action:
            step.action();
            continue;
        case ScriptStep::Kind::breakInWork:
            // Holds one break at a time: a later step replaces one that has not yet arrived.
            armedBreak_ = step;
            continue;
        case ScriptStep::Kind::pointer:
            reportPointer(step.column, step.row);
            continue;
        case ScriptStep::Kind::click:
            reportPress(step.button, step.column, step.row);
            return;
        case ScriptStep::Kind::characters:
            for (char32_t c : step.characters) deliverCharacter(c);
            return;
        case ScriptStep::Kind::keys:
            for (std::size_t i = 0; i < step.keys.size(); ++i) {
                // The codes 0, 72 go out as one extended key 72; a 0 at the very end goes out as a
                // plain key.
                if (step.keys[i] == 0 && i + 1 < step.keys.size()) {
                    deliverExtendedKey(step.keys[++i]);
                } else {
                    deliverKey(step.keys[i]);
                }
            }
            return;
        }
    }
    throw RunEnded{-1, std::string("the script was used up while the program waited for ") +
                           awaitedName(what)};
}

void ScriptedHost::workPointPassed(WorkPoint point) {
    // The order matters: only a matching point lowers the count. A count of 2 passes the first
    // point and breaks at the second, leaving 0, so nothing is armed while the break is handled.
    if (armedBreak_.count == 0 || armedBreak_.point != point || --armedBreak_.count > 0) return;
    breakArrived(armedBreak_.status);
}

void ScriptedHost::endProgram(int status) {
    throw RunEnded{status, "the program ended itself with status " + std::to_string(status)};
}

}  // namespace zelkor::platform
