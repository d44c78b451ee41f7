// The character plane on the terminal: wide characters and marks go out through ncursesw's
// wide-character output, only what changed is sent again, a half whose other half was written
// over goes out as a blank, and a character the terminal's library would not give the plane's
// width goes out as '?', so that the columns never shift.
#include "platform/terminal/plane_presenter.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/plane/character_classes.h"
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

// The bytes of a whole first frame of the plane.
std::string frameBytes(const Plane& plane) {
    TerminalCapture terminal;
    EXPECT_TRUE(terminal.opened()) << terminal.error();
    terminal.takeOutput();
    platform::presentPlaneFrame(plane.cells, 1, 1, {});
    return terminal.takeOutput();
}

// The first characters of a class that the terminal's library gives another width than the
// plane does (its table is of an older Unicode), in the locale the presenter chose.
std::vector<char32_t> unknownToTheTerminal(platform::CharacterClass kind, int planeWidth, std::size_t count) {
    TerminalCapture terminal;  // takes the presenter's locale
    std::vector<char32_t> found;
    for (char32_t c = 0xA0; c <= 0x10FFFF && found.size() < count; ++c) {
        if (platform::characterClass(c) == kind && wcwidth(static_cast<wchar_t>(c)) != planeWidth) found.push_back(c);
    }
    return found;
}

// What the terminal cannot draw as the plane holds it never goes out as if it were drawn: a
// mark it does not know would vanish, and the name would show like the one without it; a
// character it does not know shows as '?' in the escape colour, never in the text's own.
TEST(PlanePresenter, WhatTheTerminalCannotDrawGoesOutInTheEscapeColour) {
    const std::uint8_t escape = platform::escapeAttribute(0x1F, false);
    std::vector<char32_t> marks = unknownToTheTerminal(platform::CharacterClass::mark, 0, 1);
    std::vector<char32_t> wides = unknownToTheTerminal(platform::CharacterClass::wide, 2, 1);
    if (marks.empty() && wides.empty()) GTEST_SKIP() << "the terminal's library knows every character the plane does";
    if (!marks.empty()) {
        Plane marked, bare, said;
        marked.cells[0] = PlaneCell{Glyph{U'q', {marks[0]}}, 0x1F, 1};
        bare.cells[0] = PlaneCell{Glyph{U'q', {}}, 0x1F, 1};
        said.cells[0] = PlaneCell{Glyph{U'q', {}}, escape, 1};
        EXPECT_NE(frameBytes(marked), frameBytes(bare)) << "U+" << std::hex << static_cast<unsigned>(marks[0]);
        EXPECT_EQ(frameBytes(marked), frameBytes(said)) << "U+" << std::hex << static_cast<unsigned>(marks[0]);
    }
    if (!wides.empty()) {
        Plane unknown, said;
        unknown.wide(0, wides[0]);
        said.cells[0] = PlaneCell{Glyph{U'?', {}}, escape, 1};
        said.cells[1] = PlaneCell{Glyph{U'?', {}}, escape, 1};
        EXPECT_EQ(frameBytes(unknown), frameBytes(said)) << "U+" << std::hex << static_cast<unsigned>(wides[0]);
    }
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
