// Long names beside short names: scans one tree through the real Drive Selection dialog on the
// scripted host in the default mode and with --long-names, alternately, several runs of each in
// the same run of this benchmark (each scan in a process of its own, so that its memory figure
// starts from a fresh heap), and prints for each the scan's wall time and the resident memory
// per file at its peak, as median [lowest - highest].
//
//   names_bench [--tree DIR] [--runs N] [--max-dirs N] [--mktree PATH]
//
// Without --tree the tree is /tmp/zelkor-trees/scan-499-1000000, made when it is not there yet
// with `mktree DIR --dirs 499 --files 1000000 --long 0.3`. Goals: with long names the scan at
// most 1.3 x the default mode's time, and at most the default's bytes per file plus the mean
// host name length plus 16.
//
// Also the catalog's own share of the scan, measured apart in each mode on the files the scan
// found, handed over again directory by directory: collecting them, ordering them into the
// catalog chain, and building the lookup tree.
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/name_index.h"
#include "catalog/records.h"
#include "figures.h"
#include "platform/machine/machine_setup.h"
#include "support/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zelkor;
using bench::resetPeak;
using bench::seconds;
using bench::spreadOf;
using bench::statusKb;

struct Options {
    std::string tree = "/tmp/zelkor-trees/scan-499-1000000", mktree = "/work/shared/tools/mktree";
    int runs = 5;
    std::int32_t maxDirs = platform::kDefaultDirectoryLimit;
};

bool parse(int argc, char** argv, Options& o) {
    if (argc % 2 == 0) return false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--tree") o.tree = argv[i + 1];
        else if (option == "--runs") o.runs = std::atoi(argv[i + 1]);
        else if (option == "--max-dirs") o.maxDirs = static_cast<std::int32_t>(std::atol(argv[i + 1]));
        else if (option == "--mktree") o.mktree = argv[i + 1];
        else return false;
    }
    return o.runs >= 1;
}

platform::MachineSetup benchMachine(const Options& o, bool longNames) {
    platform::MachineSetup setup = test::machineWith(false, {{'C', o.tree}});
    setup.directoryLimit = o.maxDirs;
    setup.longNames = longNames;
    return setup;
}

// What one run in a child process hands back.
struct Figures {
    double seconds = 0;
    double perFile = 0;
    long files = 0;
    double collect = 0, order = 0, index = 0;  // the catalog's share, measured apart
};


// The catalog's share on the files of the catalog just built: handed over again directory by
// directory, as the scan hands them over, then ordered and indexed.
void timeTheCatalog(Figures& f) {
    std::vector<std::pair<catalog::DirIndex, std::string>> files;
    for (const catalog::CatalogEntry* e = catalog::catalogHead; e != catalog::catalogEnd; ++e) {
        files.emplace_back(e->dirIndex(), std::string(e->name()));
    }
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    catalog::releaseCatalogChain();
    Clock::time_point start = Clock::now();
    for (const auto& [dir, name] : files) catalog::collectFile(name, dir);
    Clock::time_point collected = Clock::now();
    catalog::sortCatalog();
    Clock::time_point ordered = Clock::now();
    catalog::buildIndex(catalog::distinctNameCount);
    f.collect = seconds(collected - start);
    f.order = seconds(ordered - collected);
    f.index = seconds(Clock::now() - ordered);
}

Figures scanThroughDialog(const Options& o, bool longNames) {
    test::runProgram(test::Script{}, benchMachine(o, longNames));  // so that idle holds what any run holds
    Figures f;
    long idleKb = 0, peakKb = 0;
    Clock::time_point start;
    test::Script script;
    script.type(" ").type("FS");
    script.act([&] {
        idleKb = statusKb("VmRSS:");
        resetPeak();
        start = Clock::now();
    });
    script.type("C");
    script.act([&] {  // at "press any key": the catalog is built
        f.seconds = seconds(Clock::now() - start);
        peakKb = statusKb("VmHWM:");
        f.files = catalog::catalogEnd - catalog::catalogHead;
        timeTheCatalog(f);
    });
    script.type(" ");
    test::runProgram(script, benchMachine(o, longNames));
    f.perFile = f.files > 0 ? static_cast<double>(peakKb - idleKb) * 1024.0 / static_cast<double>(f.files) : 0;
    return f;
}

long namedFiles = 0, nameBytes = 0;

int countName(const char* path, const struct stat* st, int type, struct FTW* ftw) {
    if (type == FTW_F && S_ISREG(st->st_mode)) {
        ++namedFiles;
        nameBytes += static_cast<long>(std::strlen(path + ftw->base));
    }
    return 0;
}

double median(const std::vector<double>& values) { return spreadOf(values).median; }

struct Column {
    std::vector<double> seconds, perFile, collect, order, index;
    long files = 0;
};

void printLine(const char* what, const std::vector<double>& values, const char* unit, int digits) {
    bench::Spread s = spreadOf(values);
    std::printf("  %-16s %.*f %s  [%.*f - %.*f]\n", what, digits, s.median, unit, digits, s.lowest, digits, s.highest);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: names_bench [--tree DIR] [--runs N] [--max-dirs N] [--mktree PATH]\n");
        return 2;
    }
    struct stat st {};
    if (stat(o.tree.c_str(), &st) != 0) {
        std::string make = "python3 " + o.mktree + " " + o.tree + " --dirs 499 --files 1000000 --long 0.3";
        std::printf("making the tree: %s\n", make.c_str());
        std::fflush(stdout);
        if (std::system(make.c_str()) != 0) return 1;
    }
    nftw(o.tree.c_str(), countName, 32, FTW_PHYS);
    double meanName = namedFiles > 0 ? static_cast<double>(nameBytes) / static_cast<double>(namedFiles) : 0;
    std::string find = "find '" + o.tree + "' -printf '%f\\n' > /dev/null";
    if (std::system(find.c_str()) != 0) return 1;  // the tree in the cache for every run

    Column modes[2];
    for (int run = 0; run < o.runs; ++run) {
        for (int m = 0; m < 2; ++m) {
            Figures f = bench::inChild<Figures>([&o, m] { return scanThroughDialog(o, m == 1); });
            modes[m].seconds.push_back(f.seconds);
            modes[m].perFile.push_back(f.perFile);
            modes[m].collect.push_back(f.collect);
            modes[m].order.push_back(f.order);
            modes[m].index.push_back(f.index);
            modes[m].files = f.files;
        }
    }
    std::printf("tree           %s: %ld files, mean host name %.2f bytes\n", o.tree.c_str(), namedFiles, meanName);
    std::printf("runs           %d of each mode, alternating, warm cache; median [lowest - highest]\n", o.runs);
    const char* names[2] = {"default mode", "--long-names"};
    for (int m = 0; m < 2; ++m) {
        std::printf("%s (%ld files in the catalog)\n", names[m], modes[m].files);
        printLine("scan", modes[m].seconds, "s", 3);
        printLine("per file", modes[m].perFile, "bytes at peak", 1);
        printLine("  collecting", modes[m].collect, "s", 3);
        printLine("  ordering", modes[m].order, "s", 3);
        printLine("  lookup tree", modes[m].index, "s", 3);
    }
    double ratio = median(modes[1].seconds) / median(modes[0].seconds);
    double budget = median(modes[0].perFile) + meanName + 16;
    std::printf("long names     %.2f x the default mode's scan time   (goal: at most 1.30 x)\n", ratio);
    std::printf("               %.1f bytes per file, budget %.1f = %.1f + %.2f + 16\n", median(modes[1].perFile),
                budget, median(modes[0].perFile), meanName);
    return 0;
}
