/*
 * Decodes one sequence: the lead byte sets the length, and the range is checked last.
 */
#include "platform/base/utf8.h"

namespace zelkor::platform {

Utf8Sequence readUtf8(const std::uint8_t* bytes, std::size_t n) {
    using Kind = Utf8Sequence::Kind;
    std::uint8_t lead = bytes[0];
    if (lead < 0x80) return {Kind::valid, lead, 1};
    // C0 and C1 could start only overlong forms, F5 and above only values past U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4) return {Kind::invalid, 0, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // For length 3 the mask is 0x0F: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    char32_t codePoint = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= n) return {Kind::incomplete, 0, n};
        // The offending byte is not counted, so the next read can start on it.
        if ((bytes[i] & 0xC0) != 0x80) return {Kind::invalid, 0, i};
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    static constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = codePoint >= kShortest[length] && codePoint <= 0x10FFFF &&
                 (codePoint < 0xD800 || codePoint > 0xDFFF);
    return {valid ? Kind::valid : Kind::invalid, valid ? codePoint : 0, length};
}

}  // namespace zelkor::platform
