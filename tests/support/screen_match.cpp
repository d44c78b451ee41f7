/*
 * Compares expected text and attributes with a captured screen and explains differences in
 * readable form. Expected segments are expanded into two parallel forms, code page 437 bytes with
 * attributes and character plane cells, and the screen's planeShown flag picks which form is
 * compared. The same flag picks the source for row text, row attributes and the full screen dump,
 * so a failure shows what was actually compared. Rows and columns are 1-based at the public
 * functions and turned into 0-based offsets only where memory is read.
 */
#include "support/screen_match.h"

#include <cstdio>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/plane/character_classes.h"

namespace zelkor::test {

namespace {

using platform::PlaneCell;

constexpr int kColumns = platform::kScreenColumns;

// Decodes the text one sequence at a time. A malformed sequence yields one '?' and is stepped over
// by the length the decoder reports, so bad input shows up as a mismatch and does not end the text
// early.
std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        platform::Utf8Sequence sequence = platform::readUtf8(bytes + i, utf8.size() - i);
        out.push_back(sequence.kind == platform::Utf8Sequence::Kind::valid ? sequence.codePoint : U'?');
        i += sequence.length;
    }
    return out;
}

// UTF-8 text to code page 437 codes; unknown glyphs become '?'.
std::vector<std::uint8_t> toCp437(std::string_view utf8) {
    std::vector<std::uint8_t> codes;
    for (char32_t cp : codePoints(utf8)) {
        // The '?' is set first because the conversion leaves the code alone for a glyph it does
        // not know.
        std::uint8_t code = '?';
        platform::unicodeToCp437(cp, code);
        codes.push_back(code);
    }
    return codes;
}

// UTF-8 text as character plane cells: a wide character in two, a combining mark over the cell
// before it.
void appendPlaneCells(std::string_view utf8, std::uint8_t attribute, std::vector<PlaneCell>& cells) {
    for (char32_t cp : codePoints(utf8)) {
        // A mark with no cell before it in the row falls through and takes a cell of its own.
        if (platform::characterClass(cp) == platform::CharacterClass::mark && !cells.empty()) {
            // A last cell of width 0 is the right half of a wide character, so the mark must go on
            // both halves. With six cells, the last two being such a pair, base is 6 - 2 = 4 and
            // cells 4 and 5 are changed; after a narrow character it is 5.
            std::size_t base = cells.size() - (cells.back().width == 0 ? 2 : 1);
            for (std::size_t i = base; i < cells.size(); ++i) {
                // The mark takes the first free place, a zero, in the glyph. When all places are
                // taken it is dropped.
                for (char32_t& mark : cells[i].glyph.marks) {
                    if (mark != 0) continue;
                    mark = cp;
                    break;
                }
            }
            continue;
        }
        platform::Glyph glyph{cp, {}};
        if (platform::cellWidth(cp) == 2) {
            // Both halves carry the glyph and the attribute and differ only in width, 2 on the
            // left and 0 on the right.
            cells.push_back(PlaneCell{glyph, attribute, 2});
            cells.push_back(PlaneCell{glyph, attribute, 0});
        } else {
            cells.push_back(PlaneCell{glyph, attribute, 1});
        }
    }
}

// One expected row in both forms. Their lengths can differ: a combining mark adds a code to chars
// but no cell to plane, and a wide character adds one code but two cells.
struct Cells {
    std::vector<std::uint8_t> chars, attrs;
    std::vector<PlaneCell> plane;
};

// Turns the segments into cells from left to right. A text "AB" with repeat 3 gives six cells; a
// repeat of 0 gives none.
Cells expand(const Row& segments) {
    Cells cells;
    for (const Segment& s : segments) {
        // The two forms are padded separately because they may have reached different columns by
        // now. On a row that is already full the padding adds nothing.
        if (s.padToEnd) {
            while (static_cast<int>(cells.chars.size()) < kColumns) {
                cells.chars.push_back(' ');
                cells.attrs.push_back(s.attribute);
            }
            while (static_cast<int>(cells.plane.size()) < kColumns) {
                cells.plane.push_back(PlaneCell{{}, s.attribute, 1});
            }
            continue;
        }
        std::vector<std::uint8_t> codes = toCp437(s.text);
        for (int r = 0; r < s.repeat; ++r) {
            for (std::uint8_t c : codes) {
                cells.chars.push_back(c);
                cells.attrs.push_back(s.attribute);
            }
            appendPlaneCells(s.text, s.attribute, cells.plane);
        }
    }
    return cells;
}

// Takes one row out of the plane. The row is 1-based and c 0-based, so row 2 starts at cell index
// kColumns.
std::vector<PlaneCell> shownPlaneRow(const platform::ScreenImage& screen, int row) {
    std::vector<PlaneCell> cells;
    for (int c = 0; c < kColumns; ++c) {
        cells.push_back(platform::shownCell(screen.plane.data(), (row - 1) * kColumns + c));
    }
    return cells;
}

// Plane cells as a terminal shows them: a wide character's right half adds nothing.
std::string planeText(const std::vector<PlaneCell>& cells) {
    std::string out;
    for (const PlaneCell& cell : cells) {
        if (cell.width != 0) platform::appendGlyphUtf8(cell.glyph, out);
    }
    return out;
}

std::string textOf(const std::vector<std::uint8_t>& chars) {
    std::string out;
    for (std::uint8_t c : chars) platform::appendUtf8(platform::cp437ToUnicode(c), out);
    return out;
}

// Two digits for each cell, so the attribute of column n stands at characters 2(n - 1) and 2(n -
// 1) + 1 of the result.
std::string hexOf(const std::vector<std::uint8_t>& attrs) {
    std::string out;
    // Two hex digits and the terminating zero.
    char buf[3];
    for (std::uint8_t a : attrs) {
        std::snprintf(buf, sizeof buf, "%02X", a);
        out += buf;
    }
    return out;
}

std::vector<std::uint8_t> attributesOf(const std::vector<PlaneCell>& cells) {
    std::vector<std::uint8_t> attrs;
    for (const PlaneCell& cell : cells) attrs.push_back(cell.attribute);
    return attrs;
}

// Widths as digits, for a failure where the texts read alike.
std::string widthsOf(const std::vector<PlaneCell>& cells) {
    std::string out;
    // An ordinary character, a wide one and another ordinary one read "1201".
    for (const PlaneCell& cell : cells) out += static_cast<char>('0' + cell.width);
    return out;
}

}  // namespace

// A cell is two bytes, the character and then its attribute, row after row. Column 3 of row 1 is
// at offset (0 + 3 - 1) * 2 = 4. Column and row are not checked, so callers must keep them on the
// screen.
std::uint8_t charAt(const platform::ScreenImage& screen, int column, int row) {
    return screen[static_cast<std::size_t>(((row - 1) * kColumns + column - 1) * 2)];
}

// The attribute is the odd byte just after the character: column 3 of row 1 gives offset 5.
std::uint8_t attributeAt(const platform::ScreenImage& screen, int column, int row) {
    return screen[static_cast<std::size_t>(((row - 1) * kColumns + column - 1) * 2 + 1)];
}

// The result is UTF-8, so a byte position in it is not a column once the row holds anything beyond
// ASCII.
std::string rowText(const platform::ScreenImage& screen, int row) {
    if (screen.planeShown) return planeText(shownPlaneRow(screen, row));
    std::vector<std::uint8_t> chars;
    for (int c = 1; c <= kColumns; ++c) chars.push_back(charAt(screen, c, row));
    return textOf(chars);
}

std::string rowAttributes(const platform::ScreenImage& screen, int row) {
    if (screen.planeShown) return hexOf(attributesOf(shownPlaneRow(screen, row)));
    std::vector<std::uint8_t> attrs;
    for (int c = 1; c <= kColumns; ++c) attrs.push_back(attributeAt(screen, c, row));
    return hexOf(attrs);
}

std::string describeScreen(const platform::ScreenImage& screen) {
    std::string out = screen.planeShown ? "actual screen, the character plane (text | attributes):\n"
                                        : "actual screen (text | attributes):\n";
    char label[8];
    // All texts come first and then all attributes, so that the first block can be read as a
    // picture of the screen.
    for (int r = 1; r <= platform::kScreenRows; ++r) {
        std::snprintf(label, sizeof label, "%2d ", r);
        out += label + rowText(screen, r) + "\n";
    }
    for (int r = 1; r <= platform::kScreenRows; ++r) {
        std::snprintf(label, sizeof label, "%2d ", r);
        out += label + rowAttributes(screen, r) + "\n";
    }
    return out;
}

namespace {

// Appends to why and never clears it, so the differences of several rows can gather in one
// message. The expected cell count exposes a row whose segments add up to too few or too many
// columns.
void explain(int row, std::size_t expectedCells, const std::string& expectedText, const std::string& actualText,
             const std::string& expectedAttrs, const std::string& actualAttrs, std::string& why) {
    char head[64];
    std::snprintf(head, sizeof head, "row %d differs (%zu expected cells):\n", row, expectedCells);
    why += head;
    why += "  expected text  |" + expectedText + "|\n";
    why += "  actual text    |" + actualText + "|\n";
    why += "  expected attrs  " + expectedAttrs + "\n";
    why += "  actual attrs    " + actualAttrs + "\n";
}

// Returns true and leaves why untouched when the row is equal. The comparison covers the row's
// full width and the vectors must have the same length, so segments that stop short of the last
// column fail even if the rest of the screen row is blank.
bool compareRow(const platform::ScreenImage& screen, int row, const Row& expected, std::string& why) {
    Cells cells = expand(expected);
    if (screen.planeShown) {
        std::vector<PlaneCell> actual = shownPlaneRow(screen, row);
        if (cells.plane == actual) return true;
        explain(row, cells.plane.size(), planeText(cells.plane), planeText(actual), hexOf(attributesOf(cells.plane)),
                hexOf(attributesOf(actual)), why);
        // Widths are printed only when they differ, which is when text and attributes may look the
        // same in the message.
        if (widthsOf(cells.plane) != widthsOf(actual)) {
            why += "  expected widths " + widthsOf(cells.plane) + "\n";
            why += "  actual widths   " + widthsOf(actual) + "\n";
        }
        return false;
    }
    std::vector<std::uint8_t> chars, attrs;
    for (int c = 1; c <= kColumns; ++c) {
        chars.push_back(charAt(screen, c, row));
        attrs.push_back(attributeAt(screen, c, row));
    }
    if (cells.chars == chars && cells.attrs == attrs) return true;
    explain(row, cells.chars.size(), textOf(cells.chars), textOf(chars), hexOf(cells.attrs), hexOf(attrs), why);
    return false;
}

}  // namespace

::testing::AssertionResult rowMatches(const platform::ScreenImage& screen, int row, const Row& expected) {
    std::string why;
    if (compareRow(screen, row, expected, why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why << describeScreen(screen);
}

::testing::AssertionResult rowsMatch(const platform::ScreenImage& screen,
                                     std::initializer_list<ExpectedRow> rows) {
    std::string why;
    bool ok = true;
    // compareRow stands on the left of && so that it runs for each row even after an earlier one
    // failed; the other way round, only the first difference would be reported.
    for (const ExpectedRow& r : rows) ok = compareRow(screen, r.row, r.segments, why) && ok;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why << describeScreen(screen);
}

::testing::AssertionResult textAt(const platform::ScreenImage& screen, int column, int row,
                                  std::string_view utf8) {
    if (screen.planeShown) {
        std::vector<PlaneCell> want;
        // Attributes are set to 0 here and in the cells taken from the screen below, so that
        // comparing whole cells ignores colour but still checks glyphs, marks and widths.
        appendPlaneCells(utf8, 0, want);
        std::vector<PlaneCell> shown = shownPlaneRow(screen, row);
        std::vector<PlaneCell> got;
        // Collecting stops at the right edge of the row. A text of two cells at the last column
        // finds only one, and the unequal lengths make the match fail.
        for (std::size_t i = 0; i < want.size() && column - 1 + static_cast<int>(i) < kColumns; ++i) {
            got.push_back(shown[static_cast<std::size_t>(column - 1) + i]);
            got.back().attribute = 0;
        }
        if (want == got) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at column " << column << " row " << row << " expected |"
                                             << planeText(want) << "| found |" << planeText(got) << "|\n"
                                             << describeScreen(screen);
    }
    // On the PC's cells, a character without a code page 437 code is looked for as '?', so it
    // matches a question mark on the screen.
    std::vector<std::uint8_t> want = toCp437(utf8);
    std::vector<std::uint8_t> got;
    for (std::size_t i = 0; i < want.size(); ++i) {
        got.push_back(charAt(screen, column + static_cast<int>(i), row));
    }
    if (want == got) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at column " << column << " row " << row << " expected |"
                                         << textOf(want) << "| found |" << textOf(got) << "|\n"
                                         << describeScreen(screen);
}

// Each row is searched by itself, so a text that runs over a row's end is not found. The search is
// by bytes of UTF-8, and an empty text counts as found on the first row.
bool screenShows(const platform::ScreenImage& screen, std::string_view utf8) {
    for (int row = 1; row <= 25; ++row) {
        if (rowText(screen, row).find(utf8) != std::string::npos) return true;
    }
    return false;
}

}  // namespace zelkor::test
