#include "worker_pool.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::core {
namespace {

class WorkerPool {
public:
    static WorkerPool& instance() {
        // Never destroyed: idle threads wait in it until the process ends.
        static WorkerPool* pool = new WorkerPool;
        return *pool;
    }

    void run(PoolJob job) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (idle_.empty()) {
            ++alive_;
            lock.unlock();
            start(std::move(job));
            return;
        }
        Worker* worker = idle_.back();
        idle_.pop_back();
        worker->job = std::move(job);
        lock.unlock();
        worker->wake.notify_one();
    }

    void warm(unsigned count) {
        unsigned missing = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (alive_ >= count) return;
            missing = count - static_cast<unsigned>(alive_);
            alive_ += missing;
        }
        try {
            std::thread([this, missing] {
                for (unsigned i = 0; i < missing; ++i) {
                    try {
                        start(PoolJob{});
                    } catch (...) {
                        lost(missing - i - 1);  // start() counted its own
                        return;
                    }
                }
            }).detach();
        } catch (...) {
            lost(missing);  // no harm: the jobs start their own threads
        }
    }

private:
    struct Worker {
        std::condition_variable wake;
        PoolJob job;
    };

    // More idle threads than this end instead of waiting (a burst of nested jobs).
    static constexpr std::size_t kept = 256;

    void start(PoolJob job) {
        auto worker = std::make_unique<Worker>();
        worker->job = std::move(job);
        try {
            std::thread([this, w = worker.get()] { serve(w); }).detach();
        } catch (...) {
            lost(1);
            throw;
        }
        worker.release();  // the thread owns it now
    }

    void lost(unsigned count) {
        std::lock_guard<std::mutex> lock(mutex_);
        alive_ -= count;
    }

    void serve(Worker* worker) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            PoolJob job = std::move(worker->job);
            worker->job = PoolJob{};
            if (job.work) {
                lock.unlock();
                job.work();
                lock.lock();
            }
            // Idle before the job counts as done: the caller's next job finds this thread free.
            const bool keep = idle_.size() < kept;
            if (keep)
                idle_.push_back(worker);
            else
                --alive_;
            lock.unlock();
            if (job.done) job.done();
            job = PoolJob{};
            if (!keep) break;
            lock.lock();
            worker->wake.wait(lock, [worker] { return static_cast<bool>(worker->job.work); });
        }
        delete worker;
    }

    std::mutex mutex_;
    std::vector<Worker*> idle_;
    std::size_t alive_ = 0;  // idle, busy and starting
};

}  // namespace

void run_on_worker(PoolJob job) {
    WorkerPool::instance().run(std::move(job));
}

void warm_workers(unsigned count) {
    WorkerPool::instance().warm(count);
}

}  // namespace vorn::core
