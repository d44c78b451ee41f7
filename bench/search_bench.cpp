// Times the First and Partial searches and the duplicate finder through their real dialogs on
// the scripted host, over the catalog of a large tree scanned first, each beside a plain tool
// that does the same count over the tree's names file, in the same run.
//
//   search_bench [--tree DIR] [--names FILE] [--mktree PATH] [--max-dirs N] [--runs N]
//                [--only first,two,partial,duplicates] [--big]
//
// Without --tree the tree is /tmp/zelkor-search-bench, made when it is not there yet with
//   mktree DIR --dirs 499 --files 1000000 --repeat 0.3 --names FILE
// --big takes the tree of 1,000,000 directories and 10,000,000 files that `scan_bench --big`
// makes (it is never made here: there is room for one such tree) with a directory limit of
// 1,000,000. A tree without a names file gets one listed from its files, so that the tools see
// the names the catalog holds. --only runs some of the searches, for a profiler.
//
// Each search is timed from the Enter that ends its strings (the duplicate finder from its menu
// key) to its "press any key". A round runs every search once, each followed by its tool once;
// one round warms the cache and the lists' memory before the timed ones, and the figures are
// the median of the timed rounds with their lowest and highest. Each list's digest (its names
// and directories in list order) tells two builds' results apart.
// Goals: First and Partial at most 0.5 times their grep, Duplicates at most 0.05 times
// `sort | uniq -d`.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "figures.h"
#include "platform/machine/machine_setup.h"
#include "support/program_run.h"

namespace {

using namespace zelkor;
using bench::spreadOf;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Options {
    std::string tree = "/tmp/zelkor-search-bench", names, mktree = "/work/shared/tools/mktree";
    std::string only = "first,two,partial,duplicates";
    std::int32_t maxDirs = platform::kDefaultDirectoryLimit;
    int runs = 5;
    bool big = false;
};

bool parse(int argc, char** argv, Options& o) {
    bool maxDirsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--big") {
            o.big = true;
            continue;
        }
        if (i + 1 == argc) return false;
        std::string value = argv[++i];
        if (option == "--tree") o.tree = value;
        else if (option == "--names") o.names = value;
        else if (option == "--mktree") o.mktree = value;
        else if (option == "--max-dirs") o.maxDirs = static_cast<std::int32_t>(std::atol(value.c_str())), maxDirsGiven = true;
        else if (option == "--runs") o.runs = std::atoi(value.c_str());
        else if (option == "--only") o.only = value;
        else return false;
    }
    if (o.big) {
        o.tree = "/tmp/zelkor-scan-bench-1000000-10000000";
        if (!maxDirsGiven) o.maxDirs = platform::kLargestDirectoryLimit;
    }
    if (o.names.empty()) o.names = o.tree + ".names";
    return o.runs >= 1 && o.maxDirs >= 1 && o.maxDirs <= platform::kLargestDirectoryLimit;
}

bool wanted(const Options& o, const char* search) {
    std::string list = "," + o.only + ",";
    return list.find("," + std::string(search) + ",") != std::string::npos;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Runs a shell command; its milliseconds, and the last line of its output in output.
double timeCommand(const std::string& command, std::string& output) {
    Clock::time_point start = Clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[256];
    output.clear();
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output = buffer;
    pclose(pipe);
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return milliseconds(Clock::now() - start);
}

// The letter that begins the share of names nearest to a tenth. A short name begins with the
// first letter of its host name upper-cased, so the names file tells.
char letterForATenth(const std::string& namesFile) {
    std::ifstream in(namesFile);
    long counts[256] = {}, total = 0;
    for (std::string line; std::getline(in, line); ++total) {
        if (!line.empty()) ++counts[static_cast<unsigned char>(line[0] >= 'a' && line[0] <= 'z' ? line[0] - 32 : line[0])];
    }
    char best = 'A';
    double bestGap = 1e9;
    for (int c = 'A'; c <= 'Z'; ++c) {
        double gap = std::abs(static_cast<double>(counts[c]) / static_cast<double>(total > 0 ? total : 1) - 0.1);
        if (gap < bestGap) bestGap = gap, best = static_cast<char>(c);
    }
    return best;
}

// One search and the tool beside it: the times of the timed rounds, the warm-up round's apart.
struct Measured {
    std::string label;
    std::string tool, toolOutput;
    std::string namesArg;  // how the tool is given the names file
    double goal = 0;  // the most the search may take, in times the tool's; 0: no goal
    std::vector<double> times, toolTimes;
    double firstRound = 0;
    long entries = 0;
    std::uint64_t digest = 0;
    bool differs = false;  // a round gave another list

    // At "press any key": the time, the list's length and digest; then the tool, once.
    void take(double ms, bool warmUp) {
        long n = 0;
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a over name, directory, deleted flag
        for (const catalog::FileEntry* e = catalog::listHead[1]; e != nullptr; e = e->next, ++n) {
            for (char c : e->name()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            h = (h ^ static_cast<std::uint64_t>(e->dirIndex()) ^ (static_cast<std::uint64_t>(e->deleted) << 40)) *
                1099511628211ull;
        }
        if (warmUp) {
            firstRound = ms;
            entries = n;
            digest = h;
        } else {
            times.push_back(ms);
            differs = differs || n != entries || h != digest;
        }
        if (!tool.empty()) {
            double toolMs = timeCommand(tool, toolOutput);
            if (!warmUp) toolTimes.push_back(toolMs);
        }
    }
};

Measured measured(std::string label, std::string tool, double goal, const std::string& namesArg) {
    Measured m;
    m.namesArg = namesArg;
    m.label = std::move(label);
    m.tool = std::move(tool);
    m.goal = goal;
    return m;
}

// The list is counted and released behind the program's back, so every round fills slot 1.
void releaseLists() {
    for (int i = 1; i <= catalog::kMaxLists; ++i) catalog::releaseChain(catalog::listHead[i]);
}

void report(const Measured& m, long files) {
    bench::Spread s = spreadOf(m.times);
    double share = files > 0 ? 100.0 * static_cast<double>(m.entries) / static_cast<double>(files) : 0.0;
    std::printf("%-24s %8.1f ms [%.1f - %.1f]  %9ld entries (%4.1f%%)  digest %016llx%s\n", m.label.c_str(), s.median,
                s.lowest, s.highest, m.entries, share, static_cast<unsigned long long>(m.digest),
                m.differs ? "  (a round gave another list!)" : "");
    std::printf("%-24s %8.1f ms  (the first round, the lists' memory still to be touched)\n", "", m.firstRound);
    if (m.tool.empty()) return;
    bench::Spread t = spreadOf(m.toolTimes);
    std::string tool = m.tool;  // shown without the names file
    std::size_t names = tool.find(m.namesArg);
    if (names != std::string::npos) tool.erase(names, m.namesArg.size());
    std::printf("  %-38s %8.1f ms [%.1f - %.1f]  (%s)\n", tool.c_str(), t.median, t.lowest, t.highest,
                m.toolOutput.c_str());
    double ratio = t.median > 0 ? s.median / t.median : 0;
    std::printf("  = %.3f x the tool   (goal: at most %.2f x: %s)\n", ratio, m.goal, ratio <= m.goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: search_bench [--tree DIR] [--names FILE] [--mktree PATH] [--max-dirs N] "
                             "[--runs N] [--only first,two,partial,duplicates] [--big]\n");
        return 2;
    }
    if (!exists(o.tree)) {
        if (o.big) {
            std::printf("search_bench: no tree %s; `scan_bench --big` makes it\n", o.tree.c_str());
            return 0;
        }
        std::string make = "python3 " + o.mktree + " '" + o.tree +
                           "' --dirs 499 --files 1000000 --repeat 0.3 --names '" + o.names + "'";
        std::printf("making the tree: %s\n", make.c_str());
        std::fflush(stdout);
        if (std::system(make.c_str()) != 0) return 1;
    }
    if (!exists(o.names)) {
        std::string list = "find '" + o.tree + "' -type f -printf '%f\\n' > '" + o.names + "'";
        std::printf("listing the names: %s\n", list.c_str());
        std::fflush(stdout);
        if (std::system(list.c_str()) != 0) return 1;
    }
    std::string letter(1, letterForATenth(o.names)), lower(1, static_cast<char>(letter[0] + 32));
    std::string namesArg = " '" + o.names + "'";

    Measured first = measured("First search " + letter, "grep -c '^[" + letter + lower + "]'" + namesArg, 0.5, namesArg);
    Measured two = measured("First search " + letter + ", " + letter + "E", "", 0, namesArg);
    Measured partial = measured("Partial search .", "grep -c ." + namesArg, 0.5, namesArg);
    Measured duplicates = measured("Duplicates", "LC_ALL=C sort" + namesArg + " | uniq -d | wc -l", 0.05, namesArg);

    std::string loadBefore = loadAverage();
    long files = 0;
    double walkMs = 1e300;
    Clock::time_point start;
    auto startClock = [&start] { start = Clock::now(); };
    auto taken = [&start](Measured& m, bool warmUp) {
        return [&m, &start, warmUp] {
            m.take(milliseconds(Clock::now() - start), warmUp);
            releaseLists();
        };
    };
    test::Script script;
    script.type(" ").type("FS").type("C");
    script.act([&files, &walkMs] {  // at "press any key": the catalog is built
        for (int round = 0; round < 5; ++round) {
            Clock::time_point walkStart = Clock::now();
            long n = 0;
            for (const catalog::CatalogEntry* e = catalog::catalogHead; e != catalog::catalogEnd; ++e) {
                n += e->deleted() == 0;
            }
            double ms = milliseconds(Clock::now() - walkStart);
            if (ms < walkMs) walkMs = ms;
            files = n;
        }
    });
    script.type(" ").type("S");
    // The key that answers "press any key" is the Search menu's next choice.
    for (int round = 0; round <= o.runs; ++round) {
        bool warmUp = round == 0;
        if (wanted(o, "first")) {
            script.type("F").line(letter).act(startClock).enter();
            script.act(taken(first, warmUp));
        }
        if (wanted(o, "two")) {  // a second string whose matches the first pass has stored already
            script.type("F").line(letter).line(letter + "E").act(startClock).enter();
            script.act(taken(two, warmUp));
        }
        if (wanted(o, "partial")) {
            script.type("P").line(".").act(startClock).enter();
            script.act(taken(partial, warmUp));
        }
        if (wanted(o, "duplicates")) {
            script.act(startClock).type("D");
            script.act(taken(duplicates, warmUp));
        }
    }
    script.escape();
    test::exitFromMenuBar(script);
    platform::MachineSetup machine = test::machineWith(false, {{'C', o.tree}});
    machine.directoryLimit = o.maxDirs;
    test::RunResult run = test::runProgram(script, machine);
    if (!run.finished) {
        std::fprintf(stderr, "search_bench: the run stopped: %s\n", run.stopReason.c_str());
        return 1;
    }

    std::printf("tree %s: %ld files in the catalog (directory limit %d)\n", o.tree.c_str(), files, o.maxDirs);
    std::printf("rounds: %d timed after one warm-up, warm cache; median [lowest - highest]\n", o.runs);
    std::printf("load average before %s, after %s\n", loadBefore.c_str(), loadAverage().c_str());
    std::printf("a walk of the catalog chain alone, the least any search costs: %.1f ms\n\n", walkMs);
    for (const Measured* m : {&first, &two, &partial, &duplicates}) {
        if (!m->times.empty()) report(*m, files);
    }
    return 0;
}
