// Console input: key reading and line input with echo.
#include <vector>

#include "platform/machine/break_request.h"
#include "platform/machine/console.h"
#include "platform/machine/idle_detector.h"
#include "platform/machine/keyboard.h"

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

}  // namespace

Text readLine() {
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
