/*
 * Turns raw name bytes into screen cells in a single pass that keeps no state between calls. The
 * text is cut at backslashes, each part is decoded into pieces, and one check of the whole part
 * decides whether its marks may combine. Each piece then becomes a new cell, a mark on the cell
 * before it, or a run of escape cells, appended to the caller's vector. The text form takes the
 * same path and writes the finished cells out as UTF-8.
 */
#include "platform/plane/shown_cells.h"

#include <cstdio>

#include "platform/base/utf8.h"
#include "platform/plane/character_classes.h"

namespace zelkor::platform {

namespace {

// A name's characters as the decoder reads them: a code point, or a byte that starts none.
struct Piece {
    char32_t character;
    bool invalid;  // character holds the byte
};

std::vector<Piece> piecesOf(std::string_view bytes) {
    std::vector<Piece> pieces;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Only sequence.length moves the index, so the loop ends only because each read reports at
    // least one byte.
    for (std::size_t i = 0; i < bytes.size();) {
        Utf8Sequence sequence = readUtf8(data + i, bytes.size() - i);
        if (sequence.kind == Utf8Sequence::Kind::valid) {
            pieces.push_back({sequence.codePoint, false});
        } else {
            // One piece per byte, so that a sequence cut short after two bytes later shows as two
            // \xNN escapes.
            for (std::size_t k = 0; k < sequence.length; ++k) pieces.push_back({data[i + k], true});
        }
        i += sequence.length;
    }
    return pieces;
}

// In NFC when every run of valid characters is (a byte that is not UTF-8 composes with nothing).
bool nameInComposedForm(const std::vector<Piece>& pieces) {
    std::vector<char32_t> run;
    // Runs one step past the end so that the last run is checked too: a, 0xFF, b gives the runs
    // "a" and "b".
    for (std::size_t i = 0; i <= pieces.size(); ++i) {
        if (i < pieces.size() && !pieces[i].invalid) {
            run.push_back(pieces[i].character);
            continue;
        }
        if (!inComposedForm(run.data(), run.size())) return false;
        run.clear();
    }
    return true;
}

void appendEscape(const Piece& piece, std::vector<ShownCell>& out) {
    char text[16];
    if (piece.invalid || piece.character < 0x80) {
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(piece.character));
    } else if (piece.character <= 0xFFFF) {
        std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(piece.character));
    } else {
        std::snprintf(text, sizeof text, "\\U%08x", static_cast<unsigned>(piece.character));
    }
    for (const char* c = text; *c != '\0'; ++c) {
        ShownCell cell;
        cell.glyph.character = static_cast<char32_t>(*c);
        cell.escaped = true;
        out.push_back(cell);
    }
}

// One name (no backslash in it).
void appendName(std::string_view bytes, std::vector<ShownCell>& out) {
    std::vector<Piece> pieces = piecesOf(bytes);
    const bool composed = nameInComposedForm(pieces);
    const std::size_t first = out.size();  // marks go only on cells of this name
    for (const Piece& piece : pieces) {
        CharacterClass kind = piece.invalid ? CharacterClass::escaped : characterClass(piece.character);
        if (kind == CharacterClass::mark) {
            // An attached mark adds no cell, so the next mark finds the same base. After an
            // escaped mark the last cell is an escape, so marks that follow it directly are
            // escaped as well.
            ShownCell* base = out.size() > first && !out.back().escaped ? &out.back() : nullptr;
            int used = 0;
            while (base != nullptr && used < kMostMarks && base->glyph.marks[used] != 0) ++used;
            // The first free slot takes the mark. With four slots filled, used is 4 and a fifth
            // mark falls through to the escape below.
            if (composed && base != nullptr && used < kMostMarks) {
                base->glyph.marks[used] = piece.character;
                continue;
            }
            kind = CharacterClass::escaped;
        }
        if (kind == CharacterClass::escaped) {
            appendEscape(piece, out);
            continue;
        }
        ShownCell cell;
        cell.glyph.character = piece.character;
        cell.width = kind == CharacterClass::wide ? 2 : 1;
        out.push_back(cell);
    }
}

}  // namespace

void appendShownCells(std::string_view bytes, std::vector<ShownCell>& out) {
    while (true) {
        std::size_t separator = bytes.find('\\');
        // Without a separator substr takes all that is left; a trailing backslash leaves an empty
        // last name, which adds no cells.
        appendName(bytes.substr(0, separator), out);
        if (separator == std::string_view::npos) return;
        ShownCell backslash;
        backslash.glyph.character = U'\\';
        out.push_back(backslash);
        bytes.remove_prefix(separator + 1);
    }
}

// U+00E9, for example, takes the two-byte branch and gives 0xC3 0xA9.
void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendGlyphUtf8(const Glyph& glyph, std::string& out) {
    appendUtf8(glyph.character, out);
    for (char32_t mark : glyph.marks) {
        if (mark == 0) break;
        appendUtf8(mark, out);
    }
}

std::string shownText(std::string_view bytes) {
    std::vector<ShownCell> cells;
    appendShownCells(bytes, cells);
    std::string text;
    // Width and the escaped flag are lost here, so text alone cannot tell an escaped ESC from a
    // typed \x1b.
    for (const ShownCell& cell : cells) appendGlyphUtf8(cell.glyph, text);
    return text;
}

}  // namespace zelkor::platform
