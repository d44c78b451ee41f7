// The partition step of the catalog's ordering: records moved in place into one bucket per value
// of a key byte, the buckets in byte order. The radix sort takes it at every depth, and the
// ordering in parts once, on the first byte, to cut the catalog into the parts it hands out.
//   - byteOf(i): the byte of the record that stands at place i now; swap(i, j) exchanges the
//     records at places i and j (and whatever moves with them).
//   - Count: the width of the counts; a level of the radix sort keeps 32-bit ones, to keep its
//     frames small on a deep recursion.
#pragma once

#include <cstddef>

namespace zelkor::catalog {

// How many records have each byte value, and the lowest and highest value present (low > high
// when there are none).
template <typename Count>
struct ByteCounts {
    Count sizes[256] = {};
    unsigned low = 255;
    unsigned high = 0;
};

template <typename Count, typename ByteOf>
ByteCounts<Count> countBytes(std::size_t count, ByteOf byteOf) {
    ByteCounts<Count> counts;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned v = byteOf(i);
        ++counts.sizes[v];
        counts.low = v < counts.low ? v : counts.low;
        counts.high = v > counts.high ? v : counts.high;
    }
    return counts;
}

// Moves every record into the bucket of its byte: afterwards the records of value b stand
// together, after those of every smaller value, in the counts' sizes.
template <typename Count, typename ByteOf, typename Swap>
void partitionByByte(const ByteCounts<Count>& counts, ByteOf byteOf, Swap swap) {
    Count next[256];  // the next place to fill in each bucket
    Count end[256];
    Count at = 0;
    for (unsigned b = counts.low; b <= counts.high; ++b) {
        next[b] = at;
        at += counts.sizes[b];
        end[b] = at;
    }
    // Each swap brings a record of this byte here and sends the one here to its own bucket.
    for (unsigned b = counts.low; b <= counts.high; ++b) {
        while (next[b] < end[b]) {
            unsigned v = byteOf(next[b]);
            if (v == b) {
                ++next[b];
            } else {
                swap(next[b], next[v]++);
            }
        }
    }
}

}  // namespace zelkor::catalog
