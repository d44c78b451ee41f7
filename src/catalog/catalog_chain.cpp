// The catalog chain as the scan collects it and orders it: one block of records, grown in place
// while files are found and sorted in place at the end.
//
// The block grows by realloc, half again each time: the C library moves a block that large by
// remapping its pages, so growing copies nothing and the room not yet used costs no memory.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "catalog/long_names.h"
#include "catalog/name_index.h"
#include "catalog/name_order.h"
#include "catalog/name_sort.h"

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
std::int32_t orderRuns() {
    std::int32_t runs = 0;
    for (CatalogEntry* start = catalogHead; start != catalogEnd;) {
        CatalogEntry* end = start + 1;
        while (end != catalogEnd && sameEntryName(*end, *start)) ++end;
        for (CatalogEntry *a = start + 1, *b = end - 1; a < b; ++a, --b) std::swap(*a, *b);
        ++runs;
        start = end;
    }
    return runs;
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
        std::memcpy(e.key, name.data(), name.size());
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
    sortByNameAndDirectory(catalogHead, count);
    distinctNameCount = orderRuns();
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
}

}  // namespace zelkor::catalog
