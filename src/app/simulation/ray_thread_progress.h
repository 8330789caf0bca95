#pragma once
// Progress of a job that runs on the renderer core's worker threads. Each worker reports its own
// progress, completion or failure as often as it likes; the emitter gathers the reports under a
// mutex and publishes one mean progress value every 100 ms, from a timer in the thread that
// created it (the waiting caller's thread), and one completion signal there as soon as the last
// worker is done or one failed.

#include <QObject>
#include <QTimer>
#include <mutex>
#include <vector>

class VornRayThreadProgressProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void progress(double fraction);
    void done(bool completedWithoutErrors);
};

class VornRayThreadProgressEmitter : public VornRayThreadProgressProvider {
    Q_OBJECT
public:
    explicit VornRayThreadProgressEmitter(unsigned threads);
    ~VornRayThreadProgressEmitter() override;

    // Called from the worker threads. Once the job counts as finished they change nothing.
    void setThreadProgress(int thread, double fraction);
    void setThreadDone(int thread);
    void setThreadFailed(int thread);

signals:
    void emitInitialProgress();

protected:
    void connectNotify(const QMetaMethod& signal) override;

private slots:
    void startPolling();
    void poll();

private:
    struct Slot {
        double progress = 0.0;
        bool done = false;
        bool failed = false;
    };
    template <class Change>
    void update(int thread, Change change);

    std::vector<Slot> slots_;
    std::mutex mutex_;
    QTimer timer_;
    double aggregate_progress_ = 0.0;
    bool finished_ = false;
    bool failed_ = false;
    bool polling_ = false;
    bool end_posted_ = false;  // the poll that ends the job was asked for
};
