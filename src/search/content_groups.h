// The groups of copies that the latest --same-content Duplicates search found: they hold for
// the whole catalog until the next scan (while catalogGeneration is the one they were found
// under), whichever list their files are in, and the deletion keeps one copy of each
// (fileops/kept_copies.h).
//
// Owned here and replaced whole by each such search that ran; a search that found no copies
// leaves no groups. The records they name are the catalog's, so a new catalog makes them void.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "catalog/records.h"
#include "platform/disk/content/content_check.h"

namespace zelkor::search {

struct ContentCopy {
    const catalog::CatalogEntry* entry = nullptr;  // its catalog record
    platform::FileIdentity identity;               // as its bytes were compared
};

// Puts the search's groups in force for the catalog as it is: copies holds every group's copies
// one group after another, each in chain order; groupStarts the index of each group's first.
void keepContentGroups(std::vector<ContentCopy> copies, std::vector<std::uint32_t> groupStarts);

// The groups in force: none when the catalog is not the one they were found in.
std::size_t contentGroupCount();
std::span<const ContentCopy> contentGroup(std::size_t group);

// The group a catalog record is a copy in, or -1.
std::int64_t contentGroupOf(const catalog::CatalogEntry* entry);

}  // namespace zelkor::search
