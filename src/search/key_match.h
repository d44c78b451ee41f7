// The First and Partial tests of a short name, made on the twelve key bytes of its catalog
// record.
//
// A record that holds its name itself (every record of a catalog of short names) has it in key,
// padded with zero bytes. A search string of 1 to 12 bytes with no zero byte never matches the
// padding, so it can be held against the whole key, a word at a time, without the name's length:
// the name begins with the string when the key's first bytes are the string's, and holds it when
// the key holds it anywhere. The results are those of the tests on the name's bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalog/records.h"

namespace zelkor::search {

struct KeyPattern {
    std::string_view s;
    std::uint64_t low = 0, high = 0;          // the string's bytes at key positions 0-7 and 8-11
    std::uint64_t lowMask = 0, highMask = 0;  // which bytes of those words the string covers
    std::uint64_t firstEverywhere = 0;        // the string's first byte in every byte of a word
};

// Whether the string can be held against keys: 1 to 12 bytes, none of them zero.
inline bool fitsKey(std::string_view s) {
    return !s.empty() && s.size() <= catalog::kInlineName && s.find('\0') == std::string_view::npos;
}

// The pattern of a string that fitsKey.
inline KeyPattern keyPattern(std::string_view s) {
    KeyPattern p;
    p.s = s;
    unsigned char bytes[catalog::kInlineName] = {}, mask[catalog::kInlineName] = {};
    std::memcpy(bytes, s.data(), s.size());
    std::memset(mask, 0xFF, s.size());
    std::memcpy(&p.low, bytes, 8);
    std::memcpy(&p.high, bytes + 8, 4);
    std::memcpy(&p.lowMask, mask, 8);
    std::memcpy(&p.highMask, mask + 8, 4);
    p.firstEverywhere = 0x0101010101010101ull * static_cast<unsigned char>(s[0]);
    return p;
}

// The key's bytes 0-7 and 8-11 as words of the patterns' byte order; bytes 12-15 of high are 0.
inline void keyWords(const catalog::CatalogEntry& r, std::uint64_t& low, std::uint64_t& high) {
    high = 0;
    std::memcpy(&low, r.key, 8);
    std::memcpy(&high, r.key + 8, 4);
}

inline bool hasZeroByte(std::uint64_t v) { return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0; }

// The name begins with the string.
inline bool keyBegins(const catalog::CatalogEntry& r, const KeyPattern& p) {
    std::uint64_t low, high;
    keyWords(r, low, high);
    return (low & p.lowMask) == p.low && (high & p.highMask) == p.high;
}

// The name holds the string's first byte; the zero bytes past the key never pass for it.
inline bool keyHoldsFirstByte(const catalog::CatalogEntry& r, const KeyPattern& p) {
    std::uint64_t low, high;
    keyWords(r, low, high);
    return hasZeroByte(low ^ p.firstEverywhere) || hasZeroByte(high ^ p.firstEverywhere);
}

// The name holds the string.
inline bool keyHolds(const catalog::CatalogEntry& r, const KeyPattern& p) {
    if (!keyHoldsFirstByte(r, p)) return false;
    const std::size_t n = p.s.size();
    for (std::size_t at = 0; at + n <= catalog::kInlineName; ++at) {
        if (std::memcmp(r.key + at, p.s.data(), n) == 0) return true;
    }
    return false;
}

}  // namespace zelkor::search
