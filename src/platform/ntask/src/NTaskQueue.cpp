#include "ntask/NTaskQueue.h"

#include "FifoWorker.h"

struct NTaskQueue::Worker : ntask::detail::FifoWorker {};

NTaskQueue::NTaskQueue() : worker_(std::make_unique<Worker>()) {}

NTaskQueue::~NTaskQueue() {
    worker_->stop();
}

void NTaskQueue::setRenderHold(std::function<void()> hold, std::function<void()> release) {
    worker_->setAround(std::move(hold), std::move(release));
}

bool NTaskQueue::addBlockingRenderTask(NTask* task) {
    if (!task) return false;
    return worker_->add({task});
}

void NTaskQueue::join() {
    worker_->join();
}
