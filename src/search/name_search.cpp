#include "search/name_search.h"

#include "catalog/name_order.h"
#include "input/prompts.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "search/key_match.h"
#include "search/list_fill.h"

namespace zelkor::search {

using catalog::CatalogEntry;

namespace {

constexpr std::int16_t kFirst = 1;
constexpr std::int16_t kExtension = 2;
constexpr std::int16_t kPartial = 3;

std::string_view searchTitle(std::int16_t type) {
    switch (type) {
    case kExtension: return "File Name Extension Search";
    case kPartial: return "Partial Search";
    default: return "First Search";
    }
}

// Equal with ASCII letters folded (the typed string is upper case already).
bool sameFolded(std::string_view name, std::string_view s) {
    return name.size() == s.size() && catalog::compareFolded(name, s) == 0;
}

// Host names have their extension after the last dot: the name ends with a dot and s, and
// something stands before that dot (so ".bashrc" has none).
bool hasExtensionFolded(std::string_view name, std::string_view s) {
    if (name.size() < s.size() + 2) return false;
    const std::size_t dot = name.size() - s.size() - 1;
    return name[dot] == '.' && sameFolded(name.substr(dot + 1), s);
}

bool holdsFolded(std::string_view name, std::string_view s) {
    if (s.size() > name.size()) return false;
    for (std::size_t at = 0; at + s.size() <= name.size(); ++at) {
        if (catalog::compareFolded(name.substr(at, s.size()), s) == 0) return true;
    }
    return false;
}

// leftPart and rightPart hand back views of the name, so no copy is cut per record. A catalog of
// short names matches the bytes exactly; a catalog of host names matches the characters, ASCII
// letters folded: the name and the typed string are both UTF-8, whose characters never begin
// inside another one, so comparing their bytes with ASCII letters folded compares characters.
bool nameMatches(std::int16_t type, std::string_view name, std::string_view s) {
    auto n = static_cast<int>(s.size());
    if (catalog::foldedNames == 0) {
        switch (type) {
        case kFirst: return sameText(input::leftPart(name, n), s);
        case kExtension: return sameText(input::rightPart(name, n), s);
        case kPartial: return name.find(s) != std::string_view::npos;
        default: return false;
        }
    }
    switch (type) {
    case kFirst: return sameFolded(input::leftPart(name, n), s);
    case kExtension: return hasExtensionFolded(name, s);
    case kPartial: return holdsFolded(name, s);
    default: return false;
    }
}

// Calls pass with the test of one string against a catalog record (an erased file never
// matches): short names are tested in their keys where the string allows it, and a long name,
// which only the long-name disk services give, by its bytes.
template <typename Pass>
bool withMatcher(std::int16_t type, std::string_view s, Pass pass) {
    if (catalog::foldedNames == 0 && fitsKey(s) && (type == kFirst || type == kPartial)) {
        const KeyPattern p = keyPattern(s);
        if (type == kFirst) {
            return pass([&p](const CatalogEntry& r) {
                return r.deleted() == 0 && (keyBegins(r, p) || (r.key[0] == 0 && nameMatches(kFirst, r.name(), p.s)));
            });
        }
        if (s.size() == 1) {
            return pass([&p](const CatalogEntry& r) {
                return r.deleted() == 0 && (r.key[0] != 0 ? keyHoldsFirstByte(r, p) : nameMatches(kPartial, r.name(), p.s));
            });
        }
        return pass([&p](const CatalogEntry& r) {
            return r.deleted() == 0 && (r.key[0] != 0 ? keyHolds(r, p) : nameMatches(kPartial, r.name(), p.s));
        });
    }
    return pass([type, s](const CatalogEntry& r) { return r.deleted() == 0 && nameMatches(type, r.name(), s); });
}

// What an extension search looks for: short names end in their last 3 characters (a typed .BAK
// becomes BAK); host names in what follows their last dot, however long, the typed leading dot
// dropped (so "tar.gz" finds x.tar.gz).
input::SearchString extensionString(const input::SearchString& typed) {
    if (catalog::foldedNames == 0) return input::SearchString(input::rightPart(typed, 3));
    std::string_view s = typed;
    if (!s.empty() && s.front() == '.') s.remove_prefix(1);
    return input::SearchString(s);
}

}  // namespace

void searchDialog(std::int16_t type) {
    if (type < kFirst || type > kPartial) type = kFirst;
    screen::openWindow(24, 10, 54, 21, 0, 7, 3, 2);
    screen::writeWindowTitle(searchTitle(type), 0, screen::colorAttr(7, 0));
    platform::clearConsoleWindow();
    platform::writeText("Enter up to ");
    platform::writeNumber(input::kMaxSearchStrings, 2);
    platform::writeText(" strings");
    platform::writeLineEnd();

    input::SearchString strings[input::kMaxSearchStrings + 1];
    std::int16_t count = input::enterStrings(strings);
    if (type == kExtension) {
        for (std::int16_t i = 1; i <= count; ++i) strings[i] = extensionString(strings[i]);
    }

    std::int16_t slot = nextFreeList();
    bool found = false;
    if (slot <= catalog::kMaxLists && count > 0) found = runNameSearch(type, slot, count, strings);
    input::showSuccess(found);
    input::pressAnyKey(1);
    screen::closeWindow();
}

bool runNameSearch(std::int16_t type, std::int16_t slot, std::int16_t count,
                   const input::SearchString (&strings)[input::kMaxSearchStrings + 1]) {
    bool found = false;
    for (std::int16_t i = 1; i <= count && i <= input::kMaxSearchStrings; ++i) {
        // Each string's matches come in chain order: the first string's fill the new list, the
        // others' go in between (fillList hands them to addToList).
        bool matched = withMatcher(type, strings[i], [slot](auto matches) { return fillList(slot, matches); });
        found = found || matched;
    }
    return found;
}

}  // namespace zelkor::search
