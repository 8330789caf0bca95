#include "ntask/NTaskGroup.h"

NTaskGroup::NTaskGroup() = default;

NTaskGroup::~NTaskGroup() = default;

void NTaskGroup::addTask(NTask* task) {
    if (task) addTaskImpl(task);
}

void NTaskGroup::addTasks(const std::list<NTask*>& tasks) {
    addTasksImpl(tasks);
}
