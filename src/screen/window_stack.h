// The window stack: up to 30 framed, optionally shadowed text windows over window 0, the whole
// screen. Opening a window saves the cells it covers (its shadow included) and paints it straight
// into the screen's cells; closing the top window puts the saved cells back and gives the console
// the clipping window, colours and cursor of the window below.
//
// The stack owns the saved cells of every open window (with host names, their character plane
// cells as well). Misuse (a 31st window, no heap for the
// saved cells, closing window 0) is reported by a line in the current window and a beep; the
// caller is not told and goes on as if the operation had succeeded.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/plane/plane_cells.h"

namespace zelkor::screen {

constexpr int kMaxWindows = 30;

struct WindowRecord {
    std::uint8_t left, top, right, bottom;  // 0-based window rectangle
    std::uint8_t attribute;                 // background << 4 | foreground
    std::uint8_t frameStyle;                // 0 none, 1-9 a row of the frame styles
    std::uint8_t cursorX, cursorY;          // console cursor when the next window was opened
    std::uint8_t shadowKind;                // 0 none, 1 left and below, 2 right and below
};

// The stack itself: entry 0 is the whole screen, entry w the w-th window opened above it;
// windowCount is the index of the top window, 0-30.
extern WindowRecord windowRecords[kMaxWindows + 1];
extern std::uint8_t windowCount;

void windowStackStartup();
void initWindowStack(int foreground, int background);

// Corners are 1-based screen columns and rows, in either order.
void openWindow(int left, int top, int right, int bottom, int foreground, int background,
                int frameStyle, int shadowKind);
void closeWindow();

// Position 0-2: top border centred, left, right; 3-5 the same on the bottom border.
void writeWindowTitle(std::string_view text, int position, std::uint8_t attribute);

std::uint8_t colorAttr(int background, int foreground);
void errorBeep(int count);

// Direct cell access, 0-based; runs go on from column 79 to column 0 of the next row and
// stop at the end of the screen.
void readScreenCells(int column, int row, int count, std::uint8_t* buffer);
void writeScreenCells(int column, int row, int count, const std::uint8_t* buffer);
void writeScreenText(int column, int row, std::uint8_t attribute, std::string_view text);
// The same runs on the character plane (host names), which the stack saves and restores beside
// the PC's cells; writeScreenText writes both.
void readPlaneCells(int column, int row, int count, platform::PlaneCell* buffer);
void writePlaneCells(int column, int row, int count, const platform::PlaneCell* buffer);

}  // namespace zelkor::screen
