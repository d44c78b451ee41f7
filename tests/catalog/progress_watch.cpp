#include "progress_watch.h"

#include "platform/machine/console.h"
#include "platform/machine/mouse_driver.h"
#include "platform/scripted/scripted_host.h"
#include "screen/window_stack.h"
#include "support/machine_fixture.h"
#include "support/screen_match.h"

namespace zelkor::test {

namespace {

// The progress window: screen columns 21-40, rows 14-15.
constexpr int kLeft = 21, kTop = 14, kWidth = 20;

bool progressWindowOnTop() {
    const screen::WindowRecord& w = screen::windowRecords[screen::windowCount];
    return w.left == kLeft - 1 && w.top == kTop - 1 && w.right == kLeft + kWidth - 2 && w.bottom == kTop;
}

// One row of the window, without its trailing blanks; the counts are plain ASCII.
std::string windowRow(const platform::ScreenImage& screen, int row) {
    std::string text;
    for (int c = kLeft; c < kLeft + kWidth; ++c) text += static_cast<char>(charAt(screen, c, row));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool countLine(const std::string& text, const std::string& label) {
    return text.size() > label.size() && text.compare(0, label.size(), label) == 0 &&
           text.find_first_not_of("0123456789", label.size()) == std::string::npos;
}

}  // namespace

// The screen is touched before each write: the counts of a directory stand complete (the file
// count just written, the cursor behind it) at the touch that follows them.
void ProgressWatch::screenTouched() {
    HostOverlay::screenTouched();
    if (screen::windowCount == 0 || !progressWindowOnTop()) return;
    platform::ScreenImage screen = currentScreen();
    Counts counts{windowRow(screen, kTop), windowRow(screen, kTop + 1), platform::pointerState().visibility};
    if (!countLine(counts.top, "Directories ") || !countLine(counts.bottom, "Files       ")) return;
    if (platform::cursorRow() != 2 || platform::cursorColumn() != static_cast<int>(counts.bottom.size()) + 1) return;
    states_.push_back(counts);
    if (states_.size() == actAfter_ && action_) action_();
}

}  // namespace zelkor::test
