#include "search/content_groups.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace zelkor::search {

namespace {

// Invariant: while generation is catalogGeneration, copies and starts are as the search gave
// them, and byRecord holds every copy's record with its group, ordered by record.
struct ContentGroups {
    std::uint32_t generation = 0;
    std::vector<ContentCopy> copies;
    std::vector<std::uint32_t> starts;
    std::vector<std::pair<const catalog::CatalogEntry*, std::uint32_t>> byRecord;
};

ContentGroups groups;

// Groups found in an earlier catalog name records that are gone: they are let go.
void forgetStaleGroups() {
    if (groups.generation != catalog::catalogGeneration && !groups.starts.empty()) groups = ContentGroups{};
}

}  // namespace

void keepContentGroups(std::vector<ContentCopy> copies, std::vector<std::uint32_t> groupStarts) {
    groups = ContentGroups{};
    groups.generation = catalog::catalogGeneration;
    groups.copies = std::move(copies);
    groups.starts = std::move(groupStarts);
    for (std::uint32_t g = 0; g < groups.starts.size(); ++g) {
        for (const ContentCopy& copy : contentGroup(g)) groups.byRecord.emplace_back(copy.entry, g);
    }
    std::sort(groups.byRecord.begin(), groups.byRecord.end(),
              [](const auto& a, const auto& b) { return std::less<>{}(a.first, b.first); });
}

std::size_t contentGroupCount() {
    forgetStaleGroups();
    return groups.starts.size();
}

std::span<const ContentCopy> contentGroup(std::size_t group) {
    forgetStaleGroups();
    if (group >= groups.starts.size()) return {};
    std::size_t from = groups.starts[group];
    std::size_t to = group + 1 < groups.starts.size() ? groups.starts[group + 1] : groups.copies.size();
    return std::span<const ContentCopy>(groups.copies).subspan(from, to - from);
}

std::int64_t contentGroupOf(const catalog::CatalogEntry* entry) {
    forgetStaleGroups();
    auto at = std::lower_bound(groups.byRecord.begin(), groups.byRecord.end(), entry,
                               [](const auto& held, const catalog::CatalogEntry* e) { return std::less<>{}(held.first, e); });
    return at != groups.byRecord.end() && at->first == entry ? static_cast<std::int64_t>(at->second) : -1;
}

}  // namespace zelkor::search
