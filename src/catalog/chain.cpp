/*
 * Frees the catalog's memory: file entries one by one along their links, the records as one array.
 */
#include "catalog/name_index.h"

namespace zelkor::catalog {

void releaseChain(FileEntry*& head) {
    while (head != nullptr) {
        FileEntry* next = head->next;
        delete head;
        head = next;
    }
}

void releaseCatalogChain() {
    delete[] catalogRecords;
    catalogRecords = nullptr;
    catalogHead = nullptr;
}

}  // namespace zelkor::catalog
