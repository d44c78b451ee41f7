// The generated tables under the character plane's rules (character_tables.cpp, written by
// scripts/make-character-tables.py from the Unicode Character Database). Only the plane's own
// files read them; everyone else asks character_classes.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/plane/character_classes.h"

namespace zelkor::platform::tables {

// From first up to the next range's first, every code point is of this class; the first range
// starts at 0 and the last one runs to U+10FFFF.
struct ClassRange {
    char32_t first;
    CharacterClass kind;
};
extern const ClassRange kClassRanges[];
extern const std::size_t kClassRangeCount;

// Canonical combining classes other than 0, by runs of equal class.
struct CombiningRange {
    char32_t first, last;
    std::uint8_t combiningClass;
};
extern const CombiningRange kCombiningRanges[];
extern const std::size_t kCombiningRangeCount;

// One step of a canonical decomposition (second 0 for a singleton), sorted by character.
struct Decomposition {
    char32_t character, first, second;
};
extern const Decomposition kDecompositions[];
extern const std::size_t kDecompositionCount;

// The primary composites: first and second compose to composite. Sorted by first, then second.
struct Composition {
    char32_t first, second, composite;
};
extern const Composition kCompositions[];
extern const std::size_t kCompositionCount;

}  // namespace zelkor::platform::tables
