/*
 * Stores names by moving one offset through the newest slab, and frees them only all together.
 */
#include "catalog/long_names.h"

#include <cstring>
#include <memory>
#include <vector>

namespace zelkor::catalog {

namespace {

constexpr std::size_t kSlabBytes = std::size_t{1} << 20;

std::vector<std::unique_ptr<unsigned char[]>> slabs;
std::size_t usedInSlab = kSlabBytes;  // of the last slab; a full slab asks for a new one

}  // namespace

const unsigned char* keepLongName(std::string_view name) {
    if (name.size() > 255) name = name.substr(0, 255);
    // A name never straddles slabs: with 10 bytes left, a 10-byte name needs 11 and opens a new
    // one.
    if (usedInSlab + 1 + name.size() > kSlabBytes) {
        slabs.emplace_back(new unsigned char[kSlabBytes]);
        usedInSlab = 0;
    }
    unsigned char* stored = slabs.back().get() + usedInSlab;
    stored[0] = static_cast<unsigned char>(name.size());
    std::memcpy(stored + 1, name.data(), name.size());
    usedInSlab += 1 + name.size();
    return stored;
}

void releaseLongNames() {
    slabs.clear();
    slabs.shrink_to_fit();
    // With no slab left this reads as full, so the next keepLongName allocates before it uses
    // slabs.back().
    usedInSlab = kSlabBytes;
}

}  // namespace zelkor::catalog
