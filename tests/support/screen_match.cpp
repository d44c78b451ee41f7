#include "support/screen_match.h"

#include <cstdio>

#include "platform/base/cp437.h"

namespace zelkor::test {

namespace {

constexpr int kColumns = platform::kScreenColumns;

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-8 text to code page 437 codes; unknown glyphs become '?'.
std::vector<std::uint8_t> toCp437(std::string_view utf8) {
    std::vector<std::uint8_t> codes;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp = b;
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra > 0) cp = b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        std::uint8_t code = '?';
        platform::unicodeToCp437(cp, code);
        codes.push_back(code);
    }
    return codes;
}

struct Cells {
    std::vector<std::uint8_t> chars, attrs;
};

Cells expand(const Row& segments) {
    Cells cells;
    for (const Segment& s : segments) {
        if (s.padToEnd) {
            while (static_cast<int>(cells.chars.size()) < kColumns) {
                cells.chars.push_back(' ');
                cells.attrs.push_back(s.attribute);
            }
            continue;
        }
        std::vector<std::uint8_t> codes = toCp437(s.text);
        for (int r = 0; r < s.repeat; ++r) {
            for (std::uint8_t c : codes) {
                cells.chars.push_back(c);
                cells.attrs.push_back(s.attribute);
            }
        }
    }
    return cells;
}

std::string textOf(const std::vector<std::uint8_t>& chars) {
    std::string out;
    for (std::uint8_t c : chars) appendUtf8(out, platform::cp437ToUnicode(c));
    return out;
}

std::string hexOf(const std::vector<std::uint8_t>& attrs) {
    std::string out;
    char buf[3];
    for (std::uint8_t a : attrs) {
        std::snprintf(buf, sizeof buf, "%02X", a);
        out += buf;
    }
    return out;
}

}  // namespace

std::uint8_t charAt(const platform::ScreenImage& screen, int column, int row) {
    return screen[static_cast<std::size_t>(((row - 1) * kColumns + column - 1) * 2)];
}

std::uint8_t attributeAt(const platform::ScreenImage& screen, int column, int row) {
    return screen[static_cast<std::size_t>(((row - 1) * kColumns + column - 1) * 2 + 1)];
}

std::string rowText(const platform::ScreenImage& screen, int row) {
    std::vector<std::uint8_t> chars;
    for (int c = 1; c <= kColumns; ++c) chars.push_back(charAt(screen, c, row));
    return textOf(chars);
}

std::string rowAttributes(const platform::ScreenImage& screen, int row) {
    std::vector<std::uint8_t> attrs;
    for (int c = 1; c <= kColumns; ++c) attrs.push_back(attributeAt(screen, c, row));
    return hexOf(attrs);
}

std::string describeScreen(const platform::ScreenImage& screen) {
    std::string out = "actual screen (text | attributes):\n";
    char label[8];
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

bool compareRow(const platform::ScreenImage& screen, int row, const Row& expected, std::string& why) {
    Cells cells = expand(expected);
    std::vector<std::uint8_t> chars, attrs;
    for (int c = 1; c <= kColumns; ++c) {
        chars.push_back(charAt(screen, c, row));
        attrs.push_back(attributeAt(screen, c, row));
    }
    if (cells.chars == chars && cells.attrs == attrs) return true;
    char head[64];
    std::snprintf(head, sizeof head, "row %d differs (%zu expected cells):\n", row, cells.chars.size());
    why += head;
    why += "  expected text  |" + textOf(cells.chars) + "|\n";
    why += "  actual text    |" + textOf(chars) + "|\n";
    why += "  expected attrs  " + hexOf(cells.attrs) + "\n";
    why += "  actual attrs    " + hexOf(attrs) + "\n";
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
    for (const ExpectedRow& r : rows) ok = compareRow(screen, r.row, r.segments, why) && ok;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why << describeScreen(screen);
}

::testing::AssertionResult textAt(const platform::ScreenImage& screen, int column, int row,
                                  std::string_view utf8) {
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

bool screenShows(const platform::ScreenImage& screen, std::string_view utf8) {
    for (int row = 1; row <= 25; ++row) {
        if (rowText(screen, row).find(utf8) != std::string::npos) return true;
    }
    return false;
}

}  // namespace zelkor::test
