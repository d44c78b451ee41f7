/*
 * Finds files that share a name and have equal bytes and puts each such group into a new result
 * list. The walk over the sorted catalog gathers name runs and offers their paths to the content
 * check, while outcomes are taken back in the order of offering and turned into list entries.
 * Group data for content_groups.h is collected alongside and handed over once the check has ended.
 * One Counts object runs through these steps and feeds both the running display and the closing
 * totals.
 */
#include "search/same_content.h"

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "catalog/name_order.h"
#include "input/prompts.h"
#include "platform/disk/content/content_check.h"
#include "platform/machine/console.h"
#include "screen/window_stack.h"
#include "search/content_groups.h"
#include "search/list_store.h"

namespace zelkor::search {

using catalog::CatalogEntry;
using platform::CheckedFile;
using platform::CopyState;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRunningCountsWaitMs = 40;  // the counts move at least this often while files are read

// Files counted in differ or unreadable are counted in checked too. A name that stands alone in
// the catalog is in none of them.
struct Counts {
    long checked = 0;
    long differ = 0;
    long unreadable = 0;
};

// Shifting by 20 divides by 1,048,576 and drops the rest, so 1,572,864 bytes show as 1.
long megabytesRead() { return static_cast<long>(platform::contentBytesRead() >> 20); }

void writeCount(std::string_view label, long count, std::string_view unit = {}) {
    platform::writeText(label);
    platform::writeNumber(count, 0);
    platform::writeText(unit);
}

// In the two-row window of the running counts: each pair scrolls the one before away, as the
// scan's counts do.
void showRunningCounts(const Counts& counts) {
    platform::writeLineEnd();
    writeCount("checked ", counts.checked);
    platform::writeLineEnd();
    writeCount("read ", megabytesRead(), " MB");
}

// The groups the search found so far, for content_groups.h.
struct FoundGroups {
    std::vector<ContentCopy> copies;
    // Index in copies where each group begins; it runs to the next start or to the end of copies.
    // Groups of 2 and 3 files give starts 0 and 2 over five copies.
    std::vector<std::uint32_t> starts;
};

// One run's outcome into the list: its groups one after another, by their first file.
void takeRun(const std::vector<const CatalogEntry*>& records, const std::vector<CheckedFile>& files,
             std::int16_t slot, InsertionPoint& point, FoundGroups& found, Counts& counts) {
    counts.checked += static_cast<long>(records.size());
    std::vector<const CatalogEntry*> group;
    // records[i] and files[i] are the same file, and a copy's group is the index of its group's
    // first file. With groups 0, 1, 0, 1, index 0 collects files 0 and 2, index 1 collects 1 and
    // 3, and indices 2 and 3 are passed over.
    for (std::uint32_t first = 0; first < files.size(); ++first) {
        const CheckedFile& file = files[first];
        if (file.state == CopyState::differs) ++counts.differ;
        if (file.state == CopyState::unreadable) ++counts.unreadable;
        if (file.state != CopyState::copy || file.group != first) continue;
        group.clear();
        // Noted before the group's copies are appended, while the size is still the index of its
        // first one.
        found.starts.push_back(static_cast<std::uint32_t>(found.copies.size()));
        for (std::uint32_t i = first; i < files.size(); ++i) {
            if (files[i].state != CopyState::copy || files[i].group != first) continue;
            group.push_back(records[i]);
            found.copies.push_back({records[i], files[i].identity});
        }
        addGroupToList(group, slot, point);
    }
}

// Walks the name runs, hands those with two or more files not erased to the content check and
// takes their outcomes in catalog order.
void checkNameRuns(std::int16_t slot, Counts& counts) {
    FoundGroups found;
    InsertionPoint point;
    // The front belongs to the next outcome, so a run must be pushed here whenever it is offered,
    // in the same order.
    std::deque<std::vector<const CatalogEntry*>> offered;  // the records of the runs in the check
    PathText path;
    {
        platform::ContentCheckScope check;
        screen::openWindow(26, 11, 42, 12, 1, 7, 0, 0);
        const CatalogEntry* p = catalog::catalogHead;
        const CatalogEntry* end = catalog::catalogEnd;
        std::vector<CheckedFile> files;
        Counts shown;
        long shownMegabytes = 0;
        auto nextShow = Clock::now();
        while (true) {
            // When the check takes no more, p keeps its place and the walk resumes there after an
            // outcome has been taken.
            while (p != end && platform::contentCheckTakes()) {
                const CatalogEntry* q = p + 1;
                while (q != end && catalog::matchingEntryNames(*q, *p)) ++q;
                if (q - p >= 2) {
                    std::vector<const CatalogEntry*> records;
                    std::vector<std::string> paths;
                    for (const CatalogEntry* r = p; r != q; ++r) {
                        if (r->deleted() == 1) {
                            ++counts.checked;
                            ++counts.unreadable;  // erased already
                            continue;
                        }
                        records.push_back(r);
                        catalog::spellDirectoryPath(r->dirIndex(), path);
                        path.append(r->name());
                        paths.emplace_back(path.view());
                    }
                    // Erased files may have thinned the run. Of three files with two erased, the
                    // last counts as differing without being read: checked 3, unreadable 2, differ
                    // 1.
                    if (records.size() >= 2) {
                        platform::offerNameRun(std::move(paths));
                        offered.push_back(std::move(records));
                    } else {
                        counts.checked += static_cast<long>(records.size());
                        counts.differ += static_cast<long>(records.size());  // no other of its name left
                    }
                }
                p = q;
            }
            // Ending here relies on the check taking runs whenever none are pending; otherwise the
            // walk would stop before p reaches the end.
            if (offered.empty()) break;
            // Without an outcome the front run stays queued, and the pass still goes on to refresh
            // the counts.
            if (platform::takeNameRun(files, kRunningCountsWaitMs, p != end)) {
                takeRun(offered.front(), files, slot, point, found, counts);
                offered.pop_front();
            }
            if (counts.checked != shown.checked || megabytesRead() != shownMegabytes || Clock::now() >= nextShow) {
                showRunningCounts(counts);
                shown = counts;
                shownMegabytes = megabytesRead();
                nextShow = Clock::now() + std::chrono::milliseconds(kRunningCountsWaitMs);
            }
        }
        screen::closeWindow();
    }
    keepContentGroups(std::move(found.copies), std::move(found.starts));
}

}  // namespace

void findSameContentDuplicates() {
    std::int16_t slot = nextFreeList();
    screen::openWindow(25, 10, 43, 19, 1, 7, 1, 2);
    screen::writeWindowTitle("Find Duplicates", 0, screen::colorAttr(7, 0));
    Counts counts;
    if (slot <= catalog::kMaxLists) checkNameRuns(slot, counts);
    writeCount("checked ", counts.checked);
    platform::writeLineEnd();
    writeCount("read ", slot <= catalog::kMaxLists ? megabytesRead() : 0, " MB");
    platform::writeLineEnd();
    writeCount("differ ", counts.differ);
    platform::writeLineEnd();
    writeCount("unreadable ", counts.unreadable);
    platform::writeLineEnd();
    // The slot is tested first because nextFreeList gives 11 when all ten are in use, and that is
    // no list.
    input::showSuccess(slot <= catalog::kMaxLists && catalog::listHead[slot] != nullptr);
    input::pressAnyKey(1);
    screen::closeWindow();
}

}  // namespace zelkor::search
