// The worker threads of the file services (the read-ahead's, the batch erase's, the ordering in
// parts): how many there are, and what each does first and last.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelkor::platform {

// How many workers a service asks for: one for each core the process may run on (its affinity,
// which a cpuset or taskset narrows, not the machine's count) beside the program's, at most most
// (8, the read-ahead's among big directories excepted), at least 1; none once the host has refused
// a thread, so that a service prepares none.
inline constexpr unsigned kMostWorkers = 8;
unsigned workerCount(unsigned most = kMostWorkers);

// The name each worker goes by (/proc/<pid>/task/<tid>/comm, a debugger, a sanitizer's
// report): at most 15 bytes, as the host keeps.
inline constexpr char kWorkerThreadName[] = "zelkor-worker";

// Starts up to count threads into workers, each running body, as many as the host gives (none
// is an answer too: the caller then does the work itself). Returns how many it started.
// - A worker takes none of the signals meant for the program (the break, the end of a
//   session, a resize): the starting thread blocks them while it makes the workers, so that
//   each has them blocked from its first instruction on, and then puts its own mask back.
//   They go to the program's thread, whose handlers run on its own signal stack.
// - A fault of the worker's own cannot be blocked; its handler runs on a signal stack of the
//   worker's, freed when the worker ends.
// - Once the host has refused a thread, no other is asked for in the rest of the run: every
//   caller then does its work itself, without asking again for each directory or file.
// Only the program's thread starts workers.
std::size_t startWorkerThreads(std::vector<std::thread>& workers, std::size_t count,
                               const std::function<void()>& body);

// The signal stacks of the workers running now (each freed as its worker ends).
std::size_t workerSignalStacks();

// The host's making of one thread into workers, running run; false when the host refuses it.
using ThreadMaker = bool (*)(std::vector<std::thread>& workers, std::function<void()> run);

// For tests: threads made by maker instead of the host (nullptr: by the host again); a refusal
// before is forgotten.
void useThreadMaker(ThreadMaker maker);

// The lock over what the program and the workers hand each other (a lockable for
// std::unique_lock). It is held for a few instructions at a time, so a thread that finds it held
// spins a moment before it sleeps: with a plain lock the program would sleep and be woken, and
// wake the workers that slept on it, far more often than the listings it takes are worth.
class HandOverLock {
public:
    HandOverLock();
    ~HandOverLock();
    HandOverLock(const HandOverLock&) = delete;
    HandOverLock& operator=(const HandOverLock&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    friend class HandOverSignal;
    pthread_mutex_t mutex_;
};

// What a thread waits for under a HandOverLock (as std::condition_variable under a std::mutex).
class HandOverSignal {
public:
    HandOverSignal();
    ~HandOverSignal();
    HandOverSignal(const HandOverSignal&) = delete;
    HandOverSignal& operator=(const HandOverSignal&) = delete;

    // hold is locked on entry and on return, and done() holds then.
    template <typename Done>
    void wait(std::unique_lock<HandOverLock>& hold, Done done) {
        while (!done()) pthread_cond_wait(&signal_, &hold.mutex()->mutex_);
    }
    // As wait, but for at most microseconds (by the monotonic clock); false when done() does not
    // hold by then. hold is locked on return either way.
    template <typename Done>
    bool waitFor(std::unique_lock<HandOverLock>& hold, long microseconds, Done done) {
        const timespec until = deadlineIn(microseconds);
        while (!done()) {
            if (pthread_cond_timedwait(&signal_, &hold.mutex()->mutex_, &until) != 0) return done();
        }
        return true;
    }
    void notifyOne();
    void notifyAll();

private:
    static timespec deadlineIn(long microseconds);
    pthread_cond_t signal_;
};

}  // namespace zelkor::platform
