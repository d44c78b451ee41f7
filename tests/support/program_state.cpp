#include "support/program_state.h"

#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "shell/program.h"

namespace zelkor::test {

using namespace zelkor::catalog;

namespace {

template <typename Node>
void releaseTree(Node* root) {
    std::vector<Node*> pending;
    if (root != nullptr) pending.push_back(root);
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node->left != nullptr) pending.push_back(node->left);
        if (node->right != nullptr) pending.push_back(node->right);
        if constexpr (std::is_same_v<Node, NameTreeNode>) releaseChain(node->sameName);
        delete node;
    }
}

}  // namespace

void releaseProgramState() {
    // A scan's catalog lies in one block; a test's hand-made one, record by record.
    if (catalogRecords != nullptr) {
        releaseCatalogChain();
    } else {
        releaseChain(catalogHead);
    }
    releaseTree(indexRoot);
    indexRoot = nullptr;
    releaseTree(nameTreeRoot);
    nameTreeRoot = nullptr;
    for (int i = 1; i <= kMaxLists; ++i) {
        releaseChain(listHead[i]);
        listTagged[i] = 0;
    }
    for (auto& path : directoryTable) path.clear();
    dirCount = 0;
    distinctNameCount = 0;
    catalogLoaded = 0;
    secureMode = 0;
    shell::quitRequested = 0;
}

}  // namespace zelkor::test
