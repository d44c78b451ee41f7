#include "fileops/kept_copies.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/disk/content/content_check.h"
#include "platform/disk/disk.h"
#include "search/content_groups.h"

namespace zelkor::fileops {

using catalog::CatalogEntry;
using catalog::FileEntry;

namespace {

enum class Role : std::uint8_t { erased, kept, remains, toGo };

// Invariant: between fixKeptCopies and the next, roles[g] holds one role for each copy of group
// g of the groups then in force, in the group's order; asked and blocked say whether the group's
// files were asked again and what came of it, changed which of its copies changed.
struct GroupRoles {
    std::vector<Role> roles;
    bool asked = false;
    bool blocked = false;  // the copy that remains is gone or changed: none of the group goes
    std::vector<bool> changed;
};

std::vector<GroupRoles> groups;

PathText pathOf(const CatalogEntry& entry) {
    PathText path = catalog::directoryPath(entry.dirIndex());
    path.append(entry.name());
    return path;
}

bool unchanged(const search::ContentCopy& copy) {
    platform::FileIdentity now;
    return platform::currentIdentity(pathOf(*copy.entry), now) == platform::kDosOk && now == copy.identity;
}

// The records of every tagged list that are still in it, not erased, ordered.
std::vector<const CatalogEntry*> taggedRecords() {
    std::vector<const CatalogEntry*> tagged;
    for (int slot = 1; slot <= catalog::kMaxLists; ++slot) {
        if (catalog::listTagged[slot] != 1) continue;
        for (const FileEntry* r = catalog::listHead[slot]; r != nullptr; r = r->next) {
            if (r->deleted == 0 && r->dropped == 0) tagged.push_back(r->entry);
        }
    }
    std::sort(tagged.begin(), tagged.end(), std::less<>{});
    return tagged;
}

// The group a record is a copy in and its place there, or false.
bool placeOf(const FileEntry& record, std::size_t& group, std::size_t& place) {
    std::int64_t g = search::contentGroupOf(record.entry);
    if (g < 0 || static_cast<std::size_t>(g) >= groups.size()) return false;
    std::span<const search::ContentCopy> copies = search::contentGroup(static_cast<std::size_t>(g));
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (copies[i].entry == record.entry) {
            group = static_cast<std::size_t>(g);
            place = i;
            return true;
        }
    }
    return false;
}

void askGroupAgain(std::size_t g) {
    GroupRoles& group = groups[g];
    std::span<const search::ContentCopy> copies = search::contentGroup(g);
    group.asked = true;
    group.changed.assign(copies.size(), false);
    bool anyRemains = false, oneUnchanged = false;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Role role = group.roles[i];
        if (role == Role::erased) continue;
        if (role == Role::toGo) {
            group.changed[i] = !unchanged(copies[i]);
            continue;
        }
        // The kept copy, or one in no tagged list: one of them unchanged is the copy that remains.
        anyRemains = true;
        if (!oneUnchanged) oneUnchanged = unchanged(copies[i]);
    }
    group.blocked = anyRemains && !oneUnchanged;
}

}  // namespace

void fixKeptCopies() {
    groups.clear();
    const std::size_t count = search::contentGroupCount();
    if (count == 0) return;
    const std::vector<const CatalogEntry*> tagged = taggedRecords();
    auto isTagged = [&tagged](const CatalogEntry* e) { return std::binary_search(tagged.begin(), tagged.end(), e, std::less<>{}); };
    groups.resize(count);
    for (std::size_t g = 0; g < count; ++g) {
        std::span<const search::ContentCopy> copies = search::contentGroup(g);
        std::vector<Role>& roles = groups[g].roles;
        bool everyCopyTagged = true;
        for (const search::ContentCopy& copy : copies) {
            Role role = copy.entry->deleted() == 1 ? Role::erased : isTagged(copy.entry) ? Role::toGo : Role::remains;
            if (role == Role::remains) everyCopyTagged = false;
            roles.push_back(role);
        }
        // Copies are in chain order: the first not erased is the first in the chain.
        auto first = std::find(roles.begin(), roles.end(), Role::toGo);
        if (everyCopyTagged && first != roles.end()) *first = Role::kept;
    }
}

bool isKeptCopy(const FileEntry& record) {
    std::size_t g = 0, place = 0;
    return placeOf(record, g, place) && groups[g].roles[place] == Role::kept;
}

KeepVerdict keepVerdictFor(const FileEntry& record) {
    std::size_t g = 0, place = 0;
    if (!placeOf(record, g, place)) return {};
    GroupRoles& group = groups[g];
    switch (group.roles[place]) {
    case Role::kept: return {KeepVerdict::Rule::keep, {}};
    case Role::toGo: break;
    default: return {};  // fixed before the record was in a tagged list, or erased then
    }
    if (!group.asked) askGroupAgain(g);
    if (group.blocked) return {KeepVerdict::Rule::refuse, "kept copy changed"};
    if (group.changed[place]) return {KeepVerdict::Rule::refuse, "changed since compared"};
    return {};
}

}  // namespace zelkor::fileops
