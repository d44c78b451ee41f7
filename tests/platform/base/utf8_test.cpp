// The one UTF-8 decoder: what it takes as a character, what it passes over, and how much.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/utf8.h"

namespace zelkor::platform {
namespace {

using Kind = Utf8Sequence::Kind;

struct Case {
    const char* what;
    std::string bytes;
    // Bytes that run out inside a character that could still be completed are incomplete; a wrong
    // byte in its place makes them invalid.
    Kind kind;
    char32_t codePoint;
    // How far a caller has to move on, also after bad bytes: the overlong E0 80 AF is passed over
    // whole as 3, while C0 80 counts 1, leaving 80 to be read as a stray.
    std::size_t length;
};

TEST(Utf8, ReadsOneSequenceFromTheFront) {
    // Literals are split before a letter such as A, because a hex escape swallows every hex digit
    // that follows it.
    const Case cases[] = {
        {"ASCII", "A!", Kind::valid, U'A', 1},
        {"two bytes", "\xC3\xA9x", Kind::valid, U'\u00E9', 2},
        {"three bytes", "\xE2\x96\xBA", Kind::valid, U'\u25BA', 3},
        {"four bytes", "\xF0\x9F\x98\x80", Kind::valid, U'\U0001F600', 4},
        {"highest code point", "\xF4\x8F\xBF\xBF", Kind::valid, U'\U0010FFFF', 4},
        {"stray continuation", "\x80" "A", Kind::invalid, 0, 1},
        {"overlong two-byte lead C0", "\xC0\x80", Kind::invalid, 0, 1},
        {"overlong two-byte lead C1", "\xC1\xBF", Kind::invalid, 0, 1},
        {"lead past F4", "\xF5\x80\x80\x80", Kind::invalid, 0, 1},
        {"overlong three bytes", "\xE0\x80\xAF", Kind::invalid, 0, 3},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", Kind::invalid, 0, 4},
        {"surrogate", "\xED\xA0\x80", Kind::invalid, 0, 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", Kind::invalid, 0, 4},
        {"cut short by ASCII", "\xE2\x96" "A", Kind::invalid, 0, 2},
        {"cut off by the end", "\xE2\x96", Kind::incomplete, 0, 2},
        {"a lead alone at the end", "\xF0", Kind::incomplete, 0, 1},
    };
    for (const Case& c : cases) {
        // The size is what tells the two cut cases apart: E2 96 at the end is incomplete, E2 96
        // followed by A is invalid, both of length 2.
        Utf8Sequence s = readUtf8(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(s.kind, c.kind) << c.what;
        EXPECT_EQ(s.length, c.length) << c.what;
        if (c.kind == Kind::valid) {
            EXPECT_EQ(s.codePoint, c.codePoint) << c.what;
        }
    }
}

}  // namespace
}  // namespace zelkor::platform
