/*
 * Brings the program up, runs the menu bar until Exit is confirmed, then shows the closing text.
 * The window stack is set up before the splash opens the first window, and the mouse flag, quit
 * flag and catalog globals get their starting values before the menu bar runs.
 */
#include "shell/program.h"

#include <iterator>

#include "catalog/drive_probe.h"
#include "catalog/records.h"
#include "help/notice.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "platform/disk/trash.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"

namespace zelkor::shell {

std::uint8_t quitRequested = 0;

namespace {

void showSplash() {
    screen::openWindow(25, 10, 58, 16, 1, 7, 1, 1);
    screen::writeWindowTitle("Zelkor v2.0", 0, screen::colorAttr(7, 9));
    platform::setTextColor(15);
    platform::writeLineEnd();
    platform::writeLineEnd();
    platform::writeText("          The EZ to use ");
    platform::writeLineEnd();
    platform::writeText("           File Finder");
    platform::writeLineEnd();
    platform::writeText("            &  Killer ");
    platform::writeLineEnd();
    screen::writeWindowTitle(help::kSplashNotice, 3, screen::colorAttr(7, 9));
    screen::openWindow(78, 24, 80, 25, 1, 1, 0, 0);
    input::pressAnyKey(0);
    screen::closeWindow();
    screen::closeWindow();
}

void showClosingScreen() {
    platform::writeText("Thank you for using ZL 2.0");
    platform::writeLineEnd();
    for (std::size_t i = 0; i < std::size(help::kClosingNotice); ++i) {
        std::string_view line = help::kClosingNotice[i];
        const std::size_t trashLine = i - help::kErasedFilesLine;  // wraps past the end for the lines before
        // With the trash on, the lines from kErasedFilesLine on give way to those of kTrashNotice,
        // as many as it has. One unsigned compare turns away both sides: the line just before
        // wraps to the largest size_t, and a later one lies past the notice's end.
        if (platform::trashOn() && trashLine < std::size(help::kTrashNotice)) line = help::kTrashNotice[trashLine];
        platform::writeText(line);
        platform::writeLineEnd();
    }
    input::pressAnyKey(1);
}

}  // namespace

int runZelkor() {
    screen::windowStackStartup();
    screen::initWindowStack(7, 1);
    input::mousePresent = input::mouseReset() ? 1 : 0;
    platform::clearConsoleWindow();
    showSplash();
    quitRequested = 0;
    // While this is 0 the Search and Lists menus return at once. Globals outlive a run, so the
    // resets also count when runZelkor is called again in one process.
    catalog::catalogLoaded = 0;
    catalog::indexRoot = nullptr;
    catalog::catalogHead = nullptr;
    catalog::catalogEnd = nullptr;
    ++catalog::catalogGeneration;
    catalog::probeDrives();
    catalog::secureMode = 0;
    menuBar();
    showClosingScreen();
    return 0;
}

}  // namespace zelkor::shell
