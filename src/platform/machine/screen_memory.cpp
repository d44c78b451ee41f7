/*
 * Holds the text screen's cells and its mode byte. The program gets the cells through videoMemory,
 * which restarts the idle watch and tells the host; screenCells does neither, so showing the
 * screen is not taken for activity.
 */
#include "platform/machine/screen_memory.h"

#include <cstring>

#include "platform/machine/host.h"
#include "platform/machine/idle_detector.h"

namespace zelkor::platform {

namespace {
std::uint8_t cells[kScreenBytes];
std::uint8_t mode = 3;
}  // namespace

std::uint8_t* videoMemory() {
    noteActivity();
    host().screenTouched();
    return cells;
}

const std::uint8_t* screenCells() { return cells; }

std::uint8_t videoMode() { return mode; }
void setVideoMode(std::uint8_t newMode) { mode = newMode; }

void resetScreenMemory() {
    for (int i = 0; i < kScreenBytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
}

}  // namespace zelkor::platform
