// The keyed walks through the menus that most sessions take, as steps for TmuxSession::play.
//   - Each starts where the previous one left the program (named below) and waits, as every
//     step does, for the screen its last key brings.
//   - thenSteps joins walks and steps written in place into one session.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace zelkor::test {

using SessionSteps = std::vector<SessionStep>;

// From the main menu: Files, Select drive, the drive; ends at the scan's "press any key".
inline SessionSteps scanDriveSteps(char drive) {
    return {
        {typeText("F"), shows("Select drive")},
        {typeText("S"), shows("Select Drive:")},
        {typeText(std::string(1, drive)), shows("press any key")},
    };
}

// From the Lists menu: tags list (A..J) and closes the prompt; ends in the Lists menu.
inline SessionSteps tagListSteps(char list) {
    return {
        {typeText("T"), shows("List to (un)tag:")},
        {typeText(std::string(1, list)), shows(std::string("List ") + list + " <tagged>")},
        {pressKey("Enter"), hides("List to (un)tag:")},
    };
}

// From the main menu: the Lists menu, the list tagged, back to the main menu.
inline SessionSteps tagListFromMenuSteps(char list) {
    SessionSteps steps{{typeText("L"), shows("dRop")}};
    for (const SessionStep& step : tagListSteps(list)) steps.push_back(step);
    steps.push_back({pressKey("Escape"), hides("dRop")});
    return steps;
}

// From the Files menu: Exit, yes; ends at the farewell.
inline SessionSteps exitFromFilesSteps() {
    return {
        {typeText("E"), shows("Are you sure(y/n)?")},
        {typeText("Y"), shows("Thank you for using ZL 2.0")},
    };
}

// From the main menu: Files, Exit, yes; ends at the farewell.
inline SessionSteps quitSteps() {
    SessionSteps steps{{typeText("F"), shows("Select drive")}};
    for (const SessionStep& step : exitFromFilesSteps()) steps.push_back(step);
    return steps;
}

// From the main menu: Files, Text file output; ends at the question for the report's name.
inline SessionSteps openReportSteps() {
    return {
        {typeText("F"), shows("Select drive")},
        {typeText("T"), shows("Enter output filename")},
    };
}

// The same, then the report's name; ends in the Files menu.
inline SessionSteps writeReportSteps(const std::string& name) {
    SessionSteps steps = openReportSteps();
    steps.push_back({typeLine(name), hides("Text File Output")});
    return steps;
}

inline SessionSteps thenSteps(std::initializer_list<SessionSteps> parts) {
    SessionSteps steps;
    for (const SessionSteps& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

}  // namespace zelkor::test
