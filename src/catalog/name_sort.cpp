// A most-significant-digit radix sort in place (each level counts the records per byte value,
// then swaps every record into its bucket, byte_partition.h), with an insertion sort for the
// small buckets it leaves.
//
// Each record stands for a key, a string of bytes read one depth at a time:
//   - byte-wise names: the name padded with zero bytes to 12 (a longer name followed by one
//     zero byte), then the directory index in 4 big-endian bytes;
//   - folded names: the name with ASCII letters folded, a zero byte, the name itself, a zero
//     byte, then the directory index.
// A name holds no zero byte, so a proper prefix comes first, and the keys order the records as
// name_order.h does, ties by directory. (name, directory) is unique, so every key is.
#include "catalog/name_sort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "catalog/byte_partition.h"
#include "catalog/name_order.h"

namespace zelkor::catalog {

namespace {

constexpr std::size_t kSmallBucket = 32;
// Past the longest key every record reads zero bytes: equal keys, which unique keys never are.
constexpr std::size_t kLongestKey = 2 * 255 + 6;

unsigned directoryByte(const CatalogEntry& r, std::size_t i) {  // i: 0 (highest) to 3
    return (r.place >> (24 - 8 * i)) & 0xFFu;
}

template <bool kFolded>
struct Key;

template <>
struct Key<false> {
    static unsigned at(const CatalogEntry& r, std::size_t d) {
        if (r.key[0] != 0) {
            if (d < kInlineName) return static_cast<unsigned char>(r.key[d]);
            return d < kInlineName + 4 ? directoryByte(r, d - kInlineName) : 0u;
        }
        std::string_view name = r.name();
        if (d < name.size()) return static_cast<unsigned char>(name[d]);
        if (d == name.size()) return 0;
        std::size_t i = d - name.size() - 1;
        return i < 4 ? directoryByte(r, i) : 0u;
    }
};

template <>
struct Key<true> {
    static unsigned at(const CatalogEntry& r, std::size_t d) {
        // The common case first: a folded byte of the name, without measuring it.
        if (r.key[0] != 0) {
            if (d < kInlineName && r.key[d] != 0) return foldedByte(static_cast<unsigned char>(r.key[d]));
        } else if (d < 3) {
            return static_cast<unsigned char>(r.key[1 + d]);  // the folded start kept in the record
        }
        std::string_view name = r.name();
        std::size_t n = name.size();
        if (d < n) return foldedByte(static_cast<unsigned char>(name[d]));
        if (d == n || d == 2 * n + 1) return 0;
        if (d <= 2 * n) return static_cast<unsigned char>(name[d - n - 1]);
        std::size_t i = d - 2 * n - 2;
        return i < 4 ? directoryByte(r, i) : 0u;
    }
};

// Whether a's key sorts before b's: the name in this catalog's order, then the directory.
bool keyLess(const CatalogEntry& a, const CatalogEntry& b) {
    int order = compareEntryNames(a, b);
    if (order != 0) return order < 0;
    return a.dirIndex() < b.dirIndex();
}

// The records of one bucket, and beside them, when there was memory for it, each record's key
// bytes from the last multiple of 8 at or below the depth in hand, 8 to a word (first byte
// highest). A host name too long for its record lies elsewhere, and without the words each pass
// would go there for one byte; names sharing long beginnings take a pass per byte.
template <bool kFolded>
struct Bucket {
    CatalogEntry* first;
    std::uint64_t* words;  // null: every byte read from the records
    std::size_t count;

    Bucket part(std::size_t start, std::size_t n) const {
        return {first + start, words != nullptr ? words + start : nullptr, n};
    }
    unsigned at(std::size_t i, std::size_t d) const {
        if (words == nullptr) return Key<kFolded>::at(first[i], d);
        return static_cast<unsigned>(words[i] >> (56 - 8 * (d & 7))) & 0xFFu;
    }
    void swap(std::size_t i, std::size_t j) {
        std::swap(first[i], first[j]);
        if (words != nullptr) std::swap(words[i], words[j]);
    }
    void fillWords(std::size_t d) {  // d: a multiple of 8
        if (words == nullptr) return;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint64_t w = 0;
            for (std::size_t k = 0; k < 8; ++k) w = w << 8 | Key<kFolded>::at(first[i], d + k);
            words[i] = w;
        }
    }
};

// A small bucket, its keys alike before depth d. The words, where there are any, decide most
// comparisons without going to the names; they move with their records.
template <bool kFolded>
void insertionSort(Bucket<kFolded> bucket, std::size_t d) {
    CatalogEntry* first = bucket.first;
    std::uint64_t* words = bucket.words;
    if (words == nullptr) {
        for (std::size_t i = 1; i < bucket.count; ++i) {
            CatalogEntry held = first[i];
            std::size_t j = i;
            for (; j > 0 && keyLess(held, first[j - 1]); --j) first[j] = first[j - 1];
            first[j] = held;
        }
        return;
    }
    if (d % 8 == 0) bucket.fillWords(d);
    for (std::size_t i = 1; i < bucket.count; ++i) {
        CatalogEntry held = first[i];
        std::uint64_t heldWord = words[i];
        std::size_t j = i;
        for (; j > 0; --j) {
            bool before = heldWord != words[j - 1] ? heldWord < words[j - 1] : keyLess(held, first[j - 1]);
            if (!before) break;
            first[j] = first[j - 1];
            words[j] = words[j - 1];
        }
        first[j] = held;
        words[j] = heldWord;
    }
}

template <bool kFolded>
void radixSort(Bucket<kFolded> bucket, std::size_t d);

// A bucket whose names all ended at depth d: one name in this catalog's order (with folded
// names, one folded name). The same name in many directories is the common case, and there only
// the directory is left to order by, which the bytes of the key would take one pass each to say.
template <bool kFolded>
void sortOneName(Bucket<kFolded> bucket, std::size_t d) {
    std::string_view name = bucket.first[0].name();
    for (std::size_t i = 1; i < bucket.count; ++i) {
        if (bucket.first[i].name() != name) {  // folded alike, bytes apart: the key goes on
            radixSort<kFolded>(bucket, d + 1);
            return;
        }
    }
    std::sort(bucket.first, bucket.first + bucket.count,
              [](const CatalogEntry& a, const CatalogEntry& b) { return a.dirIndex() < b.dirIndex(); });
}

template <bool kFolded>
void radixSort(Bucket<kFolded> bucket, std::size_t d) {
    const std::size_t count = bucket.count;
    while (count > kSmallBucket && d < kLongestKey) {
        if (d % 8 == 0) bucket.fillWords(d);
        auto byteAt = [&bucket, d](std::size_t i) { return bucket.at(i, d); };
        const auto counts = countBytes<std::uint32_t>(count, byteAt);  // 32-bit: 2^32 records would take 64 GB
        // All in one bucket: the keys go on alike at this depth.
        if (counts.low == counts.high) {
            if (counts.low == 0 && bucket.first[0].name().size() == d) {  // and all the names end here
                sortOneName<kFolded>(bucket, d);
                return;
            }
            ++d;
            continue;
        }
        partitionByByte(counts, byteAt, [&bucket](std::size_t i, std::size_t j) { bucket.swap(i, j); });
        std::size_t start = 0;
        for (unsigned b = counts.low; b <= counts.high; ++b) {
            if (counts.sizes[b] > 1) {
                Bucket<kFolded> part = bucket.part(start, counts.sizes[b]);
                // A zero where the first name ends: every name of the bucket ends there.
                if (b == 0 && part.first[0].name().size() == d) {
                    sortOneName<kFolded>(part, d);
                } else {
                    radixSort<kFolded>(part, d + 1);
                }
            }
            start += counts.sizes[b];
        }
        return;
    }
    if (d < kLongestKey) insertionSort<kFolded>(bucket, d);
}

}  // namespace

void sortByNameAndDirectory(CatalogEntry* first, std::size_t count) {
    if (count < 2) return;
    if (foldedNames == 0) {  // every name short enough for its record
        radixSort<false>({first, nullptr, count}, 0);
        return;
    }
    std::unique_ptr<std::uint64_t[]> words(new (std::nothrow) std::uint64_t[count]);
    radixSort<true>({first, words.get(), count}, 0);
}

}  // namespace zelkor::catalog
