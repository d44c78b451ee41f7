/*
 * Stacks text windows by copying the covered screen cells aside before painting over them.
 * openWindow stores the console cursor in the record below, saves the cells, paints, then narrows
 * the clipping window; closeWindow puts the cells back and takes colours, clipping and cursor from
 * the record beneath. Both get the saved rectangle from saveRectOf, so an open window's corners
 * and shadow kind must not change. windowCount indexes the records and both sets of buffers alike.
 * initWindowStack has to run before the first openWindow, since closing the lowest window returns
 * to record 0.
 */
#include "screen/window_stack.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/machine/console.h"
#include "platform/machine/machine_services.h"
#include "platform/machine/screen_memory.h"

namespace zelkor::screen {

// Entries above windowCount are left over from closed windows; the next openWindow overwrites
// them.
WindowRecord windowRecords[kMaxWindows + 1];
std::uint8_t windowCount = 0;

namespace {

// Per style 1-9: top-left, top-right, bottom-left, bottom-right, horizontal, left, right.
std::uint8_t frameStyles[10][7] = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xB3},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDD, 0xDE},
    {' ', ' ', ' ', ' ', ' ', ' ', ' '},  // filled by windowStackStartup
    {' ', ' ', ' ', ' ', ' ', ' ', ' '},  // filled by windowStackStartup
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},
};

std::vector<std::uint8_t> saveBuffers[kMaxWindows + 1];  // window 0 has none
std::vector<platform::PlaneCell> planeBuffers[kMaxWindows + 1];  // with host names only

// The cells to save, 0-based with both ends included. The corners are int because a left shadow
// beside column 0 gives left = -1, which the byte fields of WindowRecord cannot hold.
struct SaveRect {
    int left, top, right, bottom;
    int columns() const { return right - left + 1; }
    int rows() const { return bottom - top + 1; }
    std::size_t bytes() const { return static_cast<std::size_t>(columns() * rows() * 2); }
    std::size_t rowOffset(int row) const { return static_cast<std::size_t>((row - top) * columns()); }  // in cells
};

// The shadow lies outside the window, so it widens the rectangle by one column on its side and one
// row below. A window over columns 9-19 and rows 4-9 with shadow 2 saves columns 9-20 and rows
// 4-10: 12 * 7 * 2 = 168 bytes.
SaveRect saveRectOf(int left, int top, int right, int bottom, int shadowKind) {
    switch (shadowKind) {
    case 1: return SaveRect{left - 1, top, right, bottom + 1};
    case 2: return SaveRect{left, top, right + 1, bottom + 1};
    default: return SaveRect{left, top, right, bottom};
    }
}

void reportMisuse(std::string_view message) {
    platform::writeText(message);
    platform::writeLineEnd();
    errorBeep(4);
}

// Turns the 0-based record into the console's 1-based window, leaving out the border of a framed
// one. Columns 9-19 and rows 4-9 become 11, 6, 19, 9 with a frame and 10, 5, 20, 10 without.
void setClipping(const WindowRecord& w) {
    if (w.frameStyle != 0) {
        platform::setConsoleWindow(w.left + 2, w.top + 2, w.right, w.bottom);
    } else {
        platform::setConsoleWindow(w.left + 1, w.top + 1, w.right + 1, w.bottom + 1);
    }
}

// Builds each row as a string as wide as the window, border included. A framed window one row high
// gets the top border only, because the top test comes first; in one a single column wide, the
// right-hand character replaces the left.
void paint(const WindowRecord& w) {
    int width = w.right - w.left + 1;
    const std::uint8_t* style = frameStyles[w.frameStyle];
    std::string row(static_cast<std::size_t>(width), ' ');
    for (int r = w.top; r <= w.bottom; ++r) {
        if (w.frameStyle != 0) {
            bool edge = r == w.top || r == w.bottom;
            char fill = static_cast<char>(edge ? style[4] : ' ');
            row.assign(static_cast<std::size_t>(width), fill);
            if (r == w.top) {
                row.front() = static_cast<char>(style[0]);
                row.back() = static_cast<char>(style[1]);
            } else if (r == w.bottom) {
                row.front() = static_cast<char>(style[2]);
                row.back() = static_cast<char>(style[3]);
            } else {
                row.front() = static_cast<char>(style[5]);
                row.back() = static_cast<char>(style[6]);
            }
        }
        writeScreenText(w.left, r, w.attribute, row);
    }
}

void paintShadow(const WindowRecord& w) {
    constexpr std::uint8_t kShadow = 0x07;  // blanks in light grey on black show as black cells
    int width = w.right - w.left + 1;
    int stripLeft = w.shadowKind == 1 ? w.left - 1 : w.left + 1;
    int sideColumn = w.shadowKind == 1 ? w.left - 1 : w.right + 1;
    // The strip is as wide as the window but shifted one column towards the shadow: for columns
    // 9-19 it covers 10-20 with shadow 2, and 8-18 with shadow 1. The side column starts one row
    // below the top, which gives the same offset downwards.
    writeScreenText(stripLeft, w.bottom + 1, kShadow, std::string(static_cast<std::size_t>(width), ' '));
    for (int r = w.top + 1; r <= w.bottom; ++r) writeScreenText(sideColumn, r, kShadow, " ");
}

}  // namespace

void windowStackStartup() {
    for (int i = 0; i < 7; ++i) {
        frameStyles[5][i] = 0x08;
        frameStyles[6][i] = 0x0A;
    }
    if (platform::videoMode() == platform::kMonoVideoMode) platform::selectMonoMode();
}

void initWindowStack(int foreground, int background) {
    platform::setTextColor(foreground);
    platform::setTextBackground(background);
    windowRecords[0] = WindowRecord{0, 0, 79, 24,
                                    static_cast<std::uint8_t>((background << 4) | foreground), 0,
                                    static_cast<std::uint8_t>(platform::cursorColumn()),
                                    static_cast<std::uint8_t>(platform::cursorRow()), 0};
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    for (auto& buffer : saveBuffers) std::vector<std::uint8_t>().swap(buffer);
    for (auto& buffer : planeBuffers) std::vector<platform::PlaneCell>().swap(buffer);
    windowCount = 0;
}

void openWindow(int left, int top, int right, int bottom, int foreground, int background,
                int frameStyle, int shadowKind) {
    int l = left - 1, t = top - 1, r = right - 1, b = bottom - 1;
    // The corners must be in order before saveRectOf, or columns() and rows() could come out zero
    // or negative.
    if (t > b) std::swap(t, b);
    if (l > r) std::swap(l, r);
    // The frame style table has rows 0-9 only: any other style is drawn as no frame at all.
    if (frameStyle < 0 || frameStyle > 9) frameStyle = 0;
    SaveRect save = saveRectOf(l, t, r, b, shadowKind);
    // Both refusals come before the record, the colours or windowCount change, so the stack stays
    // as it was.
    if (windowCount + 1 > kMaxWindows) {
        reportMisuse("Too many Windows!");
        return;
    }
    if (platform::largestFreeBlock() < save.bytes()) {
        reportMisuse("Not enough Heap space!");
        return;
    }
    // Taken while the lower window's clipping is still in force, which closeWindow sets again
    // before it moves the cursor back.
    WindowRecord& below = windowRecords[windowCount];
    below.cursorX = static_cast<std::uint8_t>(platform::cursorColumn());
    below.cursorY = static_cast<std::uint8_t>(platform::cursorRow());
    int w = ++windowCount;
    platform::setTextColor(foreground);
    platform::setTextBackground(background);
    // The corners are narrowed to bytes here, and closeWindow works out its rectangle from them,
    // so they must fit 0-255 after the step to 0-based. The cursor fields stay 0 until another
    // window opens above.
    windowRecords[w] = WindowRecord{static_cast<std::uint8_t>(l), static_cast<std::uint8_t>(t),
                                    static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(b),
                                    static_cast<std::uint8_t>((background << 4) | foreground),
                                    static_cast<std::uint8_t>(frameStyle), 0, 0,
                                    static_cast<std::uint8_t>(shadowKind)};
    std::vector<std::uint8_t>& buffer = saveBuffers[w];
    // Cells off the screen are skipped by readScreenCells and keep this zero. writeScreenCells
    // skips the same ones on closing, so the filler is not shown: a shadow below row 24 is such a
    // case.
    buffer.assign(save.bytes(), 0);
    for (int row = save.top; row <= save.bottom; ++row) {
        readScreenCells(save.left, row,  save.columns(),
                        buffer.data() + static_cast<std::size_t>((row - save.top) * save.columns() * 2));
    }
    // Has to be done before paint as well, since writeScreenText changes the plane along with the
    // screen memory.
    if (platform::planeInUse()) {
        std::vector<platform::PlaneCell>& cells = planeBuffers[w];
        cells.assign(save.bytes() / 2, platform::PlaneCell{});
        for (int row = save.top; row <= save.bottom; ++row) {
            readPlaneCells(save.left, row, save.columns(), cells.data() + save.rowOffset(row));
        }
    }
    paint(windowRecords[w]);
    if (shadowKind == 1 || shadowKind == 2) paintShadow(windowRecords[w]);
    setClipping(windowRecords[w]);
    platform::moveCursor(1, 1);
}

void closeWindow() {
    if (windowCount == 0) {
        reportMisuse("No Window To Remove!");
        return;
    }
    int w = windowCount;
    const WindowRecord& closing = windowRecords[w];
    SaveRect save = saveRectOf(closing.left, closing.top, closing.right, closing.bottom, closing.shadowKind);
    std::vector<std::uint8_t>& buffer = saveBuffers[w];
    for (int row = save.top; row <= save.bottom; ++row) {
        writeScreenCells(save.left, row, save.columns(),
                         buffer.data() + static_cast<std::size_t>((row - save.top) * save.columns() * 2));
    }
    std::vector<std::uint8_t>().swap(buffer);
    // writeScreenCells leaves the plane alone, so it is restored separately. planeBuffers[w] is
    // filled only if the plane was in use at opening, so that must not change while a window is
    // open.
    if (platform::planeInUse()) {
        std::vector<platform::PlaneCell>& cells = planeBuffers[w];
        for (int row = save.top; row <= save.bottom; ++row) {
            writePlaneCells(save.left, row, save.columns(), cells.data() + save.rowOffset(row));
        }
        std::vector<platform::PlaneCell>().swap(cells);
    }
    windowCount = static_cast<std::uint8_t>(w - 1);
    const WindowRecord& back = windowRecords[windowCount];
    // Splits the attribute again: 0x1F gives foreground 15 and background 1.
    platform::setTextColor(back.attribute & 0x0F);
    platform::setTextBackground(back.attribute >> 4);
    setClipping(back);
    platform::moveCursor(back.cursorX, back.cursorY);
}

// Writes over the border of the top window, or over row 0 or 24 of the screen when none is open.
// The text is cut at 80 characters but not at the window's edges, and cells beyond those are not
// in the window's save buffer; between the aligned margins there is room for right - left - 3
// characters.
void writeWindowTitle(std::string_view text, int position, std::uint8_t attribute) {
    std::string_view t = text.substr(0, text.size() < 80 ? text.size() : 80);
    int n = static_cast<int>(t.size());
    const WindowRecord& w = windowRecords[windowCount];
    // For columns 10-30 and 5 characters this gives 11 + 15 / 2 = 18, so the title covers 18-22
    // with 7 border cells on either side. Aligned left it would start at 12, aligned right at 24,
    // each leaving one border cell next to the corner.
    int centred = w.left + 1 + (w.right - w.left - n) / 2;  // C++ division rounds toward zero
    int leftAligned = w.left + 2;
    int rightAligned = w.right - n - 1;
    switch (position) {
    case 0: writeScreenText(centred, w.top, attribute, t); break;
    case 1: writeScreenText(leftAligned, w.top, attribute, t); break;
    case 2: writeScreenText(rightAligned, w.top, attribute, t); break;
    case 3: writeScreenText(centred, w.bottom, attribute, t); break;
    case 4: writeScreenText(leftAligned, w.bottom, attribute, t); break;
    case 5: writeScreenText(rightAligned, w.bottom, attribute, t); break;
    default: break;
    }
}

std::uint8_t colorAttr(int background, int foreground) {
    // Background 1 and foreground 15 give 31 (0x1F); a sum past 255 wraps, so background 16 counts
    // as 0.
    return static_cast<std::uint8_t>((background * 16 + foreground) % 256);
}

// Each round asks for 60 + 20 + 100 = 180 ms of delay, so the 4 rounds of reportMisuse add up to
// 720 ms. A count of zero or less makes no sound.
void errorBeep(int count) {
    for (int i = 0; i < count; ++i) {
        platform::stopTone();
        platform::startTone(880);
        platform::delayMs(60);
        platform::stopTone();
        platform::delayMs(20);
        platform::startTone(440);
        platform::delayMs(100);
        platform::stopTone();
    }
}


}  // namespace zelkor::screen
