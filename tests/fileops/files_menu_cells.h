// The cells of the open Files menu (and its shadow) left of the dialogs it opens: screen
// columns 1-20 of a row.
#pragma once

#include "support/screen_match.h"

namespace zelkor::test {

inline Row filesMenuCells(int row) {
    switch (row) {
    case 4: return {{"╔══════", 0x71}, {"Files", 0x70}, {"══════╗", 0x71}, blanks(1, 0x17)};
    case 5: return {{"║", 0x71}, {"S", 0x7F}, {"elect drive     ║", 0x71}, blanks(1, 0x07)};
    case 6: return {{"║Delete ", 0x71}, {"M", 0x7F}, {"ode      ║", 0x71}, blanks(1, 0x07)};
    case 7: return {{"║", 0x71}, {"D", 0x7F}, {"elete files     ║", 0x71}, blanks(1, 0x07)};
    case 8: return {{"║", 0x71}, {"T", 0x7F}, {"ext file output ║", 0x71}, blanks(1, 0x07)};
    case 9: return {{"║", 0x71}, {"E", 0x7F}, {"xit             ║", 0x71}, blanks(1, 0x07)};
    case 10: return {{"╚═════════════════╝", 0x71}, blanks(1, 0x07)};
    case 11: return {blanks(1, 0x17), blanks(19, 0x07)};
    default: return {blanks(20, 0x17)};
    }
}

// A row of screen: the given segments appended to the Files menu's cells.
inline Row besideFilesMenu(int row, std::initializer_list<Segment> rest) {
    Row cells = filesMenuCells(row);
    cells.insert(cells.end(), rest.begin(), rest.end());
    return cells;
}

}  // namespace zelkor::test
