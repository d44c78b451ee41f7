// Drive scan benchmark: scans a large tree through the real Drive Selection dialog on the
// scripted host and prints, from the same run, the scan's wall time beside that of
// `find DIR -printf '%f\n'` over the same tree, and the resident memory the catalog costs per
// file at its peak.
//
//   scan_bench [--tree DIR] [--dirs N] [--files N] [--repeat F] [--mktree PATH] [--max-dirs N]
//
// Without --tree the tree is /tmp/zelkor-scan-bench-N-N, made with mktree when it is not there
// yet. Goals: the scan at most 1.3 times find's time, at most 128 bytes per file at peak.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalog/records.h"
#include "platform/disk/disk.h"
#include "platform/disk/listing/readahead.h"
#include "platform/machine/machine_setup.h"
#include "support/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zelkor;

// A field of /proc/self/status in kB, e.g. "VmHWM:" or "VmRSS:".
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    }
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double timeCommand(const std::string& command) {
    Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "scan_bench: '%s' failed\n", command.c_str());
    return seconds(Clock::now() - start);
}

struct Options {
    std::string tree, mktree = "/work/shared/tools/mktree", repeat = "0.2";
    long dirs = 499, files = 1000000;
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
        else return false;
    }
    if (argc % 2 == 0) return false;
    if (o.tree.empty()) {
        o.tree = "/tmp/zelkor-scan-bench-" + std::to_string(o.dirs) + "-" + std::to_string(o.files);
    }
    return true;
}

struct ScanFigures {
    double seconds = 0;
    long idleRssKb = 0, idlePeakKb = 0, peakKb = 0, afterRssKb = 0;
    long catalogRecords = 0;
    int directories = 0;
    std::uint32_t readAhead = 0;  // listings the scan took from the read-ahead
};

ScanFigures scanThroughDialog(const Options& o) {
    ScanFigures f;
    Clock::time_point start;
    test::Script script;
    script.type(" ").type("FS");
    script.act([&] {
        f.idleRssKb = statusKb("VmRSS:");
        resetPeak();
        f.idlePeakKb = statusKb("VmHWM:");
        start = Clock::now();
    });
    script.type("C");
    script.act([&] {  // at "press any key": the catalog is built
        f.seconds = seconds(Clock::now() - start);
        f.peakKb = statusKb("VmHWM:");
        f.afterRssKb = statusKb("VmRSS:");
        f.catalogRecords = catalog::catalogEnd - catalog::catalogHead;
        f.directories = catalog::dirCount + 1;
        f.readAhead = platform::readAheadListingsTaken();
    });
    script.type(" ");
    test::runProgram(script, benchMachine(o));
    return f;
}

// The file services' share: the same tree listed breadth-first on a fresh machine the way the
// scan lists it (every entry, asked whether it is a directory), with no catalog work.
double listTree(const std::string& tree, long& entries) {
    platform::MachineSetup setup = test::machineWith(false, {{'C', tree}});
    std::string error;
    if (!platform::configureMachine(setup, error)) return 0;
    std::vector<std::string> directories{"C:\\"};
    entries = 0;
    Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < directories.size(); ++i) {
        platform::SearchRecord record;
        for (auto code = platform::findFirst(directories[i] + "*.*", 63, record); code == platform::kDosOk;
             code = platform::findNext(record)) {
            ++entries;
            std::string_view name = record.name.view();
            if (record.isDirectory() && name != "." && name != "..") {
                directories.push_back(directories[i] + std::string(name) + "\\");
            }
        }
    }
    return seconds(Clock::now() - start);
}

struct Listing {
    double seconds;
    long entries;
};

// Lists in a child process, so that what the listing leaves on the heap does not count in the
// scan's memory figures.
Listing listingApart(const std::string& tree) {
    Listing result{0, 0};
    int channel[2];
    if (pipe(channel) != 0) return result;
    pid_t child = fork();
    if (child == 0) {
        Listing measured{};
        measured.seconds = listTree(tree, measured.entries);
        ssize_t written = write(channel[1], &measured, sizeof measured);
        _exit(written == sizeof measured ? 0 : 1);
    }
    close(channel[1]);
    if (child > 0 && read(channel[0], &result, sizeof result) != sizeof result) result = Listing{0, 0};
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: scan_bench [--tree DIR] [--dirs N] [--files N] [--repeat F] [--mktree PATH] [--max-dirs N]\n");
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

    // A short run first, so that the idle figure includes what any run of the program holds.
    test::runProgram(test::Script{}, benchMachine(o));

    std::string find = "find '" + o.tree + "' -printf '%f\\n' > /dev/null";
    timeCommand(find);  // brings the directories into the cache for both
    double findSeconds = timeCommand(find);
    Listing listing = listingApart(o.tree);
    ScanFigures scan = scanThroughDialog(o);
    double findAgain = timeCommand(find);
    double findBest = findAgain < findSeconds ? findAgain : findSeconds;

    long files = scan.catalogRecords;
    double perFile =
        files > 0 ? static_cast<double>(scan.peakKb - scan.idleRssKb) * 1024.0 / static_cast<double>(files) : 0;
    std::printf("tree          %s\n", o.tree.c_str());
    std::printf("catalog       %d directories, %ld files, %u listings read ahead\n", scan.directories, files,
                scan.readAhead);
    std::printf("find          %.3f s (best of two)\n", findBest);
    std::printf("scan          %.3f s  = %.2f x find   (goal: at most 1.30 x)\n", scan.seconds,
                scan.seconds / findBest);
    std::printf("  of which   %.3f s listing the %ld entries (file services alone, measured apart), %.3f s the rest\n",
                listing.seconds, listing.entries, scan.seconds - listing.seconds);
    std::printf("memory        idle %ld kB, peak %ld kB, after the scan %ld kB (peak before the scan %ld kB)\n",
                scan.idleRssKb, scan.peakKb, scan.afterRssKb, scan.idlePeakKb);
    std::printf("per file      %.1f bytes at peak   (goal: at most 128)\n", perFile);
    return 0;
}
