#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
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
    auto escape = [&](std::uint8_t byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        platform::Utf8Sequence sequence = platform::readUtf8(bytes + at, text.size() - at);
        bool plain = sequence.kind == platform::Utf8Sequence::Kind::valid && sequence.codePoint >= 0x20 &&
                     (sequence.codePoint < 0x7F || sequence.codePoint >= 0xA0);
        if (!plain) {
            for (std::size_t i = 0; i < sequence.length; ++i) escape(bytes[at + i]);
        } else if (bytes[at] == '\\') {
            out += "\\\\";
        } else {
            out.append(text.substr(at, sequence.length));
        }
        at += sequence.length;
    }
    return out;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool parseDrive(const char* value, MachineSetup& setup, std::string& error) {
    std::string text = value;
    if (text.size() < 3 || text[1] != '=') {
        error = "--drive takes LETTER=DIRECTORY, as in --drive D=/tmp/disk";
        return false;
    }
    char letter = text[0];
    int drive = 0;
    if (letter >= 'A' && letter <= 'J') drive = letter - 'A' + 1;
    if (letter >= 'a' && letter <= 'j') drive = letter - 'a' + 1;
    if (drive == 0) {
        error = "drive letter '" + shown(std::string_view(&letter, 1)) + "' is not one of A to J";
        return false;
    }
    if (!setup.driveDirectory[drive].empty()) {
        error = std::string("drive ") + static_cast<char>('A' + drive - 1) + " is given twice";
        return false;
    }
    std::string dir = text.substr(2);
    if (!isDirectory(dir)) {
        error = "'" + shown(dir) + "' is not an existing directory";
        return false;
    }
    setup.driveDirectory[drive] = dir;
    return true;
}

}  // namespace

const char* machineUsage() {
    return "usage: zelkor [--drive X=DIR]... [--mouse] [--mono] [--help] [--version]\n"
           "Finds unwanted files on one drive and erases them, in an 80 x 25 terminal.\n"
           "\n"
           "  --drive X=DIR  drive letter X (A to J) is the directory DIR; repeatable.\n"
           "                 Without any --drive, drive C is the current directory.\n"
           "  --mouse        a mouse driver is present: choices are made by clicks\n"
           "  --mono         a monochrome display\n"
           "  --help         this text\n"
           "  --version      the version\n"
           "\n"
           "A drive is its directory and everything below it on the same file system; links are\n"
           "never followed and nothing outside the drive is read or changed. Files are shown and\n"
           "searched by DOS short names (NAME.EXT, long names get aliases such as PACKAG~1.JSO).\n"
           "Delete files erases, after a y for each tagged list, the files that list names;\n"
           "directories are never touched. Secure mode first overwrites each file in place with\n"
           "random characters and syncs it; on copy-on-write file systems and flash storage the\n"
           "old data may still survive. See zelkor(1).\n";
}

OptionsVerdict parseMachineOptions(int argc, char** argv, MachineSetup& setup, std::string& error) {
    bool anyDrive = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0) return OptionsVerdict::help;
        if (std::strcmp(arg, "--version") == 0) return OptionsVerdict::version;
        if (std::strcmp(arg, "--mouse") == 0) {
            setup.mouse = true;
        } else if (std::strcmp(arg, "--mono") == 0) {
            setup.mono = true;
        } else if (std::strcmp(arg, "--drive") == 0 || std::strncmp(arg, "--drive=", 8) == 0) {
            const char* value = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : nullptr);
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
    if (!anyDrive) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            error = "the current directory cannot be read";
            return OptionsVerdict::bad;
        }
        setup.driveDirectory[3] = cwd;
    }
    return OptionsVerdict::run;
}

}  // namespace zelkor::app
