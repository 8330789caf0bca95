#include "FifoWorker.h"

#include "ntask/NTask.h"

namespace ntask::detail {

FifoWorker::FifoWorker() : thread_([this] { loop(); }) {}

FifoWorker::~FifoWorker() {
    stop();
}

void FifoWorker::setAround(std::function<void()> before, std::function<void()> after) {
    std::lock_guard lock(mutex_);
    before_ = std::move(before);
    after_ = std::move(after);
}

bool FifoWorker::add(const std::list<NTask*>& tasks) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        for (NTask* task : tasks)
            if (task) discardTask(task);
        return false;
    }
    for (NTask* task : tasks) {
        if (!task) continue;
        queue_.push_back(task);
        ++added_;
    }
    lock.unlock();
    wake_.notify_one();
    return true;
}

void FifoWorker::join() {
    if (onWorkerThread()) return;
    std::unique_lock lock(mutex_);
    const std::uint64_t target = added_;
    done_.wait(lock, [&] { return finished_ >= target || stopping_; });
}

void FifoWorker::stop() {
    std::deque<NTask*> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    done_.notify_all();
    if (thread_.joinable()) {
        if (onWorkerThread())
            thread_.detach();
        else
            thread_.join();
    }
    for (NTask* task : dropped) discardTask(task);
}

void FifoWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        NTask* task = queue_.front();
        queue_.pop_front();
        auto before = before_;
        auto after = after_;
        lock.unlock();
        if (before) before();
        runTask(task);
        if (after) after();
        lock.lock();
        ++finished_;
        done_.notify_all();
    }
}

}  // namespace ntask::detail
