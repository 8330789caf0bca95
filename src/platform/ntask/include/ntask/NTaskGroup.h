#pragma once

#include <list>

#include "NTaskGlobal.h"

class NTask;

// A group that tasks are handed to. Ownership of a task passes with addTask when the
// task is delete-on-done; a null task is ignored.
class NTASK_EXPORT NTaskGroup {
public:
    NTaskGroup();
    virtual ~NTaskGroup();

    NTaskGroup(const NTaskGroup&) = delete;
    NTaskGroup& operator=(const NTaskGroup&) = delete;

    void addTask(NTask* task);
    void addTasks(const std::list<NTask*>& tasks);

    // Waits until every task added before the call has run.
    virtual void join() = 0;

protected:
    virtual void addTaskImpl(NTask* task) = 0;
    virtual void addTasksImpl(const std::list<NTask*>& tasks) = 0;
};
