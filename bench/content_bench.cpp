// Content check benchmark: the scan and Duplicates with --same-content through the real dialogs
// on the scripted host, beside `jdupes -r -q` and `rdfind -dryrun true` over the same tree in the
// same run; two files of 1 GiB compared beside `cmp`; the memory the search takes beyond the scan;
// and how soon a break ends a search.
//
//   content_bench [--tree DIR] [--big DIR] [--rounds N] [--no-big] [--zelkor-only] [--short-names]
//
// The tree (default /tmp/zelkor-content-bench) is made from a fixed seed when it is not there
// yet, and kept for the next run: 50,000 files in 1,040 directories, most under 64 KB, a few up
// to 64 MB; a third of them have copies of the same name elsewhere, and some of those copies
// differ in one byte at the start, in the middle or at the end. Each side runs once to warm the
// cache, then N rounds (default 5) in turn; each figure is the median of the rounds with the
// lowest and the highest. Zelkor runs with --long-names, as on Linux one would (with DOS short
// names, --short-names, aliases such as PACKAG~1.JSO put files of different host names in one
// name run, and the search compares those too). It is timed from the drive letter that starts the scan to the
// "press any key" of Duplicates, each round in a child process of its own. Beside each time:
// the bytes the side read (its read calls, /proc/PID/io) and the files it opened to read them
// (Zelkor's own count; the peers' from one run under strace, where it is installed).
// Goals: at most 0.5 times jdupes's time; the search's peak resident size at most 64 MB above
// the size after the scan.
//
// The 1 GiB part (in --big, default /tmp/zelkor-content-big; skipped with the reason when the
// file system has less than 2.5 GiB free) times Duplicates alone over two identical files, and
// then over the two with their last byte different, beside `cmp` over the same files. Goal: at
// most 0.5 times cmp's time. Then a break 10 ms into the identical pair's comparison: the time
// from the break to the end of the run (the workers stopped, every file closed).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "figures.h"
#include "platform/disk/content/content_check.h"
#include "platform/machine/break_request.h"
#include "platform/scripted/scripted_host.h"
#include "support/host_overlay.h"
#include "support/program_run.h"

namespace {

using namespace zelkor;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using bench::seconds;

constexpr std::uint64_t kSeed = 20260517;
constexpr int kTopDirectories = 40, kSubdirectories = 25;
constexpr long kFiles = 50000;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

struct Options {
    std::string tree = "/tmp/zelkor-content-bench";
    std::string big = "/tmp/zelkor-content-big";
    int rounds = 5;
    bool noBig = false;
    bool zelkorOnly = false;  // no peers and no 1 GiB pair: for a profile of the search
    bool shortNames = false;  // the default mode's DOS short names instead of --long-names
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--short-names") {
            o.shortNames = true;
            continue;
        }
        if (option == "--no-big" || option == "--zelkor-only") {
            o.noBig = true;
            o.zelkorOnly = o.zelkorOnly || option == "--zelkor-only";
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (option == "--tree") o.tree = value;
        else if (option == "--big") o.big = value;
        else if (option == "--rounds") o.rounds = std::max(1, std::atoi(value.c_str()));
        else return false;
    }
    return true;
}

// ---- the tree -------------------------------------------------------------------------------

struct TreeCounts {
    long files = 0, directories = 0, names = 0, namesWithCopies = 0, copies = 0, alteredCopies = 0;
    long otherBytesOfAName = 0;  // files of a name with copies, of other contents and size
    std::uint64_t bytes = 0;
};

// Bytes of content id, so that one id always gives the same bytes.
void fillContent(std::uint64_t id, std::vector<char>& bytes, std::size_t size) {
    bytes.resize(size);
    std::uint64_t x = id * 0x9E3779B97F4A7C15ull + 1;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&bytes[i], &x, 8);
    }
    for (; i < size; ++i) bytes[i] = static_cast<char>(x >> (8 * (i % 8)));
}

bool writeFile(const std::string& path, const std::vector<char>& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return close(fd) == 0 && done == bytes.size();
}

// Most files under 64 KB, one in fifty from 64 KB to 1 MB, a few from 1 MB to 64 MB; each range
// spread evenly over the logarithm of the size.
std::size_t sampleSize(std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double r = unit(random);
    auto between = [&](double low, double high) {
        return static_cast<std::size_t>(std::exp(std::log(low) + unit(random) * (std::log(high) - std::log(low))));
    };
    if (r < 0.0006) return between(1 << 20, 64 << 20);
    if (r < 0.02) return between(64 << 10, 1 << 20);
    return between(16, 64 << 10);
}

std::string leafDirectory(std::mt19937_64& random) {
    int top = static_cast<int>(random() % kTopDirectories), sub = static_cast<int>(random() % kSubdirectories);
    char name[32];
    std::snprintf(name, sizeof name, "t%02d/s%02d", top, sub);
    return name;
}

TreeCounts makeTree(const std::string& root) {
    static const char* const kStems[] = {"index", "readme", "package", "util", "main", "config", "data",
                                         "report", "image", "notes", "test", "style"};
    static const char* const kExtensions[] = {".js", ".md", ".json", ".txt", ".c", ".h", ".png", ".css", ".dat", ".log"};
    std::mt19937_64 random(kSeed);
    TreeCounts counts;
    for (int t = 0; t < kTopDirectories; ++t) {
        for (int s = 0; s < kSubdirectories; ++s) {
            char name[32];
            std::snprintf(name, sizeof name, "/t%02d/s%02d", t, s);
            fs::create_directories(root + name);
        }
    }
    counts.directories = kTopDirectories * (kSubdirectories + 1) + 1;
    std::vector<char> bytes;
    std::uint64_t nextContent = 1;
    auto nameOf = [&](long n) {
        return std::string(kStems[random() % 12]) + std::to_string(n) + kExtensions[random() % 10];
    };
    auto put = [&](const std::string& path, std::uint64_t content, std::size_t size, long alterAt) {
        fillContent(content, bytes, size);
        if (alterAt >= 0) bytes[static_cast<std::size_t>(alterAt)] ^= 0x5A;
        if (!writeFile(root + "/" + path, bytes)) std::fprintf(stderr, "content_bench: cannot write %s\n", path.c_str());
        ++counts.files;
        counts.bytes += size;
    };
    // A third of the files: names with copies in two to four directories.
    long n = 0;
    while (counts.files < kFiles / 3) {
        int copies = random() % 10 < 7 ? 2 : (random() % 3 < 2 ? 3 : 4);
        std::string name = nameOf(n++);
        std::vector<std::string> dirs;
        while (static_cast<int>(dirs.size()) < copies) {
            std::string d = leafDirectory(random);
            if (std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
        }
        const std::uint64_t content = nextContent++;
        const std::size_t size = std::max<std::size_t>(sampleSize(random), 1);
        int altered = -1, other = -1;
        std::uint64_t kind = random() % 100;
        if (kind < 15) altered = 1 + static_cast<int>(random() % (copies - 1));  // one byte off
        else if (kind < 20) other = 1 + static_cast<int>(random() % (copies - 1));  // another file of the name
        ++counts.names;
        ++counts.namesWithCopies;
        for (int i = 0; i < copies; ++i) {
            std::string path = dirs[static_cast<std::size_t>(i)] + "/" + name;
            if (i == other) {
                put(path, nextContent++, std::max<std::size_t>(sampleSize(random), 1), -1);
                ++counts.otherBytesOfAName;
                continue;
            }
            long at = -1;
            if (i == altered) {
                std::uint64_t where = random() % 3;
                at = where == 0 ? 0 : where == 1 ? static_cast<long>(size / 2) : static_cast<long>(size - 1);
                ++counts.alteredCopies;
            }
            put(path, content, size, at);
            ++counts.copies;
        }
    }
    // The rest: names found once.
    while (counts.files < kFiles) {
        put(leafDirectory(random) + "/" + nameOf(n++), nextContent++, sampleSize(random), -1);
        ++counts.names;
    }
    return counts;
}

bool readCounts(const std::string& file, TreeCounts& c) {
    std::ifstream in(file);
    return static_cast<bool>(in >> c.files >> c.directories >> c.names >> c.namesWithCopies >> c.copies >>
                             c.alteredCopies >> c.otherBytesOfAName >> c.bytes);
}

void writeCounts(const std::string& file, const TreeCounts& c) {
    std::ofstream(file) << c.files << ' ' << c.directories << ' ' << c.names << ' ' << c.namesWithCopies << ' '
                        << c.copies << ' ' << c.alteredCopies << ' ' << c.otherBytesOfAName << ' ' << c.bytes << '\n';
}

// ---- the peers ------------------------------------------------------------------------------

// The bytes a process read through its read calls so far (rchar of /proc/PID/io).
std::uint64_t bytesReadBy(const std::string& pid) {
    std::ifstream io("/proc/" + pid + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

struct CommandRun {
    double seconds = 0;
    std::uint64_t bytesRead = 0;
    int status = -1;
};

// Runs argv with its output thrown away, in directory; its time and what it read, asked of it
// once it has ended and before it is reaped.
CommandRun runCommand(const std::vector<std::string>& argv, const std::string& directory = "/tmp") {
    CommandRun result;
    Clock::time_point start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(directory.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    result.seconds = seconds(Clock::now() - start);
    result.bytesRead = bytesReadBy(std::to_string(child));
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The files below root a command opens to read, from one run under strace; -1 without strace.
long filesOpenedBy(const std::vector<std::string>& argv, const std::string& root) {
    if (!onPath("strace")) return -1;
    std::string trace = "/tmp/zelkor-content-bench.strace";
    std::vector<std::string> traced = {"strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace};
    traced.insert(traced.end(), argv.begin(), argv.end());
    runCommand(traced);
    std::ifstream in(trace);
    long opened = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"" + root + "/") == std::string::npos || line.find("O_DIRECTORY") != std::string::npos) continue;
        std::size_t equals = line.rfind(" = ");
        if (equals != std::string::npos && line.compare(equals + 3, 1, "-") != 0) ++opened;
    }
    std::remove(trace.c_str());
    return opened;
}

// ---- Zelkor ---------------------------------------------------------------------------------

struct ZelkorFigures {
    double scanSeconds = 0, searchSeconds = 0, searchThreadSeconds = 0;
    long afterScanKb = 0, peakKb = 0;
    std::uint64_t bytesRead = 0, checkBytes = 0, filesOpened = 0;
    long listed = 0;
    bool finished = false;
};

long listLength(int slot) {
    long n = 0;
    for (const catalog::FileEntry* e = catalog::listHead[slot]; e != nullptr; e = e->next) ++n;
    return n;
}

std::uint64_t ownBytesRead() { return bytesReadBy("self"); }

// Scan and Duplicates with --same-content, in a child process of its own.
ZelkorFigures runZelkor(const std::string& root, bool shortNames) {
    return bench::inChild<ZelkorFigures>([&root, shortNames] {
        ZelkorFigures f;
        Clock::time_point start, scanned;
        double threadAtScan = 0;
        std::uint64_t readBefore = 0;
        test::Script script;
        script.type(" ").type("FS").act([&] {
            readBefore = ownBytesRead();
            start = Clock::now();
        });
        script.type("C").act([&] {  // the scan's "press any key"
            scanned = Clock::now();
            f.afterScanKb = bench::statusKb("VmRSS:");
            bench::resetPeak();
            threadAtScan = bench::threadSeconds();
        });
        script.type(" ").type("SD").act([&] {  // Duplicates' "press any key"
            f.searchSeconds = seconds(Clock::now() - scanned);
            f.searchThreadSeconds = bench::threadSeconds() - threadAtScan;
            f.scanSeconds = seconds(scanned - start);
            f.peakKb = bench::statusKb("VmHWM:");
            f.bytesRead = ownBytesRead() - readBefore;
            f.checkBytes = platform::contentBytesRead();
            f.filesOpened = platform::contentFilesOpened();
            f.listed = listLength(1);
        });
        script.escape();
        test::exitFromMenuBar(script);
        platform::MachineSetup setup = test::machineWith(false, {{'C', root}});
        setup.sameContent = true;
        setup.longNames = !shortNames;
        setup.directoryLimit = platform::kLargestDirectoryLimit;
        f.finished = test::runProgram(script, setup).finished;
        return f;
    });
}

// ---- the 1 GiB pair -------------------------------------------------------------------------

// Lets a break arrive at the first write to the screen (the running counts) 10 ms after it is
// armed, as the break key would in the middle of the search, and tells when it came.
class BreakInTheSearch final : public test::HostOverlay {
public:
    void arm() {
        layOver();
        armed_ = Clock::now();
    }
    Clock::time_point broke() const { return broke_; }

    void screenTouched() override {
        HostOverlay::screenTouched();
        if (broken_ || Clock::now() - armed_ < std::chrono::milliseconds(10)) return;
        broken_ = true;
        broke_ = Clock::now();
        platform::breakArrived(130);
    }

private:
    Clock::time_point armed_, broke_;
    bool broken_ = false;
};

struct PairFigures {
    double searchSeconds = 0;
    long listed = 0;
    double breakMs = -1;
};

PairFigures comparePair(const std::string& root, bool withBreak) {
    return bench::inChild<PairFigures>([&root, withBreak] {
        PairFigures f;
        Clock::time_point start;
        BreakInTheSearch breaker;
        test::Script script;
        script.type(" ");
        test::scanDrive(script);
        script.type("S").act([&] {
            if (withBreak) breaker.arm();
            start = Clock::now();
        });
        script.type("D").act([&] {
            f.searchSeconds = seconds(Clock::now() - start);
            f.listed = listLength(1);
        });
        script.escape();
        test::exitFromMenuBar(script);
        platform::MachineSetup setup = test::machineWith(false, {{'C', root}});
        setup.sameContent = true;
        test::RunResult run = test::runProgram(script, setup);
        if (withBreak && run.status == 130) f.breakMs = 1000 * seconds(Clock::now() - breaker.broke());
        return f;
    });
}

bool makeBigPair(const std::string& root) {
    fs::create_directories(root + "/a");
    fs::create_directories(root + "/b");
    std::vector<char> bytes;
    fillContent(7, bytes, 64 << 20);
    for (const char* side : {"/a/BIG.BIN", "/b/BIG.BIN"}) {
        int fd = open((root + side).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        for (std::uint64_t done = 0; done < kGiB; done += bytes.size()) {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
                close(fd);
                return false;
            }
        }
        close(fd);
    }
    return true;
}

void flipLastByte(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    char c = 0;
    if (fd < 0 || pread(fd, &c, 1, kGiB - 1) != 1) return;
    c = static_cast<char>(c ^ 1);
    [[maybe_unused]] ssize_t n = pwrite(fd, &c, 1, kGiB - 1);
    close(fd);
}

void printSpread(const char* what, const std::vector<double>& times) {
    bench::printTimes(what, times);
    std::printf("\n");
}

void bigPair(const Options& o) {
    struct statvfs fsInfo {};
    fs::create_directories(fs::path(o.big).parent_path());
    if (statvfs(fs::path(o.big).parent_path().c_str(), &fsInfo) == 0 &&
        static_cast<std::uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize < 5 * kGiB / 2) {
        std::printf("\n1 GiB pair: skipped, less than 2.5 GiB free under %s\n",
                    fs::path(o.big).parent_path().c_str());
        return;
    }
    fs::remove_all(o.big);
    if (!makeBigPair(o.big)) {
        std::printf("\n1 GiB pair: skipped, the files could not be written in %s\n", o.big.c_str());
        fs::remove_all(o.big);
        return;
    }
    std::printf("\ntwo files of 1 GiB, warm cache (%d rounds):\n", o.rounds);
    const std::vector<std::string> cmp = {"cmp", o.big + "/a/BIG.BIN", o.big + "/b/BIG.BIN"};
    for (const char* kind : {"identical", "last byte differs"}) {
        if (std::string(kind) != "identical") flipLastByte(o.big + "/b/BIG.BIN");
        runCommand(cmp);
        comparePair(o.big, false);
        std::vector<double> ours, theirs;
        long listed = 0;
        for (int round = 0; round < o.rounds; ++round) {
            PairFigures f = comparePair(o.big, false);
            ours.push_back(f.searchSeconds);
            listed = f.listed;
            theirs.push_back(runCommand(cmp).seconds);
        }
        std::printf("  %s: listed %ld\n", kind, listed);
        printSpread("    zelkor", ours);
        printSpread("    cmp", theirs);
        std::printf("    ratio %.2f (goal at most 0.5)\n", bench::spreadOf(ours).median / bench::spreadOf(theirs).median);
    }
    flipLastByte(o.big + "/b/BIG.BIN");  // identical again
    std::vector<double> latencies;
    for (int round = 0; round < o.rounds; ++round) {
        double ms = comparePair(o.big, true).breakMs;
        if (ms >= 0) latencies.push_back(ms);
    }
    bench::Spread s = bench::spreadOf(latencies);
    std::printf("  a break 10 ms into the identical pair's search (%zu of %d rounds broke in time): the run ends"
                " %.2f ms after it [%.2f - %.2f]\n",
                latencies.size(), o.rounds, s.median, s.lowest, s.highest);
    fs::remove_all(o.big);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: content_bench [--tree DIR] [--big DIR] [--rounds N] [--no-big] [--zelkor-only] [--short-names]\n");
        return 2;
    }
    TreeCounts counts;
    const std::string countsFile = o.tree + ".counts";
    if (!fs::exists(o.tree) || !readCounts(countsFile, counts)) {
        std::printf("making the tree %s (seed %llu)\n", o.tree.c_str(), static_cast<unsigned long long>(kSeed));
        std::fflush(stdout);
        fs::remove_all(o.tree);
        counts = makeTree(o.tree);
        writeCounts(countsFile, counts);
    }
    std::printf("tree %s: %ld files (%.0f MB) in %ld directories; %ld names, %ld of them with copies elsewhere;\n"
                "  %ld files of those names alike in size and bytes but %ld that differ in one byte (start, middle"
                " or end),\n  and %ld of other bytes and size\n",
                o.tree.c_str(), counts.files, static_cast<double>(counts.bytes) / 1e6, counts.directories,
                counts.names, counts.namesWithCopies, counts.copies - counts.alteredCopies, counts.alteredCopies,
                counts.otherBytesOfAName);

    const bool jdupes = !o.zelkorOnly && onPath("jdupes"), rdfind = !o.zelkorOnly && onPath("rdfind");
    const std::vector<std::string> jdupesCommand = {"jdupes", "-r", "-q", o.tree};
    const std::vector<std::string> rdfindCommand = {"rdfind", "-dryrun", "true", o.tree};
    char scratch[] = "/tmp/zelkor-rdfind-XXXXXX";  // rdfind writes its results.txt where it runs
    if (mkdtemp(scratch) == nullptr) return 1;

    // Warm the cache, then the rounds in turn.
    runZelkor(o.tree, o.shortNames);
    if (jdupes) runCommand(jdupesCommand);
    if (rdfind) runCommand(rdfindCommand, scratch);
    std::vector<double> zelkorTimes, scanTimes, searchTimes, threadTimes, jdupesTimes, rdfindTimes;
    ZelkorFigures last;
    CommandRun jdupesRun, rdfindRun;
    long extraKb = 0;
    for (int round = 0; round < o.rounds; ++round) {
        last = runZelkor(o.tree, o.shortNames);
        if (!last.finished) {
            std::fprintf(stderr, "content_bench: the program's run did not finish\n");
            return 1;
        }
        zelkorTimes.push_back(last.scanSeconds + last.searchSeconds);
        scanTimes.push_back(last.scanSeconds);
        searchTimes.push_back(last.searchSeconds);
        threadTimes.push_back(last.searchThreadSeconds);
        extraKb = std::max(extraKb, last.peakKb - last.afterScanKb);
        if (jdupes) jdupesTimes.push_back((jdupesRun = runCommand(jdupesCommand)).seconds);
        if (rdfind) rdfindTimes.push_back((rdfindRun = runCommand(rdfindCommand, scratch)).seconds);
    }
    std::printf("\nscan + Duplicates --same-content%s, warm cache (%d rounds):\n",
                o.shortNames ? " with DOS short names" : " --long-names", o.rounds);
    printSpread("  zelkor", zelkorTimes);
    printSpread("    the scan", scanTimes);
    printSpread("    the search", searchTimes);
    printSpread("      its program thread's processor time", threadTimes);
    std::printf("    listed %ld files; read %.1f MB in %llu opens of files (%.1f MB in all its read calls)\n",
                last.listed, static_cast<double>(last.checkBytes) / 1e6,
                static_cast<unsigned long long>(last.filesOpened), static_cast<double>(last.bytesRead) / 1e6);
    auto peer = [&](const char* name, const std::vector<double>& times, const CommandRun& run,
                    const std::vector<std::string>& command) {
        if (times.empty()) {
            std::printf("  %s: not installed (scripts/install-deps.sh installs it)\n", name);
            return;
        }
        printSpread((std::string("  ") + name).c_str(), times);
        long opened = filesOpenedBy(command, o.tree);
        std::printf("    read %.1f MB in all its read calls; %s files opened\n", static_cast<double>(run.bytesRead) / 1e6,
                    opened < 0 ? "(strace not installed: no count of)" : std::to_string(opened).c_str());
        std::printf("    zelkor / %s: %.2f%s\n", name, bench::spreadOf(zelkorTimes).median / bench::spreadOf(times).median,
                    std::string(name) == "jdupes" ? " (goal at most 0.5)" : "");
    };
    peer("jdupes", jdupesTimes, jdupesRun, jdupesCommand);
    peer("rdfind", rdfindTimes, rdfindRun, rdfindCommand);
    std::printf("  memory: the search's peak resident size %.1f MB above the size after the scan (goal at most 64 MB)\n",
                static_cast<double>(extraKb) / 1024.0);
    fs::remove_all(scratch);

    if (!o.noBig) bigPair(o);
    return 0;
}
