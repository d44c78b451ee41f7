// The presenter: shows the 80 x 25 screen memory on a terminal through ncursesw.
//
// It keeps the frame it last sent (the front buffer) and, for each new frame, hands ncurses only
// the cells that differ from it, so a menu that opens costs bytes in proportion to the cells it
// covers. The mouse pointer is laid over the frame as its cell with the colours inverted; screen
// memory never holds it. A terminal smaller than 80 x 25 shows a notice asking for that size in
// place of the screen; a larger one shows the screen at its top left.
//
// One presenter exists at a time (ncurses keeps one current screen). The presenter never reads
// input: the terminal host reads the terminal's bytes itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelkor::platform {

// How attributes can be shown: 16 colours, 8 colours with bright foregrounds as bold, or none
// (a monochrome adapter's underline, bold and reverse).
enum class ColourDepth : std::uint8_t { sixteen, eight, mono };

// The terminal form of one attribute byte.
struct CellLook {
    std::int16_t pair = 0;  // colour pair; 0 in mono
    bool bold = false;
    bool blink = false;
    bool underline = false;
    bool reverse = false;
    bool blank = false;  // nothing can be seen: shown as a space
};

CellLook cellLook(std::uint8_t attribute, ColourDepth depth);

// The colour pairs a depth sets up (1..count; curses' own pair 0, the terminal's default colours,
// is never used) and each one's terminal colours in curses numbering (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 bright).
int colourPairCount(ColourDepth depth);
void pairColours(int pair, ColourDepth depth, int& foreground, int& background);

// The attribute the pointer shows on a cell: its colours exchanged, never invisible.
std::uint8_t pointerAttribute(std::uint8_t attribute);

constexpr int kFrameCells = 80 * 25;

// One frame as the terminal should show it: screen memory with the pointer laid over it.
// Each cell is its character code in the low byte and its attribute in the high byte.
struct FramePointer {
    bool shown = false;
    int column = 0, row = 0;  // 1-based screen cell
};
void composeFrame(const std::uint8_t* screenCells, const FramePointer& pointer,
                  std::uint16_t frame[kFrameCells]);

struct PresenterOptions {
    bool mono = false;             // show attributes as a monochrome adapter would
    const char* terminal = nullptr;  // terminfo name; null takes TERM from the environment
};

// Takes the terminal over: locale for UTF-8 (C.UTF-8 when the environment's is not, ASCII
// stand-ins when neither is), ncurses on the streams, raw keys without echo, the alternate
// screen, a cleared first frame. False with a one-line reason when the terminal cannot be used.
bool openPresenter(std::FILE* out, std::FILE* in, const PresenterOptions& options, std::string& error);

// Shows the frame; cursorColumn and cursorRow are 1-based screen cells.
void presentFrame(const std::uint8_t* screenCells, int cursorColumn, int cursorRow,
                  const FramePointer& pointer);

// The terminal changed its size: takes the new size; the next frame is drawn whole.
void presenterResized();

// The program was stopped and has been continued: the terminal's modes are set again and the
// next frame is drawn whole.
void presenterResumed();

// Whether the notice stands in place of the screen: from the moment the terminal is known to be
// smaller than 80 x 25 until the screen is drawn again once it is large enough. Input that
// arrives meanwhile answers nothing the user can see.
bool presenterShowsNotice();

void presenterBell();

// The bytes that give the terminal back (attributes reset, keypad off, cursor shown, alternate
// screen left), worked out at open so that a signal handler can write them as they are.
std::string presenterRestoreBytes();

// Leaves ncurses with the terminal as it was before openPresenter. Safe when not open.
void closePresenter();

}  // namespace zelkor::platform
