#pragma once
// Runs an evaluation task on the global thread pool and waits for it. The engine reaches the
// evaluation's thread (this one) while it runs, so this thread's events keep going until the task
// reports done or an error.

#include <QEventLoop>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>
#include <memory>

#include "task_receivers.h"

namespace front_end_test {

inline void run_task_until_done(
    QRunnable* task, const std::shared_ptr<sensor_point_evaluation::TaskProgressReceiver>& progress) {
    using Receiver = sensor_point_evaluation::TaskProgressReceiver;
    QEventLoop loop;
    QObject::connect(progress.get(), &Receiver::done, &loop, &QEventLoop::quit);
    QObject::connect(progress.get(), &Receiver::error, &loop, &QEventLoop::quit);
    QThreadPool::globalInstance()->start(task);
    loop.exec();
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace front_end_test
