// The long-name arena: the names of catalog records too long for the record itself (only the
// long-name disk services give such names). Each name lies as a length byte and its bytes, in
// slabs that never move, so a record keeps the address of its name for the catalog's life.
// The catalog owns the arena; the next scan releases it whole, with the catalog chain.
#pragma once

#include <string_view>

namespace zelkor::catalog {

// The address of the length byte of a kept copy of name (at most 255 bytes).
const unsigned char* keepLongName(std::string_view name);
void releaseLongNames();

}  // namespace zelkor::catalog
