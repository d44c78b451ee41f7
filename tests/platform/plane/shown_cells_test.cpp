// Host bytes as the character plane shows them: how many cells each character takes, what is
// escaped and how, and that two names that show alike are the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/base/utf8.h"
#include "platform/plane/character_classes.h"
#include "platform/plane/shown_cells.h"

namespace zelkor::platform {
namespace {

std::vector<ShownCell> cellsOf(const std::string& bytes) {
    std::vector<ShownCell> cells;
    appendShownCells(bytes, cells);
    return cells;
}

// One letter a cell: 1 and 2 a character of that width, e a cell of an escape.
std::string layout(const std::vector<ShownCell>& cells) {
    std::string out;
    for (const ShownCell& cell : cells) out += cell.escaped ? 'e' : static_cast<char>('0' + cell.width);
    return out;
}

struct ShownCase {
    const char* what;
    std::string bytes;
    std::string shown;   // the cells' characters as UTF-8, marks after their character
    std::string layout;  // as layout() gives it
};

TEST(ShownCells, WidthsOfTheCharactersOfNames) {
    const ShownCase cases[] = {
        {"ASCII", "README.txt", "README.txt", "1111111111"},
        {"Latin-1", "café ß ø ±", "café ß ø ±", "1111111111"},
        {"Cyrillic", "Привет.md", "Привет.md", "111111111"},
        {"Greek", "Σφάλμα", "Σφάλμα", "111111"},
        {"CJK", "写真.txt", "写真.txt", "221111"},
        {"fullwidth", "ＡＢ", "ＡＢ", "22"},
        {"emoji", "😀.png", "😀.png", "21111"},
        {"a ZWJ sequence: its joiners escaped", "👨\u200d👩\u200d👧", "👨\\u200d👩\\u200d👧", "2eeeeee2eeeeee2"},
        {"NFD e and U+0301: not in NFC, the mark escaped", "e\u0301.txt", "e\\u0301.txt", "1eeeeee1111"},
        {"NFC e acute", "\u00e9.txt", "\u00e9.txt", "11111"},
        {"a mark of a name in NFC goes over its character", "q\u0323\u0301", "q\u0323\u0301", "1"},
        {"marks in the wrong order: not NFC", "q\u0301\u0323x\u0301", "q\\u0301\\u0323x\\u0301", "1eeeeeeeeeeee1eeeeee"},
        {"Devanagari in NFC: a sign of its own cell, a virama over its letter", "हिन्दी", "हिन्दी", "11111"},
        {"a wide character takes its marks", "写\u0308", "写\u0308", "2"},
        {"a mark that begins a name", "\u0301a", "\\u0301a", "eeeeee1"},
        {"a fifth mark", "q\u0300\u0301\u0302\u0303\u0304", "q\u0300\u0301\u0302\u0303\\u0304", "1eeeeee"},
        {"marks never reach across a backslash", "C:\\\u0301", "C:\\\\u0301", "111eeeeee"},
        {"a Hangul syllable, and jamo that would compose to one", "한\u1100\u1161", "한\u1100\\u1161", "22eeeeee"},
    };
    for (const ShownCase& c : cases) {
        std::vector<ShownCell> cells = cellsOf(c.bytes);
        EXPECT_EQ(shownText(c.bytes), c.shown) << c.what;
        EXPECT_EQ(layout(cells), c.layout) << c.what;
    }
}

TEST(ShownCells, WhatIsEscapedAndHow) {
    const ShownCase cases[] = {
        {"C0 controls", "a\x1b[2Jb\tc", "a\\x1b[2Jb\\x09c", "1eeee1111eeee1"},
        {"DEL", "x\x7f", "x\\x7f", "1eeee"},
        {"C1 controls, as characters: never like a byte", "\xc2\x85\xc2\x9b", "\\u0085\\u009b", "eeeeeeeeeeee"},
        {"right-to-left override", "txt\u202eexe.scr", "txt\\u202eexe.scr", "111eeeeee1111111"},
        {"zero width space and the marks of direction", "a\u200bb\u200e\u2066", "a\\u200bb\\u200e\\u2066",
         "1eeeeee1eeeeeeeeeeee"},
        {"the other ends of those ranges", "\u200f\u202a\u2069", "\\u200f\\u202a\\u2069", "eeeeeeeeeeeeeeeeee"},
        {"a byte that is not UTF-8", "bad\xff.txt", "bad\\xff.txt", "111eeee1111"},
        {"a lone continuation byte", "\x80x", "\\x80x", "eeee1"},
        {"a character cut short, each byte", "\xe2\x82" "A", "\\xe2\\x82A", "eeeeeeee1"},
        {"an overlong form", "\xc0\xaf", "\\xc0\\xaf", "eeeeeeee"},
        {"a surrogate's bytes", "\xed\xa0\x80", "\\xed\\xa0\\x80", "eeeeeeeeeeee"},
        {"a variation selector", "\u2764\ufe0f", "\u2764\\ufe0f", "1eeeeee"},
        {"a skin tone beyond the first plane", "👍\U0001f3fd", "👍\\U0001f3fd", "2eeeeeeeeee"},
        {"regional indicators", "\U0001f1e9\U0001f1ea", "\\U0001f1e9\\U0001f1ea", "eeeeeeeeeeeeeeeeeeee"},
        {"ambiguous widths", "\u2460\u2026\u00b0", "\\u2460\\u2026\u00b0", "eeeeeeeeeeee1"},
        {"a sign NFC replaces: Kelvin", "\u212a", "\\u212a", "eeeeee"},
        {"spaces but the plain one", "a\u00a0b\u3000c d", "a\\u00a0b\\u3000c d", "1eeeeee1eeeeee111"},
        {"soft hyphen and byte order mark", "\u00ad\ufeff", "\\u00ad\\ufeff", "eeeeeeeeeeee"},
        {"private use and unassigned", "\ue000\u0378", "\\ue000\\u0378", "eeeeeeeeeeee"},
    };
    for (const ShownCase& c : cases) {
        EXPECT_EQ(shownText(c.bytes), c.shown) << c.what;
        EXPECT_EQ(layout(cellsOf(c.bytes)), c.layout) << c.what;
    }
}

// Each pair shows the same text, or text a user could take for the same, yet their cells differ:
// in a character, in a width, or in the escape colour of a cell.
TEST(ShownCells, DifferentNamesNeverShowTheSameCells) {
    const struct {
        const char* what;
        std::string a, b;
        bool sameText;  // the cells' characters alone read the same: only the colour tells them apart
    } pairs[] = {
        {"an ESC, and a file named x1b after a backslash", "C:\\\x1b", "C:\\\\x1b", true},
        {"an escaped byte, and its four characters", "a\xff", "a\\xff", true},
        {"an override, and the text of its escape", "\u202e", "\\u202e", true},
        {"composed and decomposed e acute", "\u00e9", "e\u0301", false},
        {"a C1 control and the byte that ends it", "\xc2\x85", "\x85", false},
        {"Kelvin sign and K", "\u212a", "K", false},
        {"a no-break space and a space", "a\u00a0b", "a b", false},
        {"a zero width space and nothing", "ab", "a\u200bb", false},
        {"a joined and a plain emoji pair", "👨\u200d👩", "👨👩", false},
        {"marks in either order", "q\u0323\u0301", "q\u0301\u0323", false},
        {"a byte cut short and a whole character", "\xe2\x82", "\xe2\x82\xac", false},
    };
    for (const auto& p : pairs) {
        EXPECT_NE(cellsOf(p.a), cellsOf(p.b)) << p.what;
        EXPECT_EQ(shownText(p.a) == shownText(p.b), p.sameText) << p.what;
    }
}

// The shown cells read back: a character's cells as its UTF-8 and its marks', an escape as what
// it stands for. That the bytes always come back is what makes the showing one to one.
std::string bytesOf(const std::vector<ShownCell>& cells) {
    std::string bytes;
    for (std::size_t i = 0; i < cells.size();) {
        if (!cells[i].escaped) {
            appendGlyphUtf8(cells[i++].glyph, bytes);
            continue;
        }
        std::string escape;
        do {
            escape += static_cast<char>(cells[i++].glyph.character);
        } while (i < cells.size() && cells[i].escaped && cells[i].glyph.character != U'\\');
        unsigned value = 0;
        std::sscanf(escape.c_str() + 2, "%x", &value);
        if (escape[1] == 'x' && value >= 0x80) {
            bytes += static_cast<char>(value);
        } else {
            appendUtf8(value, bytes);
        }
    }
    return bytes;
}

TEST(ShownCells, TheBytesOfANameComeBackFromItsCells) {
    std::mt19937 random(18);
    const std::string pieces[] = {"a", "\\", "x1b", "\xc3\xa9", "e\xcc\x81", "\xcc\x81", "\xe5\x86\x99", "\xff", "\x80",
                                  "\xe2\x82", "\x1b", "\xc2\x85", "\xe2\x80\xae", "\xef\xb8\x8f", "\xf0\x9f\x98\x80",
                                  "\xe2\x80\x8d", "q", "\xcc\xa3", " ", "\xc2\xa0"};
    for (int round = 0; round < 2000; ++round) {
        std::string name;
        int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) name += pieces[random() % std::size(pieces)];
        EXPECT_EQ(bytesOf(cellsOf(name)), name) << name;
    }
    std::string everyByte;
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    EXPECT_EQ(bytesOf(cellsOf(everyByte)), everyByte);
}

TEST(CharacterClasses, TheWidthTableAndTheComposedForm) {
    const struct {
        char32_t c;
        CharacterClass kind;
    } classes[] = {
        {U'a', CharacterClass::narrow},      {U'\u00e9', CharacterClass::narrow}, {U'\u042f', CharacterClass::narrow},
        {U'\u03a3', CharacterClass::narrow}, {U'\u5199', CharacterClass::wide},   {U'\uac00', CharacterClass::wide},
        {U'\U0001f600', CharacterClass::wide}, {U'\U00020000', CharacterClass::wide},
        {U'\u0301', CharacterClass::mark},   {U'\u094d', CharacterClass::mark},   {U'\u1161', CharacterClass::mark},
        {U'\u200d', CharacterClass::escaped}, {U'\ufe0f', CharacterClass::escaped}, {U'\u2500', CharacterClass::escaped},
        {0x7f, CharacterClass::escaped},     {0x10ffff, CharacterClass::escaped}, {0x110000, CharacterClass::escaped},
    };
    for (const auto& c : classes) EXPECT_EQ(characterClass(c.c), c.kind) << static_cast<unsigned>(c.c);
    EXPECT_EQ(cellWidth(U'\u5199'), 2);
    EXPECT_EQ(cellWidth(U'\u0301'), 1);

    const struct {
        std::u32string text;
        bool composed;
    } forms[] = {
        {U"plain", true},
        {U"\u00e9", true},
        {U"e\u0301", false},
        {U"\u00e9\u0323", false},  // NFC is e with the dot below, then the acute
        {U"\u1eb9\u0301", true},
        {U"\uac00", true},
        {U"\u1100\u1161", false},  // a Hangul syllable's jamo
        {U"\u212b", false},        // the Angstrom sign is A with a ring
        {U"\u0301", true},         // a mark alone composes with nothing
    };
    for (const auto& f : forms) {
        EXPECT_EQ(inComposedForm(f.text.data(), f.text.size()), f.composed) << static_cast<unsigned>(f.text[0]);
    }
}

}  // namespace
}  // namespace zelkor::platform
