// A catalog and result lists made by hand, in place of a drive scan, for the search and list
// tests; and the lists read back as short texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"

namespace zelkor::test {

struct HandFile {
    std::string name;
    std::int32_t dir = 0;
    std::uint8_t deleted = 0;
    std::uint8_t dropped = 0;  // a list entry the revise dialog has taken out
};

// Directory slots 1..4 of the hand-made drive C, each below the root: C:\DOS\, C:\WORK\, C:\OLD\ and
// C:\WORK\PROJECTS\ARCHIVE\2019\ (one slot whose name spells the three levels).
inline const char* const kHandDirectories[] = {"DOS", "WORK", "OLD", "WORK\\PROJECTS\\ARCHIVE\\2019"};

// Catalog records that list entries copy when the installed catalog holds no such file; kept
// apart, in place, until the next catalog is installed.
inline std::deque<catalog::CatalogEntry>& looseRecords() {
    static std::deque<catalog::CatalogEntry> records;
    return records;
}

// The catalog chain of files, sorted by name; files of one name keep the order given, which
// is the order of their name run. Sets the directory table and catalogLoaded. Run it inside
// the program (an act step after the splash), whose start-up forgets any earlier catalog.
inline void installCatalog(std::vector<HandFile> files) {
    using namespace zelkor::catalog;
    std::stable_sort(files.begin(), files.end(), [](const HandFile& a, const HandFile& b) {
        return compareText(a.name, b.name) < 0;
    });
    resetDirectoryTable('C');
    for (const char* directory : kHandDirectories) {
        ++dirCount;
        setDirectorySlot(dirCount, 0, keepDirectoryName(directory));
    }
    looseRecords().clear();
    for (const HandFile& f : files) collectFile(f.name, f.dir);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].deleted) catalogHead[i].markDeleted();
    }
    catalogLoaded = 1;
}

// The catalog record of that name and directory: the installed catalog's, or a loose one.
inline const catalog::CatalogEntry* handRecord(const std::string& name, std::int32_t dir) {
    using namespace zelkor::catalog;
    for (const CatalogEntry* e = catalogHead; e != catalogEnd; ++e) {
        if (e->name() == name && e->dirIndex() == dir) return e;
    }
    looseRecords().push_back(makeCatalogEntry(name, dir));
    return &looseRecords().back();
}

// A list in the slot made of the files exactly in the order given, without addToList.
inline void installList(std::int16_t slot, const std::vector<HandFile>& files, std::uint8_t tagged = 0) {
    using namespace zelkor::catalog;
    FileEntry** tail = &listHead[slot];
    for (const HandFile& f : files) {
        *tail = new FileEntry{handRecord(f.name, f.dir), nullptr, f.deleted, f.dropped};
        tail = &(*tail)->next;
    }
    listTagged[slot] = tagged;
}

// The entries of a list as "NAME@dir", with a trailing '*' for an erased file and '#' for one
// taken out.
inline std::vector<std::string> listOf(std::int16_t slot) {
    std::vector<std::string> out;
    for (const catalog::FileEntry* p = catalog::listHead[slot]; p != nullptr; p = p->next) {
        out.push_back(std::string(p->name()) + "@" + std::to_string(p->dirIndex()) + (p->deleted ? "*" : "") +
                      (p->dropped ? "#" : ""));
    }
    return out;
}

// The number of slots holding a list.
inline int listsInUse() {
    int n = 0;
    for (int i = 1; i <= catalog::kMaxLists; ++i) n += catalog::listHead[i] != nullptr ? 1 : 0;
    return n;
}

}  // namespace zelkor::test
