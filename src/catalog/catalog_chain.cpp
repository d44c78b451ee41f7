// The catalog chain as the scan collects it and orders it: one block of records, grown in place
// while files are found and sorted in place at the end.
//
// The block grows by realloc, half again each time: the C library moves a block that large by
// remapping its pages, so growing copies nothing and the room not yet used costs no memory.
//
// A large catalog is ordered in parts, on the file services' worker threads beside the program's:
// first every record goes to the part of its key's first byte (the parts in the order's own
// order), then each part is sorted alone. Every key is unique, so the order is the same as that
// of one sort over the whole block.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "catalog/byte_partition.h"
#include "catalog/long_names.h"
#include "catalog/name_index.h"
#include "catalog/name_order.h"
#include "catalog/name_sort.h"
#include "platform/disk/worker_threads.h"

namespace zelkor::catalog {

namespace {

std::size_t capacity = 0;  // records the block has room for

void grow() {
    std::size_t count = static_cast<std::size_t>(catalogEnd - catalogHead);
    std::size_t wanted = capacity < 4096 ? 4096 : capacity + capacity / 2;
    void* block = std::realloc(catalogHead, wanted * sizeof(CatalogEntry));
    if (block == nullptr) std::abort();  // memory is exhausted: as a failed new would end the program
    catalogHead = static_cast<CatalogEntry*>(block);
    catalogEnd = catalogHead + count;
    capacity = wanted;
}

// Within each run of equal names (ascending by directory after the sort) the first found stays
// first and the others are turned round, newest first. Returns the number of runs.
std::int32_t orderRuns(CatalogEntry* first, CatalogEntry* last) {
    std::int32_t runs = 0;
    for (CatalogEntry* start = first; start != last;) {
        CatalogEntry* end = start + 1;
        while (end != last && sameEntryName(*end, *start)) ++end;
        for (CatalogEntry *a = start + 1, *b = end - 1; a < b; ++a, --b) std::swap(*a, *b);
        ++runs;
        start = end;
    }
    return runs;
}

// Below this many records one thread orders the catalog: starting the others would cost more.
constexpr std::size_t kOrderedInPartsFrom = std::size_t{1} << 16;

// The first byte of a record's key as the sort reads it (a long name keeps its folded start).
unsigned firstKeyByte(const CatalogEntry& e) {
    if (foldedNames == 0) return static_cast<unsigned char>(e.key[0] != 0 ? e.key[0] : e.name()[0]);
    if (e.key[0] == 0) return static_cast<unsigned char>(e.key[1]);
    return foldedByte(static_cast<unsigned char>(e.key[0]));
}

struct Part {
    CatalogEntry* first;
    std::size_t count;
};

// Moves every record into the part of its key's first byte, the parts in byte order; returns
// the parts, largest first.
std::vector<Part> partByFirstByte(CatalogEntry* first, std::size_t count) {
    auto byteAt = [first](std::size_t i) { return firstKeyByte(first[i]); };
    const auto counts = countBytes<std::size_t>(count, byteAt);
    partitionByByte(counts, byteAt, [first](std::size_t i, std::size_t j) { std::swap(first[i], first[j]); });
    std::vector<Part> parts;
    std::size_t start = 0;
    for (unsigned b = counts.low; b <= counts.high; ++b) {
        if (counts.sizes[b] > 0) parts.push_back({first + start, counts.sizes[b]});
        start += counts.sizes[b];
    }
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.count > b.count; });
    return parts;
}

// Sorts the block and orders its runs; returns the number of runs.
std::int32_t orderBlock(CatalogEntry* first, std::size_t count) {
    if (count < kOrderedInPartsFrom) {
        sortByNameAndDirectory(first, count);
        return orderRuns(first, first + count);
    }
    const std::vector<Part> parts = partByFirstByte(first, count);
    std::atomic<std::size_t> nextPart{0};
    std::atomic<std::int32_t> runs{0};
    auto orderParts = [&parts, &nextPart, &runs] {
        for (std::size_t i = nextPart++; i < parts.size(); i = nextPart++) {
            sortByNameAndDirectory(parts[i].first, parts[i].count);
            runs += orderRuns(parts[i].first, parts[i].first + parts[i].count);
        }
    };
    std::vector<std::thread> helpers;  // as many as the host gives: the program's thread takes the rest
    platform::startWorkerThreads(helpers, std::min<std::size_t>(platform::workerCount(), parts.size() - 1), orderParts);
    orderParts();
    for (std::thread& helper : helpers) helper.join();
    return runs;
}

// A name of at most kInlineName bytes into the zeroed key, in two copies of a fixed width that
// overlap as far as the name's length asks (the scan puts every file found through here, and a
// copy of a length not known in advance costs a call).
void copyInlineName(char* key, std::string_view name) {
    const char* from = name.data();
    const std::size_t n = name.size();
    if (n >= 8) {
        std::memcpy(key, from, 8);
        std::memcpy(key + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(key, from, 4);
        std::memcpy(key + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        key[0] = from[0];
        key[n / 2] = from[n / 2];
        key[n - 1] = from[n - 1];
    }
}

}  // namespace

void collectFile(std::string_view name, DirIndex dirIndex) {
    if (static_cast<std::size_t>(catalogEnd - catalogHead) == capacity) grow();
    *catalogEnd++ = makeCatalogEntry(name, dirIndex);
}

CatalogEntry makeCatalogEntry(std::string_view name, DirIndex dirIndex) {
    CatalogEntry e;
    std::memset(e.key, 0, sizeof e.key);
    if (name.size() <= kInlineName) {
        copyInlineName(e.key, name);
    } else {
        // The folded start stays in the record for the sort's first levels.
        for (std::size_t i = 0; i < 3; ++i) e.key[1 + i] = static_cast<char>(foldedByte(static_cast<unsigned char>(name[i])));
        const unsigned char* stored = keepLongName(name);
        std::memcpy(e.key + 4, &stored, sizeof stored);
    }
    e.place = static_cast<std::uint32_t>(dirIndex);
    return e;
}

void sortCatalog() {
    std::size_t count = static_cast<std::size_t>(catalogEnd - catalogHead);
    if (count == 0) {
        releaseCatalogChain();
        return;
    }
    if (count < capacity) {
        // Give back the room not used; a shrinking realloc keeps the records where they are.
        if (void* block = std::realloc(catalogHead, count * sizeof(CatalogEntry))) {
            catalogHead = static_cast<CatalogEntry*>(block);
            catalogEnd = catalogHead + count;
            capacity = count;
        }
    }
    distinctNameCount = orderBlock(catalogHead, count);
}

void releaseCatalogChain() {
    std::free(catalogHead);
    catalogHead = nullptr;
    catalogEnd = nullptr;
    capacity = 0;
    releaseLongNames();
    delete[] indexRoot;
    indexRoot = nullptr;
    distinctNameCount = 0;
    ++catalogGeneration;
}

}  // namespace zelkor::catalog
