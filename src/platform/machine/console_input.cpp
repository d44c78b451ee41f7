// Console input: key reading and line input with echo.
#include <string>
#include <vector>

#include "platform/machine/break_request.h"
#include "platform/machine/console.h"
#include "platform/machine/idle_detector.h"
#include "platform/machine/keyboard.h"
#include "platform/plane/plane_cells.h"

namespace zelkor::platform {

bool keyPressed() {
    return pollForInput(PollKind::key, Awaited::keyPoll, [] { return pendingKeyCount() > 0; });
}

// A blocking read is a wait whenever no key is pending; taking the key is the program's doing.
std::uint8_t readKey() {
    std::uint8_t code = 0;
    inputAwaited();
    host().takeInput();
    while (!takeKey(code)) {
        host().waitForInput(Awaited::key);
        host().takeInput();
    }
    noteActivity();
    return code;
}

namespace {

// Puts the cursor back over the last echoed character and blanks it. The echo may have
// wrapped onto the next row; a row that scrolled away above the window cannot be reached.
void eraseLastEcho() {
    int column = cursorColumn();
    int row = cursorRow();
    if (column > 1) {
        --column;
    } else if (row > 1) {
        --row;
        column = consoleWindowWidth();
    } else {
        return;
    }
    moveCursor(column, row);
    writeChar(' ');
    moveCursor(column, row);
}

// With host names a line is Unicode text: each typed character goes into the line as UTF-8 and
// is echoed as the plane shows it (an escape for a character that is not drawn as itself), up
// to kMaxLineInput characters that fit a Text.
Text readCharacterLine() {
    struct Typed {
        std::size_t bytes;  // its UTF-8 in the line
        int cells;          // cells its echo took, the one a wide character skipped at a row's end included
    };
    std::string line;
    std::vector<Typed> typed;
    auto eraseLast = [&] {
        for (int i = 0; i < typed.back().cells; ++i) eraseLastEcho();
        line.resize(line.size() - typed.back().bytes);
        typed.pop_back();
    };
    while (true) {
        std::uint8_t code = readKey();
        if (code == 13) break;
        if (code == 0) {
            readKey();  // an extended key has no place in a typed line
            continue;
        }
        if (code == 8 || code == 27) {
            while (!typed.empty()) {
                eraseLast();
                if (code == 8) break;
            }
            continue;
        }
        char32_t character = lastKeyCharacter();
        if (character < 32 || (character >= 0x7F && character < 0xA0)) continue;  // control keys are not text
        std::string bytes;
        appendUtf8(character, bytes);
        if (static_cast<int>(typed.size()) >= kMaxLineInput || line.size() + bytes.size() > Text::capacity()) continue;
        std::vector<ShownCell> cells;
        appendShownCells(bytes, cells);
        int taken = 0;
        for (const ShownCell& cell : cells) taken += cell.width;
        if (cells.size() == 1 && cells[0].width == 2 && cursorColumn() == consoleWindowWidth()) ++taken;
        writeShownCells(cells.data(), cells.size());
        line += bytes;
        typed.push_back({bytes.size(), taken});
    }
    writeLineEnd();
    return Text(line);
}

}  // namespace

Text readLine() {
    if (planeInUse()) return readCharacterLine();
    std::vector<std::uint8_t> typed;
    while (true) {
        std::uint8_t code = readKey();
        if (code == 13) break;
        if (code == 0) {
            readKey();  // an extended key has no place in a typed line
            continue;
        }
        if (code == 8) {
            if (!typed.empty()) {
                typed.pop_back();
                eraseLastEcho();
            }
            continue;
        }
        if (code == 27) {
            while (!typed.empty()) {
                typed.pop_back();
                eraseLastEcho();
            }
            continue;
        }
        if (code < 32 || code == 127) continue;  // other control keys are not text
        if (static_cast<int>(typed.size()) >= kMaxLineInput) continue;
        typed.push_back(code);
        writeChar(code);
    }
    writeLineEnd();
    Text line;
    line.assign(std::string_view(reinterpret_cast<const char*>(typed.data()), typed.size()));
    return line;
}

}  // namespace zelkor::platform
