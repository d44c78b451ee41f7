// The Files, Search and Lists pull-down menus under the menu bar, and the Exit confirmation.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelkor::shell {

void filesMenu();
void searchMenu();
void listsMenu();
bool exitConfirm();  // true for yes

// One pull-down menu: its window, title, items and the letters that keep it open. Items are
// written with '&' in front of each character drawn in the letter colour.
struct PullDownMenu {
    int left, top, right, bottom;  // the window, 1-based; the pointer is confined to it
    int frameStyle, shadowKind;
    std::string_view title;
    std::uint8_t titleAttribute;
    int letterColour;
    const std::string_view* items;
    int itemCount;
    std::string_view pickLetters;   // the choice made by a click on item row 1, 2, ...
    std::string_view continuation;  // choices after which the menu stays open
};

// Runs the menu until a choice outside its continuation set. dispatch calls the choice's
// dialog and returns the choice to test, or 0 to end the menu at once.
void runPullDownMenu(const PullDownMenu& menu, std::uint8_t (*dispatch)(std::uint8_t choice));

}  // namespace zelkor::shell
