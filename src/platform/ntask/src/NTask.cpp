#include "ntask/NTask.h"

#include <cstdio>
#include <exception>

#include "FifoWorker.h"

NTask::NTask() = default;

NTask::~NTask() = default;

namespace ntask::detail {

void runTask(NTask* task) {
    const bool deleteAfter = task->deleteOnDone_;
    try {
        task->execute();
    } catch (const std::exception& e) {
        // A failing task must not take the worker thread, and with it the group, down.
        std::fprintf(stderr, "ntask: task ended with an exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ntask: task ended with an unknown exception\n");
    }
    if (deleteAfter) delete task;
}

void discardTask(NTask* task) {
    if (task->deleteOnDone()) delete task;
}

}  // namespace ntask::detail
