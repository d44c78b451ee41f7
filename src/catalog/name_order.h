// The order of names in the catalog chain and the lists.
//
// Short names (the default disk services) compare byte-wise, a proper prefix first. Host names
// (the long-name disk services) compare with ASCII letters folded to upper case, and where two
// names are equal so, byte-wise: every name still has one place, and names equal but for case
// stand next to each other. Equal names are equal bytes in either rule.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "catalog/records.h"

namespace zelkor::catalog {

inline unsigned char foldedByte(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

inline int compareFolded(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = foldedByte(static_cast<unsigned char>(a[i]));
        unsigned char y = foldedByte(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Negative, zero or positive as a sorts before, with or after b in this catalog's order.
inline int compareNames(std::string_view a, std::string_view b) {
    if (foldedNames != 0) {
        int folded = compareFolded(a, b);
        if (folded != 0) return folded;
    }
    return compareText(a, b);
}

// The twelve key bytes of a record that holds its name itself, as a big-endian word of eight
// and one of four: zero padding being the smallest byte, the words order such names byte-wise.
inline std::uint64_t keyWord(const CatalogEntry& e, std::size_t from, std::size_t width) {
    std::uint64_t word = 0;
    std::memcpy(&word, e.key + from, width);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// The order of two names apart from the records, in this catalog's order.
[[gnu::noinline]] inline int compareNamesOf(const CatalogEntry& a, const CatalogEntry& b) {
    return compareNames(a.name(), b.name());
}

// The order of two catalog records' names; the scan's and the searches' hot path, so records
// that hold their names are compared a word at a time where the rule is byte-wise, inline, and
// any others apart.
inline int compareEntryNames(const CatalogEntry& a, const CatalogEntry& b) {
    if (foldedNames == 0 && a.key[0] != 0 && b.key[0] != 0) {
        std::uint64_t wa = keyWord(a, 0, 8), wb = keyWord(b, 0, 8);
        if (wa == wb) {
            wa = keyWord(a, 8, 4);
            wb = keyWord(b, 8, 4);
        }
        return wa < wb ? -1 : (wa > wb ? 1 : 0);
    }
    return compareNamesOf(a, b);
}

// Equal names: the same bytes. A name run is a run of records with equal names.
inline bool sameEntryName(const CatalogEntry& a, const CatalogEntry& b) {
    if (a.key[0] != 0 && b.key[0] != 0) return std::memcmp(a.key, b.key, kInlineName) == 0;
    return sameText(a.name(), b.name());
}

// Names a search takes as the same: equal names, and where the catalog folds, names equal but for
// the case of ASCII letters (they stand next to each other in the order).
inline bool matchingEntryNames(const CatalogEntry& a, const CatalogEntry& b) {
    if (foldedNames == 0) return sameEntryName(a, b);
    return compareFolded(a.name(), b.name()) == 0;
}

}  // namespace zelkor::catalog
