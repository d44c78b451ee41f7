// Times the First and Partial searches and the duplicate finder over a large catalog, each run
// through its real dialog on the scripted host, beside a plain tool doing the same count over
// the names file.
//
//   mktree DIR --dirs 499 --files 1000000 --repeat 0.3 --names NAMES
//   search_bench NAMES
//
// Until the drive scan can read the tree itself, the catalog is built from the names file:
// file k lies in directory k mod 499, as mktree spreads them; each host name becomes a short
// name the way the platform forms them (upper-cased when it is a valid short name, else an
// alias BASIS~N.EXT unique in its directory); the chain is sorted with each name run in the
// scan's order (first found, then the others newest first). Building it is not timed; each
// figure is the best of five.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/scripted_host.h"
#include "screen/window_stack.h"
#include "search/duplicates.h"
#include "search/name_search.h"
#include "support/script.h"

namespace {

using namespace zelkor;
using catalog::FileEntry;
using Clock = std::chrono::steady_clock;

constexpr int kDirectories = 499;
constexpr int kRounds = 5;

std::vector<std::string> readNames(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
}

bool allowedInShortName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

// NAME.EXT of 1-8 and 0-3 allowed characters, once upper-cased.
bool isShortName(const std::string& upper) {
    std::size_t dot = upper.find('.');
    std::string base = upper.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : upper.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    return std::all_of(base.begin(), base.end(), allowedInShortName) &&
           std::all_of(ext.begin(), ext.end(), allowedInShortName);
}

std::string allowedPart(const std::string& text, std::size_t most) {
    std::string out;
    for (char c : text) {
        if (c == '.' || c == ' ') continue;
        out += allowedInShortName(c) ? c : '_';
        if (out.size() == most) break;
    }
    return out;
}

// The short names of one directory's host names, given in the host names' byte order.
std::vector<std::string> shortNamesOf(std::vector<std::string> hostNames) {
    std::sort(hostNames.begin(), hostNames.end());
    std::vector<std::string> taken;
    std::set<std::string> given;
    auto isTaken = [&given](const std::string& n) { return given.count(n) > 0; };
    for (const std::string& host : hostNames) {
        std::string upper = upperCased(host);
        if (isShortName(upper) && !isTaken(upper)) {
            taken.push_back(upper);
            given.insert(upper);
            continue;
        }
        std::size_t lastDot = upper.rfind('.');
        std::string basis = allowedPart(upper.substr(0, lastDot), 8);
        std::string ext = lastDot == std::string::npos ? "" : allowedPart(upper.substr(lastDot + 1), 3);
        if (basis.empty()) basis = "_";
        for (int tail = 1;; ++tail) {
            std::string suffix = "~" + std::to_string(tail);
            std::string alias = basis.substr(0, 8 - suffix.size()) + suffix + (ext.empty() ? "" : "." + ext);
            if (!isTaken(alias)) {
                taken.push_back(alias);
                given.insert(alias);
                break;
            }
        }
    }
    return taken;
}

void buildCatalog(const std::vector<std::string>& hostNames) {
    struct Occurrence {
        catalog::NameString name;
        std::int16_t dir;
        std::size_t found;  // the scan finds directories in order, each one's names in byte order
    };
    std::vector<std::vector<std::string>> byDirectory(kDirectories);
    for (std::size_t k = 0; k < hostNames.size(); ++k) byDirectory[k % kDirectories].push_back(hostNames[k]);
    std::vector<Occurrence> all;
    all.reserve(hostNames.size());
    for (int d = 0; d < kDirectories; ++d) {
        for (const std::string& name : shortNamesOf(byDirectory[d])) {
            all.push_back({catalog::NameString(name), static_cast<std::int16_t>(d), all.size()});
        }
    }
    std::sort(all.begin(), all.end(), [](const Occurrence& a, const Occurrence& b) {
        int c = compareText(a.name, b.name);
        return c != 0 ? c < 0 : a.found < b.found;
    });
    catalog::directoryTable[0] = "C:\\";
    for (int d = 1; d < kDirectories; ++d) {
        char path[32];
        std::snprintf(path, sizeof path, "C:\\D%05d\\", d);
        catalog::directoryTable[d] = path;
    }
    catalog::dirCount = kDirectories - 1;
    FileEntry** tail = &catalog::catalogHead;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t end = i + 1;
        while (end < all.size() && sameText(all[end].name, all[i].name)) ++end;
        std::vector<const Occurrence*> run{&all[i]};
        for (std::size_t j = end; j-- > i + 1;) run.push_back(&all[j]);
        for (const Occurrence* o : run) {
            *tail = new FileEntry{o->name, o->dir, 0, nullptr};
            tail = &(*tail)->next;
        }
        i = end;
    }
    catalog::catalogLoaded = 1;
}

std::size_t catalogSize() {
    std::size_t n = 0;
    for (const FileEntry* p = catalog::catalogHead; p != nullptr; p = p->next) ++n;
    return n;
}

std::size_t listLength(std::int16_t slot) {
    std::size_t n = 0;
    for (const FileEntry* p = catalog::listHead[slot]; p != nullptr; p = p->next) ++n;
    return n;
}

void releaseLists() {
    for (int i = 1; i <= catalog::kMaxLists; ++i) {
        catalog::releaseChain(catalog::listHead[i]);
        catalog::listTagged[i] = 0;
    }
}

// One dialog on a fresh scripted machine; the catalog stays. Returns the milliseconds it took
// and leaves its list in slot 1 for the caller to count.
double timeDialog(const test::Script& script, const std::function<void()>& dialog) {
    releaseLists();
    platform::MachineSetup setup;
    std::string error;
    if (!platform::configureMachine(setup, error)) {
        std::cerr << "search_bench: " << error << "\n";
        std::exit(1);
    }
    platform::ScriptedHost host(script.steps);
    platform::installHost(&host);
    double ms = -1;
    try {
        screen::windowStackStartup();
        screen::initWindowStack(7, 1);
        auto start = Clock::now();
        dialog();
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    } catch (const platform::RunEnded& ended) {
        std::cerr << "search_bench: the dialog stopped: " << ended.reason << "\n";
        std::exit(1);
    }
    platform::installHost(nullptr);
    return ms;
}

double bestOf(const std::function<double()>& once) {
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) best = std::min(best, once());
    return best;
}

// Runs a shell command, returns its milliseconds and the last line of its output.
double timeCommand(const std::string& command, std::string& output) {
    auto start = Clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[256];
    output.clear();
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output = buffer;
    pclose(pipe);
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The letter that starts the share of catalog names nearest to a tenth.
char prefixForATenth(std::size_t total) {
    std::size_t counts[256] = {};
    for (const FileEntry* p = catalog::catalogHead; p != nullptr; p = p->next) {
        if (p->name.length > 0) ++counts[p->name.at(0)];
    }
    int best = 'A';
    double bestGap = 1e9;
    for (int c = 'A'; c <= 'Z'; ++c) {
        double gap = std::abs(static_cast<double>(counts[c]) / static_cast<double>(total) - 0.1);
        if (gap < bestGap) bestGap = gap, best = c;
    }
    return static_cast<char>(best);
}

test::Script typed(const std::string& searchString) {
    test::Script script;
    script.line(searchString).enter().type(" ");  // the string, the empty line, press any key
    return script;
}

void report(const char* what, double ms, std::size_t found, std::size_t total, const char* baseline,
            double baselineMs, const std::string& baselineCount) {
    std::printf("%-34s %9.1f ms  %8zu entries (%5.1f%%)   %-30s %9.1f ms  (%s)\n", what, ms, found,
                100.0 * static_cast<double>(found) / static_cast<double>(total), baseline, baselineMs,
                baselineCount.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: search_bench NAMES   (the --names file of mktree)\n";
        return 2;
    }
    std::string names = argv[1];
    std::vector<std::string> hostNames = readNames(argv[1]);
    if (hostNames.empty()) {
        std::cerr << "search_bench: no names in " << names << "\n";
        return 1;
    }
    auto buildStart = Clock::now();
    buildCatalog(hostNames);
    double buildMs = std::chrono::duration<double, std::milli>(Clock::now() - buildStart).count();
    std::size_t total = catalogSize();
    std::printf("catalog: %zu records from %zu names in %d directories (built in %.0f ms, not timed below)\n\n",
                total, hostNames.size(), kDirectories, buildMs);

    std::string count;
    std::string prefix(1, prefixForATenth(total));
    std::string lower(1, static_cast<char>(prefix[0] + 32));

    double firstMs = bestOf([&] { return timeDialog(typed(prefix), [] { search::searchDialog(1); }); });
    std::size_t firstFound = listLength(1);
    double grepFirstMs = bestOf([&] {
        return timeCommand("grep -c '^[" + prefix + lower + "]' '" + names + "'", count);
    });
    report(("First search " + prefix).c_str(), firstMs, firstFound, total,
           ("grep -c '^[" + prefix + lower + "]'").c_str(), grepFirstMs, count);

    double partialMs = bestOf([&] { return timeDialog(typed("."), [] { search::searchDialog(3); }); });
    std::size_t partialFound = listLength(1);
    double grepAllMs = bestOf([&] { return timeCommand("grep -c . '" + names + "'", count); });
    report("Partial search .", partialMs, partialFound, total, "grep -c .", grepAllMs, count);

    test::Script anyKey;
    anyKey.type(" ");
    double duplicatesMs = bestOf([&] { return timeDialog(anyKey, [] { search::findDuplicates(); }); });
    std::size_t duplicatesFound = listLength(1);
    double uniqMs = bestOf([&] {
        return timeCommand("LC_ALL=C sort '" + names + "' | uniq -d | wc -l", count);
    });
    report("Duplicates", duplicatesMs, duplicatesFound, total, "LC_ALL=C sort | uniq -d", uniqMs, count + " names");

    releaseLists();
    catalog::releaseChain(catalog::catalogHead);
    return 0;
}
