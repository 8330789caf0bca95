#pragma once

#include <ntask/NTask.h>

#include <QObject>

#include "NCoreGlobal.h"

// A task whose body only emits signaled(), from the worker thread that runs it.
class NCORE_EXPORT NSignalTask : public QObject, public NTask {
    Q_OBJECT

public:
    NSignalTask();
    ~NSignalTask() override;

signals:
    void signaled();

protected:
    void execute() override;
};
