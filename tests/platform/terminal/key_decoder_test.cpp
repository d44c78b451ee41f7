/*
 * Feeds byte strings to the platform key decoder and checks which keys, characters and mouse
 * events come out, and in what order. Most checks are table driven: a case's pieces go one after
 * another through a fresh decoder, a flush stands in for the escape delay where the case asks for
 * it, and the events are turned into text and compared with the expected ones. The same tables are
 * run again one byte at a time, so a sequence cut anywhere has to give the same result. The last
 * tests drive a decoder by hand to look at the bytes it holds back between calls.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelkor::test {
namespace {

using platform::InputEvent;
using Kind = InputEvent::Kind;

// Takes an int so that character literals and numbers such as 0xC4 can both be given; the cast
// keeps the low 8 bits. Codes above 127 are code page 437 values, so é is K(0x82).
InputEvent K(int code) { return InputEvent{Kind::key, static_cast<std::uint8_t>(code)}; }
// The code is a keyboard scan code, not a character: X(72) is the Up arrow, while K(72) would be
// the letter H.
InputEvent X(int scanCode) { return InputEvent{Kind::extendedKey, static_cast<std::uint8_t>(scanCode)}; }
// Columns and rows count from 1, as in the mouse reports. An X10 report adds 32 to each, so its
// bytes "!!" (33 and 33) are P(1, 1).
InputEvent P(int column, int row) {
    return InputEvent{Kind::pointer, 0, 0, static_cast<std::int16_t>(column), static_cast<std::int16_t>(row)};
}
// The button is 0 for left and 1 for right, which is not the report's own numbering: a right press
// arrives as 2, so "\x1b[<2;3;4M" is B(3, 4, 1).
InputEvent B(int column, int row, int button) {
    return InputEvent{Kind::press, 0, static_cast<std::uint8_t>(button), static_cast<std::int16_t>(column),
                      static_cast<std::int16_t>(row)};
}

// The character is set by name because the members between it and the kind keep their defaults
// here.
InputEvent C(char32_t character) {
    InputEvent event{Kind::character};
    event.character = character;
    return event;
}

// Gives the events as text so that a failed comparison prints readable lists: B(10, 5, 0) and
// P(10, 5) become "B0@10,5 P10,5 ". Just the fields that belong to an event's kind are written, so
// a difference in another field does not fail a test.
std::string describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        switch (e.kind) {
        // to_string takes the 8-bit code as a number, so 'a' shows as K97 and control codes stay
        // visible.
        case Kind::key: out += "K" + std::to_string(e.code); break;
        case Kind::extendedKey: out += "X" + std::to_string(e.code); break;
        case Kind::pointer: out += "P" + std::to_string(e.column) + "," + std::to_string(e.row); break;
        case Kind::press:
            out += "B" + std::to_string(e.button) + "@" + std::to_string(e.column) + "," + std::to_string(e.row);
            break;
        case Kind::character: out += "C" + std::to_string(e.character); break;
        }
        // The space keeps neighbours apart: K(1), K(3) gives "K1 K3 ", which cannot be mistaken
        // for K(13), "K13 ".
        out += ' ';
    }
    return out;
}

// One run of the decoder. The name is printed when the case fails, so it should tell the cases of
// a table apart.
struct DecodeCase {
    const char* name;
    std::vector<std::string> pieces;  // as they arrive from the terminal
    bool delayPassed;                 // no more bytes came within the escape delay
    // The whole output in order; an empty list means that no event may come out.
    std::vector<InputEvent> expected;
};

// Each call has its own decoder, so bytes left pending by one case cannot reach the next. With no
// terminal keys given, the built-in forms alone decide.
std::vector<InputEvent> decodePieces(const std::vector<std::string>& pieces, bool delayPassed,
                                     const std::vector<platform::TerminalKey>& terminalKeys = {}) {
    platform::KeyDecoder decoder;
    // The keys are set before the first byte, since they change how the bytes after an ESC are
    // read.
    platform::setTerminalKeys(decoder, terminalKeys);
    std::vector<InputEvent> events;
    for (const std::string& piece : pieces) {
        // The size is passed on, so a NUL inside a piece reaches the decoder instead of ending the
        // piece.
        platform::decodeInput(decoder, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), events);
    }
    // The flush settles what is still waiting: a lone "\x1b" gives no event without it and K(27)
    // with it, while a torn "\x1b[1;" is dropped.
    if (delayPassed) platform::flushPendingInput(decoder, events);
    return events;
}

// A hex escape takes in every hex digit that follows it, so a literal is split where the next
// character is one: "\x1b" "a" is ESC and a, but "\x1ba" would be a single escape. A piece holding
// a NUL needs std::string with a length. In the X10 reports each value has 32 added: the bytes
// after M in "\x1b[M\"#$" are 34, 35 and 36, so button 2 at column 3, row 4, which is B(3, 4, 1).
const DecodeCase kCases[] = {
    // Plain keys and control keys.
    {"printable ASCII", {"aZ 9~"}, false, {K('a'), K('Z'), K(' '), K('9'), K('~')}},
    {"Enter Tab Backspace", {"\r\t\x7f\x08"}, false, {K(13), K(9), K(8), K(8)}},
    {"Ctrl letters", {"\x01\x03\x1a"}, false, {K(1), K(3), K(26)}},
    {"NUL is dropped", {std::string("a\0b", 3)}, false, {K('a'), K('b')}},
    // Escape and Alt.
    {"lone Escape waits for the delay", {"\x1b"}, false, {}},
    {"lone Escape after the delay", {"\x1b"}, true, {K(27)}},
    {"two Escapes", {"\x1b\x1b"}, true, {K(27), K(27)}},
    {"Alt+letters", {"\x1bq\x1bP\x1b" "a\x1bL\x1bz\x1bM"}, false, {X(16), X(25), X(30), X(38), X(44), X(50)}},
    {"Alt+O alone", {"\x1bO"}, true, {X(24)}},
    {"Escape then a digit", {"\x1b" "5"}, false, {K(27), K('5')}},
    {"Escape then [ typed", {"\x1b["}, true, {K(27), K('[')}},
    // Cursor keys, CSI and SS3.
    {"CSI arrows", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, false, {X(72), X(80), X(75), X(77)}},
    {"SS3 arrows Home End", {"\x1bOA\x1bOB\x1bOD\x1bOC\x1bOH\x1bOF"}, false,
     {X(72), X(80), X(75), X(77), X(71), X(79)}},
    {"CSI Home End", {"\x1b[H\x1b[F"}, false, {X(71), X(79)}},
    {"modifiers ignored", {"\x1b[1;5A\x1b[1;2H\x1b[3;5~\x1b[15;3~\x1b[1;2P\x1bO5Q"}, false,
     {X(72), X(71), X(83), X(63), X(59), X(60)}},
    {"SS3 F1-F4", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, false, {X(59), X(60), X(61), X(62)}},
    {"CSI F1-F4", {"\x1b[P\x1b[Q\x1b[R\x1b[S"}, false, {X(59), X(60), X(61), X(62)}},
    {"tilde keys", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, false,
     {X(82), X(83), X(73), X(81), X(71), X(79), X(71), X(79)}},
    {"F1-F12 tilde forms", {"\x1b[11~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}, false,
     {X(59), X(63), X(64), X(65), X(66), X(67), X(68), X(133), X(134)}},
    {"Linux console F1 F5", {"\x1b[[A\x1b[[E"}, false, {X(59), X(63)}},
    {"rxvt modified keys", {"\x1b[5^\x1b[2$\x1b[3@"}, false, {X(73), X(82), X(83)}},
    {"back tab", {"\x1b[Z"}, false, {X(15)}},
    {"keypad application mode", {"\x1bOM\x1bOp\x1bOy\x1bOk"}, false, {K(13), K('0'), K('9'), K('+')}},
    {"unknown sequences are ignored", {"\x1b[99~\x1b[200~x\x1b[201~\x1b[?1;2c\x1b[I"}, false, {K('x')}},
    // Sequences arriving in pieces.
    {"arrow split after ESC", {"\x1b", "[A"}, false, {X(72)}},
    {"arrow split after [", {"\x1b[", "B"}, false, {X(80)}},
    {"tilde split in the number", {"\x1b[1", "5", "~"}, false, {X(63)}},
    {"SS3 split", {"\x1bO", "S"}, false, {X(62)}},
    {"mouse report split", {"\x1b[<0;1", "2;7", "M"}, false, {B(12, 7, 0)}},
    {"UTF-8 split", {"\xc3", "\xa9"}, false, {K(0x82)}},
    // UTF-8 to code page 437.
    {"accented letters", {"é\xc3\xa4ü"}, false, {K(0x82), K(0x84), K(0x81)}},
    {"box drawing and symbols", {"─│£½"}, false, {K(0xC4), K(0xB3), K(0x9C), K(0xAB)}},
    {"unmappable dropped", {"a€b😀c"}, false, {K('a'), K('b'), K('c')}},
    {"control glyphs are not control keys", {"♥☺⌂x"}, false, {K('x')}},
    {"invalid UTF-8 dropped", {"\xff\x80" "a\xc3(\xe2\x82" "b\xc0\xaf"}, false, {K('a'), K('('), K('b')}},
    {"surrogates and overlongs dropped", {"\xed\xa0\x80\xe0\x80\xaf" "z"}, false, {K('z')}},
    {"torn UTF-8 at the delay is dropped", {"\xe2\x94"}, true, {}},
    // Mouse reports.
    {"SGR left and right press", {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<2;3;4M"}, false,
     {B(10, 5, 0), P(10, 5), B(3, 4, 1)}},
    {"SGR motion moves", {"\x1b[<35;40;12M\x1b[<32;41;12M"}, false, {P(40, 12), P(41, 12)}},
    {"SGR middle button ignored", {"\x1b[<1;7;7M"}, false, {}},
    {"SGR wheel ignored", {"\x1b[<64;7;7M\x1b[<65;7;7M"}, false, {}},
    // xterm's buttons 8 to 11 are 128 to 131; a wider terminal may number further. None is a
    // left or right press, whatever its low bits, its modifiers or its motion bit say.
    {"SGR extra buttons ignored",
     {"\x1b[<128;7;7M\x1b[<129;7;7M\x1b[<130;7;7M\x1b[<131;7;7M\x1b[<144;7;7M\x1b[<160;7;7M"
      "\x1b[<192;7;7M\x1b[<256;7;7M\x1b[<257;7;7M\x1b[<512;7;7M\x1b[<128;7;7m"}, false, {}},
    {"X10 extra buttons ignored", {"\x1b[M\xa0!!\x1b[M\xa1!!\x1b[M\xe0!!"}, false, {}},
    {"SGR press with modifiers", {"\x1b[<16;2;2M"}, false, {B(2, 2, 0)}},
    {"SGR far off the screen", {"\x1b[<0;300;99M"}, false, {B(300, 99, 0)}},
    {"SGR malformed ignored", {"\x1b[<0;5M\x1b[<;;M" "k"}, false, {K('k')}},
    {"X10 report", {"\x1b[M !!\x1b[M\"#$\x1b[M#!!"}, false, {B(1, 1, 0), B(3, 4, 1), P(1, 1)}},
    // Garbage.
    {"stray control byte inside CSI", {"\x1b[1\x01" "a"}, false, {K(1), K('a')}},
    {"over-long CSI dropped", {"\x1b[" + std::string(40, '1') + "~q"}, false, {K('q')}},
    {"torn CSI at the delay dropped", {"\x1b[1;"}, true, {}},
    {"torn SGR at the delay then typing", {"\x1b[<0;3"}, true, {}},
};

TEST(KeyDecoder, DecodesTheTable) {
    for (const DecodeCase& c : kCases) {
        // Comparing the whole text makes a missing, extra or misplaced event fail, not just a
        // wrong one.
        EXPECT_EQ(describe(decodePieces(c.pieces, c.delayPassed)), describe(c.expected)) << c.name;
    }
}

// Without the delay passing, how the bytes are cut into pieces never matters.
TEST(KeyDecoder, ByteByByteGivesTheSameEvents) {
    for (const DecodeCase& c : kCases) {
        // The case's own cuts are undone first: "\x1b[1", "5", "~" is joined and then fed as five
        // pieces of one byte.
        std::string all;
        for (const std::string& piece : c.pieces) all += piece;
        std::vector<std::string> single;
        // The count-and-character constructor makes a one-byte string even of NUL, which a C
        // string would turn into an empty piece.
        for (char ch : all) single.emplace_back(1, ch);
        // A flush, if the case has one, still comes once, after the last byte.
        EXPECT_EQ(describe(decodePieces(single, c.delayPassed)), describe(c.expected)) << c.name;
    }
}

// With host names typed text is Unicode: what code page 437 cannot carry comes as the character,
// what it can still comes as its key, and controls and bytes that are not UTF-8 stay dropped.
TEST(KeyDecoder, WithTypedCharactersTheCharactersCodePage437LacksCome) {
    // The heart shows the difference from the default mode: kCases expects it to be dropped, here
    // it comes as U+2665. The bytes c2 85 are well-formed UTF-8 for U+0085, and are dropped as a
    // control, not as a bad encoding.
    const DecodeCase cases[] = {
        {"Cyrillic, CJK and emoji", {"П写😀"}, false, {C(0x41F), C(0x5199), C(0x1F600)}},
        {"code page 437 keys stay keys", {"é─a"}, false, {K(0x82), K(0xC4), K('a')}},
        {"a character split", {"\xe5", "\x86", "\x99"}, false, {C(0x5199)}},
        {"C1 controls and invalid bytes dropped", {"\xc2\x85\xff" "b"}, false, {K('b')}},
        {"a control glyph typed is the character", {"♥"}, false, {C(0x2665)}},
    };
    for (const DecodeCase& c : cases) {
        platform::KeyDecoder decoder;
        // Has to be set on the decoder before it gets bytes, which is why this loop does not go
        // through decodePieces.
        decoder.typedCharacters = true;
        std::vector<InputEvent> events;
        for (const std::string& piece : c.pieces) {
            platform::decodeInput(decoder, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), events);
        }
        EXPECT_EQ(describe(events), describe(c.expected)) << c.name;
    }
}

// Key sequences of terminals the built-in forms do not know, as their terminfo entries give them
// (vt52's cursor keys and PF1, the Sun console's F1 and Home, cons25's F1, mach's Delete, an
// 8-bit CSI), and some an entry may hold that must not be taken.
const std::vector<platform::TerminalKey> kOtherTerminal = {
    {"\x1b" "A", X(72)}, {"\x1b" "B", X(80)}, {"\x1bP", X(59)}, {"\x1b[224z", X(59)}, {"\x1b[214z", X(71)},
    {"\x1b[M", X(60)},  {"\x1b[9", X(83)},   {"\x9b" "A", X(72)},
    {"\x0b", X(72)},                                   // one byte: Ctrl-K stays Ctrl-K
    {"\x7f", X(83)},                                   // DEL stays Backspace
    {"\x1b[" + std::string(20, '1') + "~", X(59)},     // too long to be a key
};

// These run with kOtherTerminal, whose entries win over the built-in reading: ESC P is X(59) here
// but Alt+P, X(25), in kCases. "\x1b[9x" matches the entry "\x1b[9" as soon as the 9 is in, so the
// x is typed text. "\x1b[M" likewise gives its key at once instead of waiting for the three bytes
// of a mouse report.
const DecodeCase kTerminalKeyCases[] = {
    {"vt52 cursor keys, not Alt+A, Alt+B", {"\x1b" "A\x1b" "B"}, false, {X(72), X(80)}},
    {"vt52 PF1, not Alt+P", {"\x1bP"}, false, {X(59)}},
    {"other Alt letters stay", {"\x1b" "C\x1bq"}, false, {X(46), X(16)}},
    {"Sun function keys", {"\x1b[224z\x1b[214z"}, false, {X(59), X(71)}},
    {"in pieces", {"\x1b", "[22", "4z"}, false, {X(59)}},
    {"a key that is a CSI without its final byte", {"\x1b[9x"}, false, {X(83), K('x')}},
    {"one taken before the X10 mouse form", {"\x1b[M"}, false, {X(60)}},
    {"8-bit CSI", {"\x9b" "A"}, false, {X(72)}},
    {"a start torn off at the delay", {"\x1b[22"}, true, {}},
    {"built-in forms stay", {"\x1b[A\x1bOB\x1b[3~\x1b[<0;4;5M"}, false, {X(72), X(80), X(83), B(4, 5, 0)}},
    {"single bytes are not taken", {"\x0b\x7f"}, false, {K(11), K(8)}},
    {"lone Escape after the delay", {"\x1b"}, true, {K(27)}},
};

TEST(KeyDecoder, TakesTheTerminalsOwnSequencesFirst) {
    for (const DecodeCase& c : kTerminalKeyCases) {
        EXPECT_EQ(describe(decodePieces(c.pieces, c.delayPassed, kOtherTerminal)), describe(c.expected)) << c.name;
        std::string all;
        for (const std::string& piece : c.pieces) all += piece;
        std::vector<std::string> single;
        for (char ch : all) single.emplace_back(1, ch);
        // In single bytes an entry is met as a growing start: "\x1b[224z" has to be held for five
        // bytes and give its one key at the sixth.
        EXPECT_EQ(describe(decodePieces(single, c.delayPassed, kOtherTerminal)), describe(c.expected))
            << c.name << ", byte by byte";
    }
}

// Alt + letter gives 0 and the letter key's scan code, row by row of the PC keyboard; upper and
// lower case alike. ESC O waits for the escape delay, since it also starts the SS3 keys.
TEST(KeyDecoder, AltLettersGiveTheirKeysScanCodes) {
    // Scan codes run on along a row, so a letter's code is the row's first plus its index: P is 16
    // + 9 = 25 and M is 44 + 6 = 50.
    const struct {
        const char* letters;
        int firstScanCode;
    } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
    int letters = 0;
    for (const auto& row : rows) {
        for (int i = 0; row.letters[i] != '\0'; ++i, ++letters) {
            char upper = row.letters[i];
            char lower = static_cast<char>(upper - 'A' + 'a');
            for (char typed : {upper, lower}) {
                EXPECT_EQ(describe(decodePieces({std::string("\x1b") + typed}, true)),
                          describe({X(row.firstScanCode + i)}))
                    << "Alt+" << typed;
            }
        }
    }
    // 10 + 9 + 7 letters; catches one lost from the strings above, which the loops alone would
    // pass over.
    EXPECT_EQ(letters, 26);
}

TEST(KeyDecoder, PendingSequenceIsKeptUntilCompleteOrFlushed) {
    platform::KeyDecoder decoder;
    std::vector<InputEvent> events;
    const std::uint8_t esc[] = {0x1b, '['};
    platform::decodeInput(decoder, esc, 2, events);
    // Neither byte may come out early: ESC [ could still be the start of an arrow key or a mouse
    // report.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(platform::hasPendingInput(decoder));
    const std::uint8_t rest[] = {'1', ';'};
    platform::decodeInput(decoder, rest, 2, events);
    EXPECT_TRUE(platform::hasPendingInput(decoder));
    platform::flushPendingInput(decoder, events);
    // Flushed as "\x1b[1;", the sequence gives nothing, unlike a bare ESC [, which the table
    // expects as two typed keys.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(platform::hasPendingInput(decoder));
    const std::uint8_t after[] = {'x'};
    platform::decodeInput(decoder, after, 1, events);
    // Shows that the flush left nothing behind: with "\x1b[1;" still held, the x would be read as
    // the end of that sequence.
    EXPECT_EQ(describe(events), describe({K('x')}));
}

TEST(KeyDecoder, EndlessGarbageNeverGrowsThePendingBytes) {
    platform::KeyDecoder decoder;
    std::vector<InputEvent> events;
    // Digits are parameters and never end a CSI, so a decoder without a limit would hold back all
    // 1002 bytes.
    std::string noise = "\x1b[";
    for (int i = 0; i < 1000; ++i) noise += static_cast<char>('0' + i % 10);
    for (char ch : noise) {
        auto byte = static_cast<std::uint8_t>(ch);
        platform::decodeInput(decoder, &byte, 1, events);
        // Checked after each byte and strictly below the limit, so there is still room for the
        // next one.
        ASSERT_LT(decoder.pendingCount, platform::kMaxPendingInput);
    }
    const std::uint8_t up[] = {0x1b, '[', 'A'};
    platform::decodeInput(decoder, up, 3, events);
    // back() on an empty vector is undefined, so the test stops here if nothing came.
    ASSERT_FALSE(events.empty());
    // Looks at the last event alone, since digits beyond the dropped sequence may have come out as
    // typed keys before it.
    EXPECT_EQ(describe({events.back()}), describe({X(72)}));
}

}  // namespace
}  // namespace zelkor::test
