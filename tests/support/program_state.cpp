#include "support/program_state.h"

#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "shell/program.h"

namespace zelkor::test {

using namespace zelkor::catalog;

void releaseProgramState() {
    // A scan's catalog lies in one block; a test's hand-made one, record by record.
    if (catalogRecords != nullptr) {
        releaseCatalogChain();
    } else {
        releaseChain(catalogHead);
    }
    if (indexRoot != nullptr) releaseIndexTree(indexRoot);
    indexRoot = nullptr;
    // A name tree left by a test still owns its sameName chains: flattened, they join a catalog
    // block that is released with the tree's nodes.
    if (nameTreeRoot != nullptr) {
        flattenTree(nameTreeRoot);
        releaseNameTree(nameTreeRoot);
        nameTreeRoot = nullptr;
        releaseCatalogChain();
    }
    for (int i = 1; i <= kMaxLists; ++i) {
        releaseChain(listHead[i]);
        listTagged[i] = 0;
    }
    releaseDirectoryTable();
    distinctNameCount = 0;
    catalogLoaded = 0;
    secureMode = 0;
    shell::quitRequested = 0;
}

std::vector<std::vector<std::string>> listPaths() {
    std::vector<std::vector<std::string>> lists;
    for (int i = 1; i <= kMaxLists && listHead[i] != nullptr; ++i) {
        std::vector<std::string> paths;
        for (const FileEntry* r = listHead[i]; r != nullptr; r = r->next) {
            paths.push_back((r->deleted ? "*" : "") + directoryPath(r->dirIndex).str() + r->name.str());
        }
        lists.push_back(paths);
    }
    return lists;
}

std::vector<std::string> deletedInCatalog() {
    std::vector<std::string> paths;
    for (const FileEntry* r = catalogHead; r != nullptr; r = r->next) {
        if (r->deleted) paths.push_back(directoryPath(r->dirIndex).str() + r->name.str());
    }
    return paths;
}

}  // namespace zelkor::test
