// The short-name encoder beside a plain reference: random listings full of clashing names are
// named by giveShortNames, and every code, every text made with it, and every own-name code of a
// host name is checked against names worked out the slow way, by strings and sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/listing/short_names.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

constexpr std::string_view kSymbolOrder = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool allowed(char c) { return c != ' ' && kSymbolOrder.find(c) != std::string_view::npos; }

// The code of an upper-case NAME.EXT: its 8 + 3 blank-padded fields, each symbol a base-53 digit.
ShortCode referenceCode(std::string_view text) {
    std::size_t dot = text.find('.');
    std::string name(text.substr(0, dot));
    std::string ext(dot == std::string_view::npos ? "" : text.substr(dot + 1));
    std::string fields = name + std::string(8 - name.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
    ShortCode code = 0;
    for (char c : fields) code = code * 53 + kSymbolOrder.find(c);
    return code;
}

// The host name upper-cased when it has the form of a short name, else "".
std::string ownName(std::string_view host) {
    std::size_t dot = host.find('.');
    std::string_view name = host.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? "" : host.substr(dot + 1);
    if (name.empty() || name.size() > 8 || (dot != std::string_view::npos && (ext.empty() || ext.size() > 3))) return "";
    if (ext.find('.') != std::string_view::npos) return "";  // one point at most
    std::string out;
    for (char c : host) {
        if (c != '.' && !allowed(upper(c))) return "";
        out.push_back(upper(c));
    }
    return out;
}

// The listings below hold only two kinds of byte above 127: the two bytes of "é" (one
// character) and a lone 0x80 (a byte that starts no character).
std::string converted(std::string_view part, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < part.size() && out.size() < width;) {
        char c = part[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            out.push_back('_');
            i += static_cast<unsigned char>(c) == 0xC3 && i + 1 < part.size() ? 2 : 1;
            continue;
        }
        ++i;
        if (c == '.' || c == ' ') continue;
        out.push_back(allowed(upper(c)) ? upper(c) : '_');
    }
    return out;
}

std::string referenceAlias(std::string_view host, std::uint32_t tail) {
    std::size_t start = host.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? "" : host.substr(start);
    std::size_t dot = rest.rfind('.');
    std::string basis = converted(rest.substr(0, dot), 8);
    std::string ext = dot == std::string_view::npos ? "" : converted(rest.substr(dot + 1), 3);
    if (basis.empty()) basis = "_";
    std::string digits = std::to_string(tail);
    std::string text = basis.substr(0, std::min(basis.size(), 7 - digits.size())) + "~" + digits;
    return ext.empty() ? text : text + "." + ext;
}

// The names of one first listing, in byte order: an own name while free, else the smallest tail.
std::vector<std::string> referenceNames(const std::vector<std::string>& hosts) {
    std::set<std::string> taken;
    std::vector<std::string> out;
    for (const std::string& host : hosts) {
        std::string name = ownName(host);
        if (name.empty() || taken.count(name) != 0) {
            std::uint32_t tail = 1;
            while (taken.count(referenceAlias(host, tail)) != 0) ++tail;
            name = referenceAlias(host, tail);
        }
        taken.insert(name);
        out.push_back(name);
    }
    return out;
}

// Host names from a few stems that clash once upper-cased and shortened, with odd characters,
// points and blanks, so that tails run to four digits.
std::vector<std::string> randomListing(std::mt19937& random, std::size_t count) {
    static const std::vector<std::string> stems = {
        "readme", "README", "Read Me", "a", "Ab", "longfilename", "backup-backup-notes", "x.y", "caf\xc3\xa9",
        ".git", "..", "~1", "PACKAG~1", "a+b", "\x80q", "dir 001 long", "LONGFI~1", "12345678", "report"};
    static const std::vector<std::string> extensions = {"", ".txt", ".TXT", ".c", ".json", ".tar.gz", ".", ".\xc3\xa9",
                                                        ".a b", "..h", ".x~"};
    static const std::string extra = "aZ09 .~_-+!";
    std::set<std::string> hosts;
    while (hosts.size() < count) {
        std::string host = stems[random() % stems.size()];
        for (std::uint32_t k = random() % 4; k > 0; --k) host.push_back(extra[random() % extra.size()]);
        if (random() % 3 == 0) host += std::to_string(random() % 2000);
        host += extensions[random() % extensions.size()];
        if (host.size() <= 255) hosts.insert(host);
    }
    return {hosts.begin(), hosts.end()};  // byte order, the order names are given in
}

std::string_view nameAt(const void* context, std::size_t index) {
    return (*static_cast<const std::vector<std::string>*>(context))[index];
}

TEST(ShortNameCodes, EveryCodeAndTextIsTheOneWorkedOutByTheRules) {
    std::mt19937 random(19);
    for (std::size_t count : {1u, 7u, 60u, 900u, 4000u}) {
        for (int round = 0; round < 3; ++round) {
            std::vector<std::string> hosts = randomListing(random, count);
            std::vector<std::string> expected = referenceNames(hosts);
            NameRecords records;
            std::vector<ShortCode> codes;
            std::vector<BoundedText<12>> texts;
            HostNameList list{&hosts, hosts.size(), nameAt};
            giveShortNames(list, records, codes, &texts);
            ASSERT_EQ(codes.size(), hosts.size());
            ASSERT_EQ(texts.size(), hosts.size());
            for (std::size_t i = 0; i < hosts.size(); ++i) {
                SCOPED_TRACE("host name '" + hosts[i] + "'");
                ASSERT_EQ(texts[i].str(), expected[i]);
                ASSERT_EQ(shortNameText(codes[i]).str(), expected[i]);
                ASSERT_EQ(codes[i], referenceCode(expected[i]));
                ASSERT_EQ(shortCodeOf(expected[i]), codes[i]);
                std::string own = ownName(hosts[i]);
                ASSERT_EQ(shortCodeOf(hosts[i]), own.empty() ? kNoShortName : referenceCode(own));
            }

            // Listed again, every entry gets its name and its text back from the records.
            std::vector<ShortCode> again;
            std::vector<BoundedText<12>> againTexts;
            giveShortNames(list, records, again, &againTexts);
            ASSERT_EQ(again, codes);
            for (std::size_t i = 0; i < hosts.size(); ++i) ASSERT_EQ(againTexts[i].str(), expected[i]) << hosts[i];
        }
    }
}

// Texts that are no short name have no code, whatever part breaks the form.
TEST(ShortNameCodes, TextsOutOfTheFormHaveNoCode) {
    for (const char* text : {"", ".", ".A", "A.", "ABCDEFGHI", "ABCDEFGH.ABCD", "A.B.C", "A B", "A+B", "A..B",
                             "ABCDEFGHIJKLM", "\xc3\xa9", "A.B C"}) {
        EXPECT_EQ(shortCodeOf(text), kNoShortName) << "'" << text << "'";
    }
    for (const char* text : {"A", "ABCDEFGH", "ABCDEFGH.ABC", "a.b", "~", "{}.`", "0.0"}) {
        EXPECT_EQ(shortCodeOf(text), referenceCode(ownName(text))) << "'" << text << "'";
    }
}

}  // namespace
}  // namespace zelkor::test
