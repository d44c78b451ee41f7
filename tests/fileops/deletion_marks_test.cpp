// The marks the deletion makes with its forward-only list cursors equal those of the plain walks
// (the catalog's name run and every list walked for each record in turn), over random catalogs
// and lists full of name runs, prefixes and files shared between lists.
#include <gtest/gtest.h>

#include "catalog/name_index.h"

#include <algorithm>
#include <random>
#include <vector>

#include "catalog/records.h"
#include "fileops/deletion_marks.h"
#include "fileops/file_operations.h"
#include "search/list_store.h"
#include "support/program_state.h"

namespace zelkor::test {
namespace {

using catalog::CatalogEntry;
using catalog::FileEntry;
using catalog::IndexNode;

// A catalog of random (name, directory) pairs, sorted by name, with its lookup tree; lists made
// by the list store from random picks, some records already deleted.
void makeWorld(std::mt19937& random, int lists) {
    static const char* kParts[] = {"A", "AB", "B", ".X", "\xC4", "Z", "LONGER-THAN-TWELVE"};
    std::vector<std::pair<std::string, std::int32_t>> files;
    int wanted = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < wanted; ++i) {
        std::string name;
        for (int k = 0, n = 1 + static_cast<int>(random() % 3); k < n; ++k) name += kParts[random() % 7];
        auto dir = static_cast<std::int32_t>(random() % 4 == 0 ? random() % 500 : random() % 5);
        files.emplace_back(name, dir);
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        int c = compareText(a.first, b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    // Within a run the chain's order of directories is not sorted: shuffle each run.
    std::int32_t runs = 0;
    for (std::size_t i = 0; i < files.size();) {
        std::size_t j = i;
        while (j < files.size() && files[j].first == files[i].first) ++j;
        std::shuffle(files.begin() + static_cast<long>(i), files.begin() + static_cast<long>(j), random);
        i = j;
        ++runs;
    }
    catalog::dirCount = 499;
    for (const auto& [name, dir] : files) catalog::collectFile(name, dir);
    for (CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) {
        if (random() % 8 == 0) r->markDeleted();
    }
    catalog::buildIndex(runs);
    for (int slot = 1; slot <= lists; ++slot) {
        std::vector<const CatalogEntry*> picks;
        for (const CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) picks.push_back(r);
        std::shuffle(picks.begin(), picks.end(), random);
        picks.resize(1 + random() % picks.size());
        for (const CatalogEntry* r : picks) search::addToList(*r, static_cast<std::int16_t>(slot));
        for (FileEntry* r = catalog::listHead[slot]; r != nullptr; r = r->next) {
            if (random() % 6 == 0) r->deleted = 1;
        }
    }
}

std::vector<std::uint8_t> allFlags() {
    std::vector<std::uint8_t> flags;
    for (const CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) flags.push_back(r->deleted());
    for (int i = 1; i <= catalog::kMaxLists; ++i) {
        for (const FileEntry* r = catalog::listHead[i]; r != nullptr; r = r->next) flags.push_back(r->deleted);
    }
    return flags;
}

void setFlags(const std::vector<std::uint8_t>& flags) {
    std::size_t k = 0;
    for (CatalogEntry* r = catalog::catalogHead; r != catalog::catalogEnd; ++r) {
        r->place &= ~CatalogEntry::kDeletedBit;
        if (flags[k++]) r->markDeleted();
    }
    for (int i = 1; i <= catalog::kMaxLists; ++i) {
        for (FileEntry* r = catalog::listHead[i]; r != nullptr; r = r->next) r->deleted = flags[k++];
    }
}

// The plain walks: the catalog's name run from the lookup tree, and every list from its head.
void referenceMarkInCatalog(const FileEntry& entry) {
    IndexNode* node = catalog::indexRoot;
    catalog::findInIndex(node, entry.name());
    for (CatalogEntry* p = catalog::nodeEntry(node); p != catalog::catalogEnd && p->name() == entry.name(); ++p) {
        if (p->dirIndex() == entry.dirIndex()) {
            p->markDeleted();
            return;
        }
    }
}

void referenceMarkInLists(const FileEntry& entry) {
    for (int i = 1; i <= catalog::kMaxLists; ++i) {
        for (FileEntry* p = catalog::listHead[i]; p != nullptr; p = p->next) {
            if (p->dirIndex() == entry.dirIndex() && sameText(p->name(), entry.name())) {
                p->deleted = 1;
                break;
            }
        }
    }
}

TEST(DeletionMarks, ForwardCursorsMarkExactlyWhatThePlainWalksMark) {
    std::mt19937 random(20260101);
    int marked = 0;
    for (int round = 0; round < 400; ++round) {
        int lists = 1 + static_cast<int>(random() % catalog::kMaxLists);
        releaseProgramState();
        makeWorld(random, lists);
        auto slot = static_cast<std::int16_t>(1 + random() % static_cast<unsigned>(lists));
        std::vector<std::uint8_t> start = allFlags();

        for (FileEntry* r = catalog::listHead[slot]; r != nullptr; r = r->next) {
            referenceMarkInCatalog(*r);
            referenceMarkInLists(*r);
        }
        std::vector<std::uint8_t> reference = allFlags();

        setFlags(start);
        fileops::beginDeletionMarks(slot);
        for (FileEntry* r = catalog::listHead[slot]; r != nullptr; r = r->next) {
            fileops::markDeletedInCatalog(*r);
            fileops::markDeletedInLists(*r);
        }
        ASSERT_EQ(allFlags(), reference) << "round " << round;
        marked += static_cast<int>(std::count(reference.begin(), reference.end(), 1) -
                                   std::count(start.begin(), start.end(), 1));
    }
    releaseProgramState();
    EXPECT_GT(marked, 1000);  // the rounds did mark a good many records
}

TEST(DeletionMarks, ACatalogWithoutTheNameMarksNothingOutsideItsRun) {
    // Two runs, AA in directory 1 and B in directory 2; a record (A, 2) finds no run of its own.
    releaseProgramState();
    catalog::collectFile("AA", 1);
    catalog::collectFile("B", 2);
    catalog::buildIndex(2);
    CatalogEntry stray = catalog::makeCatalogEntry("A", 2);
    search::addToList(stray, 1);
    fileops::beginDeletionMarks(1);
    fileops::markDeletedInCatalog(*catalog::listHead[1]);
    fileops::markDeletedInLists(*catalog::listHead[1]);
    EXPECT_EQ(catalog::catalogHead[0].deleted(), 0);
    EXPECT_EQ(catalog::catalogHead[1].deleted(), 0);
    releaseProgramState();
}

}  // namespace
}  // namespace zelkor::test
