// Host bytes as the screen shows them: code page 437 where it has the character, '?' where it
// has none, where the bytes are not UTF-8, and where the console would act on the code instead.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/shown_text.h"

namespace zelkor::platform {
namespace {

std::string shown(const std::string& bytes) {
    std::string out(bytes.size(), '\0');
    out.resize(shownCodes(bytes, out.data()));
    return out;
}

TEST(ShownText, HostBytesAsCodePage437) {
    const struct {
        std::string bytes, codes;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9", "caf\x82"},                  // e acute is code 130
        {"\xC3\x89t\xC3\xA9", "\x90t\x82"},          // E acute 144
        {"\xE2\x95\x90", "\xCD"},                    // a double line, 205
        {"snow\xE2\x98\x83", "snow?"},               // no snowman in code page 437
        {"bad\xFF", "bad?"},                         // a byte that starts no character
        {"cut\xC3", "cut?"},                         // a character cut off by the end
        {"\xE0\x80\xAF", "?"},                       // an overlong form: one character's bytes
        {"\xC0\xAF", "??"},                          // a lead byte no character has, then a stray
        {"\xE2\x98\xBA", "\x01"},                    // the smiling face, code 1
        {"\xE2\x97\x98\xE2\x97\x99\xE2\x99\xAA\xE2\x80\xA2", "????"},  // codes 8, 10, 13, 7: acted on
        {"tab\tbell\x07", "tab\tbell?"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.bytes), c.codes) << c.bytes;
}

}  // namespace
}  // namespace zelkor::platform
