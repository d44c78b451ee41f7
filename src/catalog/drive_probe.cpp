#include "catalog/drive_probe.h"

#include <string>

#include "catalog/records.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/disk/drives.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"

namespace zelkor::catalog {

namespace {

// The letter line sits on screen row 12 from column 21, two columns per drive: a click on a
// letter or on the blank after it picks that drive.
constexpr int kLetterRow = 12;
constexpr int kFirstLetterColumn = 21;
constexpr int kLastLetterColumn = 39;

void writeDriveLetters() {
    platform::writeText("Select Drive: ");
    platform::writeLineEnd();
    for (int d = 1; d <= kMaxDrives; ++d) {
        if (driveValid[d] == 1) {
            platform::writeChar(static_cast<std::uint8_t>(driveLetter(d)));
            platform::writeChar(' ');
        } else {
            platform::writeText("  ");
        }
    }
    platform::writeLineEnd();
}

// A right click gives pick value 0 and so drive A.
std::int16_t pickDriveByClick() {
    screen::openWindow(1, 24, 3, 25, 1, 1, 0, 0);
    input::mouseShow();
    input::mouseLimitX(kLastLetterColumn, kFirstLetterColumn);
    input::mouseLimitY(kLetterRow, kLetterRow);
    std::int16_t row = kLetterRow;
    std::int16_t column = kFirstLetterColumn;
    std::int16_t value = input::pointerPick(input::kColumnMode, row, column, kFirstLetterColumn);
    input::mouseHide();
    input::drainKeyboard();
    screen::closeWindow();
    return static_cast<std::int16_t>((value + 2) / 2);
}

}  // namespace

void probeDrives() {
    for (int d = 1; d <= kMaxDrives; ++d) {
        std::string letter{driveLetter(d), ':'};
        driveValid[d] = platform::driveExists(letter) ? 1 : 0;
    }
}

std::int16_t selectDrive() {
    writeDriveLetters();
    std::int16_t pick = input::mousePresent ? pickDriveByClick() : input::readListLetter();
    if (pick < 1 || pick > kMaxDrives || driveValid[pick] != 1) return -1;
    return platform::freeBytes(pick) == -1 ? std::int16_t{-1} : pick;
}

}  // namespace zelkor::catalog
