#include "ntask/NTaskSingleThreadGroup.h"

#include "FifoWorker.h"

struct NTaskSingleThreadGroup::Worker : ntask::detail::FifoWorker {};

NTaskSingleThreadGroup::NTaskSingleThreadGroup() : worker_(std::make_unique<Worker>()) {}

NTaskSingleThreadGroup::~NTaskSingleThreadGroup() {
    worker_->stop();
}

void NTaskSingleThreadGroup::join() {
    worker_->join();
}

void NTaskSingleThreadGroup::addTaskImpl(NTask* task) {
    worker_->add({task});
}

void NTaskSingleThreadGroup::addTasksImpl(const std::list<NTask*>& tasks) {
    worker_->add(tasks);
}
