#pragma once
// Threads kept between the core's jobs. Starting and joining sixteen threads costs one to four
// milliseconds, as much as a whole short job (the direct sun of a hundred points), and a
// daylight computation runs many such jobs one after the other.

#include <functional>

namespace vorn::core {

struct PoolJob {
    std::function<void()> work;
    // Called once the thread is free again, so the caller's next job can take it at once.
    std::function<void()> done;
};

// Runs the job on a thread of its own at once: an idle one, else a new one (a job's workers
// may wait for each other, so none waits for a free thread). Throws std::system_error when no
// thread can be started.
void run_on_worker(PoolJob job);

// Starts, off the calling thread, as many idle threads as make `count` in all, so that the
// first job does not wait for them.
void warm_workers(unsigned count);

}  // namespace vorn::core
