// Deletion benchmark: erases a tagged list through the real File Deletion dialog on the scripted
// host and prints, from the same run, its wall time beside the host's own tools over a tree of
// the same kind, and the file system it ran on:
//   - erase: a plain erase of a list of N files (default 100,000 over 499 directories) beside
//     `xargs rm -f` over the same files' paths (goal: at most 0.7 times; the deletion erases up
//     to 64 files at a time);
//   - log: the same with --log, beside the same rounds of `xargs rm -f` (goal: at most 0.4
//     times);
//   - wipe: the secure wipe of each set of M files of K kB (default 1,000 of 1,024 kB and 20,000
//     of 1 kB) beside `shred -n 1 -u` over the same files (goals on ext4: at most 0.3 times for
//     the files of 1 MB, 0.08 times for those of 1 kB);
//   - trash: the same list of N files moved into the trash with --trash, and with --trash --log,
//     beside `xargs rm -f` and beside `xargs trash-put` (where trash-cli is installed) over
//     trees of the same kind, each with a home trash of its own under --base.
// The dialog is timed from the answer to "delete (y/n)" to its "press any key".
//
//   delete_bench [--base DIR] [--files N] [--dirs N] [--max-dirs N] [--wipe M:K]...
//                [--parts erase,log,wipe,trash] [--mktree PATH] [--runs R] [--keep]
//
// --max-dirs is the program's directory limit: 1,000,000 by default for a tree of more than 499
// directories, as the deletion of a big drive needs. The erases and the wipes run R rounds
// (default 5). In each round every side gets a tree of the same kind made afresh under --base
// (default /tmp/zelkor-delete-bench), synced to the disk and read into the cache just before it
// is timed, and the sides take turns at going first. Each figure is the median of the rounds
// with the lowest and the highest, and the time per file; the ratio is that of the medians, with
// the lowest and highest ratio of one round. The trash part runs once, beside the erase's
// median. Every side's files are erased by its own round; what is left is removed at the end
// unless --keep.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "search/list_store.h"
#include "figures.h"
#include "support/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zelkor;
namespace fs = std::filesystem;

using bench::seconds;

bool run(const std::string& command) {
    if (std::system(command.c_str()) == 0) return true;
    std::fprintf(stderr, "delete_bench: '%s' failed\n", command.c_str());
    return false;
}

double timeCommand(const std::string& command) {
    Clock::time_point start = Clock::now();
    run(command);
    return seconds(Clock::now() - start);
}

// What a command prints, its last line end taken off.
std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct WipeSet {
    long files, kb;
};

struct Options {
    std::string base = "/tmp/zelkor-delete-bench", mktree = "/work/shared/tools/mktree";
    long files = 100000, dirs = 499, runs = 5;
    std::int32_t maxDirs = 0;  // 0: by the tree's directories
    std::vector<WipeSet> wipes;
    std::string parts = "erase,log,wipe,trash";
    bool keep = false;

    bool part(const std::string& name) const { return ("," + parts + ",").find("," + name + ",") != std::string::npos; }
};

bool parseWipe(const std::string& value, std::vector<WipeSet>& wipes) {
    WipeSet set{};
    char colon = 0;
    std::istringstream in(value);
    if (!(in >> set.files >> colon >> set.kb) || colon != ':' || set.files <= 0 || set.kb <= 0) return false;
    wipes.push_back(set);
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--keep") {
            o.keep = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (option == "--base") o.base = value;
        else if (option == "--files") o.files = std::atol(value.c_str());
        else if (option == "--dirs") o.dirs = std::atol(value.c_str());
        else if (option == "--max-dirs") o.maxDirs = static_cast<std::int32_t>(std::atol(value.c_str()));
        else if (option == "--wipe") {
            if (!parseWipe(value, o.wipes)) return false;
        }
        else if (option == "--parts") o.parts = value;
        else if (option == "--mktree") o.mktree = value;
        else if (option == "--runs") o.runs = std::atol(value.c_str());
        else return false;
    }
    if (o.wipes.empty()) o.wipes = {{1000, 1024}, {20000, 1}};
    if (o.maxDirs == 0) o.maxDirs = o.dirs > platform::kDefaultDirectoryLimit ? 1000000 : platform::kDefaultDirectoryLimit;
    return o.files > 0 && o.dirs > 0 && o.runs > 0 && o.maxDirs > 0 && o.maxDirs <= 1000000;
}

// Whether the file system of dir has the inodes for a tree of files and directories (a tree
// at a time: every side's work erases its own tree's files), with a tenth to spare; says why
// not.
bool roomForTree(const std::string& dir, long files, long dirs) {
    struct statvfs fs {};
    if (statvfs(dir.c_str(), &fs) != 0) return true;  // nothing known: the host says so itself
    const double needed = 1.1 * static_cast<double>(files + dirs);
    if (static_cast<double>(fs.f_favail) >= needed) return true;
    std::printf("skipped: %s has %llu free inodes, a tree of %ld files and %ld directories needs %.0f\n", dir.c_str(),
                static_cast<unsigned long long>(fs.f_favail), files, dirs, needed);
    return false;
}

long countFiles(const std::string& tree) {
    long n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// M files of K kB spread over directories of 50 files with 8.3 names, written and synced to the
// disk.
void makeWipeTree(const std::string& tree, long files, long kb) {
    std::vector<char> data(static_cast<std::size_t>(kb) * 1024);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const long perDirectory = 50;
    for (long i = 0; i < files; ++i) {
        std::string dir = tree + "/D" + std::to_string(i / perDirectory);
        fs::create_directories(dir);
        char name[32];
        std::snprintf(name, sizeof name, "/F%05ld.DAT", i % 100000);
        int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            std::fprintf(stderr, "delete_bench: cannot write %s%s\n", dir.c_str(), name);
        }
        close(fd);
    }
}

struct DialogFigures {
    double seconds = 0;
    double programSeconds = 0;  // the processor time of the program's thread meanwhile
    long listed = 0;
};

platform::MachineSetup benchMachine(const Options& o) {
    platform::MachineSetup setup = test::machineWith(false);
    setup.directoryLimit = o.maxDirs;
    return setup;
}

// Scans drive C, puts every catalogued file into list A and tags it, optionally sets secure
// mode, and answers Y in the File Deletion dialog, on the machine given (drive C is the tree).
DialogFigures eraseThroughDialog(const std::string& tree, bool secure, platform::MachineSetup setup) {
    DialogFigures f;
    Clock::time_point start;
    double programStart = 0;
    test::Script script;
    script.type(" ").type("FSC").type(" ");
    script.act([&] {
        search::InsertionPoint point;
        for (const catalog::CatalogEntry* e = catalog::catalogHead; e != catalog::catalogEnd; ++e) {
            search::addToList(*e, 1, point);
            ++f.listed;
        }
        catalog::listTagged[1] = 1;
    });
    if (secure) script.type("FMS").escape().escape();
    script.type("FD");
    script.act([&] {  // at "delete (y/n)"
        start = Clock::now();
        programStart = bench::threadSeconds();
    });
    script.type("Y");
    script.act([&] {  // at "press any key"
        f.seconds = seconds(Clock::now() - start);
        f.programSeconds = bench::threadSeconds() - programStart;
    });
    script.escape().escape();
    test::exitFromMenuBar(script);
    setup.driveDirectory[3] = tree;
    test::RunResult result = test::runProgram(script, setup);
    if (!result.finished) std::fprintf(stderr, "delete_bench: the run stopped: %s\n", result.stopReason.c_str());
    return f;
}

// One side of a comparison: how its tree is made, and how long its work on that tree takes.
struct Side {
    std::string tree;
    std::function<void(const std::string&)> make;
    std::function<double(const std::string&)> time;
    std::vector<double> times;
};

// Each round makes every side's tree afresh just before the side is timed, syncs it and reads
// it into the cache; the sides take turns at going first (round r starts with side r, and with
// two sides the second goes first in every other round). Each side's work erases its tree's
// files, so that no more than one tree holds its files at a time.
void runRounds(long runs, const std::vector<Side*>& sides) {
    for (long round = 0; round < runs; ++round) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Side* side = sides[(static_cast<std::size_t>(round) + i) % sides.size()];
            std::error_code ignored;
            fs::remove_all(side->tree, ignored);
            side->make(side->tree);
            run("sync");
            run("find '" + side->tree + "' > /dev/null");
            side->times.push_back(side->time(side->tree));
        }
    }
}

// The program's rounds beside their wall times: the last run's figures, what it left, and the
// processor time of the program's thread in each.
struct ProgramRounds {
    DialogFigures last;
    long left = 0;
    std::vector<double> threadTimes;

    double add(const DialogFigures& run, const std::string& tree) {
        last = run;
        left = countFiles(tree);
        threadTimes.push_back(run.programSeconds);
        return run.seconds;
    }
};

// goal 0: a figure with no goal.
void report(const char* what, const Side& program, const ProgramRounds& rounds, const char* toolName,
            const Side& tool, double goal) {
    bench::printTimes(what, program.times);
    const double perFile = bench::spreadOf(program.times).median / static_cast<double>(std::max(1L, rounds.last.listed));
    std::printf("  (%ld files listed, %ld left; %.2f us a file)\n", rounds.last.listed, rounds.left, perFile * 1e6);
    bench::printTimes("  of which", rounds.threadTimes);
    std::printf("  processor time of the program's thread\n");
    bench::printTimes(("  " + std::string(toolName)).c_str(), tool.times);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < program.times.size(); ++i) ratios.push_back(program.times[i] / tool.times[i]);
    bench::Spread ratio = bench::spreadOf(ratios);
    std::printf("\n  = %.2f x [%.2f - %.2f]", bench::spreadOf(program.times).median / bench::spreadOf(tool.times).median,
                ratio.lowest, ratio.highest);
    if (goal > 0) std::printf("   (goal: at most %.2f x)", goal);
    std::printf("\n");
    std::fflush(stdout);
}

void reportOnce(const char* what, const DialogFigures& program, long left, const char* tool, double toolSeconds) {
    std::printf("%-14s program %.3f s (%ld files listed, %ld left)   %s %.3f s   = %.2f x\n", what, program.seconds,
                program.listed, left, tool, toolSeconds, program.seconds / toolSeconds);
}

// The trash: the program with --trash, and with --trash --log, beside the median of the erase's
// `xargs rm -f` and beside `xargs trash-put` over a tree of the same kind.
void trashPart(const Options& o, const std::string& counts, double rmSeconds) {
    const std::string trashProgram = o.base + "/trash-program", loggedProgram = o.base + "/trash-logged";
    const std::string trashTool = o.base + "/trash-put";
    for (const std::string& tree : {trashProgram, loggedProgram}) {
        if (!run("python3 " + o.mktree + " " + tree + counts + " > /dev/null")) return;
    }
    run("find '" + o.base + "' > /dev/null");
    platform::MachineSetup setup = benchMachine(o);
    setup.trash = true;
    setup.homeTrash = o.base + "/data-program/Trash";
    DialogFigures trashed = eraseThroughDialog(trashProgram, false, setup);
    reportOnce("trash", trashed, countFiles(trashProgram), "xargs rm -f", rmSeconds);
    setup.homeTrash = o.base + "/data-logged/Trash";
    setup.logFile = o.base + "/trash.log";
    DialogFigures logged = eraseThroughDialog(loggedProgram, false, setup);
    reportOnce("trash + log", logged, countFiles(loggedProgram), "xargs rm -f", rmSeconds);
    if (std::system("command -v trash-put > /dev/null") != 0) {
        std::printf("trash-put is not installed: no figure beside it\n");
        return;
    }
    if (!run("python3 " + o.mktree + " " + trashTool + counts + " > /dev/null")) return;
    const std::string paths = o.base + "/trash-put.paths";
    run("find '" + trashTool + "' -type f > '" + paths + "'");
    run("find '" + o.base + "' > /dev/null");
    double putSeconds = timeCommand("XDG_DATA_HOME='" + o.base + "/data-tool' xargs -d '\\n' trash-put < '" + paths + "'");
    std::printf("%-14s program %.3f s   trash-put %.3f s   = %.2f x\n", "trash", trashed.seconds, putSeconds,
                trashed.seconds / putSeconds);
}

// The erase's rounds, and the same with the log, beside the same rounds of `xargs rm -f`; the
// median of rm's rounds, or 0 when neither ran.
double erasePart(const Options& o, const std::string& counts) {
    const bool plain = o.part("erase"), logging = o.part("log");
    if (!plain && !logging) return 0;
    const std::string paths = o.base + "/erase-rm.paths";
    auto makeTree = [&](const std::string& tree) { run("python3 " + o.mktree + " " + tree + counts + " > /dev/null"); };
    Side rm{o.base + "/erase-rm",
            [&](const std::string& tree) {
                makeTree(tree);
                run("find '" + tree + "' -type f > '" + paths + "'");
            },
            [&](const std::string&) { return timeCommand("xargs -d '\\n' rm -f < '" + paths + "'"); },
            {}};
    ProgramRounds eraseRounds;
    Side erase{o.base + "/erase-program", makeTree, [&](const std::string& tree) {
                   return eraseRounds.add(eraseThroughDialog(tree, false, benchMachine(o)), tree);
               },
               {}};
    ProgramRounds loggedRounds;
    platform::MachineSetup loggingMachine = benchMachine(o);
    loggingMachine.logFile = o.base + "/erase.log";
    Side logged{o.base + "/erase-logged", makeTree, [&](const std::string& tree) {
                    std::error_code ignored;
                    fs::remove(loggingMachine.logFile, ignored);
                    return loggedRounds.add(eraseThroughDialog(tree, false, loggingMachine), tree);
                },
                {}};
    std::vector<Side*> sides{&rm};
    if (plain) sides.push_back(&erase);
    if (logging) sides.push_back(&logged);
    runRounds(o.runs, sides);
    if (plain) report("erase", erase, eraseRounds, "xargs rm -f", rm, 0.7);
    if (logging) report("erase + log", logged, loggedRounds, "xargs rm -f", rm, 0.4);
    std::error_code ignored;
    if (!o.keep) {
        for (Side* side : sides) fs::remove_all(side->tree, ignored);
    }
    return bench::spreadOf(rm.times).median;
}

void wipePart(const Options& o, const WipeSet& set) {
    ProgramRounds wipeRounds;
    auto makeWipe = [&](const std::string& tree) { makeWipeTree(tree, set.files, set.kb); };
    Side shred{o.base + "/wipe-shred", makeWipe, [](const std::string& tree) {
                   return timeCommand("find '" + tree + "' -type f -print0 | xargs -0 shred -n 1 -u");
               },
               {}};
    Side wipe{o.base + "/wipe-program", makeWipe, [&](const std::string& tree) {
                  return wipeRounds.add(eraseThroughDialog(tree, true, benchMachine(o)), tree);
              },
              {}};
    runRounds(o.runs, {&shred, &wipe});
    const std::string what = "wipe " + std::to_string(set.files) + " x " + std::to_string(set.kb) + " kB";
    const double goal = set.kb >= 1024 ? 0.3 : set.kb <= 1 ? 0.08 : 0;
    report(what.c_str(), wipe, wipeRounds, "shred -n 1 -u", shred, goal);
    std::error_code ignored;
    if (!o.keep) {
        fs::remove_all(shred.tree, ignored);
        fs::remove_all(wipe.tree, ignored);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: delete_bench [--base DIR] [--files N] [--dirs N] [--max-dirs N] [--wipe M:K]... "
                             "[--parts erase,log,wipe,trash] [--mktree PATH] [--runs R] [--keep]\n");
        return 2;
    }
    std::error_code ignored;
    fs::remove_all(o.base, ignored);
    fs::create_directories(o.base);
    const std::string counts =
        " --dirs " + std::to_string(o.dirs) + " --files " + std::to_string(o.files) + " --seed 7";
    const std::string type = output("findmnt -no FSTYPE -T '" + o.base + "'");
    const std::string fileSystem =
        type.empty() ? "an unknown file system" : type + " (" + output("findmnt -no SOURCE -T '" + o.base + "'") + ")";
    std::printf("on %s, under %s; %ld files over %ld directories, --max-dirs %d; runs %ld, each side on a tree made "
                "afresh and read into the cache, the sides taking turns; median [lowest - highest]\n",
                fileSystem.c_str(), o.base.c_str(), o.files, o.dirs, o.maxDirs, o.runs);
    std::fflush(stdout);

    const bool room = (!o.part("erase") && !o.part("log") && !o.part("trash")) || roomForTree(o.base, o.files, o.dirs);
    double rmSeconds = room ? erasePart(o, counts) : 0;
    if (o.part("wipe")) {
        for (const WipeSet& set : o.wipes) wipePart(o, set);
    }
    if (o.part("trash") && room) {
        if (rmSeconds == 0) std::printf("trash: beside no `xargs rm -f` (add the part erase or log)\n");
        else trashPart(o, counts, rmSeconds);
    }

    if (!o.keep) fs::remove_all(o.base, ignored);
    return 0;
}
