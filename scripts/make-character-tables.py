#!/usr/bin/env python3
"""Writes src/platform/plane/character_tables.cpp, the character plane's tables, from the Unicode
Character Database (Debian's unicode-data package puts it in /usr/share/unicode).

The table is committed: the build needs neither this script nor the database. Run it again only
to move to another Unicode version, and commit what it writes:

    apt-get install unicode-data
    scripts/make-character-tables.py [UCD_DIR]

What each character is on the screen (the classes of character_classes.h), first rule first:
  - escaped: controls (Cc), format characters (Cf: the bidirectional and zero-width ones among
    them), line and paragraph separators, spaces other than the plain space, private use,
    unassigned code points, default-ignorable code points (variation selectors, joiners, fillers),
    characters that the canonical form (NFC) never holds (NFC_QC=No: a singleton such as the
    Kelvin sign, which looks like K), the emoji skin-tone modifiers and the regional indicators
    (terminals join them with their neighbours, or not, so no cell count is certain), and
    characters of ambiguous East Asian width that are neither letters nor Latin-1 (a terminal
    may draw them one or two cells wide);
  - mark: non-spacing and enclosing combining marks, and the Hangul vowel and final jamo, which
    a terminal draws over the character before them;
  - wide: East Asian width W or F (two cells);
  - narrow: everything else (one cell).
Beside it: the canonical combining classes, the canonical decompositions and the primary
compositions, which tell whether a name is in NFC.
"""
import os
import sys

NARROW, WIDE, MARK, ESCAPED = 0, 1, 2, 3
CLASS_NAMES = {NARROW: "narrow", WIDE: "wide", MARK: "mark", ESCAPED: "escaped"}
LAST = 0x10FFFF


def ranges_of(path, want):
    """(first, last, value) of every line 'XXXX..YYYY ; value' whose value want() accepts."""
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [f.strip() for f in line.split(";")]
            value = ";".join(fields[1:])
            if not want(value):
                continue
            span = fields[0].split("..")
            first = int(span[0], 16)
            last = int(span[-1], 16)
            yield first, last, value


def read_unicode_data(path):
    """General category, combining class and canonical decomposition of every assigned character."""
    category, combining, decomposition = {}, {}, {}
    with open(path, encoding="utf-8") as text:
        pending = None
        for line in text:
            fields = line.rstrip("\n").split(";")
            code = int(fields[0], 16)
            name, gc, ccc, mapping = fields[1], fields[2], int(fields[3]), fields[5]
            if name.endswith(", First>"):
                pending = code
                continue
            first = pending if name.endswith(", Last>") else code
            pending = None
            for c in range(first, code + 1):
                category[c] = gc
                if ccc:
                    combining[c] = ccc
            if mapping and not mapping.startswith("<"):
                decomposition[code] = [int(part, 16) for part in mapping.split()]
    return category, combining, decomposition


def main():
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_path = os.path.join(top, "src", "platform", "plane", "character_tables.cpp")
    with open(os.path.join(ucd, "EastAsianWidth.txt"), encoding="utf-8") as text:
        version = text.readline().strip("# \n").replace("EastAsianWidth-", "").replace(".txt", "")

    category, combining, decomposition = read_unicode_data(os.path.join(ucd, "UnicodeData.txt"))
    width = {}
    for first, last, value in ranges_of(os.path.join(ucd, "EastAsianWidth.txt"), lambda v: True):
        for c in range(first, last + 1):
            width[c] = value
    ignorable = set()
    for first, last, _ in ranges_of(os.path.join(ucd, "DerivedCoreProperties.txt"),
                                    lambda v: v == "Default_Ignorable_Code_Point"):
        ignorable.update(range(first, last + 1))
    not_nfc, excluded = set(), set()
    for first, last, value in ranges_of(os.path.join(ucd, "DerivedNormalizationProps.txt"),
                                        lambda v: v in ("NFC_QC;N", "Full_Composition_Exclusion")):
        (not_nfc if value == "NFC_QC;N" else excluded).update(range(first, last + 1))

    def class_of(c):
        gc = category.get(c, "Cn")
        if c == 0x20:
            return NARROW
        if gc in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"):
            return ESCAPED
        if c in ignorable or c in not_nfc:
            return ESCAPED
        if 0x1F3FB <= c <= 0x1F3FF or 0x1F1E6 <= c <= 0x1F1FF:
            return ESCAPED
        if gc in ("Mn", "Me") or 0x1160 <= c <= 0x11FF or 0xD7B0 <= c <= 0xD7FF:
            return MARK
        eaw = width.get(c, "N")
        if eaw in ("W", "F"):
            return WIDE
        if eaw == "A" and not gc.startswith("L") and not 0xA0 <= c <= 0xFF:
            return ESCAPED
        return NARROW

    class_ranges = []
    for c in range(LAST + 1):
        k = class_of(c)
        if not class_ranges or class_ranges[-1][1] != k:
            class_ranges.append((c, k))

    combining_ranges = []
    for c in sorted(combining):
        if combining_ranges and combining_ranges[-1][1] == c - 1 and combining_ranges[-1][2] == combining[c]:
            combining_ranges[-1][1] = c
        else:
            combining_ranges.append([c, c, combining[c]])

    decompositions = sorted((c, m[0], m[1] if len(m) > 1 else 0) for c, m in decomposition.items())
    compositions = sorted((m[0], m[1], c) for c, m in decomposition.items()
                          if len(m) == 2 and c not in excluded)

    def rows(items, per_line, form):
        lines = []
        for i in range(0, len(items), per_line):
            lines.append("    " + " ".join(form(item) for item in items[i:i + per_line]))
        return "\n".join(lines)

    with open(out_path, "w", encoding="utf-8") as out:
        out.write(f"""// The character plane's tables, written by scripts/make-character-tables.py from the Unicode
// Character Database {version}. Not to be edited by hand: run the script again instead.
#include "platform/plane/character_tables.h"

namespace zelkor::platform::tables {{

using enum CharacterClass;

const ClassRange kClassRanges[] = {{
{rows(class_ranges, 4, lambda r: f"{{0x{r[0]:05X}, {CLASS_NAMES[r[1]]}}},")}
}};
const std::size_t kClassRangeCount = sizeof kClassRanges / sizeof kClassRanges[0];

const CombiningRange kCombiningRanges[] = {{
{rows(combining_ranges, 4, lambda r: f"{{0x{r[0]:05X}, 0x{r[1]:05X}, {r[2]}}},")}
}};
const std::size_t kCombiningRangeCount = sizeof kCombiningRanges / sizeof kCombiningRanges[0];

const Decomposition kDecompositions[] = {{
{rows(decompositions, 3, lambda d: f"{{0x{d[0]:05X}, 0x{d[1]:05X}, 0x{d[2]:05X}}},")}
}};
const std::size_t kDecompositionCount = sizeof kDecompositions / sizeof kDecompositions[0];

const Composition kCompositions[] = {{
{rows(compositions, 3, lambda d: f"{{0x{d[0]:05X}, 0x{d[1]:05X}, 0x{d[2]:05X}}},")}
}};
const std::size_t kCompositionCount = sizeof kCompositions / sizeof kCompositions[0];

}}  // namespace zelkor::platform::tables
""")
    print(f"{out_path}: Unicode {version}, {len(class_ranges)} class ranges, {len(combining_ranges)} "
          f"combining ranges, {len(decompositions)} decompositions, {len(compositions)} compositions")


if __name__ == "__main__":
    main()
