// The worker threads of the file services: each has the program's signals blocked from its first
// instruction on while its starter keeps its own mask, each goes by the workers' name on a signal
// stack of its own that it frees as it ends, they are as many as the cores the process may run
// on, and once the host refuses one, no other is asked for in the rest of the run.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/disk/disk_fixture.h"
#include "platform/disk/worker_threads.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

// A host whose threads are made by the test: it counts what it is asked for, refuses every
// thread past givesUpTo, and notes each worker's signal mask as the worker's first act.
struct TestHost {
    std::mutex lock;
    int asked = 0;
    int givesUpTo = 1 << 20;
    std::vector<sigset_t> firstMasks;
};
TestHost testHost;

bool testHostMakesThread(std::vector<std::thread>& workers, std::function<void()> run) {
    if (++testHost.asked > testHost.givesUpTo) return false;
    workers.emplace_back([run = std::move(run)] {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        {
            std::lock_guard<std::mutex> hold(testHost.lock);
            testHost.firstMasks.push_back(mask);
        }
        run();
    });
    return true;
}

class WorkerThreadsTest : public DiskTest {
protected:
    void SetUp() override {
        DiskTest::SetUp();
        testHost.asked = 0;
        testHost.givesUpTo = 1 << 20;
        testHost.firstMasks.clear();
        useThreadMaker(testHostMakesThread);
    }
    void TearDown() override {
        DiskTest::TearDown();  // the drives unmapped: the read-ahead's and the batch erase's workers stopped
        useThreadMaker(nullptr);
    }
};

bool blocked(const sigset_t& mask, int signal) { return sigismember(&mask, signal) == 1; }

TEST_F(WorkerThreadsTest, EachWorkerHasTheProgramsSignalsBlockedFromItsStartOnAndTheStarterKeepsItsOwnMask) {
    sigset_t starters;  // only SIGUSR2 blocked: the program's signals are open to the starter
    sigemptyset(&starters);
    sigaddset(&starters, SIGUSR2);
    sigset_t saved;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &starters, &saved), 0);

    std::mutex lock;
    std::vector<std::string> names;
    std::vector<bool> ownStack;
    std::atomic<std::size_t> begun{0};
    std::atomic<bool> go{false};
    auto body = [&] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        stack_t stack{};
        sigaltstack(nullptr, &stack);
        {
            std::lock_guard<std::mutex> hold(lock);
            names.push_back(name);
            ownStack.push_back((stack.ss_flags & SS_DISABLE) == 0 && stack.ss_size >= 16 * 1024);
        }
        ++begun;
        while (!go) std::this_thread::yield();
    };
    std::vector<std::thread> workers;
    const std::size_t started = startWorkerThreads(workers, 3, body);
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, &saved, &after);
    EXPECT_EQ(started, 3u);
    for (int signal = 1; signal < SIGRTMAX; ++signal) {
        EXPECT_EQ(blocked(after, signal), blocked(starters, signal)) << "the starter's mask for " << strsignal(signal);
    }
    while (begun < workers.size()) std::this_thread::yield();
    EXPECT_EQ(workerSignalStacks(), 3u);
    go = true;
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(workerSignalStacks(), 0u) << "a worker that ended kept its signal stack";

    ASSERT_EQ(testHost.firstMasks.size(), 3u);
    for (const sigset_t& mask : testHost.firstMasks) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT, SIGUSR2}) {
            EXPECT_TRUE(blocked(mask, signal)) << "a worker began with " << strsignal(signal) << " open";
        }
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
            EXPECT_FALSE(blocked(mask, fault)) << "a worker began with " << strsignal(fault) << " blocked";
        }
    }
    EXPECT_EQ(names, std::vector<std::string>(3, kWorkerThreadName));
    EXPECT_EQ(ownStack, std::vector<bool>(3, true)) << "a worker without a signal stack of its own";
}

TEST_F(WorkerThreadsTest, AfterTheHostRefusesAThreadNoneIsAskedForInTheRestOfTheRun) {
    testHost.givesUpTo = 2;
    std::vector<std::thread> first;
    EXPECT_EQ(startWorkerThreads(first, 5, [] {}), 2u);
    EXPECT_EQ(testHost.asked, 3);
    std::vector<std::thread> later;
    EXPECT_EQ(startWorkerThreads(later, 5, [] {}), 0u);
    EXPECT_EQ(testHost.asked, 3);
    EXPECT_EQ(workerCount(), 0u) << "a service would still prepare its workers";
    for (std::thread& worker : first) worker.join();
    EXPECT_EQ(workerSignalStacks(), 0u) << "the refused thread's signal stack was kept";
}

// The read-ahead asks when it queues a directory's subdirectories and the batch erase when it
// hands a file over: on a host that gives no thread, one is asked for in all, and the program
// lists and erases everything itself.
TEST_F(WorkerThreadsTest, AWalkAndAnEraseOnAHostThatGivesNoThreadAskForOneOnly) {
    testHost.givesUpTo = 0;
    std::vector<std::string> files;
    for (int d = 0; d < 20; ++d) {
        char directory[16];
        std::snprintf(directory, sizeof directory, "D%02d", d);
        makeDirectory(directory);
        makeDirectory(std::string(directory) + "/SUB");
        for (int f = 0; f < 5; ++f) {
            std::string file = std::string(directory) + "/F" + std::to_string(f) + ".TXT";
            makeFile(file, "x");
            files.push_back("C:\\" + file.replace(3, 1, "\\"));
        }
    }
    std::vector<std::string> found;
    std::vector<std::string> directories{"C:\\"};
    for (std::size_t i = 0; i < directories.size(); ++i) {
        for (const Found& entry : find(directories[i] + "*.*", 63)) {
            if (entry.name == "." || entry.name == "..") continue;
            if ((entry.attribute & kAttrDirectory) != 0) directories.push_back(directories[i] + entry.name + "\\");
            if ((entry.attribute & kAttrDirectory) == 0) found.push_back(directories[i] + entry.name);
        }
    }
    EXPECT_EQ(directories.size(), 41u);
    EXPECT_EQ(found.size(), files.size());

    std::size_t next = 0;
    std::vector<std::int16_t> codes;
    while (codes.size() < files.size()) {
        while (next < files.size() && startErase(files[next])) ++next;
        codes.push_back(finishErase());
    }
    EXPECT_EQ(codes, std::vector<std::int16_t>(files.size(), kDosOk));
    for (int d = 0; d < 20; ++d) {
        char directory[16];
        std::snprintf(directory, sizeof directory, "D%02d", d);
        EXPECT_EQ(hostEntries(directory), std::vector<std::string>{"SUB"}) << directory;
    }
    EXPECT_EQ(testHost.asked, 1);
}

// The affinity is narrowed to the first n cores the process may use; a machine of fewer cores
// tests the counts it can. The read-ahead among big directories asks for up to 64.
TEST_F(WorkerThreadsTest, TheWorkersAreOneForEachCoreTheProcessMayRunOnBesideTheProgramsAtMostEight) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    }
    if (cores.size() < 3) GTEST_SKIP() << "fewer than 3 cores: a narrowed affinity looks like the machine";
    const struct {
        std::size_t cores;
        unsigned workers;
        unsigned upTo64;
    } cases[] = {{1, 1, 1}, {2, 1, 1}, {3, 2, 2}, {5, 4, 4}, {9, 8, 8}, {12, 8, 11}};
    for (const auto& c : cases) {
        if (c.cores > cores.size()) continue;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (std::size_t i = 0; i < c.cores; ++i) CPU_SET(cores[i], &narrowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(workerCount(), c.workers) << c.cores << " cores";
        EXPECT_EQ(workerCount(64), c.upTo64) << c.cores << " cores, up to 64";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
}

}  // namespace
}  // namespace zelkor::test
