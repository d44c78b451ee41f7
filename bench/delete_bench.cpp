// Deletion benchmark: erases a tagged list through the real File Deletion dialog on the scripted
// host and prints, from the same run, its wall time beside the host's own tools over a tree of
// the same kind:
//   - a plain erase of a list of N files (default 100,000 over 499 directories) beside
//     `xargs rm -f` over the same files' paths (goal: at most 0.7 times; the deletion erases up
//     to 64 files at a time), and the same with --log beside the same rounds of `xargs rm -f`;
//   - the secure wipe of M files of K kB (default 1,000 of 1,024 kB) beside
//     `shred -n 1 -u` over the same files (goal: at most 1.2 times);
//   - the same list of N files moved into the trash with --trash, and with --trash --log,
//     beside `xargs rm -f` and beside `xargs trash-put` (where trash-cli is installed) over
//     trees of the same kind, each with a home trash of its own under --base.
// The dialog is timed from the answer to "delete (y/n)" to its "press any key".
//
//   delete_bench [--base DIR] [--files N] [--dirs N] [--wipe-files M] [--wipe-kb K]
//                [--mktree PATH] [--runs R] [--keep] [--no-trash]
//
// The erases and the wipe run R rounds (default 5). In each round every side gets a tree of the
// same kind made afresh under --base (default /tmp/zelkor-delete-bench), synced to the disk and
// read into the cache just before it is timed, and the sides take turns at going first. Each
// figure is the median of the rounds with the lowest and the highest; the ratio is that of the
// medians, with the lowest and highest ratio of one round. The trash part runs once, beside
// the erase's median. The trees are removed at the end unless --keep.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

struct Options {
    std::string base = "/tmp/zelkor-delete-bench", mktree = "/work/shared/tools/mktree";
    long files = 100000, dirs = 499, wipeFiles = 1000, wipeKb = 1024, runs = 5;
    bool keep = false;
    bool trash = true;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--keep") {
            o.keep = true;
            continue;
        }
        if (option == "--no-trash") {
            o.trash = false;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (option == "--base") o.base = value;
        else if (option == "--files") o.files = std::atol(value.c_str());
        else if (option == "--dirs") o.dirs = std::atol(value.c_str());
        else if (option == "--wipe-files") o.wipeFiles = std::atol(value.c_str());
        else if (option == "--wipe-kb") o.wipeKb = std::atol(value.c_str());
        else if (option == "--mktree") o.mktree = value;
        else if (option == "--runs") o.runs = std::atol(value.c_str());
        else return false;
    }
    return o.files > 0 && o.dirs > 0 && o.wipeFiles > 0 && o.wipeKb > 0 && o.runs > 0;
}

long countFiles(const std::string& tree) {
    long n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// M files of K kB spread over a few directories of 8.3 names, written and synced to the disk.
void makeWipeTree(const std::string& tree, long files, long kb) {
    std::vector<char> data(static_cast<std::size_t>(kb) * 1024);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const long perDirectory = 50;
    for (long i = 0; i < files; ++i) {
        std::string dir = tree + "/D" + std::to_string(i / perDirectory);
        fs::create_directories(dir);
        char name[32];
        std::snprintf(name, sizeof name, "/F%05ld.DAT", i);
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

// Scans drive C, puts every catalogued file into list A and tags it, optionally sets secure
// mode, and answers Y in the File Deletion dialog, on the machine given (drive C is the tree).
DialogFigures eraseThroughDialog(const std::string& tree, bool secure,
                                 platform::MachineSetup setup = test::machineWith(false)) {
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
// two sides the second goes first in every other round).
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

// The program's rounds beside their wall times: the last run's figures, and the processor time
// of the program's thread in each.
struct ProgramRounds {
    DialogFigures last;
    std::vector<double> threadTimes;

    double add(const DialogFigures& run) {
        last = run;
        threadTimes.push_back(run.programSeconds);
        return run.seconds;
    }
};

// goal 0: a figure with no goal.
void report(const char* what, const Side& program, const ProgramRounds& rounds, long left, const char* toolName,
            const Side& tool, double goal) {
    bench::printTimes(what, program.times);
    std::printf("  (%ld files listed, %ld left)\n", rounds.last.listed, left);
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
    platform::MachineSetup setup = test::machineWith(false);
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

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: delete_bench [--base DIR] [--files N] [--dirs N] [--wipe-files M] "
                             "[--wipe-kb K] [--mktree PATH] [--runs R] [--keep] [--no-trash]\n");
        return 2;
    }
    std::error_code ignored;
    fs::remove_all(o.base, ignored);
    fs::create_directories(o.base);
    const std::string counts =
        " --dirs " + std::to_string(o.dirs) + " --files " + std::to_string(o.files) + " --seed 7";
    const std::string paths = o.base + "/erase-rm.paths";
    std::printf("runs %ld, each side on a tree made afresh and read into the cache, the sides taking turns; "
                "median [lowest - highest]\n",
                o.runs);
    std::fflush(stdout);

    ProgramRounds eraseRounds;
    auto makeTree = [&](const std::string& tree) { run("python3 " + o.mktree + " " + tree + counts + " > /dev/null"); };
    Side rm{o.base + "/erase-rm",
            [&](const std::string& tree) {
                makeTree(tree);
                run("find '" + tree + "' -type f > '" + paths + "'");
            },
            [&](const std::string&) { return timeCommand("xargs -d '\\n' rm -f < '" + paths + "'"); },
            {}};
    Side erase{o.base + "/erase-program", makeTree, [&](const std::string& tree) {
                   return eraseRounds.add(eraseThroughDialog(tree, false));
               },
               {}};
    ProgramRounds loggedRounds;
    platform::MachineSetup logging = test::machineWith(false);
    logging.logFile = o.base + "/erase.log";
    Side logged{o.base + "/erase-logged", makeTree, [&](const std::string& tree) {
                    fs::remove(logging.logFile, ignored);
                    return loggedRounds.add(eraseThroughDialog(tree, false, logging));
                },
                {}};
    runRounds(o.runs, {&rm, &erase, &logged});
    report("erase", erase, eraseRounds, countFiles(erase.tree), "xargs rm -f", rm, 0.7);
    report("erase + log", logged, loggedRounds, countFiles(logged.tree), "xargs rm -f", rm, 0);
    std::fflush(stdout);

    ProgramRounds wipeRounds;
    auto makeWipe = [&](const std::string& tree) { makeWipeTree(tree, o.wipeFiles, o.wipeKb); };
    Side shred{o.base + "/wipe-shred", makeWipe, [](const std::string& tree) {
                   return timeCommand("find '" + tree + "' -type f -print0 | xargs -0 shred -n 1 -u");
               },
               {}};
    Side wipe{o.base + "/wipe-program", makeWipe, [&](const std::string& tree) {
                  return wipeRounds.add(eraseThroughDialog(tree, true));
              },
              {}};
    runRounds(o.runs, {&shred, &wipe});
    report("secure wipe", wipe, wipeRounds, countFiles(wipe.tree), "shred -n 1 -u", shred, 1.2);
    std::fflush(stdout);

    if (o.trash) trashPart(o, counts, bench::spreadOf(rm.times).median);

    if (!o.keep) fs::remove_all(o.base, ignored);
    return 0;
}
