// Length-prefixed texts of a fixed capacity, the string type every subsystem speaks.
//
// A BoundedText<N> holds at most N bytes; assigning a longer text keeps its first N bytes.
// Texts compare byte-wise on unsigned values, a proper prefix sorting first, with no case
// folding. Texts of the system hold at most 255 bytes, with a length byte; only the paths of
// the long-name disk services (up to 4,095 bytes, and a name behind) need a wider length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace zelkor {

template <std::size_t N>
struct BoundedText {
    static_assert(N <= 65535, "a length-prefixed text holds at most 65,535 bytes");
    using Length = std::conditional_t<(N <= 255), std::uint8_t, std::uint16_t>;
    Length length = 0;
    char bytes[N] = {};

    BoundedText() = default;
    BoundedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely

    void assign(std::string_view text) {
        length = static_cast<Length>(text.size() < N ? text.size() : N);
        if (length > 0) std::memcpy(bytes, text.data(), length);
    }
    BoundedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    void append(std::string_view text) {
        std::size_t room = N - length;
        std::size_t take = text.size() < room ? text.size() : room;
        if (take > 0) std::memcpy(bytes + length, text.data(), take);
        length = static_cast<Length>(length + take);
    }
    void clear() { length = 0; }

    std::string_view view() const { return {bytes, length}; }
    operator std::string_view() const { return view(); }  // NOLINT
    std::string str() const { return std::string(view()); }
    bool empty() const { return length == 0; }
    std::size_t size() const { return length; }
    static constexpr std::size_t capacity() { return N; }
    std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(bytes[i]); }
};

// Byte-wise order of texts: negative, zero or positive like memcmp, prefix first.
inline int compareText(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);  // memcmp compares unsigned bytes
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

inline bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The longest text the system handles: every text is at most 255 characters.
using Text = BoundedText<255>;

// The two sizes every subsystem shares: a directory path of the catalog, and a file name in
// 8.3 form, which is also the length of a typed search string.
constexpr int kMaxPathLength = 80;
constexpr int kMaxNameLength = 12;
using PathString = BoundedText<kMaxPathLength>;
using NameString = BoundedText<kMaxNameLength>;

// What the host allows: a name of 255 bytes, a path of 4,095. A file's whole path as the catalog
// spells it (a directory path of up to 4,095 characters, then a name) fits a PathText.
constexpr int kMaxHostNameLength = 255;
constexpr int kMaxHostPathLength = 4095;
using PathText = BoundedText<kMaxHostPathLength + kMaxHostNameLength + 1>;

}  // namespace zelkor
