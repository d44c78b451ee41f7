// Drive scan benchmark: scans a large tree through the real Drive Selection dialog on the
// scripted host and prints, from the same run, the scan's wall time beside the host's own tools
// over the same tree, and the resident memory the scan costs per file at its peak.
//
//   scan_bench [--tree DIR] [--dirs N] [--files N] [--repeat F] [--mktree PATH] [--max-dirs N]
//              [--runs N] [--listing-only 1]
//
// Without --tree the tree is /tmp/zelkor-scan-bench-N-N, made with mktree when it is not there
// yet. Every tool runs once before the timed runs, so that all of them find the tree in the
// cache; then each run times every tool and the scan once, one after the other, and the figures
// are the median of the runs with their lowest and highest. The tools beside the scan:
//   - `find DIR -printf '%f\n'`, the yardstick of the goals;
//   - `gdu -n DIR` and `fdfind -u . DIR`, where installed (Debian packages gdu and fd-find:
//     `apt-get install gdu fd-find`).
// The scan is timed from the drive letter to "press any key" (the catalog built), each run in a
// process of its own, so that its memory figure starts from a fresh heap; the file services'
// share (the same tree listed the way the scan lists it, no catalog work) is measured apart.
// Goals: the scan at most 0.5 times find's time, at most 64 bytes per file at peak.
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
#include <string_view>
#include <vector>

#include "catalog/directory_table.h"
#include "catalog/records.h"
#include "platform/disk/disk.h"
#include "platform/disk/listing/readahead.h"
#include "platform/machine/machine_setup.h"
#include "figures.h"
#include "support/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zelkor;
using bench::printTimes;
using bench::resetPeak;
using bench::seconds;
using bench::Spread;
using bench::spreadOf;
using bench::statusKb;
using bench::threadSeconds;

double timeCommand(const std::string& command) {
    Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "scan_bench: '%s' failed\n", command.c_str());
    return seconds(Clock::now() - start);
}

bool installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

struct Options {
    std::string tree, mktree = "/work/shared/tools/mktree", repeat = "0.2";
    long dirs = 499, files = 1000000;
    int runs = 5;
    bool listingOnly = false;  // only the file services' share, in this process (for a profiler)
    std::int32_t maxDirs = platform::kDefaultDirectoryLimit;
};

platform::MachineSetup benchMachine(const Options& o) {
    platform::MachineSetup setup = test::machineWith(false, {{'C', o.tree}});
    setup.directoryLimit = o.maxDirs;
    return setup;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--tree") o.tree = argv[i + 1];
        else if (option == "--dirs") o.dirs = std::atol(argv[i + 1]);
        else if (option == "--files") o.files = std::atol(argv[i + 1]);
        else if (option == "--repeat") o.repeat = argv[i + 1];
        else if (option == "--mktree") o.mktree = argv[i + 1];
        else if (option == "--max-dirs") o.maxDirs = static_cast<std::int32_t>(std::atol(argv[i + 1]));
        else if (option == "--runs") o.runs = std::atoi(argv[i + 1]);
        else if (option == "--listing-only") o.listingOnly = std::atoi(argv[i + 1]) != 0;
        else return false;
    }
    if (argc % 2 == 0 || o.runs < 1) return false;
    if (o.tree.empty()) {
        o.tree = "/tmp/zelkor-scan-bench-" + std::to_string(o.dirs) + "-" + std::to_string(o.files);
    }
    return true;
}

// What one run in a child process hands back.
struct ScanFigures {
    double seconds = 0;
    long idleRssKb = 0, peakKb = 0;
    long catalogRecords = 0;
    long directories = 0;
    std::uint32_t readAhead = 0;  // listings the scan took from the read-ahead
    long entries = 0;             // the listing apart: entries handed out
    double programSeconds = 0;    // the listing apart: processor time of the program's thread
};


ScanFigures scanThroughDialog(const Options& o) {
    // A short run first, so that the idle figure includes what any run of the program holds.
    test::runProgram(test::Script{}, benchMachine(o));
    ScanFigures f;
    Clock::time_point start;
    test::Script script;
    script.type(" ").type("FS");
    script.act([&] {
        f.idleRssKb = statusKb("VmRSS:");
        resetPeak();
        start = Clock::now();
    });
    script.type("C");
    script.act([&] {  // at "press any key": the catalog is built
        f.seconds = seconds(Clock::now() - start);
        f.peakKb = statusKb("VmHWM:");
        f.catalogRecords = catalog::catalogEnd - catalog::catalogHead;
        f.directories = static_cast<long>(catalog::dirCount) + 1;
        f.readAhead = platform::readAheadListingsTaken();
    });
    script.type(" ");
    test::runProgram(script, benchMachine(o));
    return f;
}

// The file services' share: the same tree listed breadth-first on a fresh machine the way the
// scan lists it (every entry, asked whether it is a directory), with no catalog work.
ScanFigures listTree(const Options& o) {
    ScanFigures f;
    std::string error;
    if (!platform::configureMachine(benchMachine(o), error)) return f;
    std::vector<std::string> directories{"C:\\"};
    Clock::time_point start = Clock::now();
    double programStart = threadSeconds();
    for (std::size_t i = 0; i < directories.size(); ++i) {
        platform::SearchRecord record;
        for (auto code = platform::findFirst(directories[i] + "*.*", 63, record); code == platform::kDosOk;
             code = platform::findNext(record)) {
            ++f.entries;
            std::string_view name = record.name.view();
            if (record.isDirectory() && name != "." && name != "..") {
                directories.push_back(directories[i] + std::string(name) + "\\");
            }
        }
    }
    f.seconds = seconds(Clock::now() - start);
    f.programSeconds = threadSeconds() - programStart;
    f.readAhead = platform::readAheadListingsTaken();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: scan_bench [--tree DIR] [--dirs N] [--files N] [--repeat F] [--mktree PATH] "
                             "[--max-dirs N] [--runs N] [--listing-only 1]\n");
        return 2;
    }
    struct stat st {};
    if (stat(o.tree.c_str(), &st) != 0) {
        std::string make = "python3 " + o.mktree + " " + o.tree + " --dirs " + std::to_string(o.dirs) +
                           " --files " + std::to_string(o.files) + " --repeat " + o.repeat;
        std::printf("making the tree: %s\n", make.c_str());
        std::fflush(stdout);
        if (std::system(make.c_str()) != 0) return 1;
    }

    if (o.listingOnly) {
        for (int run = 0; run < o.runs; ++run) {
            ScanFigures listing = listTree(o);
            std::printf("listing      %.3f s (%.3f s on the program's thread), %ld entries, %u listings read ahead\n",
                        listing.seconds, listing.programSeconds, listing.entries, listing.readAhead);
        }
        return 0;
    }

    struct Tool {
        const char* name;
        std::string command;
        std::vector<double> times;
    };
    std::vector<Tool> tools{{"find", "find '" + o.tree + "' -printf '%f\\n' > /dev/null", {}}};
    std::vector<std::string> missing;
    if (installed("gdu")) tools.push_back({"gdu -n", "gdu -n '" + o.tree + "' > /dev/null 2>&1", {}});
    else missing.push_back("gdu (apt-get install gdu)");
    if (installed("fdfind")) tools.push_back({"fdfind -u", "fdfind -u . '" + o.tree + "' > /dev/null", {}});
    else missing.push_back("fdfind (apt-get install fd-find)");

    for (Tool& tool : tools) timeCommand(tool.command);  // the tree in the cache for every side
    std::vector<double> scanTimes, listingTimes, programTimes, perFile;
    ScanFigures scan, listing;
    for (int run = 0; run < o.runs; ++run) {
        for (Tool& tool : tools) tool.times.push_back(timeCommand(tool.command));
        scan = bench::inChild<ScanFigures>([&o] { return scanThroughDialog(o); });
        listing = bench::inChild<ScanFigures>([&o] { return listTree(o); });
        scanTimes.push_back(scan.seconds);
        listingTimes.push_back(listing.seconds);
        programTimes.push_back(listing.programSeconds);
        perFile.push_back(scan.catalogRecords > 0 ? static_cast<double>(scan.peakKb - scan.idleRssKb) * 1024.0 /
                                                        static_cast<double>(scan.catalogRecords)
                                                  : 0);
    }

    double find = spreadOf(tools[0].times).median;
    double scanMedian = spreadOf(scanTimes).median;
    double listingMedian = spreadOf(listingTimes).median;
    std::printf("tree         %s\n", o.tree.c_str());
    std::printf("catalog      %ld directories, %ld files, %u listings read ahead (directory limit %d)\n",
                scan.directories, scan.catalogRecords, scan.readAhead, o.maxDirs);
    std::printf("runs         %d, warm cache; median [lowest - highest]\n", o.runs);
    for (const Tool& tool : tools) {
        printTimes(tool.name, tool.times);
        std::printf("  = %.2f x find\n", spreadOf(tool.times).median / find);
    }
    for (const std::string& tool : missing) std::printf("not installed: %s\n", tool.c_str());
    printTimes("scan", scanTimes);
    std::printf("  = %.2f x find   (goal: at most 0.50 x)\n", scanMedian / find);
    printTimes("  listing", listingTimes);
    std::printf("  the file services alone, %ld entries, %u listings read ahead; the rest %.3f s\n",
                listing.entries, listing.readAhead, scanMedian - listingMedian);
    printTimes("  of which", programTimes);
    std::printf("  processor time of the program's thread while listing\n");
    Spread memory = spreadOf(perFile);
    std::printf("per file     %.1f bytes at peak  [%.1f - %.1f]   (goal: at most 64)\n", memory.median, memory.lowest,
                memory.highest);
    return 0;
}
