// The character plane on the terminal: wide characters and marks go out through ncursesw's
// wide-character output, only what changed is sent again, a half whose other half was written
// over goes out as a blank, and a character the terminal's library would not give the plane's
// width goes out as '?', so that the columns never shift.
#include "platform/terminal/plane_presenter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/terminal_capture.h"

namespace zelkor::test {
namespace {

using platform::Glyph;
using platform::PlaneCell;

struct Plane {
    PlaneCell cells[platform::kPlaneCellCount];

    Plane() {
        for (PlaneCell& cell : cells) cell = PlaneCell{Glyph{U'.', {}}, 0x1F, 1};
    }
    void wide(int index, char32_t c) {
        cells[index] = PlaneCell{Glyph{c, {}}, 0x1F, 2};
        cells[index + 1] = PlaneCell{Glyph{c, {}}, 0x1F, 0};
    }
};

TEST(PlanePresenter, WideCharactersAndMarksGoOutWholeAndOnlyChangesAfterwards) {
    TerminalCapture terminal;
    ASSERT_TRUE(terminal.opened()) << terminal.error();
    terminal.takeOutput();
    Plane plane;
    plane.wide(0, U'写');
    plane.wide(2, U'真');
    plane.cells[4] = PlaneCell{Glyph{U'q', {U'\u0323', U'\u0301'}}, 0x1F, 1};
    plane.cells[5] = PlaneCell{Glyph{U'\\', {}}, 0x15, 1};  // an escape's first cell
    plane.cells[80] = PlaneCell{Glyph{U'\u4dc0', {}}, 0x1F, 1};  // wide to the terminal's library
    platform::presentPlaneFrame(plane.cells, 1, 1, {});
    std::string first = terminal.takeOutput();
    EXPECT_NE(first.find("写真q\u0323\u0301"), std::string::npos) << ::testing::PrintToString(first);
    EXPECT_EQ(first.find("\u4dc0"), std::string::npos);
    EXPECT_NE(first.find("?"), std::string::npos);

    platform::presentPlaneFrame(plane.cells, 1, 1, {});
    EXPECT_EQ(terminal.takeOutput(), "");  // nothing changed, nothing sent

    // A narrow character over the left half of 真: the right half alone goes out as a blank.
    plane.cells[2] = PlaneCell{Glyph{U'Q', {}}, 0x1F, 1};
    platform::presentPlaneFrame(plane.cells, 1, 1, {});
    std::string change = terminal.takeOutput();
    EXPECT_NE(change.find("Q "), std::string::npos) << ::testing::PrintToString(change);
    EXPECT_EQ(change.find("真"), std::string::npos);
    EXPECT_LT(change.size(), 64u) << ::testing::PrintToString(change);
}

TEST(PlanePresenter, ThePointerTakesBothHalvesOfAWideCharacter) {
    Plane plane;
    plane.wide(10, U'写');
    PlaneCell frame[platform::kPlaneCellCount];
    for (int column : {11, 12}) {  // either half
        platform::composePlaneFrame(plane.cells, {true, column, 1}, frame);
        EXPECT_EQ(frame[10].attribute, 0x71) << column;
        EXPECT_EQ(frame[11].attribute, 0x71) << column;
        EXPECT_EQ(frame[12].attribute, 0x1F) << column;
        EXPECT_EQ(frame[9].attribute, 0x1F) << column;
    }
    platform::composePlaneFrame(plane.cells, {true, 81, 1}, frame);  // off the screen: not drawn
    for (const PlaneCell& cell : frame) ASSERT_EQ(cell.attribute, 0x1F);
}

}  // namespace
}  // namespace zelkor::test
