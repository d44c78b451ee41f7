// The PC text screen's memory: 80 x 25 cells of (code page 437 character, attribute), 4000 bytes.
//
// The cell at 0-based column c and row r starts at byte (r * 80 + c) * 2. The window stack and
// the console write only here; presenters read it to show it.
#pragma once

#include <cstdint>

namespace zelkor::platform {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;
constexpr std::uint8_t kMonoVideoMode = 7;

// The program's way to the cells (the window stack and the console): every access is
// activity for the idle detector and lets a working program's screen be shown.
std::uint8_t* videoMemory();

// A presenter's or a test's read of the cells; no side effect.
const std::uint8_t* screenCells();

// The BIOS video-mode byte: 7 for a monochrome display, 3 for colour.
std::uint8_t videoMode();
void setVideoMode(std::uint8_t mode);

// Fresh machine: every cell a light grey blank.
void resetScreenMemory();

}  // namespace zelkor::platform
