#include "platform/disk/worker_threads.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <system_error>

namespace zelkor::platform {

namespace {

constexpr unsigned kMostWorkers = 8;
constexpr std::size_t kSignalStackSize = 64 * 1024;

}  // namespace

unsigned workerCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1U, 1U, kMostWorkers);
}

namespace {

// What a worker holds for the signals while it runs.
class WorkerSignals {
public:
    WorkerSignals() : stack_(new char[kSignalStackSize]) {
        sigset_t blocked;
        sigfillset(&blocked);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        stack_t own{};
        own.ss_sp = stack_.get();
        own.ss_size = kSignalStackSize;
        sigaltstack(&own, nullptr);
    }
    ~WorkerSignals() {
        stack_t none{};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
    }
    WorkerSignals(const WorkerSignals&) = delete;
    WorkerSignals& operator=(const WorkerSignals&) = delete;

private:
    std::unique_ptr<char[]> stack_;
};

}  // namespace

std::size_t startWorkerThreads(std::vector<std::thread>& workers, std::size_t count,
                               const std::function<void()>& body) {
    std::size_t started = 0;
    for (; started < count; ++started) {
        try {
            workers.emplace_back([body] {
                WorkerSignals signals;
                body();
            });
        } catch (const std::system_error&) {
            break;  // the host gives no more threads
        }
    }
    return started;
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

HandOverSignal::HandOverSignal() { pthread_cond_init(&signal_, nullptr); }
HandOverSignal::~HandOverSignal() { pthread_cond_destroy(&signal_); }
void HandOverSignal::notifyOne() { pthread_cond_signal(&signal_); }
void HandOverSignal::notifyAll() { pthread_cond_broadcast(&signal_); }

}  // namespace zelkor::platform
