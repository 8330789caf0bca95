#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class NTask;

namespace ntask::detail {

void runTask(NTask* task);
void discardTask(NTask* task);

// One thread that runs queued tasks strictly in queue order.
class FifoWorker {
public:
    FifoWorker();
    ~FifoWorker();

    void setAround(std::function<void()> before, std::function<void()> after);

    // False once the worker is stopping; the tasks are then discarded.
    bool add(const std::list<NTask*>& tasks);
    void join();
    bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Drops the tasks that have not started and waits for the running one.
    void stop();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<NTask*> queue_;
    std::function<void()> before_;
    std::function<void()> after_;
    std::uint64_t added_ = 0;
    std::uint64_t finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ntask::detail
