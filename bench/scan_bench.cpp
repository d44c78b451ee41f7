// Drive scan benchmark: scans a large tree through the real Drive Selection dialog on the
// scripted host and prints, from the same run, the scan's wall time beside a bare parallel
// lister's and the host's own tools' over the same tree, and the resident memory the scan costs
// per file at its peak.
//
//   scan_bench [--tree DIR] [--dirs N] [--files N] [--repeat F] [--mktree PATH] [--max-dirs N]
//              [--runs N] [--big] [--profile scan|listing]
//
// Without --tree the tree is /tmp/zelkor-scan-bench-N-N, made with mktree when it is not there
// yet (after a look at the free space and inodes of /tmp). --big is the tree of 1,000,000
// directories and 10,000,000 files with the directory limit 1,000,000: making it takes about ten
// minutes and 11 million inodes, once. Every side runs once before the timed runs, so that all of
// them find the tree in the cache; then each run times every side once, one after the other, and
// the figures are the median of the runs with their lowest and highest. The sides:
//   - the bare lister (bare_lister.h): getdents64 and d_type alone, one thread per core the
//     process may use; the yardstick of the goals;
//   - the same lister checked as the read-ahead checks each directory (opened by its path
//     beneath the root, its times and its subdirectories' identities asked), with as many
//     threads and with the read-ahead's own workers' count: how much of the scan's time beyond
//     the yardstick those checks and that count of threads explain;
//   - `find DIR -printf '%f\n'`, `gdu -n DIR` and `fdfind -u . DIR`, printed beside it without
//     goals (gdu and fdfind where installed: `apt-get install gdu fd-find`).
// The scan is timed from the drive letter to "press any key" (the catalog built), each run in a
// process of its own, so that its memory figure starts from a fresh heap. Apart from it, in
// another process: the file services' share (the same tree listed the way the scan lists it,
// each file put in a catalog) and then the catalog work after the listing (ordering the catalog
// and building its lookup tree) for those files.
// Goals: the scan at most 1.5 times the lister's time (1.3 on a tree of at most 499
// directories); at most 64 bytes per file at peak (48 on such a tree).
// --profile runs only the scan, or only the listing, in this process, for a profiler.
#include <sys/stat.h>
#include <sys/statvfs.h>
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

#include "bare_lister.h"
#include "catalog/directory_table.h"
#include "catalog/name_index.h"
#include "catalog/records.h"
#include "platform/disk/disk.h"
#include "platform/disk/listing/readahead.h"
#include "platform/disk/worker_threads.h"
#include "platform/machine/machine_setup.h"
#include "figures.h"
#include "support/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zelkor;
using bench::printTimes;
using bench::processSeconds;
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
    std::string tree, mktree = "/work/shared/tools/mktree", repeat = "0.2", profile;
    long dirs = 499, files = 1000000;
    int runs = 5;
    bool big = false;
    bool maxDirsGiven = false;
    std::int32_t maxDirs = platform::kDefaultDirectoryLimit;
};

platform::MachineSetup benchMachine(const Options& o) {
    platform::MachineSetup setup = test::machineWith(false, {{'C', o.tree}});
    setup.directoryLimit = o.maxDirs;
    return setup;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--big") {
            o.big = true;
            --i;
            continue;
        }
        if (i + 1 == argc) return false;
        if (option == "--tree") o.tree = argv[i + 1];
        else if (option == "--dirs") o.dirs = std::atol(argv[i + 1]);
        else if (option == "--files") o.files = std::atol(argv[i + 1]);
        else if (option == "--repeat") o.repeat = argv[i + 1];
        else if (option == "--mktree") o.mktree = argv[i + 1];
        else if (option == "--max-dirs") o.maxDirs = static_cast<std::int32_t>(std::atol(argv[i + 1]));
        else if (option == "--runs") o.runs = std::atoi(argv[i + 1]);
        else if (option == "--profile") o.profile = argv[i + 1];
        else return false;
        if (option == "--max-dirs") o.maxDirsGiven = true;
    }
    if (o.runs < 1 || (!o.profile.empty() && o.profile != "scan" && o.profile != "listing")) return false;
    if (o.big) {
        o.dirs = 1000000;
        o.files = 10000000;
        if (!o.maxDirsGiven) o.maxDirs = 1000000;
    }
    if (o.tree.empty()) {
        o.tree = "/tmp/zelkor-scan-bench-" + std::to_string(o.dirs) + "-" + std::to_string(o.files);
    }
    return true;
}

// Makes the tree with mktree after a look at what its file system has left: an inode for every
// directory and file and a block for every directory, with a tenth to spare. False with the
// reason said when it is not made.
bool makeTree(const Options& o) {
    std::string parent = o.tree.substr(0, o.tree.find_last_of('/') + 1);
    struct statvfs fs {};
    if (statvfs(parent.empty() ? "." : parent.c_str(), &fs) != 0) {
        std::printf("skipped: cannot tell the free space of %s\n", parent.c_str());
        return false;
    }
    const double inodesNeeded = 1.1 * static_cast<double>(o.dirs + o.files);
    const double bytesNeeded = 1.1 * static_cast<double>(o.dirs) * 4096.0 * 2;
    const double inodesFree = static_cast<double>(fs.f_favail);
    const double bytesFree = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
    if (inodesFree < inodesNeeded || bytesFree < bytesNeeded) {
        std::printf("skipped: the tree of %ld directories and %ld files needs about %.1f M inodes and %.1f GB; "
                    "%s has %.1f M inodes and %.1f GB free\n",
                    o.dirs, o.files, inodesNeeded / 1e6, bytesNeeded / 1e9, parent.c_str(), inodesFree / 1e6,
                    bytesFree / 1e9);
        return false;
    }
    std::string make = "python3 " + o.mktree + " " + o.tree + " --dirs " + std::to_string(o.dirs) + " --files " +
                       std::to_string(o.files) + " --repeat " + o.repeat;
    std::printf("making the tree (%ld directories, %ld files%s): %s\n", o.dirs, o.files,
                o.files >= 5000000 ? "; this takes about ten minutes, once" : "", make.c_str());
    std::fflush(stdout);
    return std::system(make.c_str()) == 0;
}

// What one run in a child process hands back.
struct ScanFigures {
    double seconds = 0;
    double programSeconds = 0;  // processor time of the program's thread
    double allSeconds = 0;      // processor time of all threads, the file services' workers included
    long programSwitches = 0;   // the program's thread's context switches
    long idleRssKb = 0, peakKb = 0;
    long catalogRecords = 0;
    long directories = 0;
    std::uint32_t readAhead = 0;  // listings the scan took from the read-ahead
    long entries = 0;             // the listing apart: entries handed out
    double orderSeconds = 0;      // the listing apart: the catalog ordered and indexed afterwards
};

ScanFigures scanThroughDialog(const Options& o) {
    // A short run first, so that the idle figure includes what any run of the program holds.
    test::runProgram(test::Script{}, benchMachine(o));
    ScanFigures f;
    Clock::time_point start;
    double programStart = 0, allStart = 0;
    long switchesStart = 0;
    test::Script script;
    script.type(" ").type("FS");
    script.act([&] {
        f.idleRssKb = statusKb("VmRSS:");
        resetPeak();
        start = Clock::now();
        programStart = threadSeconds();
        switchesStart = bench::threadSwitches();
        allStart = processSeconds();
    });
    script.type("C");
    script.act([&] {  // at "press any key": the catalog is built
        f.seconds = seconds(Clock::now() - start);
        f.programSeconds = threadSeconds() - programStart;
        f.programSwitches = bench::threadSwitches() - switchesStart;
        f.allSeconds = processSeconds() - allStart;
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
// scan lists it (every entry, asked whether it is a directory), each file put in the catalog by
// its directory's place in the breadth-first order; then, timed apart, the catalog work after
// the listing: the catalog ordered and its lookup tree built, as at the scan's end.
ScanFigures listTree(const Options& o) {
    ScanFigures f;
    std::string error;
    if (!platform::configureMachine(benchMachine(o), error)) return f;
    std::vector<std::string> directories{"C:\\"};
    Clock::time_point start = Clock::now();
    double programStart = threadSeconds(), allStart = processSeconds();
    for (std::size_t i = 0; i < directories.size(); ++i) {
        platform::SearchRecord record;
        for (auto code = platform::findFirst(directories[i] + "*.*", 63, record); code == platform::kDosOk;
             code = platform::findNext(record)) {
            ++f.entries;
            std::string_view name = record.name.view();
            if (!record.isDirectory()) {
                catalog::collectFile(name, static_cast<catalog::DirIndex>(i));
            } else if (name != "." && name != "..") {
                directories.push_back(directories[i] + std::string(name) + "\\");
            }
        }
    }
    f.seconds = seconds(Clock::now() - start);
    f.programSeconds = threadSeconds() - programStart;
    f.allSeconds = processSeconds() - allStart;
    f.readAhead = platform::readAheadListingsTaken();
    f.catalogRecords = catalog::catalogEnd - catalog::catalogHead;
    start = Clock::now();
    catalog::sortCatalog();
    catalog::buildIndex(catalog::distinctNameCount);
    f.orderSeconds = seconds(Clock::now() - start);
    catalog::releaseCatalogChain();
    return f;
}

int profile(const Options& o) {
    for (int run = 0; run < o.runs; ++run) {
        if (o.profile == "listing") {
            ScanFigures listing = listTree(o);
            std::printf("listing      %.3f s (processor %.3f s on the program's thread, %.3f s in all), %ld entries, "
                        "%u listings read ahead; ordering %.3f s\n",
                        listing.seconds, listing.programSeconds, listing.allSeconds, listing.entries,
                        listing.readAhead, listing.orderSeconds);
        } else {
            ScanFigures scan = scanThroughDialog(o);
            std::printf("scan         %.3f s (processor %.3f s on the program's thread, %ld switches of it, %.3f s in "
                        "all), %ld files, %u listings read ahead; %ld kB at the start, %ld kB at peak\n",
                        scan.seconds, scan.programSeconds, scan.programSwitches, scan.allSeconds,
                        scan.catalogRecords, scan.readAhead,
                        scan.idleRssKb, scan.peakKb);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: scan_bench [--tree DIR] [--dirs N] [--files N] [--repeat F] [--mktree PATH] "
                             "[--max-dirs N] [--runs N] [--big] [--profile scan|listing]\n");
        return 2;
    }
    struct stat st {};
    if (stat(o.tree.c_str(), &st) != 0 && !makeTree(o)) return 1;
    if (!o.profile.empty()) return profile(o);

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

    bench::BareLister lister;
    const unsigned listerThreads = bench::affinityCores();
    const unsigned readAheadThreads = platform::workerCount();
    std::vector<double> listerCpu, checkedTimes, checkedFewerTimes;
    bool checkedListedAll = true;  // the checked lister found what the bare one did
    auto timeChecked = [&](unsigned threads, const bench::ListerCounts& bare) {
        Clock::time_point start = Clock::now();
        const bench::ListerCounts counts = lister.run(o.tree, threads, true);
        const double took = seconds(Clock::now() - start);
        checkedListedAll = checkedListedAll && counts.directories == bare.directories && counts.entries == bare.entries;
        return took;
    };
    auto timeLister = [&] {
        Clock::time_point start = Clock::now();
        double allStart = processSeconds();
        bench::ListerCounts counts = lister.run(o.tree, listerThreads);
        double took = seconds(Clock::now() - start);
        listerCpu.push_back(processSeconds() - allStart);
        return std::pair{took, counts};
    };
    for (Tool& tool : tools) timeCommand(tool.command);  // the tree in the cache for every side
    const bench::ListerCounts listed = timeLister().second;
    listerCpu.clear();
    std::vector<double> listerTimes, scanTimes, scanProgramTimes, scanAllTimes, listingTimes, programTimes, orderTimes, perFile;
    ScanFigures scan, listing;
    for (int run = 0; run < o.runs; ++run) {
        listerTimes.push_back(timeLister().first);
        checkedTimes.push_back(timeChecked(listerThreads, listed));
        checkedFewerTimes.push_back(timeChecked(readAheadThreads, listed));
        for (Tool& tool : tools) tool.times.push_back(timeCommand(tool.command));
        scan = bench::inChild<ScanFigures>([&o] { return scanThroughDialog(o); });
        listing = bench::inChild<ScanFigures>([&o] { return listTree(o); });
        scanTimes.push_back(scan.seconds);
        scanProgramTimes.push_back(scan.programSeconds);
        scanAllTimes.push_back(scan.allSeconds);
        listingTimes.push_back(listing.seconds);
        programTimes.push_back(listing.programSeconds);
        orderTimes.push_back(listing.orderSeconds);
        perFile.push_back(scan.catalogRecords > 0 ? static_cast<double>(scan.peakKb - scan.idleRssKb) * 1024.0 /
                                                        static_cast<double>(scan.catalogRecords)
                                                  : 0);
    }

    const bool fewDirectories = scan.directories <= platform::kDefaultDirectoryLimit + 1;
    const double listerMedian = spreadOf(listerTimes).median;
    const double scanMedian = spreadOf(scanTimes).median;
    const double listingMedian = spreadOf(listingTimes).median;
    const double orderMedian = spreadOf(orderTimes).median;
    std::printf("tree         %s\n", o.tree.c_str());
    std::printf("catalog      %ld directories, %ld files, %u listings read ahead (directory limit %d)\n",
                scan.directories, scan.catalogRecords, scan.readAhead, o.maxDirs);
    std::printf("runs         %d, warm cache; median [lowest - highest]\n", o.runs);
    printTimes("lister", listerTimes);
    std::printf("  getdents64 and d_type alone, %u threads (the cores this process may use): %ld directories, "
                "%ld entries\n",
                listerThreads, listed.directories, listed.entries);
    printTimes("  processor", listerCpu);
    std::printf("  of all its threads\n");
    printTimes("  checked", checkedTimes);
    std::printf("  = %.2f x the lister: each directory opened by its path beneath the root, its times and its "
                "subdirectories' identities asked (the read-ahead's checks)\n",
                spreadOf(checkedTimes).median / listerMedian);
    printTimes("  checked", checkedFewerTimes);
    std::printf("  = %.2f x the lister: the same with %u threads, as many as the read-ahead's workers start with\n",
                spreadOf(checkedFewerTimes).median / listerMedian, readAheadThreads);
    if (!checkedListedAll) std::printf("  the checked lister did not list every directory and entry the bare one did\n");
    for (const Tool& tool : tools) {
        printTimes(tool.name, tool.times);
        std::printf("  = %.2f x the lister\n", spreadOf(tool.times).median / listerMedian);
    }
    for (const std::string& tool : missing) std::printf("not installed: %s\n", tool.c_str());
    printTimes("scan", scanTimes);
    std::printf("  = %.2f x the lister   (goal: at most %.2f x)\n", scanMedian / listerMedian, fewDirectories ? 1.3 : 1.5);
    printTimes("  of which", scanProgramTimes);
    std::printf("  processor time of the program's thread\n");
    printTimes("  processor", scanAllTimes);
    std::printf("  of all threads, the file services' workers included\n");
    printTimes("  listing", listingTimes);
    std::printf("  the file services alone, %ld entries, %u listings read ahead; the rest %.3f s\n",
                listing.entries, listing.readAhead, scanMedian - listingMedian);
    printTimes("  of which", programTimes);
    std::printf("  processor time of the program's thread while listing\n");
    printTimes("  ordering", orderTimes);
    std::printf("  the catalog work after the listing: %.1f ns a file\n",
                listing.catalogRecords > 0 ? orderMedian * 1e9 / static_cast<double>(listing.catalogRecords) : 0.0);
    Spread memory = spreadOf(perFile);
    std::printf("per file     %.1f bytes at peak  [%.1f - %.1f]   (goal: at most %d)\n", memory.median, memory.lowest,
                memory.highest, fewDirectories ? 48 : 64);
    return 0;
}
