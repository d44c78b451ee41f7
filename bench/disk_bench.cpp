// The disk file services against a large tree: the drive scan's listing of every directory,
// compared with find(1) over the same tree, its memory, and the erasing of many files.
//
//   disk_bench scan DIR [FILES DIRS]   makes the tree in DIR when it is not there, then times
//                                      the scan (breadth-first findFirst/findNext, mask 63)
//   disk_bench erase DIR [FILES DIRS [STEP]]  makes a tree, then erases every STEP-th file
//                                      (all by default) by its full path in name order, as the
//                                      deletion of a list does
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/drives.h"

using namespace zelkor::platform;

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::size_t heapInUse() { return mallinfo2().uordblks; }

// A mix of names as real trees hold them: short names, long names, names that clash.
std::string fileName(long i) {
    char name[64];
    switch (i % 4) {
        case 0: std::snprintf(name, sizeof name, "f%06ld.c", i); break;
        case 1: std::snprintf(name, sizeof name, "Report %ld final.docx", i); break;
        case 2: std::snprintf(name, sizeof name, "lib%ld.so.1", i); break;
        default: std::snprintf(name, sizeof name, "IMG_%04ld.JPG", i % 10000); break;
    }
    return name;
}

// dirs directories in a tree of fan-out 22 (the root counts as one), files spread evenly.
void makeTree(const std::string& top, long files, long dirs) {
    std::string marker = top + "/.made-" + std::to_string(files) + "-" + std::to_string(dirs);
    if (access(marker.c_str(), F_OK) == 0) return;
    std::printf("making %ld files in %ld directories under %s ...\n", files, dirs, top.c_str());
    std::fflush(stdout);
    mkdir(top.c_str(), 0755);
    std::vector<std::string> paths = {top};
    for (long d = 1; d < dirs; ++d) {
        std::string path = paths[static_cast<std::size_t>((d - 1) / 22)] + "/dir " + std::to_string(d);
        mkdir(path.c_str(), 0755);
        paths.push_back(path);
    }
    for (long i = 0; i < files; ++i) {
        std::string path = paths[static_cast<std::size_t>(i % dirs)] + "/" + fileName(i);
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    int fd = open(marker.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
}

struct ScanCount {
    long directories = 0;
    long files = 0;
};

// The drive scan's reading of the drive: breadth-first, 499 directories at most.
ScanCount scan(bool askAttributes, std::vector<std::string>* filePaths) {
    ScanCount count;
    std::deque<std::string> pending = {"C:\\"};
    while (!pending.empty()) {
        std::string path = pending.front();
        pending.pop_front();
        ++count.directories;
        SearchRecord record;
        for (std::int16_t code = findFirst(path + "*.*", 63, record); code == 0; code = findNext(record)) {
            if (record.name.view() == "." || record.name.view() == "..") continue;
            bool directory = askAttributes ? (record.attribute() & kAttrDirectory) != 0 : record.isDirectory();
            if (directory) {
                if (count.directories + static_cast<long>(pending.size()) < 500) pending.push_back(path + record.name.str() + "\\");
            } else {
                ++count.files;
                if (filePaths != nullptr) filePaths->push_back(path + record.name.str());
            }
        }
    }
    return count;
}

double timeFind(const std::string& top) {
    std::string command = "find '" + top + "' -printf '%f\\n' >/dev/null";
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) std::printf("find failed\n");
    return seconds(start);
}

void mapTree(const std::string& top) {
    unmapAllDrives();
    std::string error;
    if (!mapDrive(3, top, error)) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
}

int runScan(const std::string& top, long files, long dirs) {
    makeTree(top, files, dirs);
    timeFind(top);  // warm the caches
    double bestFind = 1e9;
    for (int i = 0; i < 3; ++i) bestFind = std::min(bestFind, timeFind(top));

    long baseKb = peakKilobytes();
    std::size_t baseHeap = heapInUse();
    mapTree(top);
    auto start = std::chrono::steady_clock::now();
    ScanCount first = scan(false, nullptr);
    double firstScan = seconds(start);
    std::size_t keptHeap = heapInUse() - baseHeap;
    long peakKb = peakKilobytes() - baseKb;

    double bestScan = 1e9;
    double bestStat = 1e9;
    for (int i = 0; i < 3; ++i) {
        mapTree(top);
        start = std::chrono::steady_clock::now();
        scan(false, nullptr);
        bestScan = std::min(bestScan, seconds(start));
        mapTree(top);
        start = std::chrono::steady_clock::now();
        scan(true, nullptr);
        bestStat = std::min(bestStat, seconds(start));
    }
    double perFile = 1.0 / static_cast<double>(first.files);
    std::printf("tree: %ld directories, %ld files listed\n", first.directories, first.files);
    std::printf("find -printf '%%f\\n':             %.3f s\n", bestFind);
    std::printf("scan, isDirectory():             %.3f s (%.2fx find; first run %.3f s)\n", bestScan,
                bestScan / bestFind, firstScan);
    std::printf("scan, attribute() of every entry: %.3f s (%.2fx find)\n", bestStat, bestStat / bestFind);
    std::printf("names kept for the run:          %.1f bytes per file\n", static_cast<double>(keptHeap) * perFile);
    std::printf("peak growth during the scan:     %.1f bytes per file\n", static_cast<double>(peakKb) * 1024 * perFile);
    return 0;
}

int runErase(const std::string& top, long files, long dirs, long step) {
    makeTree(top, files, dirs);
    mapTree(top);
    std::vector<std::string> paths;
    scan(false, &paths);
    // A result list is in name order, so consecutive files lie in different directories.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.rfind('\\')) < b.substr(b.rfind('\\'));
    });
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < paths.size(); i += static_cast<std::size_t>(step)) chosen.push_back(paths[i]);
    paths.swap(chosen);
    std::size_t baseHeap = heapInUse();
    auto start = std::chrono::steady_clock::now();
    long erased = 0;
    for (const std::string& path : paths) {
        if (eraseFile(path) == kDosOk) ++erased;
    }
    double took = seconds(start);
    std::printf("erased %ld of %zu files in %.3f s (%.1f us per file)\n", erased, paths.size(),
                took, took * 1e6 / static_cast<double>(paths.size()));
    std::printf("kept listings at the end: %.1f bytes per erased file\n",
                static_cast<double>(heapInUse() - baseHeap) / static_cast<double>(paths.size()));
    std::string marker = top + "/.made-" + std::to_string(files) + "-" + std::to_string(dirs);
    unlink(marker.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: disk_bench scan|erase DIR [FILES DIRS]\n");
        return 2;
    }
    std::string mode = argv[1];
    std::string top = argv[2];
    long files = argc > 3 ? std::atol(argv[3]) : (mode == "scan" ? 1000000 : 100000);
    long dirs = argc > 4 ? std::atol(argv[4]) : (mode == "scan" ? 499 : 50);
    long step = argc > 5 ? std::max(1L, std::atol(argv[5])) : 1;
    return mode == "scan" ? runScan(top, files, dirs) : runErase(top, files, dirs, step);
}
