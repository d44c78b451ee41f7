// Fuzzes the short names given to the host names of a directory.
//
// An input is a run of host names separated by '/' (the one byte no host name holds), each
// led by a byte whose low three bits say in which of three successive listings of the same
// directory the name appears. Each listing is named with the directory's records as the file
// services name it, and checked:
//   - every name is a valid upper-case 8.3 name of the characters DOS allows;
//   - no two entries of a listing share a short name (case never tells names apart);
//   - a host name seen for the first time that has the form of a short name keeps it unless
//     that name was given before in the directory (earlier in the listing, or in an earlier
//     listing to any entry, whether it is in this listing or not); any other gets an alias of
//     its own basis and extension with the smallest tail not given before;
//   - naming is deterministic: fresh records name a listing the same way twice;
//   - each short name, and each host name that has not the form of a short name, finds its
//     own entry in a listing sorted by short name;
//   - a name once given to a host name is its name in every later listing it is in, present
//     in the listings between or not, and is never given to another host name, not even to
//     one whose hash is the same (the seed corpus holds such pairs);
//   - with long names, the same names are given; every host name a long-name DOS could not
//     hold is shown by its short name, whether an entry is shown so never changes for a host
//     name, no entry shown by its host name reads as a short name shown for another, and each
//     name shown finds its own entry.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/drives.h"
#include "platform/disk/listing/directory_listing.h"
#include "platform/disk/listing/short_names.h"
#include "platform/base/text.h"
#include "support/fuzz_check.h"

namespace zelkor::fuzz {
namespace {

using namespace zelkor::platform;

constexpr std::string_view kAllowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";

bool allowed(char c) { return kAllowed.find(c) != std::string_view::npos; }

std::string_view nameAt(const void* context, std::size_t index) {
    return (*static_cast<const std::vector<std::string>*>(context))[index];
}

std::vector<ShortCode> nameListing(const std::vector<std::string>& hosts, NameRecords& records) {
    std::vector<ShortCode> codes;
    giveShortNames(HostNameList{&hosts, hosts.size(), nameAt}, records, codes);
    return codes;
}

// NAME or NAME.EXT: 1-8 and 1-3 allowed characters, upper case.
void checkForm(std::string_view text) {
    std::size_t dot = text.find('.');
    std::string_view name = text.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    FUZZ_CHECK(!name.empty() && name.size() <= 8, "name part of %.*s", static_cast<int>(text.size()), text.data());
    FUZZ_CHECK(dot == std::string_view::npos || (!ext.empty() && ext.size() <= 3), "extension of %.*s",
               static_cast<int>(text.size()), text.data());
    for (char c : name) FUZZ_CHECK(allowed(c), "character %02x in a short name", static_cast<unsigned char>(c));
    for (char c : ext) FUZZ_CHECK(allowed(c), "character %02x in a short name", static_cast<unsigned char>(c));
}

// The alias material as the rules say it: leading points go, the part after the last point is
// the extension, letters upper-cased, points and blanks dropped, anything else (a whole valid
// UTF-8 sequence counting as one; overlong forms, surrogates and values past U+10FFFF are no
// sequence) '_'; an empty basis is "_".
std::size_t utf8Length(std::string_view s, std::size_t i) {
    auto lead = static_cast<unsigned char>(s[i]);
    std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
    if (i + n > s.size()) return 1;
    std::uint32_t value = lead & (0xFFu >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 1;
        value = value << 6 | (c & 0x3Fu);
    }
    bool overlong = (n == 3 && value < 0x800) || (n == 4 && value < 0x10000);
    bool outOfRange = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
    return n > 1 && (overlong || outOfRange) ? 1 : n;
}

std::string converted(std::string_view part, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < part.size() && out.size() < width;) {
        char c = part[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.push_back('_');
            i += utf8Length(part, i);
            continue;
        }
        ++i;
        if (c == '.' || c == ' ') continue;
        char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        out.push_back(allowed(u) ? u : '_');
    }
    return out;
}

struct Material {
    std::string basis, ext;
};

Material materialOf(std::string_view host) {
    std::size_t start = host.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? "" : host.substr(start);
    std::size_t dot = rest.rfind('.');
    Material m{converted(rest.substr(0, dot), 8), dot == std::string_view::npos ? "" : converted(rest.substr(dot + 1), 3)};
    if (m.basis.empty()) m.basis = "_";
    return m;
}

std::string aliasText(const Material& m, std::uint32_t tail) {
    std::string digits = std::to_string(tail);
    std::string text = m.basis.substr(0, std::min<std::size_t>(m.basis.size(), 7 - digits.size())) + "~" + digits;
    return m.ext.empty() ? text : text + "." + m.ext;
}

// A newcomer to the directory: every rule of how a name is given. given holds every name given
// in the directory so far.
void checkNewcomer(const std::string& host, ShortCode code, const std::set<ShortCode>& given) {
    FUZZ_CHECK(code != kNoShortName, "%s got no name", host.c_str());
    BoundedText<12> text = shortNameText(code);
    checkForm(text.view());
    FUZZ_CHECK(shortCodeOf(text.view()) == code, "%s does not read back", text.str().c_str());
    ShortCode own = shortCodeOf(host);
    if (own != kNoShortName && given.count(own) == 0) {
        FUZZ_CHECK(code == own, "%s lost its own name to %s", host.c_str(), text.str().c_str());
        return;
    }
    Material m = materialOf(host);
    std::uint32_t tail = 1;
    for (; tail < 1000; ++tail) {
        ShortCode alias = shortCodeOf(aliasText(m, tail));
        FUZZ_CHECK(alias != kNoShortName, "alias %s is not a short name", aliasText(m, tail).c_str());
        if (given.count(alias) == 0) break;
    }
    if (tail < 1000) {
        FUZZ_CHECK(text.view() == aliasText(m, tail), "%s named %s, not %s", host.c_str(), text.str().c_str(),
                   aliasText(m, tail).c_str());
    }
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Each name finds its own entry in a listing built as a kept listing is: named, then sorted by
// short name.
void checkLookups(const std::vector<std::string>& hosts, const std::vector<ShortCode>& codes) {
    DirectoryListing listing;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        ListedEntry entry{};
        entry.code = codes[i];
        entry.nameOffset = static_cast<std::uint32_t>(listing.names.size());
        entry.nameLength = static_cast<std::uint8_t>(hosts[i].size());
        entry.kind = EntryKind::regular;
        listing.names += hosts[i];
        listing.entries.push_back(entry);
    }
    sortForLookups(listing);
    auto hostFound = [&listing](std::string_view component) -> std::string_view {
        std::int32_t at = findListedEntry(listing, component);
        return at < 0 ? std::string_view("(nothing)") : listing.hostName(listing.entries[static_cast<std::size_t>(at)]);
    };
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        BoundedText<12> text = shortNameText(codes[i]);
        FUZZ_CHECK(hostFound(text.view()) == hosts[i], "%s does not find %s", text.str().c_str(), hosts[i].c_str());
        FUZZ_CHECK(hostFound(lowered(text.view())) == hosts[i], "lower-case %s does not find %s", text.str().c_str(),
                   hosts[i].c_str());
        ShortCode own = shortCodeOf(hosts[i]);
        if (own == kNoShortName) {
            FUZZ_CHECK(hostFound(hosts[i]) == hosts[i], "host name %s does not find itself", hosts[i].c_str());
        } else {
            // A host name in the form of a short name means the entry that has that short name.
            auto it = std::find(codes.begin(), codes.end(), own);
            std::string_view holder = it == codes.end() ? "(nothing)" : std::string_view(hosts[static_cast<std::size_t>(it - codes.begin())]);
            FUZZ_CHECK(hostFound(hosts[i]) == holder, "host name %s finds another entry than its short name's",
                       hosts[i].c_str());
        }
    }
}

// With long names: each entry's name as shown finds that entry in a listing kept for lookups.
void checkLongLookups(const std::vector<std::string>& hosts, const std::vector<ShortCode>& codes,
                      const std::vector<std::uint8_t>& byAlias) {
    DirectoryListing listing;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        ListedEntry entry{};
        entry.code = codes[i];
        entry.nameOffset = static_cast<std::uint32_t>(listing.names.size());
        entry.nameLength = static_cast<std::uint8_t>(hosts[i].size());
        entry.kind = EntryKind::regular;
        entry.byAlias = byAlias[i];
        listing.names += hosts[i];
        listing.entries.push_back(entry);
    }
    setLongNames(true);
    sortForLookups(listing);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        Text shown = dosName(listing, listing.entries[i]);
        std::int32_t at = findListedEntry(listing, shown.view());
        FUZZ_CHECK(at == static_cast<std::int32_t>(i), "%s, shown for %s, finds another entry", shown.str().c_str(),
                   hosts[i].c_str());
        if (byAlias[i] != 0) {
            FUZZ_CHECK(findListedEntry(listing, lowered(shown.view())) == static_cast<std::int32_t>(i),
                       "lower-case %s does not find %s", shown.str().c_str(), hosts[i].c_str());
        }
    }
    setLongNames(false);
}

}  // namespace
}  // namespace zelkor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor::fuzz;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::uint8_t> names;  // host name -> the listings it is in
    while (!input.empty()) {
        std::size_t end = input.find('/');
        std::string_view token = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
        if (token.size() < 2) continue;
        std::string host(token.substr(1));
        if (host.size() > 255 || host == "." || host == ".." || host.find('\0') != std::string::npos) continue;
        names[host] |= static_cast<std::uint8_t>(token[0]);
    }
    using zelkor::platform::ShortCode;
    using zelkor::platform::shortNameText;
    zelkor::platform::NameRecords records;
    std::map<std::string, ShortCode> named;  // host name -> the name it was first given
    std::map<ShortCode, std::string> holder;  // name -> the host name it was first given to
    std::set<ShortCode> givenInRun;
    zelkor::platform::NameRecords longRecords;  // the same directory named by the long-name services
    std::map<std::string, std::uint8_t> shownByAlias;  // host name -> shown by its short name
    std::set<ShortCode> aliasesShown;
    for (int listing = 0; listing < 3; ++listing) {
        // The map's order is the host names' byte order, the order names are given in.
        std::vector<std::string> hosts;
        for (const auto& [host, listings] : names) {
            if ((listings >> listing & 1) != 0) hosts.push_back(host);
        }
        std::vector<ShortCode> codes = nameListing(hosts, records);
        if (listing == 0) {
            zelkor::platform::NameRecords fresh;
            FUZZ_CHECK(nameListing(hosts, fresh) == codes, "a first listing named otherwise the second time");
        }
        std::set<ShortCode> given;
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            FUZZ_CHECK(codes[i] != zelkor::platform::kNoShortName, "%s got no name", hosts[i].c_str());
            FUZZ_CHECK(given.insert(codes[i]).second, "listing %d gives %s twice", listing,
                       shortNameText(codes[i]).str().c_str());
            auto [first, newcomer] = named.emplace(hosts[i], codes[i]);
            if (newcomer) {
                checkNewcomer(hosts[i], codes[i], givenInRun);
            } else {
                FUZZ_CHECK(first->second == codes[i], "%s was %s and is now %s in listing %d", hosts[i].c_str(),
                           shortNameText(first->second).str().c_str(), shortNameText(codes[i]).str().c_str(), listing);
            }
            auto [owner, fresh] = holder.emplace(codes[i], hosts[i]);
            FUZZ_CHECK(fresh || owner->second == hosts[i],
                       "%s, the name of %s, is given to %s in listing %d", shortNameText(codes[i]).str().c_str(), owner->second.c_str(), hosts[i].c_str(), listing);
            givenInRun.insert(codes[i]);
        }
        checkLookups(hosts, codes);

        std::vector<ShortCode> longCodes = nameListing(hosts, longRecords);
        FUZZ_CHECK(longCodes == codes, "the long-name services give other short names in listing %d", listing);
        std::vector<std::uint8_t> byAlias;
        zelkor::platform::chooseShownAliases({&hosts, hosts.size(), nameAt}, longCodes, longRecords, byAlias);
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            if (!zelkor::platform::holdableLongName(hosts[i])) {
                FUZZ_CHECK(byAlias[i] == 1, "%s cannot be held but is shown by its host name", hosts[i].c_str());
            }
            auto [before, first] = shownByAlias.emplace(hosts[i], byAlias[i]);
            FUZZ_CHECK(first || before->second == byAlias[i], "%s is shown otherwise in listing %d", hosts[i].c_str(),
                       listing);
            if (byAlias[i] != 0) aliasesShown.insert(codes[i]);
        }
        for (std::size_t i = 0; i < hosts.size(); ++i) {
            ShortCode own = zelkor::platform::shortCodeOf(hosts[i]);
            FUZZ_CHECK(byAlias[i] != 0 || own == zelkor::platform::kNoShortName || aliasesShown.count(own) == 0,
                       "%s, shown by its host name, reads as a short name shown for another", hosts[i].c_str());
        }
        checkLongLookups(hosts, codes, byAlias);
    }
    return 0;
}
