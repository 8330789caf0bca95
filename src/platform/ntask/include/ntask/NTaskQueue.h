#pragma once

#include <functional>
#include <memory>

#include "NTaskGlobal.h"

class NTask;

// The queue of work that must run while the renderer's rendering is held. Tasks run
// one at a time in the order they were queued, on the queue's own thread; around each
// task the queue calls the hold and release functions that the renderer side gave it.
class NTASK_EXPORT NTaskQueue {
public:
    NTaskQueue();
    ~NTaskQueue();

    NTaskQueue(const NTaskQueue&) = delete;
    NTaskQueue& operator=(const NTaskQueue&) = delete;

    // hold is called before a blocking render task runs and release after it, on the
    // queue's thread. Either may be empty.
    void setRenderHold(std::function<void()> hold, std::function<void()> release);

    // Queues a task that runs while rendering is held. False for a null task or once
    // the queue is shutting down (a delete-on-done task is then deleted unrun).
    bool addBlockingRenderTask(NTask* task);

    // Waits until every task queued so far has run.
    void join();

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};
