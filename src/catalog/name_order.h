// The order of names in the catalog chain and the lists, for the hot paths that compare them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "catalog/records.h"

namespace zelkor::catalog {

// compareText's order taken a word at a time: the scan compares a name per level of the name
// tree for each of up to a million files, a search one or two per entry it adds, and adjacent
// names share long prefixes. The twelve name bytes are read as a big-endian word of eight and one
// of four, with the bytes past the name's length zeroed; zero being the smallest byte, the words
// order the names as far as they go, and where they tie the shorter name is a prefix of the other
// and comes first.
static_assert(kMaxNameLength == 12, "the name is read as words of 8 and 4 bytes");

// The bytes from..from+width-1 of the name (width 8 or 4) as the high bytes of a big-endian
// word, those past the name's length zeroed.
template <std::size_t width>
inline std::uint64_t nameWord(const NameString& name, std::size_t from) {
    std::uint64_t word;
    if constexpr (width == 8) {
        std::memcpy(&word, name.bytes + from, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
        std::uint32_t half;
        std::memcpy(&half, name.bytes + from, 4);
        if constexpr (std::endian::native == std::endian::little) half = __builtin_bswap32(half);
        word = static_cast<std::uint64_t>(half) << 32;
    }
    std::size_t kept = name.length > from ? name.length - from : 0;
    return kept >= 8 ? word : word & ~(~std::uint64_t{0} >> (8 * kept));
}

[[gnu::always_inline]] inline int compareNames(const NameString& a, const NameString& b) {
    std::uint64_t wa = nameWord<8>(a, 0), wb = nameWord<8>(b, 0);
    if (wa == wb) {
        wa = nameWord<4>(a, 8);
        wb = nameWord<4>(b, 8);
    }
    if (wa != wb) return wa < wb ? -1 : 1;
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

inline bool equalNames(const NameString& a, const NameString& b) {
    return a.length == b.length && nameWord<8>(a, 0) == nameWord<8>(b, 0) &&
           nameWord<4>(a, 8) == nameWord<4>(b, 8);
}

}  // namespace zelkor::catalog
