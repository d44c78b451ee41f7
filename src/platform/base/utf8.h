// The one UTF-8 decoder of the platform: typed keys, short names and shown host names all read
// UTF-8 through it, so they agree on what is a character.
//
// Strict: overlong forms, surrogates (U+D800-U+DFFF) and code points past U+10FFFF are invalid.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelkor::platform {

struct Utf8Sequence {
    enum class Kind : std::uint8_t {
        valid,       // codePoint holds the character; length bytes make it
        invalid,     // no character: length (at least 1) bytes to pass over
        incomplete,  // a valid start, cut off by the end of the bytes: length bytes seen
    };
    Kind kind;
    char32_t codePoint;  // valid only
    std::size_t length;
};

// The sequence at the front of n > 0 bytes. An invalid lead byte, or a stray continuation byte,
// is invalid alone; a sequence cut short by a byte that does not continue it is invalid up to
// that byte; an overlong form, a surrogate or a code point out of range is invalid whole.
Utf8Sequence readUtf8(const std::uint8_t* bytes, std::size_t n);

}  // namespace zelkor::platform
