// Times the First and Partial searches and the duplicate finder through their real dialogs on
// the scripted host, over the catalog of a large tree scanned first, each beside a plain tool
// that does the same count over the tree's names file in the same run.
//
//   search_bench [--tree DIR] [--names FILE] [--mktree PATH]
//
// Without --tree the tree is /tmp/zelkor-search-bench, made when it is not there yet with
//   mktree DIR --dirs 499 --files 1000000 --repeat 0.3 --names FILE
// Each figure is the best of five: the search from the Enter that ends its strings (the
// duplicate finder from its menu key) to its "press any key". Goal: each at most its baseline.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "support/program_run.h"

namespace {

using namespace zelkor;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Options {
    std::string tree = "/tmp/zelkor-search-bench", names, mktree = "/work/shared/tools/mktree";
};

bool parse(int argc, char** argv, Options& o) {
    if (argc % 2 == 0) return false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--tree") o.tree = argv[i + 1];
        else if (option == "--names") o.names = argv[i + 1];
        else if (option == "--mktree") o.mktree = argv[i + 1];
        else return false;
    }
    if (o.names.empty()) o.names = o.tree + ".names";
    return true;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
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

double bestCommand(const std::string& command, std::string& output) {
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        double ms = timeCommand(command, output);
        if (ms < best) best = ms;
    }
    return best;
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

struct Figures {
    double best = 1e300;
    long entries = 0;
    void take(double ms) {
        if (ms < best) best = ms;
        entries = 0;
        for (const catalog::FileEntry* e = catalog::listHead[1]; e != nullptr; e = e->next) ++entries;
    }
};

// The list is counted and released behind the program's back, so every round fills slot 1.
void releaseLists() {
    for (int i = 1; i <= catalog::kMaxLists; ++i) catalog::releaseChain(catalog::listHead[i]);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: search_bench [--tree DIR] [--names FILE] [--mktree PATH]\n");
        return 2;
    }
    if (!exists(o.tree)) {
        std::string make = "python3 " + o.mktree + " '" + o.tree +
                           "' --dirs 499 --files 1000000 --repeat 0.3 --names '" + o.names + "'";
        std::printf("making the tree: %s\n", make.c_str());
        std::fflush(stdout);
        if (std::system(make.c_str()) != 0) return 1;
    }
    if (!exists(o.names)) {
        std::fprintf(stderr, "search_bench: no names file %s (mktree --names)\n", o.names.c_str());
        return 1;
    }
    std::string letter(1, letterForATenth(o.names));

    Figures first, twoStrings, partial, duplicates;
    long files = 0;
    Clock::time_point start;
    auto startClock = [&start] { start = Clock::now(); };
    test::Script script;
    script.type(" ").type("FS").type("C");
    double walkMs = 1e300;
    script.act([&files, &walkMs] {  // at "press any key": the catalog is built
        for (int round = 0; round < kRounds; ++round) {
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
    for (int round = 0; round < kRounds; ++round) {
        script.type("F").line(letter).act(startClock).enter();
        script.act([&] { first.take(milliseconds(Clock::now() - start)); releaseLists(); });
    }
    // A second string whose matches the first pass has stored already.
    for (int round = 0; round < kRounds; ++round) {
        script.type("F").line(letter).line(letter + "E").act(startClock).enter();
        script.act([&] { twoStrings.take(milliseconds(Clock::now() - start)); releaseLists(); });
    }
    for (int round = 0; round < kRounds; ++round) {
        script.type("P").line(".").act(startClock).enter();
        script.act([&] { partial.take(milliseconds(Clock::now() - start)); releaseLists(); });
    }
    for (int round = 0; round < kRounds; ++round) {
        script.act(startClock).type("D");
        script.act([&] { duplicates.take(milliseconds(Clock::now() - start)); releaseLists(); });
    }
    script.escape();
    test::exitFromMenuBar(script);
    test::RunResult run = test::runProgram(script, test::machineWith(false, {{'C', o.tree}}));
    if (!run.finished) {
        std::fprintf(stderr, "search_bench: the run stopped: %s\n", run.stopReason.c_str());
        return 1;
    }

    std::string count, lower(1, static_cast<char>(letter[0] + 32));
    std::string grepFirst = "grep -c '^[" + letter + lower + "]' '" + o.names + "'";
    double grepFirstMs = bestCommand(grepFirst, count);
    std::string firstCount = count;
    double grepAllMs = bestCommand("grep -c . '" + o.names + "'", count);
    std::string allCount = count;
    double uniqMs = bestCommand("LC_ALL=C sort '" + o.names + "' | uniq -d | wc -l", count);

    auto share = [files](long n) { return files > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(files) : 0.0; };
    std::printf("tree %s: %ld files in the catalog\n", o.tree.c_str(), files);
    std::printf("a walk of the catalog chain alone, the least any search costs: %.1f ms\n\n", walkMs);
    std::printf("%-22s %8.1f ms  %8ld entries (%4.1f%%)   %-30s %8.1f ms  (%s lines)\n", ("First search " + letter).c_str(),
                first.best, first.entries, share(first.entries), grepFirst.substr(0, grepFirst.rfind(' ')).c_str(),
                grepFirstMs, firstCount.c_str());
    std::printf("%-22s %8.1f ms  %8ld entries (%4.1f%%)\n", ("First search " + letter + ", " + letter + "E").c_str(),
                twoStrings.best, twoStrings.entries, share(twoStrings.entries));
    std::printf("%-22s %8.1f ms  %8ld entries (%4.1f%%)   %-30s %8.1f ms  (%s lines)\n", "Partial search .",
                partial.best, partial.entries, share(partial.entries), "grep -c .", grepAllMs, allCount.c_str());
    std::printf("%-22s %8.1f ms  %8ld entries (%4.1f%%)   %-30s %8.1f ms  (%s names)\n", "Duplicates",
                duplicates.best, duplicates.entries, share(duplicates.entries), "LC_ALL=C sort | uniq -d", uniqMs,
                count.c_str());
    return 0;
}
