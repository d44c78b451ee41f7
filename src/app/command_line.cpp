/*
 * Turns the program's arguments into the fields of a MachineSetup, or into one error line, and
 * holds the usage text. parseMachineOptions walks the arguments once from left to right and hands
 * each value to a small parser, which checks it, stores it in the setup, and on failure returns
 * false with error filled. Decisions that depend on several options wait until the walk is over:
 * first what --linux implies, then the home trash, then the default drive. Arguments quoted in
 * error lines pass through one escaping helper, which is also offered to other code. The file
 * system is only queried here; no directory or log is created.
 */
#include "app/command_line.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/base/utf8.h"

namespace zelkor::app {

using platform::MachineSetup;

namespace {

// An argument as an error line shows it: control bytes, C1 controls and bytes that are not UTF-8
// as \xNN, a backslash doubled, so that nothing typed acts on the terminal that shows the line.
std::string shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Two upper-case hex digits, high half first: byte 0x1B has halves 1 and 11, so it comes out
    // as \x1B.
    auto escape = [&](std::uint8_t byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        platform::Utf8Sequence sequence = platform::readUtf8(bytes + at, text.size() - at);
        // Lets through 0x20 to 0x7E and everything from 0xA0 up; the gap between them is DEL and
        // the C1 controls. The test is on the decoded code point, so U+0085, stored as C2 85, is
        // caught and shown as \xC2\x85.
        bool plain = sequence.kind == platform::Utf8Sequence::Kind::valid && sequence.codePoint >= 0x20 &&
                     (sequence.codePoint < 0x7F || sequence.codePoint >= 0xA0);
        if (!plain) {
            for (std::size_t i = 0; i < sequence.length; ++i) escape(bytes[at + i]);
        } else if (bytes[at] == '\\') {
            out += "\\\\";
        } else {
            out.append(text.substr(at, sequence.length));
        }
        // The loop ends only because each sequence, valid or not, has a length of at least 1.
        at += sequence.length;
    }
    return out;
}

// stat follows links, so a link to a directory passes; a path that cannot be examined counts as no
// directory.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool parseDrive(const char* value, MachineSetup& setup, std::string& error) {
    std::string text = value;
    // Three characters are the least that hold a letter, the equals sign and a directory name, so
    // "D=" is refused here. The size is tested first, which keeps text[1] in range.
    if (text.size() < 3 || text[1] != '=') {
        error = "--drive takes LETTER=DIRECTORY, as in --drive D=/tmp/disk";
        return false;
    }
    char letter = text[0];
    // Drives are numbered from 1, A to J giving 1 to 10, so 0 is free to mean that no letter
    // matched. Either case gives the same number: D and d are both 4.
    int drive = 0;
    if (letter >= 'A' && letter <= 'J') drive = letter - 'A' + 1;
    if (letter >= 'a' && letter <= 'j') drive = letter - 'a' + 1;
    if (drive == 0) {
        error = "drive letter '" + shown(std::string_view(&letter, 1)) + "' is not one of A to J";
        return false;
    }
    // An empty string marks a drive not yet given, so the setup must arrive with these entries
    // empty. Because the number is compared and not the letter, D=/a followed by d=/b is also a
    // repeat.
    if (!setup.driveDirectory[drive].empty()) {
        error = std::string("drive ") + static_cast<char>('A' + drive - 1) + " is given twice";
        return false;
    }
    // Everything after the first equals sign belongs to the directory, so later ones in the path
    // are kept.
    std::string dir = text.substr(2);
    if (!isDirectory(dir)) {
        error = "'" + shown(dir) + "' is not an existing directory";
        return false;
    }
    setup.driveDirectory[drive] = dir;
    return true;
}

// A log that is there must be a regular file itself, not a link to one; a new one is made at
// start.
bool parseLog(const char* value, MachineSetup& setup, std::string& error) {
    struct stat st {};
    if (*value == '\0') {
        error = "--log needs a FILE";
        return false;
    }
    // lstat looks at the link itself, where stat would report the regular file behind it and let
    // the link pass. A failing lstat is no error here, since the log may not exist yet.
    if (lstat(value, &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "the log '" + shown(value) + "' is not a regular file";
        return false;
    }
    setup.logFile = value;
    return true;
}

// The home trash of the Trash standard: $XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash (a relative XDG_DATA_HOME counts as unset, as the XDG rules say).
bool findHomeTrash(MachineSetup& setup, std::string& error) {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        setup.homeTrash = std::string(data) + "/Trash";
        return true;
    }
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME falls back to the home directory in the password database
    // for the real user id. That entry may be missing too, which leaves home null.
    if (home == nullptr || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    // Repeated because home may now come from the password entry, which has to be an absolute path
    // just as HOME does.
    if (home == nullptr || home[0] != '/') {
        error = "--trash needs a home directory (HOME or XDG_DATA_HOME)";
        return false;
    }
    setup.homeTrash = std::string(home) + "/.local/share/Trash";
    return true;
}

// 1 to 1,000,000 in plain decimal digits, nothing else.
bool parseDirectoryLimit(const char* value, MachineSetup& setup, std::string& error) {
    long n = 0;
    // Null stands for an option without a value. Null and empty text both clear digits, which also
    // keeps the loop from reading through a null pointer.
    bool digits = value != nullptr && *value != '\0';
    for (const char* c = value; digits && *c != '\0'; ++c) {
        // Testing n before it grows prevents overflow on long input: n is at most 1000000 when
        // multiplied, so it cannot pass 10000009. With 99999999999, n is 9999999 after seven
        // digits and the eighth ends the loop.
        if (*c < '0' || *c > '9' || n > platform::kLargestDirectoryLimit) digits = false;
        else n = n * 10 + (*c - '0');
    }
    // The range is checked again because the loop tests n only before adding a digit: 1000001
    // leaves it with digits still true.
    if (!digits || n < 1 || n > platform::kLargestDirectoryLimit) {
        // shown takes a string_view, which must not be built from a null pointer, so a missing
        // value is quoted as empty text.
        error = "--max-dirs takes a number from 1 to 1000000, not '" + shown(value != nullptr ? value : "") + "'";
        return false;
    }
    setup.directoryLimit = static_cast<std::int32_t>(n);
    return true;
}

// The value of an option given as --name=VALUE or --name VALUE; null when there is none.
const char* optionValue(const char* arg, std::size_t nameLength, int argc, char** argv, int& i) {
    // The caller has matched the name with isOption, so the character at nameLength is either the
    // equals sign or the end. "--log=" therefore gives an empty string, not null, and the value's
    // parser has to refuse it.
    if (arg[nameLength] == '=') return arg + nameLength + 1;
    // Advancing the caller's i consumes the value, so the main loop does not read it as an option.
    // The next argument is taken whatever it looks like, even if it begins with dashes.
    return i + 1 < argc ? argv[++i] : nullptr;
}

// The name must be followed by the end or an equals sign, so "--drives" does not pass as --drive.
// Reading arg[n] is in bounds because the first n characters have already matched.
bool isOption(const char* arg, const char* name) {
    std::size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && (arg[n] == '\0' || arg[n] == '=');
}

}  // namespace

std::string shownArgument(std::string_view text) { return shown(text); }

// The limits and the drive letters are typed out in this text, so a change to parseDrive or
// parseDirectoryLimit has to be carried over by hand.
const char* machineUsage() {
    return "usage: zelkor [--drive X=DIR]... [--mouse] [--mono] [--max-dirs N] [--long-names]\n"
           "              [--trash] [--log FILE] [--same-content] [--linux] [--help] [--version]\n"
           "Finds unwanted files on one drive and erases them, in an 80 x 25 terminal.\n"
           "\n"
           "  --linux        what a Linux user expects, in one option: --long-names\n"
           "                 --max-dirs 1000000 --trash --same-content. A --max-dirs N\n"
           "                 given beside it wins; to leave another part out, give the\n"
           "                 ones you want by hand instead.\n"
           "  --drive X=DIR  drive letter X (A to J) is the directory DIR; repeatable.\n"
           "                 Without any --drive, drive C is the current directory.\n"
           "  --mouse        a mouse driver is present: choices are made by clicks\n"
           "  --mono         a monochrome display\n"
           "  --max-dirs N   the scan reads up to N directories below the root (1 to\n"
           "                 1000000; 499 without it); the help page shows the limit\n"
           "  --long-names   files are known by their host names (up to 255 bytes, case kept)\n"
           "                 instead of DOS short names; the name order and every search take\n"
           "                 ASCII letters in either case as the same; paths may be as long as\n"
           "                 the host allows (4095 bytes). File Extension takes what follows\n"
           "                 a name's dot; Delete files counts each list's files and bytes\n"
           "                 before it asks; the text report is named by a host path (from\n"
           "                 the current directory) and lists absolute host paths, LF-ended\n"
           "  --trash        Delete files moves files into the trash (freedesktop.org Trash\n"
           "                 standard) instead of erasing them; trash-restore brings\n"
           "                 them back. A file with no trash on its own file system is not\n"
           "                 erased. Secure mode still wipes and erases: a wiped file is gone.\n"
           "  --log FILE     appends one JSON object a line to FILE (made with mode 0600) for\n"
           "                 every scan, file erased, trashed, wiped or not erased, and report,\n"
           "                 each naming the absolute host path; a path that is not UTF-8 also\n"
           "                 comes exactly as path_bytes (base64). If the log cannot be\n"
           "                 written the deletion stops. Example:\n"
           "                   zelkor --drive C=$HOME/tmp --trash --log ~/zelkor.log\n"
           "  --same-content Duplicates lists only files whose bytes equal those of\n"
           "                 another file of the same name, in groups of copies (sizes,\n"
           "                 then an xxHash of the first 4 KB, then every byte); identical\n"
           "                 files with different names are not found. So that no data is\n"
           "                 lost, Delete files then keeps one copy of each group: the\n"
           "                 first in the catalog when every copy is in a tagged list\n"
           "                 (\"kept:\"), and none of a group whose remaining copy has\n"
           "                 changed since it was compared.\n"
           "  --help         this text\n"
           "  --version      the version\n"
           "\n"
           "A drive is its directory and everything below it on the same file system; links are\n"
           "never followed and nothing outside the drive is read or changed. Files are shown and\n"
           "searched by DOS short names (NAME.EXT, long names get aliases such as PACKAG~1.JSO),\n"
           "or with --long-names by their host names.\n"
           "Delete files erases, after a y for each tagged list, the files that list names;\n"
           "directories are never touched. Secure mode first overwrites each file in place with\n"
           "random characters and syncs it; on copy-on-write file systems and flash storage the\n"
           "old data may still survive. See zelkor(1).\n";
}

// Stops at the first argument that settles the outcome: "--help --bogus" gives help, while
// "--bogus --help" is bad. The setup may be partly filled when the verdict is not run, and error
// is set only with bad.
OptionsVerdict parseMachineOptions(int argc, char** argv, MachineSetup& setup, std::string& error) {
    bool anyDrive = false;
    bool linuxSet = false;    // --linux: what a Linux user expects, in one option
    bool limitGiven = false;  // a --max-dirs given beside --linux wins, wherever it stands
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) return OptionsVerdict::help;
        if (std::strcmp(arg, "--version") == 0) return OptionsVerdict::version;
        if (std::strcmp(arg, "--mouse") == 0) {
            setup.mouse = true;
        } else if (std::strcmp(arg, "--mono") == 0) {
            setup.mono = true;
        } else if (std::strcmp(arg, "--long-names") == 0) {
            setup.longNames = true;
        } else if (std::strcmp(arg, "--trash") == 0) {
            setup.trash = true;
        } else if (std::strcmp(arg, "--same-content") == 0) {
            setup.sameContent = true;
        } else if (std::strcmp(arg, "--linux") == 0) {
            linuxSet = true;
        } else if (isOption(arg, "--log")) {
            // The number passed is the length of the option's name, here 5 for "--log"; it must
            // change along with the name.
            const char* value = optionValue(arg, 5, argc, argv, i);
            if (value == nullptr) {
                error = "--log needs a FILE";
                return OptionsVerdict::bad;
            }
            if (!parseLog(value, setup, error)) return OptionsVerdict::bad;
        } else if (isOption(arg, "--max-dirs")) {
            // A missing value needs no test of its own, as parseDirectoryLimit accepts null and
            // reports it. When the option is repeated, the last value stands.
            if (!parseDirectoryLimit(optionValue(arg, 10, argc, argv, i), setup, error)) return OptionsVerdict::bad;
            limitGiven = true;
        } else if (isOption(arg, "--drive")) {
            const char* value = optionValue(arg, 7, argc, argv, i);
            if (value == nullptr) {
                error = "--drive needs LETTER=DIRECTORY";
                return OptionsVerdict::bad;
            }
            if (!parseDrive(value, setup, error)) return OptionsVerdict::bad;
            anyDrive = true;
        } else {
            error = "unknown option '" + shown(arg) + "' (try --help)";
            return OptionsVerdict::bad;
        }
    }
    // Applied after the loop so that order does not matter: "--max-dirs 600 --linux" and the
    // reverse both leave 600.
    if (linuxSet) {
        setup.longNames = true;
        setup.trash = true;
        setup.sameContent = true;
        if (!limitGiven) setup.directoryLimit = platform::kLargestDirectoryLimit;
    }
    // Has to follow the --linux block, which can turn trash on. Without trash, a user who has no
    // home directory can still run.
    if (setup.trash && !findHomeTrash(setup, error)) return OptionsVerdict::bad;
    char cwd[4096];
    // A failure, such as a path too long for the buffer, leaves startDirectory as it was; it is
    // fatal only when no drive was given.
    if (getcwd(cwd, sizeof cwd) != nullptr) setup.startDirectory = cwd;
    if (!anyDrive) {
        if (setup.startDirectory.empty()) {
            error = "the current directory cannot be read";
            return OptionsVerdict::bad;
        }
        // Entry 3 is drive C in parseDrive's numbering ('C' - 'A' + 1).
        setup.driveDirectory[3] = setup.startDirectory;
    }
    return OptionsVerdict::run;
}

}  // namespace zelkor::app
