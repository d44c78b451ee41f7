// The maker's notice block: the splash window's bottom border, the closing screen, and the two
// notice lines of the About page.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelkor::help {

inline constexpr std::string_view kSplashNotice = "(c) 2026 The Zelkor developers";

// Twelve lines in groups of five, five and two; an empty text is an empty line between groups.
inline constexpr std::string_view kClosingNotice[14] = {
    "Zelkor 2.0 finds unwanted files anywhere on one drive:",
    "by their first letters, by their extension, by any part",
    "of their name, and every name found more than once.",
    "It was written by the Zelkor developers and is given",
    "away free of charge, without any warranty.",
    "",
    "Files that Zelkor erases are gone. Erased in secure mode",
    "they are overwritten first; some disks may keep old data.",
    "Look through every list before you tag it for deletion,",
    "and keep copies of whatever you cannot afford to lose.",
    "Faults and wishes are welcome at the Zelkor developers.",
    "",
    "Copyright (c) 2026 The Zelkor developers.",
    "Thank you for keeping your disks tidy.",
};

// With --trash, the closing notice's two lines about erased files, which would be false: a
// deletion in normal mode moves files into the trash, and only secure mode erases.
inline constexpr std::size_t kErasedFilesLine = 6;
inline constexpr std::string_view kTrashNotice[2] = {
    "Files that Zelkor deletes go to the trash; trash-restore",
    "brings them back. Wiped in secure mode they are gone.",
};

inline constexpr std::string_view kAboutNotice[2] = {
    "(c) 2026 The Zelkor developers.",
    "Free of charge, without any warranty.",
};

}  // namespace zelkor::help
