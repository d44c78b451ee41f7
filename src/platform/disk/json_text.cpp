/*
 * Writes JSON strings onto the end of the caller's buffer, leaving what it already holds in place.
 * UTF-8 text is decoded sequence by sequence and code page 437 text byte by byte, but both copy
 * plain runs whole and pass other characters to one escaper, which ends in the UTF-8 encoder. For
 * a host path, the result of that decoding also decides whether a base64 copy of the raw bytes
 * follows.
 */
#include "platform/disk/json_text.h"

#include <cstdint>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace zelkor::platform {

namespace {

// The lead byte carries the length mark and the top bits, each later byte six more bits: U+00E9
// becomes 0xC3 0xA9. The range of c is not checked, so callers must pass a real code point.
void appendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One character of a JSON string: the escapes JSON requires, the rest as UTF-8.
void appendEscaped(std::string& out, char32_t c) {
    static const char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (c < 0x20) {
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
        return;
    }
    appendCodePoint(out, c);
}

}  // namespace

namespace {

// Bytes a JSON string holds as they are, and code page 437 shows as themselves: printable ASCII
// but the quote and the backslash.
bool plainByte(std::uint8_t b) { return b >= 0x20 && b < 0x7F && b != '"' && b != '\\'; }

// Appends the JSON string of text, quotes included; false when text is not valid UTF-8.
bool appendJsonText(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    bool valid = true;
    out.push_back('"');
    for (std::size_t at = 0; at < text.size();) {
        std::size_t plain = at;
        while (plain < text.size() && plainByte(bytes[plain])) ++plain;
        out.append(text.data() + at, plain - at);  // host paths are mostly such runs
        at = plain;
        if (at == text.size()) break;
        // The byte here may be a quote, a backslash or a control code as well as the start of a
        // longer sequence. Only s.length moves the loop on past it.
        Utf8Sequence s = readUtf8(bytes + at, text.size() - at);
        // One bad sequence settles the result, yet the loop goes on so that the string is complete
        // and closed.
        valid = valid && s.kind == Utf8Sequence::Kind::valid;
        appendEscaped(out, s.kind == Utf8Sequence::Kind::valid ? s.codePoint : U'\uFFFD');
        at += s.length;
    }
    out.push_back('"');
    return valid;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) { appendJsonText(out, text); }

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        Utf8Sequence s = readUtf8(bytes + at, text.size() - at);
        if (s.kind != Utf8Sequence::Kind::valid) return false;
        at += s.length;
    }
    return true;
}

std::string base64(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Without the unsigned cast, bytes from 0x80 up could sign-extend over the earlier
            // ones.
            group = group << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0U);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes fill n + 1 digits and padding the rest: the single byte 0x41 gives the group
            // 0x410000, hence "QQ==".
            out.push_back(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
        }
    }
    return out;
}

void appendHostPathFields(std::string& out, std::string_view key, std::string_view hostPath) {
    appendJsonString(out, key);
    out.push_back(':');
    // The readable form is already written by now, replacement characters included.
    if (appendJsonText(out, hostPath)) return;
    out.push_back(',');
    appendJsonString(out, std::string(key) + "_bytes");
    out += ":\"";
    // The base64 alphabet holds nothing JSON must escape.
    out += base64(hostPath);
    out.push_back('"');
}

void appendShownString(std::string& out, std::string_view text) {
    out.push_back('"');
    for (std::size_t at = 0; at < text.size();) {
        std::size_t plain = at;
        while (plain < text.size() && plainByte(static_cast<std::uint8_t>(text[plain]))) ++plain;
        out.append(text.data() + at, plain - at);  // code page 437 and ASCII agree there
        at = plain;
        // A plain run may have reached the end of the text, hence the check.
        if (at < text.size()) appendEscaped(out, cp437ToUnicode(static_cast<std::uint8_t>(text[at++])));
    }
    out.push_back('"');
}

}  // namespace zelkor::platform
