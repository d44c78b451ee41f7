// Deletion question benchmark: what the counts cost that File Deletion says before its question
// with host names (--long-names): the list's files and their total size, from a stat of each
// file at that moment. Over a tree of N files (default 100,000 over 499 directories, made by
// mktree, read into the cache), with every file in list A, tagged, it times on the scripted host:
//   - the count alone (fileops::countToHandle), R rounds;
//   - the dialog from Files, Delete files to its question (the listing's first page, Escape past
//     the rest, and the count), R rounds with host names and R without (the default mode says no
//     counts and shows the listing's last rows), alternately;
//   - beside them `find DIR -type f -printf '%s'`, the host's own stat of every file.
// Each figure is the median of the rounds with the lowest and the highest.
//
//   question_bench [--base DIR] [--files N] [--dirs N] [--mktree PATH] [--runs R] [--keep]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/records.h"
#include "fileops/deletion_counts.h"
#include "figures.h"
#include "search/list_store.h"
#include "support/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace zelkor;
namespace fs = std::filesystem;

struct Options {
    std::string base = "/tmp/zelkor-question-bench", mktree = "/work/shared/tools/mktree";
    long files = 100000, dirs = 499, runs = 5;
    bool keep = false;
};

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
        else if (option == "--mktree") o.mktree = value;
        else if (option == "--runs") o.runs = std::atol(value.c_str());
        else return false;
    }
    return o.files > 0 && o.dirs > 0 && o.runs > 0;
}

struct Round {
    double count = 0;     // countToHandle alone
    double question = 0;  // from Files, Delete files to the question
    long files = 0;
    std::uint64_t bytes = 0;
};

// Scans the tree as drive C, puts every catalogued file into list A, tags it, times the count
// alone once, then opens File Deletion and answers N at its question.
Round throughDialog(const std::string& tree, bool longNames) {
    Round r;
    Clock::time_point start;
    test::Script script;
    script.type(" ").type("FSC").type(" ");
    script.act([&] {
        search::InsertionPoint point;
        for (const catalog::CatalogEntry* e = catalog::catalogHead; e != catalog::catalogEnd; ++e) {
            search::addToList(*e, 1, point);
        }
        catalog::listTagged[1] = 1;
        if (!longNames) return;
        Clock::time_point before = Clock::now();
        fileops::ListCounts counts = fileops::countToHandle(1);
        r.count = bench::seconds(Clock::now() - before);
        r.files = counts.files;
        r.bytes = counts.bytes;
    });
    script.type("F");
    script.act([&] { start = Clock::now(); });
    script.type("D");
    if (longNames) script.escape();  // past the listing's pages, straight to the counts and the question
    script.act([&] { r.question = bench::seconds(Clock::now() - start); });  // at "delete (y/n)"
    script.type("N").escape().escape();
    test::exitFromMenuBar(script);
    platform::MachineSetup setup = test::machineWith(false);
    setup.driveDirectory[3] = tree;
    setup.longNames = longNames;
    test::RunResult result = test::runProgram(script, setup);
    if (!result.finished) std::fprintf(stderr, "question_bench: the run stopped: %s\n", result.stopReason.c_str());
    return r;
}

double timeCommand(const std::string& command) {
    Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "question_bench: '%s' failed\n", command.c_str());
    return bench::seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: question_bench [--base DIR] [--files N] [--dirs N] [--mktree PATH] [--runs R] "
                             "[--keep]\n");
        return 2;
    }
    std::error_code ignored;
    fs::remove_all(o.base, ignored);
    fs::create_directories(o.base);
    const std::string tree = o.base + "/tree";
    const std::string make = "python3 " + o.mktree + " " + tree + " --dirs " + std::to_string(o.dirs) + " --files " +
                             std::to_string(o.files) + " --seed 7 > /dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "question_bench: mktree failed\n");
        return 1;
    }
    timeCommand("find '" + tree + "' > /dev/null");  // into the cache
    std::vector<double> count, hostQuestion, plainQuestion, find;
    Round last;
    for (long round = 0; round < o.runs; ++round) {
        last = throughDialog(tree, true);
        count.push_back(last.count);
        hostQuestion.push_back(last.question);
        plainQuestion.push_back(throughDialog(tree, false).question);
        find.push_back(timeCommand("find '" + tree + "' -type f -printf '%s\\n' > /dev/null"));
    }
    std::printf("runs %ld over %ld files (%s), warm cache; median [lowest - highest]\n", o.runs, last.files,
                fileops::binarySize(last.bytes).c_str());
    bench::printTimes("count", count);
    std::printf("   = %.2f us a file\n", bench::spreadOf(count).median / static_cast<double>(last.files) * 1e6);
    bench::printTimes("question, host names", hostQuestion);
    std::printf("   (the listing's first page and the count)\n");
    bench::printTimes("question, default mode", plainQuestion);
    std::printf("   (listing only)\n");
    bench::printTimes("find -printf %s", find);
    std::printf("\n");
    if (!o.keep) fs::remove_all(o.base, ignored);
    return 0;
}
