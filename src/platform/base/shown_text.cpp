/*
 * Turns host bytes into screen codes in one pass, one code for each sequence read.
 */
#include "platform/base/shown_text.h"

#include <cstdint>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace zelkor::platform {

namespace {

bool consoleActsOn(std::uint8_t code) { return code == 7 || code == 8 || code == 10 || code == 13; }

}  // namespace

std::size_t shownCodes(std::string_view bytes, char* out) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        if (data[i] < 0x80) {
            out[n++] = consoleActsOn(data[i]) ? '?' : static_cast<char>(data[i]);
            ++i;
            continue;
        }
        Utf8Sequence sequence = readUtf8(data + i, bytes.size() - i);
        std::uint8_t code = '?';
        // The code is tested after the mapping, because a character beyond ASCII can land on a
        // control code.
        if (sequence.kind != Utf8Sequence::Kind::valid || !unicodeToCp437(sequence.codePoint, code) ||
            consoleActsOn(code)) {
            code = '?';
        }
        out[n++] = static_cast<char>(code);
        // Passing over the whole sequence gives one '?' for a cut-off character: E2 82 at the end
        // advances 2 bytes.
        i += sequence.length > 0 ? sequence.length : 1;
    }
    return n;
}

}  // namespace zelkor::platform
