// The searches' rules as the list store's and the searches' contracts state them, walk by walk,
// for the randomized tests of the faster paths; and random catalogs to hold them against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/name_order.h"
#include "catalog/records.h"

namespace zelkor::test {

// addToList as stated: the absence test walks the whole list, the insertion walks from the first
// entry (names compared in the catalog's order, equal names being equal bytes).
inline void plainAdd(catalog::FileEntry*& head, const catalog::CatalogEntry& entry) {
    using catalog::FileEntry;
    for (const FileEntry* p = head; p != nullptr; p = p->next) {
        if (sameText(p->name(), entry.name()) && p->dirIndex() == entry.dirIndex()) return;
    }
    auto* added = new FileEntry{&entry, nullptr, entry.deleted(), 0};
    if (head == nullptr || catalog::compareNames(head->name(), added->name()) > 0) {
        added->next = head;
        head = added;
        return;
    }
    FileEntry* q = head;
    while (q->next != nullptr && catalog::compareNames(q->next->name(), added->name()) < 0) q = q->next;
    added->next = q->next;
    q->next = added;
}

// A list as "NAME@dir" entries, '*' marking an erased file.
inline std::vector<std::string> chainText(const catalog::FileEntry* p) {
    std::vector<std::string> out;
    for (; p != nullptr; p = p->next) {
        out.push_back(std::string(p->name()) + "@" + std::to_string(p->dirIndex()) + (p->deleted ? "*" : ""));
    }
    return out;
}

// The default mode's name tests, on copies of the name's parts as the searches describe them.
inline bool plainNameMatches(std::int16_t type, const std::string& name, const std::string& s) {
    switch (type) {
    case 1: return name.size() >= s.size() && name.substr(0, s.size()) == s;
    case 2: return name.size() >= s.size() && name.substr(name.size() - s.size()) == s;
    case 3: return name.find(s) != std::string::npos;
    default: return false;
    }
}

// A search's list: one walk of the chain per string, each match that is not erased added.
inline catalog::FileEntry* plainSearch(std::int16_t type, const std::vector<std::string>& strings) {
    catalog::FileEntry* head = nullptr;
    for (const std::string& s : strings) {
        for (const catalog::CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) {
            if (r->deleted() == 0 && plainNameMatches(type, std::string(r->name()), s)) plainAdd(head, *r);
        }
    }
    return head;
}

// The duplicate finder's list: every name run of two or more records, erased ones included.
inline catalog::FileEntry* plainDuplicates() {
    using catalog::CatalogEntry;
    catalog::FileEntry* head = nullptr;
    const CatalogEntry* p = catalog::catalogHead;
    const CatalogEntry* end = catalog::catalogEnd;
    while (p != end) {
        const CatalogEntry* current = p;
        if (p + 1 != end && catalog::matchingEntryNames(p[1], *current)) {
            do plainAdd(head, *p++);
            while (p != end && catalog::matchingEntryNames(*p, *current));
        } else {
            ++p;
        }
    }
    return head;
}

// How a random catalog is made.
struct CatalogShape {
    int files = 60;
    int dirs = 6;
    bool scanOrder = true;   // each run as the scan orders it: lowest directory, then descending
    bool twins = false;      // now and then a second record of the same name and directory
    bool unsorted = false;   // now and then two neighbouring records swapped
};

// Names over a tiny alphabet, so that equal names, prefixes and long runs are common: short ones,
// and some of 9 to 16 bytes sharing a long prefix (past twelve they lie outside their records),
// whose last bytes may be ones the prefix lacks. A lower-case letter and a byte above 127 check
// the order's folding and its unsigned bytes.
inline std::string randomName(std::mt19937& rng) {
    static const char kLetters[] = {'A', 'B', '.', 'a', '\xE9'};
    bool isLong = rng() % 4 == 0;
    std::string name = isLong ? "AB.AB.AB" : "";
    std::size_t length = isLong ? 9 + rng() % 8 : 1 + rng() % 3;
    while (name.size() < length) name += kLetters[rng() % (isLong && rng() % 2 == 0 ? 2 : 5)];
    return name;
}

// Installs a random catalog chain (the catalog's directories are 0 .. dirs - 1) in the catalog's
// order of the mode foldedNames sets; a quarter of the records erased.
inline void installRandomCatalog(std::mt19937& rng, const CatalogShape& shape) {
    struct File {
        std::string name;
        std::int32_t dir;
        bool deleted;
    };
    std::set<std::pair<std::string, std::int32_t>> seen;
    std::vector<File> files;
    for (int i = 0; i < shape.files; ++i) {
        File f{randomName(rng), static_cast<std::int32_t>(rng() % static_cast<unsigned>(shape.dirs)), rng() % 4 == 0};
        if (!seen.insert({f.name, f.dir}).second && !(shape.twins && rng() % 3 == 0)) continue;
        files.push_back(f);
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        int order = catalog::compareNames(a.name, b.name);
        return order != 0 ? order < 0 : a.dir < b.dir;
    });
    // A run is ascending by directory now: its first stays, the others turn round; or any order.
    for (std::size_t start = 0; start < files.size();) {
        std::size_t end = start + 1;
        while (end < files.size() && files[end].name == files[start].name) ++end;
        if (shape.scanOrder) std::reverse(files.begin() + static_cast<long>(start) + 1, files.begin() + static_cast<long>(end));
        else std::shuffle(files.begin() + static_cast<long>(start), files.begin() + static_cast<long>(end), rng);
        start = end;
    }
    if (shape.unsorted && files.size() >= 2) {
        for (int swaps = 1 + static_cast<int>(rng() % 2); swaps > 0; --swaps) {
            std::size_t at = rng() % (files.size() - 1);
            std::swap(files[at], files[at + 1]);
        }
    }
    catalog::dirCount = shape.dirs - 1;
    for (const File& f : files) catalog::collectFile(f.name, f.dir);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].deleted) catalog::catalogHead[i].markDeleted();
    }
}

}  // namespace zelkor::test
