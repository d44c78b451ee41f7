#include "platform/terminal/plane_presenter.h"

#include <cwchar>

#include "platform/base/cp437.h"
#include "platform/machine/screen_memory.h"
#include "platform/terminal/presenter_frame.h"

namespace zelkor::platform {

namespace {

PlaneCell front[kPlaneCellCount];  // what the terminal holds, as the last frame sent it

// What the terminal can draw of a cell: its character and the marks its library knows as
// combining; else a code page 437 glyph's ASCII stand-in, as the other presenter has it, or '?'
// for each cell. A cell whose mark cannot be drawn, and the '?' of a character that cannot, go
// out in the escape colour: a name never shows like another without the screen saying so.
void drawPlaneCell(int column, int row, const PlaneCell& cell) {
    char32_t c = cell.glyph.character;
    bool drawable = terminalShowsUnicode() ? wcwidth(static_cast<wchar_t>(c)) == cell.width : c < 0x80;
    // Asked only of a cell that cannot be drawn as it is: most cells of a frame can.
    auto escape = [&cell] { return escapeAttribute(cell.attribute, videoMode() == kMonoVideoMode); };
    std::uint8_t attribute = cell.attribute;
    wchar_t text[kMostMarks + 2] = {};
    if (!drawable && cell.width == 1) {
        std::uint8_t code = 0;
        if (unicodeToCp437(c, code)) {
            text[0] = static_cast<wchar_t>(cp437ToAscii(code));
            drawable = true;
        }
    } else if (drawable) {
        text[0] = static_cast<wchar_t>(c);
        int n = 1;
        for (char32_t mark : cell.glyph.marks) {
            if (mark == 0) break;
            bool combining = terminalShowsUnicode() && wcwidth(static_cast<wchar_t>(mark)) == 0;
            if (combining) text[n++] = static_cast<wchar_t>(mark);
            else attribute = escape();
        }
    }
    if (drawable) {
        drawGlyph(column, row, text, attribute);
        return;
    }
    const wchar_t standIn[2] = {L'?', L'\0'};
    const std::uint8_t standInAttribute = escape();
    for (int half = 0; half < cell.width && column + half < kPlaneColumns; ++half) {
        drawGlyph(column + half, row, standIn, standInAttribute);
    }
}

}  // namespace

void composePlaneFrame(const PlaneCell* cells, const FramePointer& pointer, PlaneCell frame[kPlaneCellCount]) {
    for (int i = 0; i < kPlaneCellCount; ++i) frame[i] = shownCell(cells, i);
    if (!pointer.shown || pointer.column < 1 || pointer.column > kPlaneColumns || pointer.row < 1 ||
        pointer.row > kPlaneRows) {
        return;
    }
    int at = (pointer.row - 1) * kPlaneColumns + (pointer.column - 1);
    int first = frame[at].width == 0 ? at - 1 : at;
    int last = frame[at].width == 2 ? at + 1 : at;
    for (int i = first; i <= last; ++i) frame[i].attribute = pointerAttribute(frame[i].attribute);
}

void presentPlaneFrame(const PlaneCell* cells, int cursorColumn, int cursorRow, const FramePointer& pointer) {
    if (!beginFrame()) return;
    static PlaneCell back[kPlaneCellCount];
    composePlaneFrame(cells, pointer, back);
    bool whole = frameIsWhole();
    bool changed = whole;
    for (int i = 0; i < kPlaneCellCount; ++i) {
        if (!whole && back[i] == front[i]) continue;
        front[i] = back[i];
        changed = true;
        // A right half is drawn with its left half, which changed with it.
        if (back[i].width != 0) drawPlaneCell(i % kPlaneColumns, i / kPlaneColumns, back[i]);
    }
    finishFrame(changed, cursorColumn, cursorRow);
}

}  // namespace zelkor::platform
