#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdlib>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace zelkor::platform {

namespace {

using Events = std::vector<InputEvent>;
using Kind = InputEvent::Kind;

// A parse step's answer when the bytes so far are the start of a longer sequence.
constexpr std::size_t kNeedMore = 0;
constexpr std::uint8_t kEscape = 0x1B;

namespace scan {
constexpr std::uint8_t up = 72, down = 80, left = 75, right = 77;
constexpr std::uint8_t home = 71, end = 79, pageUp = 73, pageDown = 81, insert = 82, del = 83;
constexpr std::uint8_t f1 = 59, f11 = 133, f12 = 134, backTab = 15, altO = 24;
}  // namespace scan

// The PC's scan codes of the letter keys A to Z, which Alt+letter delivers after a 0.
constexpr std::uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

void key(Events& events, std::uint8_t code) { events.push_back(InputEvent{Kind::key, code}); }
void extended(Events& events, std::uint8_t scanCode) {
    events.push_back(InputEvent{Kind::extendedKey, scanCode});
}

std::int16_t cellCoordinate(int value) { return static_cast<std::int16_t>(std::clamp(value, 1, 9999)); }

// One mouse report, SGR or X10 alike: b is the button byte without the X10 offset. Motion and a
// release move the pointer; a left or right press moves it and counts; the middle button, the
// wheel (64 and up) and the extra buttons (128 and up, whatever their low bits) are ignored.
void mouseReport(Events& events, int b, int column, int row, bool release) {
    if (b >= 64) return;
    int button = b & 3;
    bool motion = (b & 32) != 0;
    InputEvent event{Kind::pointer, 0, 0, cellCoordinate(column), cellCoordinate(row)};
    if (!motion && !release) {
        if (button == 1) return;
        if (button != 3) {
            event.kind = Kind::press;
            event.button = button == 0 ? 0 : 1;
        }
    }
    events.push_back(event);
}

std::uint8_t functionKeyScan(int number) {  // F1..F12
    if (number <= 10) return static_cast<std::uint8_t>(scan::f1 + number - 1);
    return number == 11 ? scan::f11 : scan::f12;
}

// The "CSI n ~" keys (the rxvt forms end in $, ^ or @ for the modified keys).
void tildeKey(Events& events, int number) {
    switch (number) {
    case 1: case 7: extended(events, scan::home); return;
    case 2: extended(events, scan::insert); return;
    case 3: extended(events, scan::del); return;
    case 4: case 8: extended(events, scan::end); return;
    case 5: extended(events, scan::pageUp); return;
    case 6: extended(events, scan::pageDown); return;
    default: break;
    }
    static constexpr int kFunctionNumbers[][2] = {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5},
                                                  {17, 6}, {18, 7}, {19, 8}, {20, 9}, {21, 10},
                                                  {23, 11}, {24, 12}};
    for (const auto& [code, f] : kFunctionNumbers) {
        if (code == number) extended(events, functionKeyScan(f));
    }
}

// The final letters that CSI and SS3 share: cursor keys, Home, End, F1-F4, back tab.
bool letterKey(Events& events, std::uint8_t final) {
    switch (final) {
    case 'A': extended(events, scan::up); return true;
    case 'B': extended(events, scan::down); return true;
    case 'C': extended(events, scan::right); return true;
    case 'D': extended(events, scan::left); return true;
    case 'H': extended(events, scan::home); return true;
    case 'F': extended(events, scan::end); return true;
    case 'P': case 'Q': case 'R': case 'S':
        extended(events, functionKeyScan(final - 'P' + 1));
        return true;
    case 'Z': extended(events, scan::backTab); return true;
    default: return false;
    }
}

// Numbers separated by ';' (sub-parameters after ':' are skipped); at most three are kept.
int parseParameters(const std::uint8_t* p, std::size_t n, int values[3]) {
    int count = 0;
    int value = -1;
    bool sub = false;
    for (std::size_t i = 0; i <= n; ++i) {
        std::uint8_t c = i < n ? p[i] : ';';
        if (c == ';') {
            if (count < 3) values[count] = value;
            ++count;
            value = -1;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9' && !sub) {
            value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 99999);
        }
    }
    return count;
}

// A complete control sequence: ESC [ parameters final.
void controlSequence(Events& events, const std::uint8_t* params, std::size_t n, std::uint8_t final) {
    int values[3] = {-1, -1, -1};
    bool privateMarker = n > 0 && params[0] >= '<' && params[0] <= '?';
    if (privateMarker) {
        if (params[0] == '<' && (final == 'M' || final == 'm') &&
            parseParameters(params + 1, n - 1, values) == 3 && values[0] >= 0) {
            mouseReport(events, values[0], values[1], values[2], final == 'm');
        }
        return;  // answers to queries and other private reports are not keys
    }
    parseParameters(params, n, values);
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (values[0] >= 0) tildeKey(events, values[0]);
        return;
    }
    letterKey(events, final);  // modifiers in the parameters are ignored
}

// Bytes of one parse step and where it stands.
struct Parse {
    bool complete;    // the delay passed: nothing more will come for what waits
    bool discarding;  // set by a step that gave up on an over-long sequence
    Events& events;
    const std::vector<TerminalKey>& terminalKeys;
    bool typedCharacters;
};

constexpr std::uint8_t kCsi8 = 0x9B, kSs3_8 = 0x8F;

bool startsTerminalKey(std::uint8_t c) { return c == kEscape || c == kCsi8 || c == kSs3_8; }

// The terminal's own sequences at the front of the bytes: the longest one that is there whole
// (its length), or kNeedMore while the bytes so far could still become one, or none (npos).
constexpr std::size_t kNoTerminalKey = static_cast<std::size_t>(-1);
std::size_t parseTerminalKey(const std::uint8_t* p, std::size_t n, Parse& parse) {
    const TerminalKey* found = nullptr;
    bool couldGrow = false;
    for (const TerminalKey& key : parse.terminalKeys) {
        std::size_t length = key.bytes.size();
        std::size_t common = std::min(length, n);
        if (!std::equal(p, p + common, reinterpret_cast<const std::uint8_t*>(key.bytes.data()))) continue;
        if (length <= n) {
            if (found == nullptr || length > found->bytes.size()) found = &key;
        } else {
            couldGrow = true;
        }
    }
    if (couldGrow && !parse.complete) return kNeedMore;
    if (found == nullptr) return kNoTerminalKey;
    parse.events.push_back(found->event);
    return found->bytes.size();
}

// ESC [ ...: returns the bytes used, or kNeedMore.
std::size_t parseCsi(const std::uint8_t* p, std::size_t n, Parse& parse) {
    bool complete = parse.complete;
    Events& events = parse.events;
    if (n < 3) {
        if (!complete) return kNeedMore;
        key(events, kEscape);  // Escape then '[' typed quickly
        key(events, '[');
        return 2;
    }
    if (p[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
        if (n < 4) return complete ? n : kNeedMore;
        if (p[3] >= 'A' && p[3] <= 'E') extended(events, functionKeyScan(p[3] - 'A' + 1));
        return 4;
    }
    if (p[2] == 'M') {  // X10 mouse report: three raw bytes follow
        if (n < 6) return complete ? n : kNeedMore;
        mouseReport(events, p[3] - 32, p[4] - 32, p[5] - 32, (p[3] & 3) == 3);
        return 6;
    }
    std::size_t i = 2;
    while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) ++i;
    std::size_t paramsEnd = i;
    // rxvt ends a modified "n ~" key with '$', which would otherwise be an intermediate byte.
    bool rxvtDollar = i < n && p[i] == '$' && paramsEnd > 2 && p[2] >= '0' && p[2] <= '9';
    if (!rxvtDollar) {
        while (i < n && p[i] >= 0x20 && p[i] <= 0x2F) ++i;
    }
    if (i >= kMaxPendingInput) {  // too long for a key or a report: skipped to its end
        parse.discarding = true;
        return i;
    }
    if (i == n) return complete ? n : kNeedMore;  // torn off at the delay: dropped
    if (p[i] < 0x40 && !rxvtDollar) return i;  // malformed: dropped up to the stray byte
    if (p[i] > 0x7E) return i;
    controlSequence(events, p + 2, paramsEnd - 2, p[i]);
    return i + 1;
}

// ESC O x: the cursor and keypad keys in application mode, F1-F4; alone it is Alt+O.
std::size_t parseSs3(const std::uint8_t* p, std::size_t n, Parse& parse) {
    Events& events = parse.events;
    std::size_t i = 2;
    while (i < n && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) ++i;  // modifiers
    if (i >= kMaxPendingInput) {
        parse.discarding = true;
        return i;
    }
    if (i == n) {
        if (!parse.complete) return kNeedMore;
        if (n == 2) extended(events, scan::altO);
        return n;  // a lone ESC O is Alt+O; a torn sequence is dropped
    }
    std::uint8_t final = p[i];
    if (final < 0x40 || final > 0x7E) {
        if (i > 2) return i;  // a torn sequence
        extended(events, scan::altO);
        return 2;
    }
    if (!letterKey(events, final)) {
        static constexpr char kKeypad[] = "*+,-./0123456789";  // ESC O j .. ESC O y
        if (final == 'M') key(events, 13);
        if (final == 'X') key(events, '=');
        if (final >= 'j' && final <= 'y') key(events, static_cast<std::uint8_t>(kKeypad[final - 'j']));
    }
    return i + 1;
}

std::size_t parseEscape(const std::uint8_t* p, std::size_t n, Parse& parse) {
    Events& events = parse.events;
    if (n < 2) {
        if (!parse.complete) return kNeedMore;
        key(events, kEscape);
        return 1;
    }
    std::uint8_t next = p[1];
    if (next == '[') return parseCsi(p, n, parse);
    if (next == 'O') return parseSs3(p, n, parse);
    if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) {
        extended(events, kLetterScanCodes[(next | 0x20) - 'a']);
        return 2;
    }
    key(events, kEscape);  // Escape, then whatever follows as itself
    return 1;
}

std::size_t parseUtf8(const std::uint8_t* p, std::size_t n, Parse& parse) {
    Utf8Sequence sequence = readUtf8(p, n);
    if (sequence.kind == Utf8Sequence::Kind::incomplete) return parse.complete ? n : kNeedMore;
    std::uint8_t code = 0;
    // Only the upper half: a glyph of a control code typed as text must not act as that control.
    if (sequence.kind == Utf8Sequence::Kind::valid && unicodeToCp437(sequence.codePoint, code) &&
        code >= 128) {
        key(parse.events, code);
    } else if (sequence.kind == Utf8Sequence::Kind::valid && parse.typedCharacters && sequence.codePoint >= 0xA0) {
        InputEvent typed{Kind::character};
        typed.character = sequence.codePoint;
        parse.events.push_back(typed);
    }
    return sequence.length;  // an invalid sequence is dropped
}

std::size_t parseOne(const std::uint8_t* p, std::size_t n, Parse& parse) {
    std::uint8_t c = p[0];
    if (parse.discarding) {
        if (c >= 0x20 && c <= 0x7E) {
            parse.discarding = c < 0x40;  // the final byte ends the skipped sequence
            return 1;
        }
        parse.discarding = false;
    }
    if (startsTerminalKey(c) && !parse.terminalKeys.empty()) {
        std::size_t used = parseTerminalKey(p, n, parse);
        if (used != kNoTerminalKey) return used;
    }
    if (c == kEscape) return parseEscape(p, n, parse);
    if (c >= 0x80) return parseUtf8(p, n, parse);
    if (c == 0x7F) {
        key(parse.events, 8);  // the Backspace key of most terminals
    } else if (c != 0) {
        key(parse.events, c);
    }
    return 1;
}

void decode(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count, bool complete,
            Events& events) {
    std::vector<std::uint8_t> work(decoder.pending, decoder.pending + decoder.pendingCount);
    work.insert(work.end(), bytes, bytes + count);
    decoder.pendingCount = 0;
    Parse parse{complete, decoder.discarding, events, decoder.terminalKeys, decoder.typedCharacters};
    std::size_t at = 0;
    while (at < work.size()) {
        std::size_t used = parseOne(work.data() + at, work.size() - at, parse);
        if (used == kNeedMore) break;
        at += used;
    }
    // After the delay a skipped sequence is over, whether or not its final byte came.
    decoder.discarding = parse.discarding && !complete;
    // Every step that waits for more bytes holds fewer than kMaxPendingInput (longer sequences are
    // skipped), so the rest fits; checked in every build, since a miss would write past the buffer.
    std::size_t left = work.size() - at;
    if (left >= kMaxPendingInput) std::abort();
    std::copy(work.begin() + static_cast<std::ptrdiff_t>(at), work.end(), decoder.pending);
    decoder.pendingCount = left;
}

}  // namespace

void decodeInput(KeyDecoder& decoder, const std::uint8_t* bytes, std::size_t count,
                 std::vector<InputEvent>& events) {
    decode(decoder, bytes, count, false, events);
}

void setTerminalKeys(KeyDecoder& decoder, const std::vector<TerminalKey>& keys) {
    decoder.terminalKeys.clear();
    for (const TerminalKey& key : keys) {
        if (key.bytes.size() < 2 || key.bytes.size() > kMaxTerminalKey) continue;
        if (!startsTerminalKey(static_cast<std::uint8_t>(key.bytes[0]))) continue;
        decoder.terminalKeys.push_back(key);
    }
}

void flushPendingInput(KeyDecoder& decoder, std::vector<InputEvent>& events) {
    decode(decoder, nullptr, 0, true, events);
}

}  // namespace zelkor::platform
