#pragma once

#include <memory>

#include "NTaskGroup.h"

// Runs its tasks one after another, strictly in the order they were added, on one
// worker thread of its own. Destroying the group drops the tasks that have not
// started yet and waits for the running one: once the destructor has returned, no
// task of the group runs any more. A group must not be destroyed from one of its
// own tasks.
class NTASK_EXPORT NTaskSingleThreadGroup : public NTaskGroup {
public:
    NTaskSingleThreadGroup();
    ~NTaskSingleThreadGroup() override;

    // Waits until every task added so far has run. Called from one of the group's own
    // tasks it returns at once, since waiting there could never end.
    void join() override;

protected:
    void addTaskImpl(NTask* task) override;
    void addTasksImpl(const std::list<NTask*>& tasks) override;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};
