#include "platform/disk/worker_threads.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace zelkor::platform {

namespace {

constexpr unsigned kMostWorkers = 8;
constexpr std::size_t kSignalStackSize = 64 * 1024;

}  // namespace

unsigned workerCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1U, 1U, kMostWorkers);
}

WorkerSignals::WorkerSignals() : stack_(new char[kSignalStackSize]) {
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    stack_t own{};
    own.ss_sp = stack_.get();
    own.ss_size = kSignalStackSize;
    sigaltstack(&own, nullptr);
}

WorkerSignals::~WorkerSignals() {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
}

}  // namespace zelkor::platform
