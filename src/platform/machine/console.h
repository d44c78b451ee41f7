// The text console: a clipping window over the screen memory, a cursor inside it, the current
// attribute, text output with wrapping and scrolling, and keyboard input.
//
// Coordinates given to setConsoleWindow are 1-based screen columns 1-80 and rows 1-25; cursor
// positions are 1-based and relative to the clipping window. Console operations do not fail.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/text.h"
#include "platform/plane/shown_cells.h"

namespace zelkor::platform {

// Machine start: whole-screen window, light grey on black, cursor at the top left.
void consoleStartup();

void setConsoleWindow(int left, int top, int right, int bottom);  // empty or off-screen: ignored
void clearConsoleWindow();
void moveCursor(int column, int row);  // clamped into the window
int cursorColumn();
int cursorRow();
int consoleWindowWidth();  // columns of the clipping window
// The clipping window's top-left cell in 1-based screen columns and rows: a presenter puts the
// terminal's cursor at this origin plus the window-relative cursor.
int consoleWindowLeft();
int consoleWindowTop();

// Foreground 0-15; bits 4-7 of the value give the blink bit (128 is blinking black).
void setTextColor(int colour);
void setTextBackground(int colour);  // 0-7
std::uint8_t textAttribute();

// Output at the cursor in the current attribute. Codes 7 (bell), 8 (left, not past the edge),
// 10 (next row) and 13 (column 1) act; every other code shows its glyph. Output wraps at the
// window's right edge and scrolls the window's contents up below its bottom row.
void writeChar(std::uint8_t code);
void writeText(std::string_view text);
void writeNumber(long value, int width);  // decimal, right-aligned in width (0: no padding)
void writeLineEnd();

// Host text at the cursor, as the character plane shows it (shown_cells.h): escapes in the
// escape colour, a wide character in two cells (never split by the window's edge: the last cell
// of a row stays blank instead). The PC's cells get '?' where code page 437 has no glyph.
void writeShownCells(const ShownCell* cells, std::size_t count);

// Keyboard. An extended key arrives as 0 at one read and its scan code at the next.
std::uint8_t readKey();  // waits
bool keyPressed();       // never waits for long

// Line input with echo: printable codes appended, 8 removes the last, 27 clears the line,
// 13 ends it and moves the cursor to the start of the next row. Up to 126 characters.
Text readLine();
constexpr int kMaxLineInput = 126;

// Monochrome 80 x 25 text mode: clears the screen, the whole screen becomes the window.
void selectMonoMode();

}  // namespace zelkor::platform
