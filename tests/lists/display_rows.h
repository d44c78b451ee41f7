// Rows of the screen through the Display Lists window, opened from the Lists menu.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/plane/character_classes.h"
#include "platform/base/utf8.h"
#include "support/screen_match.h"

namespace zelkor::test {

// A screen row through the Display Lists window: what lies left of it (the Lists menu, its
// shadow, the window's own shadow), the frame, the 44 interior cells, the frame.
inline ExpectedRow displayRow(int row, Row interior) {
    Row r;
    auto add = [&r](std::initializer_list<Segment> segments) { r.insert(r.end(), segments); };
    switch (row) {
    case 7: add({blanks(21, 0x17), blanks(1, 0x07), {"│d", 0x71}, {"R", 0x70}, {"op    │", 0x71}}); break;
    case 8: add({blanks(21, 0x17), blanks(1, 0x07), {"╘════════╛", 0x71}}); break;
    case 9: add({blanks(21, 0x17), blanks(10, 0x07), blanks(1, 0x17)}); break;
    default: add({blanks(32, 0x17)}); break;
    }
    add({blanks(1, 0x07), {"│", 0x71}});
    r.insert(r.end(), interior.begin(), interior.end());
    add({{"│", 0x71}, fill(0x17)});
    return {row, r};
}

// Interior cells of plain text (ASCII), padded to the interior's 44 cells.
inline Row text(std::string t, std::uint8_t attribute = 0x70) {
    t.resize(44, ' ');
    return {{t, attribute}};
}

// Interior cells of UTF-8 text as the character plane lays it (a wide character in two cells),
// padded to the interior's 44 cells (in the colours the window was last cleared in).
inline Row hostText(const std::string& t, std::uint8_t attribute = 0x70, std::uint8_t padding = 0x70) {
    int cells = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(t.data());
    for (std::size_t i = 0; i < t.size();) {
        platform::Utf8Sequence sequence = platform::readUtf8(bytes + i, t.size() - i);
        cells += platform::cellWidth(sequence.codePoint);
        i += sequence.length;
    }
    return {{t, attribute}, blanks(44 - cells, padding)};
}

}  // namespace zelkor::test
