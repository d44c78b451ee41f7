/*
 * Keeps a non-owning pointer to the current host, which installHost replaces and host() hands out
 * by reference.
 */
#include "platform/machine/host.h"

#include <cstdio>
#include <cstdlib>

namespace zelkor::platform {

namespace {
Host* installed = nullptr;
}

const char* awaitedName(Awaited what) {
    switch (what) {
    case Awaited::key: return "a key (blocking key read)";
    case Awaited::keyPoll: return "a key (polling for a pending key)";
    case Awaited::buttonPoll: return "a mouse click (polling the buttons)";
    }
    // Reached only by a value outside the enumerators.
    return "input";
}

void installHost(Host* host) { installed = host; }

Host& host() {
    // Aborting here means callers need no null check.
    if (installed == nullptr) {
        std::fputs("zelkor: the program ran without a host\n", stderr);
        std::abort();
    }
    return *installed;
}

}  // namespace zelkor::platform
