// Fuzzes the decoding of terminal input bytes into keys and mouse reports.
//
// The first input byte seeds how the rest is cut into pieces, its top bit whether the decoder
// also holds a terminal's own key sequences (some that clash with the built-in forms), and the
// bit below whether typed text comes as Unicode characters (host names). The bytes
// are decoded whole,
// one at a time and in the seeded pieces, each followed by the escape delay's flush: all three
// must give the same events, the decoder must never hold more than its bound, and nothing may
// wait in it after the flush. Every event must be one the decoder can give: a press of the
// left or right button, cells inside the coordinate range, a character that is no control.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "support/fuzz_check.h"

namespace zelkor::fuzz {
namespace {

using namespace zelkor::platform;

// Sequences of the vt52, the Sun console, cons25, mach and an 8-bit CSI, and a few that are not
// taken (one byte, too long).
const std::vector<TerminalKey> kTerminalKeys = {
    {"\x1b" "A", {InputEvent::Kind::extendedKey, 72}}, {"\x1bP", {InputEvent::Kind::extendedKey, 59}},
    {"\x1b[224z", {InputEvent::Kind::extendedKey, 59}}, {"\x1b[M", {InputEvent::Kind::extendedKey, 59}},
    {"\x1b[9", {InputEvent::Kind::extendedKey, 83}},    {"\x9b" "A", {InputEvent::Kind::extendedKey, 72}},
    {"\x1bO", {InputEvent::Kind::key, 13}},             {"\x7f", {InputEvent::Kind::extendedKey, 83}},
    {"\x1b[" + std::string(30, '1'), {InputEvent::Kind::extendedKey, 59}},
};
bool withTerminalKeys = false;
bool withCharacters = false;

KeyDecoder newDecoder() {
    KeyDecoder decoder;
    if (withTerminalKeys) setTerminalKeys(decoder, kTerminalKeys);
    decoder.typedCharacters = withCharacters;
    return decoder;
}

void feed(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count, std::vector<InputEvent>& events) {
    decodeInput(decoder, bytes, count, events);
    FUZZ_CHECK(decoder.pendingCount < kMaxPendingInput, "the decoder holds %zu bytes", decoder.pendingCount);
}

std::vector<InputEvent> decodeInPieces(const std::uint8_t* bytes, std::size_t count, std::uint32_t seed) {
    KeyDecoder decoder = newDecoder();
    std::vector<InputEvent> events;
    std::size_t at = 0;
    while (at < count) {
        std::size_t piece = 1;
        if (seed != 0) {
            seed = seed * 1103515245U + 12345U;
            piece = 1 + (seed >> 16) % 9;
        } else {
            piece = count;  // all at once
        }
        if (piece > count - at) piece = count - at;
        feed(decoder, bytes + at, piece, events);
        at += piece;
    }
    flushPendingInput(decoder, events);
    FUZZ_CHECK(!hasPendingInput(decoder), "bytes wait after the delay");
    FUZZ_CHECK(!decoder.discarding, "still skipping after the delay");
    return events;
}

void checkEvent(const InputEvent& event) {
    switch (event.kind) {
    case InputEvent::Kind::key:
    case InputEvent::Kind::extendedKey:
        break;
    case InputEvent::Kind::character:
        FUZZ_CHECK(withCharacters && event.character >= 0xA0 && event.character <= 0x10FFFF,
                   "character U+%04X", static_cast<unsigned>(event.character));
        break;
    case InputEvent::Kind::press:
        FUZZ_CHECK(event.button <= 1, "press of button %d", event.button);
        [[fallthrough]];
    case InputEvent::Kind::pointer:
        FUZZ_CHECK(event.column >= 1 && event.column <= 9999 && event.row >= 1 && event.row <= 9999,
                   "pointer at %d,%d", event.column, event.row);
        break;
    }
}

}  // namespace
}  // namespace zelkor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelkor::fuzz;
    if (size < 1) return 0;
    std::uint32_t seed = data[0] | 0x100U;
    withTerminalKeys = (data[0] & 0x80) != 0;
    withCharacters = (data[0] & 0x40) != 0;
    const std::uint8_t* bytes = data + 1;
    std::size_t count = size - 1;

    std::vector<zelkor::platform::InputEvent> whole = decodeInPieces(bytes, count, 0);
    for (const auto& event : whole) checkEvent(event);

    // One byte at a time: a piece of one byte is what a slow terminal line gives.
    zelkor::platform::KeyDecoder decoder = newDecoder();
    std::vector<zelkor::platform::InputEvent> single;
    for (std::size_t i = 0; i < count; ++i) feed(decoder, bytes + i, 1, single);
    zelkor::platform::flushPendingInput(decoder, single);
    FUZZ_CHECK(single == whole, "byte by byte gives %zu events, whole %zu", single.size(), whole.size());

    std::vector<zelkor::platform::InputEvent> pieces = decodeInPieces(bytes, count, seed);
    FUZZ_CHECK(pieces == whole, "in pieces gives %zu events, whole %zu", pieces.size(), whole.size());
    return 0;
}
