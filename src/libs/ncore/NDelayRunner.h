#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <list>

#include "NCoreGlobal.h"

// Queues functions tied to a context object and runs them later, all together, in
// call order. A function whose context is null or gone by then is dropped unrun.
class NCORE_EXPORT DelayRunner {
public:
    DelayRunner();
    DelayRunner(const DelayRunner& other);
    DelayRunner& operator=(const DelayRunner& other);
    virtual ~DelayRunner();

    virtual void delayRun(QObject* context, std::function<void()> function, int delay) = 0;
    void cancelRuns();

protected:
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> function;
    };
    static void runEntry(const Entry& entry);

    std::list<Entry> queue_;
};

// Runs the queue from a single-shot timer: every call restarts the timer with its own
// delay, so everything queued runs together after the last call's delay.
class NCORE_EXPORT QtDelayRunner : public QObject, public DelayRunner {
    Q_OBJECT

public:
    explicit QtDelayRunner(QObject* parent = nullptr);
    ~QtDelayRunner() override;

    void delayRun(QObject* context, std::function<void()> function, int delay) override;

private:
    void runQueued();

    QTimer timer_;
};

// Runs the queue when its owner calls runQueued(); the delay is ignored.
class NCORE_EXPORT ManualDelayRunner : public QObject, public DelayRunner {
    Q_OBJECT

public:
    explicit ManualDelayRunner(QObject* parent = nullptr);
    ~ManualDelayRunner() override;

    void delayRun(QObject* context, std::function<void()> function, int delay) override;
    void runQueued();
    bool hasQueue() const { return !queue_.empty(); }

private:
    void removeFunction(QObject* object);

    std::list<Entry> running_;
};
