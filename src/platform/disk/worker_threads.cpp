#include "platform/disk/worker_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <memory>
#include <system_error>

namespace zelkor::platform {

namespace {

constexpr std::size_t kSignalStackSize = 64 * 1024;
// The host's set of cores is asked for in words of 64 cores, up to this many cores.
constexpr std::size_t kMostCores = std::size_t{1} << 16;

// The cores the process may run on. A machine of more cores than a cpu_set_t holds refuses the
// small set (EINVAL): a larger one is asked for then.
unsigned usableCores() {
    constexpr std::size_t kWordBits = 8 * sizeof(unsigned long);
    for (std::size_t words = sizeof(cpu_set_t) / sizeof(unsigned long); words * kWordBits <= kMostCores; words *= 2) {
        std::vector<unsigned long> mask(words);
        if (sched_getaffinity(0, words * sizeof(unsigned long), reinterpret_cast<cpu_set_t*>(mask.data())) == 0) {
            unsigned cores = 0;
            for (unsigned long word : mask) cores += static_cast<unsigned>(std::popcount(word));
            return cores;
        }
        if (errno != EINVAL) break;
    }
    return 1;
}

bool hostMakesThread(std::vector<std::thread>& workers, std::function<void()> run) {
    try {
        workers.emplace_back(std::move(run));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

ThreadMaker makeThread = hostMakesThread;
bool hostRefusedThread = false;  // the program's thread alone, as it alone starts workers

// The signal stacks of the workers running. Each is made by the thread that starts its worker and
// freed by the worker as it ends. It is held here, not by the worker alone, because a leak check
// may pass over a running worker's own stack: LeakSanitizer skips a thread it does not find in
// its registry (freshly started workers, in a long fuzz run) and would call the stack lost. The
// table is never destroyed, as the read-ahead's and the batch erase's workers end in the
// destructors of their own static objects, which may run after this file's.
struct SignalStacks {
    std::mutex lock;
    std::vector<std::unique_ptr<char[]>> held;
};

SignalStacks& signalStacks() {
    static SignalStacks* const stacks = new SignalStacks;
    return *stacks;
}

char* newSignalStack() {
    SignalStacks& stacks = signalStacks();
    std::lock_guard<std::mutex> hold(stacks.lock);
    stacks.held.push_back(std::make_unique<char[]>(kSignalStackSize));
    return stacks.held.back().get();
}

void freeSignalStack(const char* stack) {
    SignalStacks& stacks = signalStacks();
    std::lock_guard<std::mutex> hold(stacks.lock);
    stacks.held.erase(std::find_if(stacks.held.begin(), stacks.held.end(),
                                   [stack](const std::unique_ptr<char[]>& s) { return s.get() == stack; }));
}

// Every signal but the faults, which a thread cannot block and which are the worker's own.
sigset_t programSignals() {
    sigset_t signals;
    sigfillset(&signals);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&signals, fault);
    return signals;
}

// A worker's life, its signals blocked from the start (by its starter).
void runWorker(const std::function<void()>& body, char* stack) {
    pthread_setname_np(pthread_self(), kWorkerThreadName);
    stack_t own{};
    own.ss_sp = stack;
    own.ss_size = kSignalStackSize;
    sigaltstack(&own, nullptr);
    body();
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
    freeSignalStack(stack);
}

}  // namespace

unsigned workerCount(unsigned most) {
    if (hostRefusedThread) return 0;
    unsigned cores = usableCores();
    return std::clamp(cores > 1 ? cores - 1 : 1U, 1U, std::max(most, 1U));
}

std::size_t startWorkerThreads(std::vector<std::thread>& workers, std::size_t count,
                               const std::function<void()>& body) {
    if (count == 0 || hostRefusedThread) return 0;
    const sigset_t blocked = programSignals();
    sigset_t starters;
    pthread_sigmask(SIG_BLOCK, &blocked, &starters);
    std::size_t started = 0;
    for (; started < count; ++started) {
        char* stack = newSignalStack();
        if (!makeThread(workers, [body, stack] { runWorker(body, stack); })) {
            freeSignalStack(stack);
            hostRefusedThread = true;
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &starters, nullptr);
    return started;
}

std::size_t workerSignalStacks() {
    SignalStacks& stacks = signalStacks();
    std::lock_guard<std::mutex> hold(stacks.lock);
    return stacks.held.size();
}

void useThreadMaker(ThreadMaker maker) {
    makeThread = maker != nullptr ? maker : hostMakesThread;
    hostRefusedThread = false;
}

HandOverLock::HandOverLock() {
    pthread_mutexattr_t spinning;
    pthread_mutexattr_init(&spinning);
    pthread_mutexattr_settype(&spinning, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&mutex_, &spinning);
    pthread_mutexattr_destroy(&spinning);
}

HandOverLock::~HandOverLock() { pthread_mutex_destroy(&mutex_); }

void HandOverLock::lock() { pthread_mutex_lock(&mutex_); }
void HandOverLock::unlock() { pthread_mutex_unlock(&mutex_); }
bool HandOverLock::try_lock() { return pthread_mutex_trylock(&mutex_) == 0; }

HandOverSignal::HandOverSignal() {
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&signal_, &monotonic);
    pthread_condattr_destroy(&monotonic);
}

timespec HandOverSignal::deadlineIn(long microseconds) {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    long nanoseconds = at.tv_nsec + (microseconds % 1'000'000) * 1000;
    at.tv_sec += microseconds / 1'000'000 + nanoseconds / 1'000'000'000;
    at.tv_nsec = nanoseconds % 1'000'000'000;
    return at;
}
HandOverSignal::~HandOverSignal() { pthread_cond_destroy(&signal_); }
void HandOverSignal::notifyOne() { pthread_cond_signal(&signal_); }
void HandOverSignal::notifyAll() { pthread_cond_broadcast(&signal_); }

}  // namespace zelkor::platform
