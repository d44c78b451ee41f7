// Fuzzes the DOS wildcard match of findFirst/findNext against a reference model.
//
// An input is an attribute mask, a directory choice and the last component of a pattern.
// Every directory of the fixture drive is listed once with "*.*" (which takes no match at
// all); a search for the fuzzed pattern must then give exactly those entries, in the same
// order, whose short names the model matches and whose kind the mask admits. The model reads
// a pattern the way DOS parses a name into its two fields: the name before the first point,
// the extension after it, each cut to its width, '*' standing for '?' to the end of its field,
// letters upper-cased; '?' matches any character of a field, a blank included.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_paths.h"
#include "support/fixture_drive.h"
#include "support/fuzz_check.h"

namespace zelkor::fuzz {
namespace {

using namespace zelkor::platform;

struct Listed {
    std::string name;
    std::uint8_t attribute;
};

struct Searched {
    std::string path;  // DOS path of the directory, with its separator
    std::vector<Listed> everything;
};

std::vector<Searched>& directories() {
    static std::vector<Searched> searched;
    return searched;
}

std::vector<Listed> search(const std::string& pattern, std::uint8_t mask, std::int16_t& code) {
    std::vector<Listed> found;
    SearchRecord record;
    code = findFirst(pattern, mask, record);
    for (std::int16_t c = code; c == kDosOk; c = findNext(record)) {
        found.push_back({std::string(record.name.view()), record.attribute()});
        FUZZ_CHECK(found.size() < 1000, "a search that does not end");
    }
    return found;
}

void setUp() {
    makeFixtureDrive("wildcards");
    for (const char* path : {"C:\\", "C:\\SUB\\", "C:\\SUB\\DEEP\\", "C:\\SUBTWO~1\\", "D:\\"}) {
        std::int16_t code = kDosOk;
        std::vector<Listed> everything = search(std::string(path) + "*.*", 0xFF, code);
        FUZZ_CHECK(code == kDosOk && !everything.empty(), "cannot list %s", path);
        directories().push_back({path, everything});
    }
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The character a pattern puts at one position of a field: '?' from a '*' on, blank past the
// pattern's part.
char patternAt(std::string_view part, int position, int width) {
    for (int j = 0; j <= position && j < width && static_cast<std::size_t>(j) < part.size(); ++j) {
        if (part[static_cast<std::size_t>(j)] == '*') return '?';
    }
    return static_cast<std::size_t>(position) < part.size() ? upper(part[static_cast<std::size_t>(position)]) : ' ';
}

char nameAt(std::string_view part, int position) {
    return static_cast<std::size_t>(position) < part.size() ? part[static_cast<std::size_t>(position)] : ' ';
}

bool matches(std::string_view pattern, std::string_view name) {
    std::size_t patternDot = pattern.find('.');
    std::string_view patternName = pattern.substr(0, patternDot);
    std::string_view patternExt = patternDot == std::string_view::npos ? "" : pattern.substr(patternDot + 1);
    bool dots = name == "." || name == "..";
    std::size_t nameDot = dots ? std::string_view::npos : name.find('.');
    std::string_view nameName = name.substr(0, nameDot);
    std::string_view nameExt = nameDot == std::string_view::npos ? "" : name.substr(nameDot + 1);
    for (int k = 0; k < 8; ++k) {
        char p = patternAt(patternName, k, 8);
        if (p != '?' && p != nameAt(nameName, k)) return false;
    }
    for (int k = 0; k < 3; ++k) {
        char p = patternAt(patternExt, k, 3);
        if (p != '?' && p != nameAt(nameExt, k)) return false;
    }
    return true;
}

bool admitted(std::uint8_t attribute, std::uint8_t mask) {
    return (attribute & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~mask) == 0;
}

}  // namespace
}  // namespace zelkor::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    zelkor::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor::fuzz;
    if (size < 3 || size > 64) return 0;
    std::uint8_t mask = data[0];
    const Searched& directory = directories()[data[1] % directories().size()];
    std::string pattern;
    for (std::size_t i = 2; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c != '\\' && c != '/') pattern.push_back(c);
    }
    if (!zelkor::platform::hasWildcard(pattern)) return 0;

    std::vector<Listed> expected;
    for (const Listed& entry : directory.everything) {
        if (admitted(entry.attribute, mask) && matches(pattern, entry.name)) expected.push_back(entry);
    }
    std::int16_t code = zelkor::platform::kDosOk;
    std::vector<Listed> found = search(directory.path + pattern, mask, code);
    FUZZ_CHECK(code == (expected.empty() ? zelkor::platform::kNoMoreFiles : zelkor::platform::kDosOk),
               "findFirst gave %d with %zu entries expected", code, expected.size());
    FUZZ_CHECK(found.size() == expected.size(), "%zu entries found, %zu expected", found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        FUZZ_CHECK(found[i].name == expected[i].name && found[i].attribute == expected[i].attribute,
                   "entry %zu: found %s, expected %s", i, found[i].name.c_str(), expected[i].name.c_str());
    }
    return 0;
}
