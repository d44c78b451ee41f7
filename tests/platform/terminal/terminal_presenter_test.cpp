#include "platform/terminal/terminal_presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_capture.h"
#include "platform/base/cp437.h"

namespace zelkor::test {
namespace {

using platform::CellLook;
using platform::ColourDepth;

// The PC's colours 0-7 in curses numbering: blue is 4, brown is dark yellow (3), cyan 6, red 1.
constexpr int kCursesOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

TEST(TerminalPresenter, EveryAttributeGetsItsPcColoursInSixteenColours) {
    for (int attribute = 0; attribute < 256; ++attribute) {
        CellLook look = platform::cellLook(static_cast<std::uint8_t>(attribute), ColourDepth::sixteen);
        int fg = -1, bg = -1;
        ASSERT_GE(look.pair, 1);
        ASSERT_LE(look.pair, platform::colourPairCount(ColourDepth::sixteen));
        platform::pairColours(look.pair, ColourDepth::sixteen, fg, bg);
        int pcFg = attribute & 0x0F, pcBg = (attribute >> 4) & 7;
        EXPECT_EQ(fg, kCursesOfPc[pcFg & 7] + (pcFg & 8)) << "attribute " << attribute;
        EXPECT_EQ(bg, kCursesOfPc[pcBg]) << "attribute " << attribute;
        EXPECT_EQ(look.blink, (attribute & 0x80) != 0);
        EXPECT_FALSE(look.bold || look.underline || look.reverse || look.blank);
    }
}

// A terminal of eight colours has 64 pairs, 0 to 63; pair 0 is the terminal's own default
// colours (dark on white on a light-themed terminal) and never stands for a PC colour. 63 pairs
// hold every combination but black on black, which shows only its black background.
TEST(TerminalPresenter, EightColoursShowEveryAttributeWithoutPairZero) {
    EXPECT_EQ(platform::colourPairCount(ColourDepth::eight), 63);
    for (int attribute = 0; attribute < 256; ++attribute) {
        CellLook look = platform::cellLook(static_cast<std::uint8_t>(attribute), ColourDepth::eight);
        int fg = -1, bg = -1;
        ASSERT_GE(look.pair, 1) << "attribute " << attribute;
        ASSERT_LE(look.pair, platform::colourPairCount(ColourDepth::eight));
        platform::pairColours(look.pair, ColourDepth::eight, fg, bg);
        EXPECT_EQ(bg, kCursesOfPc[(attribute >> 4) & 7]) << "attribute " << attribute;
        if ((attribute & 0x77) == 0) {  // black or dark grey on black
            EXPECT_EQ(fg, 7);
            EXPECT_FALSE(look.bold);
            EXPECT_EQ(look.blank, (attribute & 0x08) == 0) << "attribute " << attribute;
            continue;
        }
        EXPECT_EQ(fg, kCursesOfPc[attribute & 7]) << "attribute " << attribute;
        EXPECT_EQ(look.bold, (attribute & 0x08) != 0);
        EXPECT_FALSE(look.blank);
    }
}

// The colours in force at each character a terminal would show, from the presenter's bytes:
// every glyph, and every erase that paints blanks, must come with an explicit foreground and
// background (SGR 30-37, 40-47, 90-97, 100-107, or 38/48;5;n), never the terminal's defaults.
::testing::AssertionResult everyCellHasItsOwnColours(const std::string& bytes) {
    int fg = -1, bg = -1;  // -1: the terminal's default
    int glyphs = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
            if (end >= bytes.size()) break;
            std::string params = bytes.substr(i + 2, end - i - 2);
            char final = bytes[end];
            if (final == 'm') {
                std::vector<int> values;
                std::string number;
                for (char p : params + ";") {
                    if (p == ';') {
                        values.push_back(number.empty() ? 0 : std::stoi(number));
                        number.clear();
                    } else {
                        number += p;
                    }
                }
                for (std::size_t v = 0; v < values.size(); ++v) {
                    int n = values[v];
                    if (n == 0) fg = bg = -1;
                    if (n == 39) fg = -1;
                    if (n == 49) bg = -1;
                    if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) fg = n;
                    if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) bg = n;
                    if ((n == 38 || n == 48) && v + 2 < values.size() && values[v + 1] == 5) {
                        (n == 38 ? fg : bg) = values[v + 2];
                        v += 2;
                    }
                }
            } else if ((final == 'K' || final == 'J' || final == 'X') && bg < 0) {
                return ::testing::AssertionFailure() << "an erase in the default background at byte " << i;
            }
            i = end;
            continue;
        }
        if (c == 0x1b) {  // a character set choice (ESC ( B, ESC ) 0) and the like
            bool charset = i + 1 < bytes.size() && std::string_view("()*+").find(bytes[i + 1]) != std::string_view::npos;
            i += charset ? 2 : 1;
            continue;
        }
        if (c < 0x20 || (c >= 0x80 && c < 0xc0)) continue;  // controls; UTF-8 continuation bytes
        ++glyphs;
        if (fg < 0 || bg < 0) {
            return ::testing::AssertionFailure()
                   << "a glyph in the default colours at byte " << i << " ("
                   << ::testing::PrintToString(bytes.substr(i > 20 ? i - 20 : 0, 40)) << ")";
        }
    }
    return ::testing::AssertionSuccess() << glyphs << " glyphs";
}

// From the first clear on, every glyph and every erase: every attribute once, then light grey
// on black with blanks among it, then the notice of a terminal grown too small.
TEST(TerminalPresenter, NoCellIsDrawnInTheTerminalsDefaultColours) {
    for (const char* type : {"xterm", "xterm-256color", "linux"}) {
        SCOPED_TRACE(type);
        TerminalCapture terminal(type);
        ASSERT_TRUE(terminal.opened()) << terminal.error();
        std::array<std::uint8_t, 4000> cells{};
        for (std::size_t i = 0; i < 2000; ++i) {
            cells[2 * i] = 'x';
            cells[2 * i + 1] = static_cast<std::uint8_t>(i % 256);
        }
        platform::presentFrame(cells.data(), 1, 1, {});
        for (std::size_t i = 0; i < 2000; ++i) cells[2 * i + 1] = 0x07;
        for (std::size_t i = 0; i < 2000; i += 3) cells[2 * i] = ' ';
        platform::presentFrame(cells.data(), 1, 1, {});
        setenv("LINES", "20", 1);
        platform::presenterResized();
        platform::presentFrame(cells.data(), 1, 1, {});
        EXPECT_TRUE(everyCellHasItsOwnColours(terminal.takeOutput()));
        setenv("LINES", "25", 1);
    }
}

struct MonoCase {
    std::uint8_t attribute;
    bool bold, underline, reverse, blank, blink;
};

TEST(TerminalPresenter, MonochromeShowsWhatAMonochromeAdapterWould) {
    const MonoCase cases[] = {
        {0x07, false, false, false, false, false},  // normal
        {0x0F, true, false, false, false, false},   // bright
        {0x01, false, true, false, false, false},   // blue: underlined
        {0x09, true, true, false, false, false},    // light blue: bright, underlined
        {0x17, false, false, false, false, false},  // the blue screen: normal text
        {0x70, false, false, true, false, false},   // black on light grey: reverse
        {0x71, false, false, true, false, false},   // the menus' blue on grey: reverse
        {0x7F, true, false, false, false, false},   // bright on grey: bright
        {0x11, false, false, false, true, false},   // the cursor window: nothing to see
        {0x00, false, false, false, true, false},
        {0xF0, false, false, true, false, true},    // the Delete Mode marker's blink
    };
    for (const MonoCase& c : cases) {
        CellLook look = platform::cellLook(c.attribute, ColourDepth::mono);
        EXPECT_EQ(look.pair, 0);
        EXPECT_EQ(look.bold, c.bold) << int(c.attribute);
        EXPECT_EQ(look.underline, c.underline) << int(c.attribute);
        EXPECT_EQ(look.reverse, c.reverse) << int(c.attribute);
        EXPECT_EQ(look.blank, c.blank) << int(c.attribute);
        EXPECT_EQ(look.blink, c.blink) << int(c.attribute);
    }
}

TEST(TerminalPresenter, PointerExchangesTheColoursAndIsNeverInvisible) {
    EXPECT_EQ(platform::pointerAttribute(0x17), 0x71);
    EXPECT_EQ(platform::pointerAttribute(0x71), 0x17);
    EXPECT_EQ(platform::pointerAttribute(0x1E), 0x61);  // a bright foreground becomes a background
    EXPECT_EQ(platform::pointerAttribute(0x77), 0x07);
    EXPECT_EQ(platform::pointerAttribute(0x11), 0x70);
    EXPECT_EQ(platform::pointerAttribute(0x00), 0x70);
}

TEST(TerminalPresenter, PointerIsLaidOverItsCellOnly) {
    std::array<std::uint8_t, 4000> cells{};
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = 'x';
        cells[i + 1] = 0x17;
    }
    const auto original = cells;
    std::uint16_t frame[platform::kFrameCells];
    platform::composeFrame(cells.data(), {true, 80, 25}, frame);
    EXPECT_EQ(frame[platform::kFrameCells - 1], 'x' | (0x71 << 8));
    EXPECT_EQ(frame[platform::kFrameCells - 2], 'x' | (0x17 << 8));
    EXPECT_EQ(frame[0], 'x' | (0x17 << 8));
    EXPECT_EQ(cells, original);
    platform::composeFrame(cells.data(), {false, 80, 25}, frame);
    EXPECT_EQ(frame[platform::kFrameCells - 1], 'x' | (0x17 << 8));
    platform::composeFrame(cells.data(), {true, 81, 1}, frame);  // off the screen: not drawn
    for (std::uint16_t cell : frame) ASSERT_EQ(cell, 'x' | (0x17 << 8));
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(TerminalPresenter, AllGlyphsAreSentAsUnicodeAndOnlyChangesAfterwards) {
    TerminalCapture terminal;
    ASSERT_TRUE(terminal.opened()) << terminal.error();
    terminal.takeOutput();
    std::array<std::uint8_t, 4000> cells{};
    for (std::size_t i = 0; i < 2000; ++i) {
        cells[2 * i] = static_cast<std::uint8_t>(i % 256);
        cells[2 * i + 1] = 0x1F;
    }
    platform::presentFrame(cells.data(), 1, 1, {});
    std::string first = terminal.takeOutput();
    for (int code = 1; code < 256; ++code) {
        if (code == ' ') continue;
        char32_t glyph = platform::cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_NE(first.find(utf8(glyph)), std::string::npos) << "code " << code;
    }
    platform::presentFrame(cells.data(), 1, 1, {});
    EXPECT_EQ(terminal.takeOutput(), "");  // nothing changed, nothing sent
    cells[2 * (12 * 80 + 40)] = 'Q';
    platform::presentFrame(cells.data(), 1, 1, {});
    std::string one = terminal.takeOutput();
    EXPECT_NE(one.find('Q'), std::string::npos);
    // A cursor move, the cell's colours and character, and ncurses' attribute reset at the end.
    EXPECT_LT(one.size(), 64u) << ::testing::PrintToString(one);
    platform::presentFrame(cells.data(), 1, 1, {true, 2, 2});
    EXPECT_LT(terminal.takeOutput().size(), 64u) << "the pointer costs its cell";
}

}  // namespace
}  // namespace zelkor::test
