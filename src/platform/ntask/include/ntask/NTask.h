#pragma once

#include "NTaskGlobal.h"

class NTask;
namespace ntask::detail {
void runTask(NTask* task);
}

// One unit of work. A task library thread calls execute(); afterwards the task is
// deleted by the library when it was marked delete-on-done, otherwise its creator
// keeps it (and must keep it alive until it has run).
class NTASK_EXPORT NTask {
public:
    NTask();
    virtual ~NTask();

    NTask(const NTask&) = delete;
    NTask& operator=(const NTask&) = delete;

    bool deleteOnDone() const { return deleteOnDone_; }

protected:
    virtual void execute() = 0;
    void setDeleteOnDone(bool on) { deleteOnDone_ = on; }

private:
    friend void ntask::detail::runTask(NTask* task);

    bool deleteOnDone_ = false;
};
