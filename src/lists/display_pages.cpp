#include "lists/display_pages.h"

#include <vector>

#include "catalog/entry_line.h"
#include "input/mouse.h"
#include "input/prompts.h"
#include "lists/list_dialogs.h"
#include "platform/machine/console.h"

namespace zelkor::lists {

using catalog::FileEntry;

namespace {

constexpr std::int16_t kPageSize = 15;
constexpr int kPageRows = 16;
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kPageUp = 73;

// A page as it was first laid out: from start up to end (the next page's start, null after the
// last page), count numbered entries. Shown again, it keeps them.
struct Page {
    FileEntry* start;
    FileEntry* end;
    std::int16_t count;
    int rows;
};

enum class Answer : std::uint8_t { revise, back, leave, next };

// Lays out and shows the page from start; a page seen before keeps its end and its numbers.
Page showPage(FileEntry* start, const Page* seen) {
    platform::clearConsoleWindow();
    platform::setTextColor(kBlack);
    Page page{start, nullptr, 0, 0};
    FileEntry* p = start;
    for (; p != nullptr; p = p->next) {
        if (seen != nullptr ? p == seen->end : page.count == kPageSize) break;
        if (p->deleted == 1) continue;
        input::PathRows rows;
        int taken = 1;
        if (p->dropped == 0) {
            rows = catalog::entryRows(*p, input::kPathIndent, kPageRows);
            taken = rows.rows();
        }
        if (seen == nullptr && page.count > 0 && page.rows + taken > kPageRows) break;
        ++page.count;
        page.rows += taken;
        platform::writeNumber(page.count, 0);
        platform::writeText(page.count < 10 ? "  " : " ");
        if (p->dropped == 0) {
            input::writePathRows(rows);
        } else {
            platform::writeText("(dropped)");
            platform::writeLineEnd();
        }
    }
    page.end = p;
    return page;
}

// The question on the row after the page's rows (screen row rows + 7).
Answer askAfterPage(int rows) {
    if (!input::mousePresent) {
        platform::setTextColor(kBlue);
        platform::writeText("<r> to revise, <b> back, <esc> end");
        platform::setTextColor(kBlack);
        std::uint8_t key = input::readUpperKey();
        if (key == 0) return input::readUpperKey() == kPageUp ? Answer::back : Answer::next;
        if (key == 'R') return Answer::revise;
        if (key == 'B') return Answer::back;
        return key == kEscape ? Answer::leave : Answer::next;
    }
    // "Yes" covers screen columns 43-45, "Back" 50-53.
    platform::writeText("revise?(Yes/No/Back) right click: end");
    std::int16_t pick = pickAlongRow(static_cast<std::int16_t>(rows + 7), 42, 54, 54);
    if (pick == 0) return Answer::leave;
    if (pick >= 9 && pick <= 11) return Answer::revise;
    return pick >= 16 && pick <= 19 ? Answer::back : Answer::next;
}

}  // namespace

bool showListPages(std::int16_t slot) {
    bool marked = false;
    std::vector<Page> pages;  // the pages shown so far, in order
    std::size_t at = 0;       // the page in hand
    FileEntry* start = catalog::listHead[slot];
    while (start != nullptr || at < pages.size()) {
        const bool seen = at < pages.size();
        Page page = showPage(seen ? pages[at].start : start, seen ? &pages[at] : nullptr);
        if (!seen) pages.push_back(page);
        Answer answer = askAfterPage(page.rows);
        if (answer == Answer::revise && dropNumberDialog(page.start, page.count)) marked = true;
        if (answer == Answer::leave) break;
        if (answer == Answer::back) {
            if (at > 0) --at;
            continue;
        }
        if (page.end == nullptr) break;
        start = page.end;
        ++at;
    }
    platform::writeLineEnd();
    platform::clearConsoleWindow();
    return marked;
}

}  // namespace zelkor::lists
