/*
 * Supplies the Files menu's window, items and letters to the shared menu loop and turns each
 * letter into its dialog. It also carries the Exit answer into quitRequested, which ends this menu
 * and then the menu bar loop.
 */
#include "catalog/drive_scan.h"
#include "fileops/file_operations.h"
#include "screen/window_stack.h"
#include "shell/menus.h"
#include "shell/program.h"

namespace zelkor::shell {

namespace {

constexpr std::string_view kItems[] = {"&Select drive", "Delete &Mode", "&Delete files",
                                       "&Text file output", "&Exit"};

std::uint8_t dispatchFiles(std::uint8_t choice) {
    switch (choice) {
    case 'S':
        catalog::driveSelectionDialog();
        return 0;  // Select drive always closes the menu, whatever happened in the dialog
    case 'M': fileops::deleteModeDialog(); break;
    case 'D': fileops::fileDeletionDialog(); break;
    case 'T': fileops::textOutputDialog(); break;
    case 'E':
    case 'X':
        quitRequested = exitConfirm() ? 1 : 0;
        break;
    default: break;
    }
    // After a refused Exit the letter goes back unchanged and, being in the continuation set,
    // keeps the menu open.
    return quitRequested ? 0 : choice;
}

}  // namespace

void filesMenu() {
    static const PullDownMenu kFiles{1, 4, 19, 10, 2, 2, "Files", screen::colorAttr(7, 0), 15,
                                     kItems, 5, "SMDTE", "SDTXEM"};
    runPullDownMenu(kFiles, dispatchFiles);
}

}  // namespace zelkor::shell
