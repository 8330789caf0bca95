#include "NSignalTask.h"

NSignalTask::NSignalTask() = default;

NSignalTask::~NSignalTask() = default;

void NSignalTask::execute() {
    emit signaled();
}
