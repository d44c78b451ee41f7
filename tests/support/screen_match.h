// Whole rows of screen memory compared with what the user should see: text and attributes.
//
// An expected row is a list of segments, each a text (UTF-8, in code page 437 glyphs, so frames
// read as frames) in one attribute; a segment may be `fill(attr)` to pad the rest of the row with
// blanks. A failure shows the expected row and the actual one, then the whole actual screen.
//
// With host names the terminal shows the character plane, and so do these: rows are compared
// cell by cell as the plane shows them (a wide character of the text takes two cells, a
// combining mark goes over the cell before it, a half whose other half was written over is a
// blank), text, widths and attributes; a failure shows the plane's text and attributes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted/scripted_host.h"

namespace zelkor::test {

struct Segment {
    std::string text;  // UTF-8; empty with padToEnd set: blanks to the end of the row
    std::uint8_t attribute;
    bool padToEnd = false;
    int repeat = 1;
};

inline Segment fill(std::uint8_t attribute) { return Segment{"", attribute, true}; }
inline Segment blanks(int count, std::uint8_t attribute) { return Segment{" ", attribute, false, count}; }
inline Segment repeated(std::string glyph, int count, std::uint8_t attribute) {
    return Segment{std::move(glyph), attribute, false, count};
}

using Row = std::vector<Segment>;

// Text of one screen row (1-based) as UTF-8 (the plane's, with host names).
std::string rowText(const platform::ScreenImage& screen, int row);
// Attributes of one row as two hex digits per cell.
std::string rowAttributes(const platform::ScreenImage& screen, int row);
std::uint8_t attributeAt(const platform::ScreenImage& screen, int column, int row);
// The code page 437 code of a cell (the PC's cells, also with host names).
std::uint8_t charAt(const platform::ScreenImage& screen, int column, int row);
// The whole screen, text and attributes, for failure messages.
std::string describeScreen(const platform::ScreenImage& screen);

::testing::AssertionResult rowMatches(const platform::ScreenImage& screen, int row, const Row& expected);

struct ExpectedRow {
    int row;
    Row segments;
};
::testing::AssertionResult rowsMatch(const platform::ScreenImage& screen,
                                     std::initializer_list<ExpectedRow> rows);

// The text (UTF-8) somewhere on the screen, within one row, whatever its attributes.
bool screenShows(const platform::ScreenImage& screen, std::string_view utf8);

// Cells (columns from..to of a row) hold the text, whatever their attributes.
::testing::AssertionResult textAt(const platform::ScreenImage& screen, int column, int row,
                                  std::string_view utf8);

}  // namespace zelkor::test
