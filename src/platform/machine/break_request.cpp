#include "platform/machine/break_request.h"

#include <atomic>

#include "platform/disk/event_log.h"
#include "platform/machine/console.h"
#include "platform/machine/host.h"

namespace zelkor::platform {

namespace {

// Read by signal handlers, on whatever thread the signal lands: lock-free atomics.
std::atomic<bool> inHand{false};
std::atomic<int> keptStatus{0};  // 0: none kept
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Does not return: the host ends the run. The lines a deletion logged before the break reach the
// disk as they would at the end of its list.
void endRun(int status) {
    inHand.store(false);
    syncEventLog();
    if (status == 130) {
        writeText("^C");
        writeLineEnd();
    }
    host().endProgram(status);
}

// No file in hand from here on; a break kept until now ends the run. The order matters: a
// signal that lands between the two finds no file in hand and ends the run itself.
void leaveFileInHand() {
    inHand.store(false);
    int status = keptStatus.exchange(0);
    if (status != 0) endRun(status);
}

}  // namespace

void atFileBoundary() {
    leaveFileInHand();
    inHand.store(true);
    host().fileTakenInHand();
}

bool nextFileInHand() {
    if (keptStatus.load() != 0) return false;
    inHand.store(true);
    host().fileTakenInHand();
    return true;
}

void breakArrived(int status) {
    if (inHand.load()) {
        keepBreak(status);
    } else {
        endRun(status);
    }
}

bool fileInHand() { return inHand.load(); }

void keepBreak(int status) {
    int none = 0;
    keptStatus.compare_exchange_strong(none, status);  // the first break counts
}

void inputAwaited() { leaveFileInHand(); }

void resetBreaks() {
    inHand.store(false);
    keptStatus.store(0);
}

}  // namespace zelkor::platform
