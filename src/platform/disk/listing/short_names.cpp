#include "platform/disk/listing/short_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/base/utf8.h"

namespace zelkor::platform {

namespace {

// Symbol 0 is the blank that pads a field; 1..52 are the characters a short name may hold.
constexpr char kSymbols[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
constexpr std::uint64_t kBase = sizeof kSymbols - 1;  // 53: 53^11 fits in 64 bits
constexpr int kNameField = 8;
constexpr int kExtField = 3;
constexpr int kLongestTail = 6;  // ~999999

// Symbol of a byte, lower-case letters taken as upper case; 0 for a byte no short name holds.
constexpr std::array<std::uint8_t, 256> makeSymbolTable() {
    std::array<std::uint8_t, 256> table{};
    for (std::uint8_t s = 1; s < kBase; ++s) {
        auto c = static_cast<unsigned char>(kSymbols[s]);
        table[c] = s;
        if (c >= 'A' && c <= 'Z') table[c - 'A' + 'a'] = s;
    }
    return table;
}
constexpr auto kSymbolOf = makeSymbolTable();

std::uint8_t symbolOf(char c) { return kSymbolOf[static_cast<unsigned char>(c)]; }

constexpr std::uint32_t kPair = kBase * kBase;
constexpr std::uint32_t kFourSymbols = kPair * kPair;

constexpr std::array<std::array<char, 2>, kPair> makePairTable() {
    std::array<std::array<char, 2>, kPair> table{};
    for (std::uint32_t p = 0; p < kPair; ++p) table[p] = {kSymbols[p / kBase], kSymbols[p % kBase]};
    return table;
}
constexpr auto kPairs = makePairTable();

// A code is the 11 fields' symbols read as one base-53 number, so a field of k symbols at the
// front of its place is their number times 53 to the power of the blanks behind them.
constexpr std::array<ShortCode, kNameField + kExtField + 1> makePowers() {
    std::array<ShortCode, kNameField + kExtField + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * kBase;
    return powers;
}
constexpr auto kPowers = makePowers();
constexpr ShortCode powerOf53(int k) { return kPowers[static_cast<std::size_t>(k)]; }

constexpr std::uint8_t symbolOfChar(char c) {
    for (std::uint8_t s = 1; s < kBase; ++s) {
        if (kSymbols[s] == c) return s;
    }
    return 0;
}
constexpr std::uint8_t kTildeSymbol = symbolOfChar('~');
constexpr std::uint8_t kUnderscoreSymbol = symbolOfChar('_');
constexpr std::uint8_t kZeroSymbol = symbolOfChar('0');
static_assert(symbolOfChar('9') == kZeroSymbol + 9, "the digits' symbols follow one another");

// The alias material of a host name: basis and extension as symbols of allowed characters, with
// what the code takes of them worked out once for all the tails a name may try.
struct AliasParts {
    std::uint8_t basis[kNameField];
    int basisLength = 0;
    std::uint8_t ext[kExtField];
    int extLength = 0;
    ShortCode stemValue[kNameField + 1];  // the first k symbols of the basis as a number
    ShortCode extValue = 0;               // the extension field's share of the code
};

// Length of the character starting at i: a whole valid UTF-8 sequence, or one byte that starts
// none.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    Utf8Sequence sequence =
        readUtf8(reinterpret_cast<const std::uint8_t*>(text.data()) + i, text.size() - i);
    return sequence.kind == Utf8Sequence::Kind::valid ? sequence.length : 1;
}

// Appends the allowed form of part: letters upper-cased, dots and spaces dropped, any other
// character (a whole UTF-8 sequence counts as one) becoming '_'.
void convertInto(std::string_view part, std::uint8_t* out, int& length, int capacity) {
    for (std::size_t i = 0; i < part.size() && length < capacity;) {
        char c = part[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            out[length++] = kUnderscoreSymbol;
            i += sequenceLength(part, i);
            continue;
        }
        ++i;
        if (c == '.' || c == ' ') continue;
        std::uint8_t s = symbolOf(c);
        out[length++] = s != 0 ? s : kUnderscoreSymbol;
    }
}

AliasParts aliasParts(std::string_view host) {
    AliasParts parts;
    std::size_t start = host.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? std::string_view{} : host.substr(start);
    std::size_t dot = rest.rfind('.');
    std::string_view name = dot == std::string_view::npos ? rest : rest.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    convertInto(name, parts.basis, parts.basisLength, kNameField);
    convertInto(ext, parts.ext, parts.extLength, kExtField);
    if (parts.basisLength == 0) parts.basis[parts.basisLength++] = kUnderscoreSymbol;
    parts.stemValue[0] = 0;
    for (int k = 0; k < parts.basisLength; ++k) parts.stemValue[k + 1] = parts.stemValue[k] * kBase + parts.basis[k];
    ShortCode extension = 0;
    for (int k = 0; k < parts.extLength; ++k) extension = extension * kBase + parts.ext[k];
    parts.extValue = extension * powerOf53(kExtField - parts.extLength);
    return parts;
}

int digitCount(std::uint32_t n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// How much of the basis stays in front of a tail of d digits.
int stemLength(const AliasParts& parts, int digits) {
    return std::min(parts.basisLength, kNameField - 1 - digits);
}

// The code of stem~tail.ext; tail 0 gives the bare "stem~", the key of the stem's tail counter.
ShortCode aliasCode(const AliasParts& parts, int stem, std::uint32_t tail) {
    ShortCode code = parts.stemValue[stem] * kBase + kTildeSymbol;
    int digits = 0;
    if (tail != 0) {
        digits = digitCount(tail);
        ShortCode tailValue = 0, place = 1;
        for (int k = 0; k < digits; ++k, tail /= 10, place *= kBase) tailValue += (kZeroSymbol + tail % 10) * place;
        code = code * powerOf53(digits) + tailValue;
    }
    return code * powerOf53(kNameField + kExtField - (stem + 1 + digits)) + parts.extValue;
}

// The text of the same alias, as shortNameText would give it.
BoundedText<12> aliasText(const AliasParts& parts, int stem, std::uint32_t tail) {
    BoundedText<12> text;
    int n = 0;
    for (int k = 0; k < stem; ++k) text.bytes[n++] = kSymbols[parts.basis[k]];
    text.bytes[n++] = '~';
    int digits = digitCount(tail);
    for (int k = digits - 1; k >= 0; --k, tail /= 10) text.bytes[n + k] = static_cast<char>('0' + tail % 10);
    n += digits;
    if (parts.extLength > 0) {
        text.bytes[n++] = '.';
        for (int k = 0; k < parts.extLength; ++k) text.bytes[n++] = kSymbols[parts.ext[k]];
    }
    text.length = static_cast<std::uint8_t>(n);
    return text;
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// Open addressing over codes (0 marks a free slot): the names taken in the directory, and the
// next tail to try for each stem.
struct CodeTable {
    std::vector<ShortCode> keys;
    std::vector<std::uint32_t> values;  // only for the tail counters
    std::size_t used = 0;

    void init(std::size_t expected, bool withValues) {
        std::size_t size = 16;
        while (size < expected * 2) size *= 2;
        keys.assign(size, kNoShortName);
        if (withValues) {
            values.assign(size, 0);
        } else {
            values.clear();
        }
        used = 0;
    }
    std::size_t slotOf(ShortCode key) const {
        std::size_t mask = keys.size() - 1;
        std::size_t i = mix(key) & mask;
        while (keys[i] != kNoShortName && keys[i] != key) i = (i + 1) & mask;
        return i;
    }
    // Takes key unless it is taken already: one probe for both.
    bool claimIfFree(ShortCode key) {
        if ((used + 1) * 2 > keys.size()) grow();
        std::size_t i = slotOf(key);
        if (keys[i] == key) return false;
        keys[i] = key;
        ++used;
        return true;
    }
    std::size_t claim(ShortCode key) {
        std::size_t i = slotOf(key);
        if (keys[i] != key) {
            if ((used + 1) * 2 > keys.size()) {
                grow();
                i = slotOf(key);
            }
            keys[i] = key;
            ++used;
        }
        return i;
    }
    void grow() {
        CodeTable bigger;
        bigger.init(keys.size(), !values.empty());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == kNoShortName) continue;
            std::size_t j = bigger.claim(keys[i]);
            if (!values.empty()) bigger.values[j] = values[i];
        }
        *this = std::move(bigger);
    }
};

// The smallest tail that makes stem~tail.ext free, taken; the counters remember, per stem, how
// far the tails are known to be taken, so a run of clashing names costs one probe each.
struct NewAlias {
    ShortCode code = kNoShortName;
    int stem = 0;
    std::uint32_t tail = 0;
};

NewAlias newAlias(const AliasParts& parts, CodeTable& taken, CodeTable& counters) {
    std::uint32_t low = 1;
    for (int digits = 1; digits <= kLongestTail; ++digits) {
        std::uint32_t high = low * 10 - 1;
        int stem = stemLength(parts, digits);
        std::size_t slot = counters.claim(aliasCode(parts, stem, 0));
        std::uint32_t tail = std::max(counters.values[slot], low);
        for (; tail <= high; ++tail) {
            ShortCode candidate = aliasCode(parts, stem, tail);
            if (taken.claimIfFree(candidate)) {
                counters.values[slot] = tail + 1;
                return {candidate, stem, tail};
            }
        }
        counters.values[slot] = tail;
        low = high + 1;
    }
    return {};
}

void sortRecords(NameRecords& records) {
    if (records.sorted) return;
    std::sort(records.ownNames.begin(), records.ownNames.end(),
              [](const OwnNameRecord& a, const OwnNameRecord& b) { return a.code() < b.code(); });
    std::sort(records.aliases.begin(), records.aliases.end(),
              [](const AliasRecord& a, const AliasRecord& b) { return a.hostHash < b.hostHash; });
    records.sorted = true;
}

// Whether the records give this host name its own name back: they hold the name for exactly
// this host name, not for another that differs from it in case only.
bool ownNameKept(const std::vector<OwnNameRecord>& sorted, ShortCode own, std::string_view host) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), own,
                               [](const OwnNameRecord& r, ShortCode c) { return r.code() < c; });
    return it != sorted.end() && it->code() == own && it->lowerCase == lowerCaseMask(host);
}

std::string_view aliasHost(const NameRecords& records, const AliasRecord& alias) {
    const char* at = records.aliasHosts.data() + alias.hostOffset();
    return {at + 1, static_cast<unsigned char>(at[0])};
}

// The alias the records hold for exactly this host name: the hash finds the records that may
// be its own, the host name's bytes tell which is. A host name has at most one record (it is
// named afresh only while it has none) and a listing holds it once, so the alias is its own.
ShortCode aliasKept(const NameRecords& sorted, std::string_view host) {
    std::uint32_t hash = hostNameHash(host);
    auto it = std::lower_bound(sorted.aliases.begin(), sorted.aliases.end(), hash,
                               [](const AliasRecord& a, std::uint32_t h) { return a.hostHash < h; });
    for (; it != sorted.aliases.end() && it->hostHash == hash; ++it) {
        if (aliasHost(sorted, *it) == host) return it->code();
    }
    return kNoShortName;
}

// Appends the records of new aliases, whose hostAt still holds the place of their host name in
// the listing, with their host names; the arena grows once, by exactly what they need.
void keepNewAliases(const HostNameList& names, std::vector<AliasRecord>& fresh, NameRecords& records) {
    std::size_t bytes = records.aliasHosts.size();
    for (const AliasRecord& a : fresh) bytes += 1 + names.nameAt(names.context, a.hostAt).size();
    records.aliasHosts.reserve(bytes);
    for (AliasRecord& a : fresh) {
        std::string_view host = names.nameAt(names.context, a.hostAt);
        a.hostAt = static_cast<std::uint32_t>(records.aliasHosts.size());
        records.aliasHosts.push_back(static_cast<char>(static_cast<unsigned char>(host.size())));
        records.aliasHosts.insert(records.aliasHosts.end(), host.begin(), host.end());
    }
    records.aliases.reserve(records.aliases.size() + fresh.size());
    records.aliases.insert(records.aliases.end(), fresh.begin(), fresh.end());
    records.sorted = false;
}

}  // namespace

namespace {

// What a host name in the form of a short name gives as its own name besides the code: which of
// its characters are lower-case letters (lowerCaseMask) and the name's text.
struct OwnNameParts {
    std::uint16_t lowerCase = 0;
    BoundedText<12> text;
};

// One pass over the text: the name's symbols, then the extension's, each read as a number and
// moved to its field's place; with parts, the mask and the text on the way.
template <bool kWithParts>
ShortCode readShortForm(std::string_view text, OwnNameParts* parts) {
    const std::size_t n = text.size();
    if (n == 0 || n > 12) return kNoShortName;
    const char* at = text.data();
    std::uint32_t lowerCase = 0;
    // A character allowed is its symbol's character, but for a lower-case letter.
    auto take = [&](std::size_t i, std::size_t k, std::uint8_t s) {
        if constexpr (kWithParts) {
            parts->text.bytes[i] = kSymbols[s];
            lowerCase |= static_cast<std::uint32_t>(kSymbols[s] != at[i]) << k;
        }
    };
    ShortCode name = 0;
    std::size_t i = 0;
    for (; i < n && at[i] != '.'; ++i) {
        if (i == kNameField) return kNoShortName;
        std::uint8_t s = symbolOf(at[i]);
        if (s == 0) return kNoShortName;
        take(i, i, s);
        name = name * kBase + s;
    }
    if (i == 0) return kNoShortName;
    const std::size_t nameLength = i;
    ShortCode ext = 0;
    std::size_t extLength = 0;
    if (i < n) {
        extLength = n - ++i;
        if (extLength == 0 || extLength > kExtField) return kNoShortName;
        for (; i < n; ++i) {
            std::uint8_t s = symbolOf(at[i]);  // a second point is no symbol
            if (s == 0) return kNoShortName;
            take(i, i - 1, s);
            ext = ext * kBase + s;
        }
    }
    if constexpr (kWithParts) {
        if (nameLength < n) parts->text.bytes[nameLength] = '.';
        parts->text.length = static_cast<std::uint8_t>(n);
        parts->lowerCase = static_cast<std::uint16_t>(lowerCase);
    }
    return name * kPowers[kNameField + kExtField - nameLength] + ext * kPowers[kExtField - extLength];
}

}  // namespace

ShortCode shortCodeOf(std::string_view text) { return readShortForm<false>(text, nullptr); }

// The scan turns a code into a name for every entry, so a code is taken apart in groups of
// four symbols and then two at a time, in 32-bit steps.
void shortNameFields(ShortCode code, char fields[11]) {
    auto low = static_cast<std::uint32_t>(code % kFourSymbols);  // fields 7..10
    code /= kFourSymbols;
    auto middle = static_cast<std::uint32_t>(code % kFourSymbols);  // fields 3..6
    auto high = static_cast<std::uint32_t>(code / kFourSymbols);    // fields 0..2
    std::memcpy(fields + 9, kPairs[low % kPair].data(), 2);
    std::memcpy(fields + 7, kPairs[low / kPair].data(), 2);
    std::memcpy(fields + 5, kPairs[middle % kPair].data(), 2);
    std::memcpy(fields + 3, kPairs[middle / kPair].data(), 2);
    std::memcpy(fields + 1, kPairs[high % kPair].data(), 2);
    fields[0] = kSymbols[high / kPair];
}

BoundedText<12> shortNameText(ShortCode code) {
    char fields[kNameField + kExtField];
    shortNameFields(code, fields);
    char text[12];
    std::size_t n = 0;
    for (int i = 0; i < kNameField && fields[i] != ' '; ++i) text[n++] = fields[i];
    if (fields[kNameField] != ' ') {
        text[n++] = '.';
        for (int i = kNameField; i < kNameField + kExtField && fields[i] != ' '; ++i) text[n++] = fields[i];
    }
    return BoundedText<12>(std::string_view(text, n));
}

std::uint32_t hostNameHash(std::string_view hostName) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ hostName.size();
    std::size_t i = 0;
    for (; i + 8 <= hostName.size(); i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, hostName.data() + i, 8);
        h = (h ^ chunk) * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 29;
    }
    std::uint64_t last = 0;
    if (i < hostName.size()) std::memcpy(&last, hostName.data() + i, hostName.size() - i);
    h = mix(h ^ last);
    return static_cast<std::uint32_t>(h >> 32);
}

std::uint16_t lowerCaseMask(std::string_view hostName) {
    std::uint16_t mask = 0;
    int k = 0;
    for (char c : hostName) {
        if (c == '.') continue;
        if (c >= 'a' && c <= 'z') mask = static_cast<std::uint16_t>(mask | 1u << k);
        ++k;
    }
    return mask;
}

namespace {

// The header: the own names' count with the two flags in its top bits, the aliases' count, the
// host names' bytes.
constexpr std::size_t kHeaderWords = 3;
constexpr std::uint32_t kSortedBit = 1u << 31;
constexpr std::uint32_t kAnyShownBit = 1u << 30;
constexpr std::uint32_t kCountBits = kAnyShownBit - 1;
constexpr std::size_t kOwnWords = sizeof(OwnNameRecord) / 4;
constexpr std::size_t kAliasWords = sizeof(AliasRecord) / 4;
static_assert(sizeof(OwnNameRecord) % 4 == 0 && sizeof(AliasRecord) % 4 == 0);

// An empty vector's data may be null, which memcpy must not be given even for no bytes.
void copyBytes(void* to, const void* from, std::size_t bytes) {
    if (bytes > 0) std::memcpy(to, from, bytes);
}

std::size_t blockWords(std::size_t own, std::size_t aliases, std::size_t hostBytes) {
    return kHeaderWords + own * kOwnWords + aliases * kAliasWords + (hostBytes + 3) / 4;
}

}  // namespace

void KeptNameRecords::keep(const NameRecords& records) {
    const std::size_t own = records.ownNames.size(), aliases = records.aliases.size();
    const std::size_t hosts = records.aliasHosts.size();
    if (own == 0 && aliases == 0) {
        block_.reset();
        return;
    }
    block_.reset(new std::uint32_t[blockWords(own, aliases, hosts)]);
    std::uint32_t* at = block_.get();
    at[0] = static_cast<std::uint32_t>(own) | (records.sorted ? kSortedBit : 0u) | (records.anyShown ? kAnyShownBit : 0u);
    at[1] = static_cast<std::uint32_t>(aliases);
    at[2] = static_cast<std::uint32_t>(hosts);
    at += kHeaderWords;
    copyBytes(at, records.ownNames.data(), own * sizeof(OwnNameRecord));
    at += own * kOwnWords;
    copyBytes(at, records.aliases.data(), aliases * sizeof(AliasRecord));
    at += aliases * kAliasWords;
    copyBytes(at, records.aliasHosts.data(), hosts);
}

void KeptNameRecords::unpack(NameRecords& records) const {
    records.ownNames.clear();
    records.aliases.clear();
    records.aliasHosts.clear();
    records.sorted = true;
    records.anyShown = false;
    if (!block_) return;
    const std::uint32_t* at = block_.get();
    const std::size_t own = at[0] & kCountBits, aliases = at[1], hosts = at[2];
    records.sorted = (at[0] & kSortedBit) != 0;
    records.anyShown = (at[0] & kAnyShownBit) != 0;
    at += kHeaderWords;
    records.ownNames.resize(own);
    copyBytes(records.ownNames.data(), at, own * sizeof(OwnNameRecord));
    at += own * kOwnWords;
    records.aliases.resize(aliases);
    copyBytes(records.aliases.data(), at, aliases * sizeof(AliasRecord));
    at += aliases * kAliasWords;
    records.aliasHosts.resize(hosts);
    copyBytes(records.aliasHosts.data(), at, hosts);
}

std::size_t KeptNameRecords::bytes() const {
    if (!block_) return 0;
    return blockWords(block_[0] & kCountBits, block_[1], block_[2]) * 4;
}

// A look through every record: this is asked only for names gone from their directory.
bool hostNameGiven(const NameRecords& records, ShortCode code, bool shownAliasesOnly, std::string& hostName) {
    for (const AliasRecord& a : records.aliases) {
        if (a.code() != code || (shownAliasesOnly && !a.shown())) continue;
        hostName.assign(aliasHost(records, a));
        return true;
    }
    if (shownAliasesOnly) return false;
    for (const OwnNameRecord& r : records.ownNames) {
        if (r.code() != code) continue;
        hostName = shortNameText(code).str();
        int k = 0;
        for (char& c : hostName) {
            if (c == '.') continue;
            if ((r.lowerCase & (1u << k)) != 0) c = static_cast<char>(c - 'A' + 'a');
            ++k;
        }
        return true;
    }
    return false;
}

std::size_t nameRecordBytes(const NameRecords& records) {
    return records.ownNames.capacity() * sizeof(OwnNameRecord) + records.aliases.capacity() * sizeof(AliasRecord) +
           records.aliasHosts.capacity();
}

// Entries of a naming whose room a thread keeps for its next.
constexpr std::size_t kKeptNamingRoom = std::size_t{1} << 10;

void giveShortNames(const HostNameList& names, NameRecords& records, std::vector<ShortCode>& codes,
                    std::vector<BoundedText<12>>* texts) {
    std::size_t n = names.count;
    codes.assign(n, kNoShortName);
    if (texts != nullptr) texts->resize(n);

    // Every name given before is taken, whether or not its entry is in this listing: a newcomer
    // never gets the name of an entry that is missing for now and may come back.
    sortRecords(records);
    // The tables and the new records of one naming; their room is kept for the thread's next.
    thread_local CodeTable taken, counters;
    thread_local std::vector<OwnNameRecord> newOwn;
    thread_local std::vector<AliasRecord> newAliases;
    taken.init(n + records.ownNames.size() + records.aliases.size(), false);
    for (const OwnNameRecord& r : records.ownNames) taken.claim(r.code());
    for (const AliasRecord& a : records.aliases) taken.claim(a.code());

    // Entries seen before get their name back, own name or alias, and only they do.
    if (!records.ownNames.empty() || !records.aliases.empty()) {
        for (std::size_t i = 0; i < n; ++i) {
            std::string_view host = names.nameAt(names.context, i);
            ShortCode own = shortCodeOf(host);
            if (own != kNoShortName && ownNameKept(records.ownNames, own, host)) {
                codes[i] = own;
            } else if (!records.aliases.empty()) {
                codes[i] = aliasKept(records, host);
            }
            if (texts != nullptr && codes[i] != kNoShortName) (*texts)[i] = shortNameText(codes[i]);
        }
    }

    // Newcomers (on a first listing, every entry) in byte order.
    newOwn.clear();
    newAliases.clear();
    bool countersReady = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (codes[i] != kNoShortName) continue;
        std::string_view host = names.nameAt(names.context, i);
        OwnNameParts ownParts;
        ShortCode own = readShortForm<true>(host, &ownParts);
        if (own != kNoShortName && taken.claimIfFree(own)) {
            codes[i] = own;
            if (texts != nullptr) (*texts)[i] = ownParts.text;
            newOwn.push_back({static_cast<std::uint32_t>(own), static_cast<std::uint32_t>(own >> 32), ownParts.lowerCase});
            continue;
        }
        if (!countersReady) {
            counters.init(n - i, true);
            countersReady = true;
        }
        AliasParts parts = aliasParts(host);
        NewAlias given = newAlias(parts, taken, counters);
        if (given.code == kNoShortName) continue;
        ShortCode alias = given.code;  // taken already
        codes[i] = alias;
        if (texts != nullptr) (*texts)[i] = aliasText(parts, given.stem, given.tail);
        newAliases.push_back({hostNameHash(host), static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(alias),
                              static_cast<std::uint32_t>(alias >> 32)});
    }

    // Most directories are listed once: their records are sorted only when looked up.
    if (!newOwn.empty()) {
        records.ownNames.reserve(records.ownNames.size() + newOwn.size());
        records.ownNames.insert(records.ownNames.end(), newOwn.begin(), newOwn.end());
        records.sorted = false;
    }
    if (!newAliases.empty()) keepNewAliases(names, newAliases, records);
    // The room of a naming of a huge directory is not kept.
    if (taken.keys.size() > kKeptNamingRoom) taken = CodeTable{};
    if (counters.keys.size() > kKeptNamingRoom) counters = CodeTable{};
    if (newOwn.capacity() > kKeptNamingRoom) newOwn = {};
    if (newAliases.capacity() > kKeptNamingRoom) newAliases = {};
}

bool holdableLongName(std::string_view hostName) {
    for (char c : hostName) {
        auto b = static_cast<unsigned char>(c);
        if (b < 32 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|') {
            return false;
        }
    }
    return true;
}

namespace {

// Marks the alias record of exactly this host name shown; false when it has none.
bool markShown(NameRecords& records, std::string_view host) {
    sortRecords(records);
    std::uint32_t hash = hostNameHash(host);
    auto it = std::lower_bound(records.aliases.begin(), records.aliases.end(), hash,
                               [](const AliasRecord& a, std::uint32_t h) { return a.hostHash < h; });
    for (; it != records.aliases.end() && it->hostHash == hash; ++it) {
        if (aliasHost(records, *it) == host) {
            it->hostAt |= AliasRecord::kShownBit;
            records.anyShown = true;
            return true;
        }
    }
    return false;
}

bool isShownAlias(const NameRecords& records, ShortCode code) {
    for (const AliasRecord& a : records.aliases) {
        if (a.shown() && a.code() == code) return true;
    }
    return false;
}

}  // namespace

void chooseShownAliases(const HostNameList& names, const std::vector<ShortCode>& codes, NameRecords& records,
                        std::vector<std::uint8_t>& byAlias) {
    std::size_t n = names.count;
    byAlias.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view host = names.nameAt(names.context, i);
        if (codes[i] != kNoShortName && !holdableLongName(host)) byAlias[i] = markShown(records, host) ? 1 : 0;
    }
    if (!records.anyShown) return;
    // A host name that reads as a shown alias is shown by its own alias; that one may in turn be
    // read so by another host name, so the pass repeats until nothing changes.
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (byAlias[i] != 0 || codes[i] == kNoShortName) continue;
            std::string_view host = names.nameAt(names.context, i);
            ShortCode own = shortCodeOf(host);
            if (own == kNoShortName || own == codes[i] || !isShownAlias(records, own)) continue;
            byAlias[i] = markShown(records, host) ? 1 : 0;
            changed = changed || byAlias[i] != 0;
        }
    }
}

}  // namespace zelkor::platform
