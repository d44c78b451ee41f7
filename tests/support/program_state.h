// Between scripted runs in one test process: releases what an earlier run left in the catalog
// and the list slots, as a fresh machine would start without them.
//
// And the catalog and the lists read back as full paths, as the user would name the files.
#pragma once

#include <string>
#include <vector>

namespace zelkor::test {

void releaseProgramState();

// The result lists as the full paths of their records, slot by slot; deleted records marked *.
std::vector<std::vector<std::string>> listPaths();
// The full paths of the catalog records marked deleted.
std::vector<std::string> deletedInCatalog();

}  // namespace zelkor::test
