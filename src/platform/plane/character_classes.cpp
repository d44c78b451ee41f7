/*
 * Looks characters up by binary search, which relies on the tables being sorted, and handles
 * Hangul syllables by arithmetic. inComposedForm ties the helpers together: decompose flattens the
 * text, combiningClass orders its marks, compose joins pairs again, and the result is compared
 * with the input. Nothing here keeps state between calls.
 */
#include "platform/plane/character_classes.h"

#include <algorithm>
#include <vector>

#include "platform/plane/character_tables.h"

namespace zelkor::platform {

namespace {

// Hangul syllables are composed by arithmetic, not by table.
constexpr char32_t kSyllableBase = 0xAC00, kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
constexpr char32_t kLeadCount = 19, kVowelCount = 21, kTrailCount = 28;
constexpr char32_t kSyllableCount = kLeadCount * kVowelCount * kTrailCount;

const tables::Decomposition* decompositionOf(char32_t c) {
    const tables::Decomposition* end = tables::kDecompositions + tables::kDecompositionCount;
    const tables::Decomposition* at = std::lower_bound(
        tables::kDecompositions, end, c, [](const tables::Decomposition& d, char32_t x) { return d.character < x; });
    return at != end && at->character == c ? at : nullptr;
}

void decompose(char32_t c, std::vector<char32_t>& out) {
    // The index counts trails fastest, then vowels, then leads. U+D55C has index 10588 = 18 * 588
    // + 0 * 28 + 4, giving U+1112, U+1161 and U+11AB. Trail index 0 means no trail, so nothing is
    // pushed for it.
    if (c >= kSyllableBase && c < kSyllableBase + kSyllableCount) {
        char32_t index = c - kSyllableBase;
        out.push_back(kLeadBase + index / (kVowelCount * kTrailCount));
        out.push_back(kVowelBase + index % (kVowelCount * kTrailCount) / kTrailCount);
        if (index % kTrailCount != 0) out.push_back(kTrailBase + index % kTrailCount);
        return;
    }
    const tables::Decomposition* d = decompositionOf(c);
    if (d == nullptr) {
        out.push_back(c);
        return;
    }
    // A table entry is a single step, so its parts are decomposed again: U+1EA4 gives U+00C2 and
    // U+0301, and U+00C2 then gives U+0041 and U+0302.
    decompose(d->first, out);
    if (d->second != 0) decompose(d->second, out);
}

// The primary composite of two characters, or 0.
char32_t compose(char32_t first, char32_t second) {
    if (first >= kLeadBase && first < kLeadBase + kLeadCount && second >= kVowelBase &&
        second < kVowelBase + kVowelCount) {
        return kSyllableBase + ((first - kLeadBase) * kVowelCount + (second - kVowelBase)) * kTrailCount;
    }
    // Only a syllable that has no trail yet, one whose index is a multiple of 28, can take one:
    // U+D558 with U+11AB gives U+D55C. kTrailBase itself stands for no trail and is excluded.
    if (first >= kSyllableBase && first < kSyllableBase + kSyllableCount &&
        (first - kSyllableBase) % kTrailCount == 0 && second > kTrailBase && second < kTrailBase + kTrailCount) {
        return first + (second - kTrailBase);
    }
    const tables::Composition* end = tables::kCompositions + tables::kCompositionCount;
    auto before = [](const tables::Composition& k, std::pair<char32_t, char32_t> x) {
        return k.first != x.first ? k.first < x.first : k.second < x.second;
    };
    const tables::Composition* at = std::lower_bound(tables::kCompositions, end, std::pair{first, second}, before);
    return at != end && at->first == first && at->second == second ? at->composite : 0;
}

}  // namespace

CharacterClass characterClass(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return CharacterClass::narrow;
    if (c > 0x10FFFF) return CharacterClass::escaped;
    const tables::ClassRange* end = tables::kClassRanges + tables::kClassRangeCount;
    const tables::ClassRange* after = std::upper_bound(
        tables::kClassRanges, end, c, [](char32_t x, const tables::ClassRange& r) { return x < r.first; });
    // The search finds the first range that starts beyond c, so the one before it holds c. That
    // one exists because the first range starts at 0.
    return (after - 1)->kind;
}

std::uint8_t combiningClass(char32_t c) {
    if (c < 0x300) return 0;
    const tables::CombiningRange* end = tables::kCombiningRanges + tables::kCombiningRangeCount;
    const tables::CombiningRange* at = std::lower_bound(
        tables::kCombiningRanges, end, c, [](const tables::CombiningRange& r, char32_t x) { return r.last < x; });
    // The run found is the first that does not end before c, but c may lie in the gap ahead of it,
    // hence the check of its start.
    return at != end && at->first <= c ? at->combiningClass : 0;
}

// Decomposes, puts each run of marks in canonical order, composes again (Unicode's standard
// algorithm) and compares. Below U+0300 every character is a starter that neither decomposes
// nor composes with what follows it alone.
bool inComposedForm(const char32_t* text, std::size_t count) {
    if (std::all_of(text, text + count, [](char32_t c) { return c < 0x300; })) return true;
    std::vector<char32_t> form;
    for (std::size_t i = 0; i < count; ++i) decompose(text[i], form);
    for (std::size_t i = 0; i < form.size();) {
        std::size_t run = i;
        while (run < form.size() && combiningClass(form[run]) != 0) ++run;
        auto from = form.begin() + static_cast<std::ptrdiff_t>(i), to = form.begin() + static_cast<std::ptrdiff_t>(run);
        // The sort must be stable: marks of equal class keep their order, which is significant,
        // while a mark of class 220 moves ahead of one of class 230.
        std::stable_sort(from, to, [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
        // An empty run means form[i] is a starter; without the extra step the loop would stay on
        // it forever.
        i = run == i ? i + 1 : run;
    }
    if (!form.empty()) {
        std::size_t starter = 0, kept = 1;
        // 256 is above every combining class, so when the text begins with a mark, the character
        // after it fails both tests below and cannot compose with it.
        int lastClass = combiningClass(form[0]) == 0 ? 0 : 256;
        for (std::size_t i = 1; i < form.size(); ++i) {
            char32_t c = form[i];
            int cls = combiningClass(c);
            char32_t composite = compose(form[starter], c);
            // A mark reaches the starter only past kept marks of lower class; lastClass 0 means
            // nothing stands between. A composed mark is dropped and leaves lastClass alone, so a,
            // U+0323, U+0302 becomes U+1EA1 and then U+1EAD.
            if (composite != 0 && (lastClass < cls || lastClass == 0)) {
                form[starter] = composite;
                continue;
            }
            if (cls == 0) starter = kept;
            lastClass = cls;
            // kept never exceeds i, so compacting in place overwrites no character still to be
            // read.
            form[kept++] = c;
        }
        form.resize(kept);
    }
    return form.size() == count && std::equal(form.begin(), form.end(), text);
}

}  // namespace zelkor::platform
