// The worker threads of the file services (the read-ahead's, the batch erase's): how many there
// are, and what each does first and last.
#pragma once

#include <cstddef>
#include <memory>

namespace zelkor::platform {

// One for each core beside the program's, at most 8, at least 1.
unsigned workerCount();

// What a worker holds for the signals while it runs (see WorkerSignals).
class WorkerSignals {
public:
    // A worker takes none of the signals meant for the program (the break, the end of a
    // session): they go to the program's thread, whose handlers run on its own signal stack. A
    // fault of the worker's own cannot be blocked; its handler runs on this stack of its own.
    WorkerSignals();
    ~WorkerSignals();
    WorkerSignals(const WorkerSignals&) = delete;
    WorkerSignals& operator=(const WorkerSignals&) = delete;

private:
    std::unique_ptr<char[]> stack_;
};

}  // namespace zelkor::platform
