// Console output: the clipping window, the cursor and the attribute over the screen memory.
#include "platform/machine/console.h"
#include "platform/machine/machine_services.h"

#include <cstring>

#include "platform/base/cp437.h"
#include "platform/machine/host.h"
#include "platform/machine/screen_memory.h"
#include "platform/plane/plane_cells.h"

namespace zelkor::platform {

namespace {

struct ConsoleState {
    int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;  // 1-based screen
    int column = 1, row = 1;                                              // 1-based in window
    std::uint8_t attribute = 0x07;
};
ConsoleState console;

int windowWidth() { return console.right - console.left + 1; }
int windowHeight() { return console.bottom - console.top + 1; }

int cellIndex(int screenColumn, int screenRow) { return (screenRow - 1) * kScreenColumns + (screenColumn - 1); }

std::uint8_t* cellAt(std::uint8_t* memory, int screenColumn, int screenRow) {
    return memory + cellIndex(screenColumn, screenRow) * 2;
}

// With host names each cell is written twice: as the PC's code and on the character plane.
void storeCell(std::uint8_t* memory, int screenColumn, int screenRow, std::uint8_t code, std::uint8_t attribute) {
    std::uint8_t* cell = cellAt(memory, screenColumn, screenRow);
    cell[0] = code;
    cell[1] = attribute;
    if (planeInUse()) {
        planeMemory()[cellIndex(screenColumn, screenRow)] =
            PlaneCell{Glyph{cp437ToUnicode(code), {}}, attribute, 1};
    }
}

// Without the character plane a row is filled in one pass (the scan's progress window scrolls
// after every directory).
void fillRow(std::uint8_t* memory, int screenRow) {
    if (planeInUse()) {
        for (int c = console.left; c <= console.right; ++c) storeCell(memory, c, screenRow, ' ', console.attribute);
        return;
    }
    std::uint8_t* cell = cellAt(memory, console.left, screenRow);
    for (int c = console.left; c <= console.right; ++c, cell += 2) {
        cell[0] = ' ';
        cell[1] = console.attribute;
    }
}

void scrollUp(std::uint8_t* memory) {
    int width = windowWidth();
    for (int r = console.top; r < console.bottom; ++r) {
        std::memmove(cellAt(memory, console.left, r), cellAt(memory, console.left, r + 1),
                     static_cast<std::size_t>(width) * 2);
        if (planeInUse()) {
            std::memmove(planeMemory() + cellIndex(console.left, r), planeMemory() + cellIndex(console.left, r + 1),
                         static_cast<std::size_t>(width) * sizeof(PlaneCell));
        }
    }
    fillRow(memory, console.bottom);
}

void newRow(std::uint8_t* memory) {
    if (console.row < windowHeight()) {
        ++console.row;
    } else {
        scrollUp(memory);
    }
}

// The PC console wraps at once: the cursor never rests beyond the right edge.
void advance(std::uint8_t* memory) {
    if (++console.column > windowWidth()) {
        console.column = 1;
        newRow(memory);
    }
}

void put(std::uint8_t* memory, std::uint8_t code) {
    switch (code) {
    case 7:
        startTone(800);
        stopTone();
        return;
    case 8:
        if (console.column > 1) --console.column;
        return;
    case 10:
        newRow(memory);
        return;
    case 13:
        console.column = 1;
        return;
    default:
        break;
    }
    storeCell(memory, console.left + console.column - 1, console.top + console.row - 1, code, console.attribute);
    advance(memory);
}

// A shown cell of host text on the plane, with its stand-in among the PC's codes. A wide
// character that the row has one cell left for goes to the next row, that cell left blank.
void putShown(std::uint8_t* memory, const ShownCell& shown, std::uint8_t attribute) {
    if (shown.width == 2 && console.column == windowWidth()) {
        storeCell(memory, console.left + console.column - 1, console.top + console.row - 1, ' ', attribute);
        advance(memory);
    }
    std::uint8_t code = '?';
    if (shown.width != 1 || !unicodeToCp437(shown.glyph.character, code) || code < 32) code = '?';
    const std::uint8_t halves[2][2] = {{1, 1}, {2, 0}};  // the widths of a narrow and of a wide one
    for (int i = 0; i < shown.width; ++i) {
        int column = console.left + console.column - 1, row = console.top + console.row - 1;
        storeCell(memory, column, row, code, attribute);
        if (planeInUse()) {
            planeMemory()[cellIndex(column, row)] = PlaneCell{shown.glyph, attribute, halves[shown.width - 1][i]};
        }
        advance(memory);
    }
}

bool actsOn(std::uint8_t code) { return code == 7 || code == 8 || code == 10 || code == 13; }

// Writes bytes as put would one at a time: the codes put acts on, and every byte while the
// character plane is in use, go through it; the others a row's part at a time (the scan writes
// its counts after every directory).
void putRun(std::uint8_t* memory, std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (planeInUse() || actsOn(static_cast<std::uint8_t>(bytes[i]))) {
            put(memory, static_cast<std::uint8_t>(bytes[i++]));
            continue;
        }
        const auto room = static_cast<std::size_t>(windowWidth() - console.column + 1);
        std::size_t end = i;
        while (end < bytes.size() && end - i < room && !actsOn(static_cast<std::uint8_t>(bytes[end]))) ++end;
        std::uint8_t* cell = cellAt(memory, console.left + console.column - 1, console.top + console.row - 1);
        for (std::size_t k = i; k < end; ++k) {
            *cell++ = static_cast<std::uint8_t>(bytes[k]);
            *cell++ = console.attribute;
        }
        console.column += static_cast<int>(end - i) - 1;
        advance(memory);
        i = end;
    }
}

}  // namespace

void consoleStartup() { console = ConsoleState{}; }

void setConsoleWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
        top > bottom) {
        return;
    }
    console.left = left;
    console.top = top;
    console.right = right;
    console.bottom = bottom;
    console.column = 1;
    console.row = 1;
}

void clearConsoleWindow() {
    std::uint8_t* memory = videoMemory();
    for (int r = console.top; r <= console.bottom; ++r) fillRow(memory, r);
    console.column = 1;
    console.row = 1;
}

void moveCursor(int column, int row) {
    if (column < 1 || row < 1 || column > windowWidth() || row > windowHeight()) return;
    console.column = column;
    console.row = row;
}

int cursorColumn() { return console.column; }
int cursorRow() { return console.row; }
int consoleWindowWidth() { return windowWidth(); }
int consoleWindowLeft() { return console.left; }
int consoleWindowTop() { return console.top; }

void setTextColor(int colour) {
    int foreground = colour & 0x0F;
    int blink = (colour & 0xF0) != 0 ? 0x80 : 0;
    console.attribute = static_cast<std::uint8_t>((console.attribute & 0x70) | foreground | blink);
}

void setTextBackground(int colour) {
    console.attribute = static_cast<std::uint8_t>((console.attribute & 0x8F) | ((colour & 0x07) << 4));
}

std::uint8_t textAttribute() { return console.attribute; }

void writeChar(std::uint8_t code) { put(videoMemory(), code); }

void writeText(std::string_view text) { putRun(videoMemory(), text); }

// The scan writes its counts after every directory, so the digits are made here rather than by
// the C library's formatting.
void writeNumber(long value, int width) {
    char digits[24];
    std::size_t n = 0;
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[sizeof digits - 1 - n++] = '-';
    std::uint8_t* memory = videoMemory();
    for (int i = static_cast<int>(n); i < width; ++i) put(memory, ' ');
    putRun(memory, {digits + sizeof digits - n, n});
}

void writeShownCells(const ShownCell* cells, std::size_t count) {
    std::uint8_t* memory = videoMemory();
    const std::uint8_t escape = escapeAttribute(console.attribute, videoMode() == kMonoVideoMode);
    for (std::size_t i = 0; i < count; ++i) putShown(memory, cells[i], cells[i].escaped ? escape : console.attribute);
}

void writeLineEnd() {
    std::uint8_t* memory = videoMemory();
    put(memory, 13);
    put(memory, 10);
}

void selectMonoMode() {
    setVideoMode(kMonoVideoMode);
    console.left = 1;
    console.top = 1;
    console.right = kScreenColumns;
    console.bottom = kScreenRows;
    console.attribute = 0x07;
    clearConsoleWindow();
}

}  // namespace zelkor::platform
