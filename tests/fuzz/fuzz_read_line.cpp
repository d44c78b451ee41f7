// Fuzzes readLine's editing on the scripted host.
//
// The first bytes of an input choose the console window, the cursor in it, the colour and how
// many keys arrive at one wait; the rest are keys (0 and the next byte an extended key), to
// which a final Enter is added. Ctrl-C and Enter are left out of the fuzzed keys: the one ends
// the run, the other the line. The line read must be what a model of the editing gives
// (printable codes appended up to 126, 8 removing the last, 27 clearing, extended keys and
// other control codes ignored). At every wait the console cursor must lie inside its window
// and, as long as the echo never reached the window's last cell (nothing scrolled), the
// window must show the line, blanks where erased echoes stood; before the Enter the rest of
// the window must still show the cells it started with, and nothing outside it may change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "platform/machine/machine_setup.h"
#include "platform/machine/screen_memory.h"
#include "platform/scripted/scripted_host.h"
#include "support/fuzz_check.h"

namespace zelkor::fuzz {
namespace {

using namespace zelkor::platform;

struct Window {
    int left, top, right, bottom;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    bool contains(int column, int row) const {
        return column >= left && column <= right && row >= top && row <= bottom;
    }
};

struct Key {
    std::vector<std::uint8_t> codes;  // one code, or 0 and a scan code
};

// What the typed line is after each key, and the longest it ever was.
struct Editing {
    std::string line;
    std::size_t longest = 0;
    void press(const Key& key) {
        std::uint8_t code = key.codes[0];
        if (key.codes.size() == 2) return;
        if (code == 8) {
            if (!line.empty()) line.pop_back();
        } else if (code == 27) {
            line.clear();
        } else if (code >= 32 && code != 127 && line.size() < static_cast<std::size_t>(kMaxLineInput)) {
            line.push_back(static_cast<char>(code));
        }
        longest = std::max(longest, line.size());
    }
};

std::vector<std::uint8_t> cellsBefore;

void checkCursor(const Window& w) {
    FUZZ_CHECK(cursorColumn() >= 1 && cursorColumn() <= w.width() && cursorRow() >= 1 && cursorRow() <= w.height(),
               "cursor at %d,%d in a window of %dx%d", cursorColumn(), cursorRow(), w.width(), w.height());
}

void checkOutside(const Window& w) {
    const std::uint8_t* cells = screenCells();
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            if (w.contains(column, row)) continue;
            std::size_t at = static_cast<std::size_t>(((row - 1) * kScreenColumns + column - 1) * 2);
            FUZZ_CHECK(cells[at] == cellsBefore[at] && cells[at + 1] == cellsBefore[at + 1],
                       "cell %d,%d outside the window changed", column, row);
        }
    }
}

// The window as the echo leaves it when nothing scrolled: the line from the start cell on,
// blanks up to the furthest echo, the old cells elsewhere (checked when wholeWindow is set);
// the cursor just after the line.
void checkEcho(const Window& w, int startOffset, const Editing& editing, std::uint8_t attribute, bool wholeWindow) {
    std::size_t area = static_cast<std::size_t>(w.width() * w.height());
    if (static_cast<std::size_t>(startOffset) + editing.longest >= area) return;
    const std::uint8_t* cells = screenCells();
    std::size_t from = wholeWindow ? 0 : static_cast<std::size_t>(startOffset);
    std::size_t to = wholeWindow ? area : static_cast<std::size_t>(startOffset) + editing.longest;
    for (std::size_t offset = from; offset < to; ++offset) {
        int column = w.left + static_cast<int>(offset) % w.width();
        int row = w.top + static_cast<int>(offset) / w.width();
        std::size_t at = static_cast<std::size_t>(((row - 1) * kScreenColumns + column - 1) * 2);
        std::size_t typed = offset - static_cast<std::size_t>(startOffset);
        bool echoed = offset >= static_cast<std::size_t>(startOffset) && typed < editing.longest;
        if (!echoed) {
            FUZZ_CHECK(cells[at] == cellsBefore[at] && cells[at + 1] == cellsBefore[at + 1],
                       "cell %d,%d changed without an echo", column, row);
            continue;
        }
        std::uint8_t shown = typed < editing.line.size() ? static_cast<std::uint8_t>(editing.line[typed]) : ' ';
        FUZZ_CHECK(cells[at] == shown && cells[at + 1] == attribute, "cell %d,%d shows %02x/%02x, not %02x/%02x",
                   column, row, cells[at], cells[at + 1], shown, attribute);
    }
    std::size_t cursor = static_cast<std::size_t>(startOffset) + editing.line.size();
    FUZZ_CHECK(cursorColumn() == static_cast<int>(cursor) % w.width() + 1 &&
                   cursorRow() == static_cast<int>(cursor) / w.width() + 1,
               "cursor at %d,%d after a line of %zu", cursorColumn(), cursorRow(), editing.line.size());
}

}  // namespace
}  // namespace zelkor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor::fuzz;
    using zelkor::platform::ScriptStep;
    if (size < 7) return 0;
    Window w{};
    w.left = 1 + data[0] % 80;
    w.right = w.left + data[1] % (81 - w.left);
    w.top = 1 + data[2] % 25;
    w.bottom = w.top + data[3] % (26 - w.top);
    int startColumn = 1 + data[4] % w.width();
    int startRow = 1 + data[5] % w.height();
    std::uint8_t colour = data[6];
    std::size_t group = 1 + (colour >> 6);  // keys per wait

    std::vector<Key> keys;
    for (std::size_t i = 7; i < size; ++i) {
        if (data[i] == 0) {
            if (i + 1 < size) keys.push_back({{0, data[++i]}});
        } else if (data[i] != 3 && data[i] != 13) {
            keys.push_back({{data[i]}});
        }
    }

    std::string error;
    FUZZ_CHECK(zelkor::platform::configureMachine({}, error), "machine set-up failed: %s", error.c_str());
    zelkor::platform::setConsoleWindow(w.left, w.top, w.right, w.bottom);
    zelkor::platform::moveCursor(startColumn, startRow);
    zelkor::platform::setTextColor(colour & 0x8F);
    zelkor::platform::setTextBackground(colour >> 4);
    std::uint8_t attribute = zelkor::platform::textAttribute();
    int startOffset = (startRow - 1) * w.width() + (startColumn - 1);

    // The model runs with the script: each wait checks the screen against the keys delivered.
    Editing editing;
    std::vector<ScriptStep> steps;
    for (std::size_t at = 0; at < keys.size(); at += group) {
        ScriptStep check;
        check.kind = ScriptStep::Kind::action;
        check.action = [w, startOffset, attribute, &editing] {
            checkCursor(w);
            checkEcho(w, startOffset, editing, attribute, false);
        };
        steps.push_back(std::move(check));
        ScriptStep typed;
        for (std::size_t k = at; k < std::min(keys.size(), at + group); ++k) {
            typed.keys.insert(typed.keys.end(), keys[k].codes.begin(), keys[k].codes.end());
        }
        ScriptStep advance;
        advance.kind = ScriptStep::Kind::action;
        std::vector<Key> delivered(keys.begin() + static_cast<std::ptrdiff_t>(at),
                                   keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), at + group)));
        advance.action = [delivered, &editing] {
            for (const Key& key : delivered) editing.press(key);
        };
        // The model takes these keys at the next wait, once the program has read them.
        steps.push_back(std::move(typed));
        steps.push_back(std::move(advance));
    }
    ScriptStep last;
    last.kind = ScriptStep::Kind::action;
    last.action = [w, startOffset, attribute, &editing] {
        checkCursor(w);
        checkOutside(w);
        checkEcho(w, startOffset, editing, attribute, true);
    };
    steps.push_back(std::move(last));
    ScriptStep enter;
    enter.keys = {13};
    steps.push_back(std::move(enter));

    zelkor::platform::ScriptedHost host(std::move(steps));
    zelkor::platform::installHost(&host);
    // Every cell different from a blank and from its neighbours, so that any stray write shows.
    std::uint8_t* cells = zelkor::platform::videoMemory();
    for (int i = 0; i < zelkor::platform::kScreenBytes; ++i) cells[i] = static_cast<std::uint8_t>(i * 7 + 1);
    cellsBefore.assign(cells, cells + zelkor::platform::kScreenBytes);
    zelkor::Text line;
    try {
        line = zelkor::platform::readLine();
    } catch (const zelkor::platform::RunEnded& ended) {
        FUZZ_CHECK(false, "the run ended: %s", ended.reason.c_str());
    }
    zelkor::platform::installHost(nullptr);
    FUZZ_CHECK(line.view() == editing.line, "readLine gave '%s', the model '%s'", line.str().c_str(),
               editing.line.c_str());
    checkCursor(w);
    checkOutside(w);
    FUZZ_CHECK(zelkor::platform::cursorColumn() == 1, "Enter leaves the cursor in column %d",
               zelkor::platform::cursorColumn());
    return 0;
}
