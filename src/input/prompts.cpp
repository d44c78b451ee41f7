/*
 * Reads keys, waits for a key or click, and writes short texts and paths at the cursor.
 */
#include "input/prompts.h"

#include <vector>

#include "input/mouse.h"
#include "platform/base/shown_text.h"
#include "platform/base/text.h"
#include "platform/machine/console.h"
#include "platform/plane/plane_cells.h"

namespace zelkor::input {

void drainKeyboard() {
    while (platform::keyPressed()) platform::readKey();
}

std::int16_t readListLetter() {
    std::uint8_t code = readUpperKey();
    // 'A' is 65 and gives 1, 'C' gives 3. Codes above 'Z' pass too, so '[' gives 27.
    return code <= 64 ? std::int16_t{0} : static_cast<std::int16_t>(code - 64);
}

std::uint8_t readUpperKey() {
    std::uint8_t code = platform::readKey();
    return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - 32) : code;
}

void pressAnyKey(int showPrompt) {
    // Keys and clicks from before the call are dropped, or they would end the wait at once. The
    // key that does end it is not read here and stays waiting for the caller.
    drainKeyboard();
    if (showPrompt > 0) platform::writeText("press any key");
    mouseClearPresses();
    std::int16_t left = 0, right = 0;
    while (true) {
        if (mousePresent) {
            left = mousePressesAnywhere(0);
            right = mousePressesAnywhere(1);
        }
        if (platform::keyPressed() || left > 0 || right > 0) return;
    }
}

void showSuccess(bool flag) {
    platform::writeText(flag ? "success" : "no success");
    platform::writeLineEnd();
}

void writePathLine(std::string_view name, std::string_view path) {
    std::size_t len = path.size();
    // A path of 40 characters is written from index 14, its last 26; one of 25 or fewer is written
    // whole.
    platform::writeText(len > 25 ? path.substr(len - 26) : path);
    platform::writeText(name);
    platform::writeLineEnd();
}

void writeShownText(std::string_view bytes) {
    if (platform::planeInUse()) {
        std::vector<platform::ShownCell> cells;
        platform::appendShownCells(bytes, cells);
        platform::writeShownCells(cells.data(), cells.size());
        return;
    }
    char codes[PathText::capacity()];
    bytes = bytes.substr(0, sizeof codes);
    platform::writeText({codes, platform::shownCodes(bytes, codes)});
}

}  // namespace zelkor::input
