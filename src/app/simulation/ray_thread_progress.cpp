#include "ray_thread_progress.h"

#include <QMetaMethod>

VornRayThreadProgressEmitter::VornRayThreadProgressEmitter(unsigned threads) : slots_(threads) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &VornRayThreadProgressEmitter::poll);
    connect(this, &VornRayThreadProgressEmitter::emitInitialProgress, this,
            &VornRayThreadProgressEmitter::startPolling, Qt::QueuedConnection);
}

VornRayThreadProgressEmitter::~VornRayThreadProgressEmitter() = default;

template <class Change>
void VornRayThreadProgressEmitter::update(int thread, Change change) {
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_) return;
        if (thread < 0 || static_cast<size_t>(thread) >= slots_.size()) return;
        Slot& slot = slots_[static_cast<size_t>(thread)];
        const bool before = slot.done || slot.failed;
        change(slot);
        // The report that ends the job is answered at once rather than at the next tick: a
        // caller running jobs one after the other would otherwise wait up to a tick for each.
        if (!before && (slot.done || slot.failed)) {
            ended = slot.failed;
            if (!ended) {
                ended = true;
                for (const Slot& s : slots_) ended = ended && s.done;
            }
            ended = ended && !end_posted_;
            if (ended) end_posted_ = true;
        }
    }
    emit emitInitialProgress();
    if (ended) QMetaObject::invokeMethod(this, &VornRayThreadProgressEmitter::poll, Qt::QueuedConnection);
}

void VornRayThreadProgressEmitter::setThreadProgress(int thread, double fraction) {
    update(thread, [fraction](Slot& s) { s.progress = fraction; });
}

void VornRayThreadProgressEmitter::setThreadDone(int thread) {
    update(thread, [](Slot& s) {
        s.done = true;
        s.progress = 1.0;
    });
}

void VornRayThreadProgressEmitter::setThreadFailed(int thread) {
    update(thread, [](Slot& s) { s.failed = true; });
}

void VornRayThreadProgressEmitter::startPolling() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (polling_) return;
        polling_ = true;
    }
    // The timer carries on from here; the workers' reports need not reach this thread again.
    disconnect(this, &VornRayThreadProgressEmitter::emitInitialProgress, nullptr, nullptr);
    timer_.start(100);
}

void VornRayThreadProgressEmitter::connectNotify(const QMetaMethod& signal) {
    // A receiver that connects late (even after every worker is done) still gets its answer as
    // soon as its event loop runs. The emitter's own start-up connection does not count.
    if (signal != QMetaMethod::fromSignal(&VornRayThreadProgressProvider::progress) &&
        signal != QMetaMethod::fromSignal(&VornRayThreadProgressProvider::done))
        return;
    if (!timer_.isActive()) timer_.start(0);
}

void VornRayThreadProgressEmitter::poll() {
    bool all_done = true, any_failed = false;
    double mean = 0.0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_) return;
        double sum = 0.0;
        for (const Slot& s : slots_) {
            all_done = all_done && s.done;
            any_failed = any_failed || s.failed;
            sum += s.progress;
        }
        mean = slots_.empty() ? 1.0 : sum / static_cast<double>(slots_.size());
        if (!all_done && !any_failed) {
            aggregate_progress_ = mean;
        } else {
            aggregate_progress_ = 1.0;
            finished_ = true;
            failed_ = any_failed;
        }
    }
    if (!all_done && !any_failed) {
        emit progress(mean);
        timer_.start(100);
    } else {
        emit done(!any_failed);
    }
}
