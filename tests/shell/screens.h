// Expected rows of the shell's screens, shared by the shell tests.
#pragma once

#include "support/screen_match.h"

namespace zelkor::test {

inline ExpectedRow barRow1() { return {1, {{"              ZL v2.03", 0x07}, fill(0x07)}}; }
inline ExpectedRow barRow2() {
    return {2, {{" F", 0x0F}, {"iles     ", 0x07}, {"S", 0x0F}, {"earch     ", 0x07}, {"L", 0x0F},
                {"ists     ", 0x07}, {"H", 0x0F}, {"elp", 0x07}, fill(0x07)}};
}
inline ExpectedRow blueRow(int row) { return {row, {fill(0x17)}}; }

}  // namespace zelkor::test
