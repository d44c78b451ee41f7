/*
 * Resets the catalog, the result lists and the flags that the program keeps in globals, so that
 * runs in one process start alike, and walks the same structures to give tests full paths to
 * compare.
 */
#include "support/program_state.h"

#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "shell/program.h"

namespace zelkor::test {

using namespace zelkor::catalog;

void releaseProgramState() {
    // List slots are numbered from 1; slot 0 is not touched.
    for (int i = 1; i <= kMaxLists; ++i) {
        releaseChain(listHead[i]);
        listTagged[i] = 0;
    }
    releaseCatalogChain();  // after the lists, whose records copy catalog records
    releaseDirectoryTable();
    foldedNames = 0;
    catalogLoaded = 0;
    secureMode = 0;
    shell::quitRequested = 0;
}

std::vector<std::vector<std::string>> listPaths() {
    std::vector<std::vector<std::string>> lists;
    // The first empty slot ends the walk, so a list in a slot after a gap is not returned.
    for (int i = 1; i <= kMaxLists && listHead[i] != nullptr; ++i) {
        std::vector<std::string> paths;
        for (const FileEntry* r = listHead[i]; r != nullptr; r = r->next) {
            paths.push_back((r->deleted ? "*" : "") + directoryPath(r->dirIndex()).str() + std::string(r->name()));
        }
        lists.push_back(paths);
    }
    return lists;
}

std::vector<std::string> deletedInCatalog() {
    std::vector<std::string> paths;
    // Catalog records are walked by pointer step up to catalogEnd, which is not itself read,
    // unlike the lists, which follow next.
    for (const CatalogEntry* r = catalogHead; r != catalogEnd; ++r) {
        if (r->deleted()) paths.push_back(directoryPath(r->dirIndex()).str() + std::string(r->name()));
    }
    return paths;
}

}  // namespace zelkor::test
