#include "NDelayRunner.h"

DelayRunner::DelayRunner() = default;

DelayRunner::DelayRunner(const DelayRunner& other) = default;

DelayRunner& DelayRunner::operator=(const DelayRunner& other) = default;

DelayRunner::~DelayRunner() = default;

void DelayRunner::cancelRuns() {
    queue_.clear();
}

void DelayRunner::runEntry(const Entry& entry) {
    if (entry.context && entry.function) entry.function();
}

QtDelayRunner::QtDelayRunner(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &QtDelayRunner::runQueued);
}

QtDelayRunner::~QtDelayRunner() = default;

void QtDelayRunner::delayRun(QObject* context, std::function<void()> function, int delay) {
    queue_.push_back({context, std::move(function)});
    timer_.setInterval(delay);
    timer_.start();
}

void QtDelayRunner::runQueued() {
    std::list<Entry> batch;
    batch.swap(queue_);
    while (!batch.empty()) {
        Entry entry = std::move(batch.front());
        batch.pop_front();
        runEntry(entry);
    }
}

ManualDelayRunner::ManualDelayRunner(QObject* parent) : QObject(parent) {}

ManualDelayRunner::~ManualDelayRunner() = default;

void ManualDelayRunner::delayRun(QObject* context, std::function<void()> function, int) {
    queue_.push_back({context, std::move(function)});
    if (context) connect(context, &QObject::destroyed, this, &ManualDelayRunner::removeFunction);
}

void ManualDelayRunner::runQueued() {
    running_ = queue_;
    queue_.clear();
    while (!running_.empty()) {
        Entry entry = std::move(running_.front());
        running_.pop_front();
        runEntry(entry);
    }
}

void ManualDelayRunner::removeFunction(QObject* object) {
    auto reads = [object](const Entry& e) { return e.context.data() == object; };
    running_.remove_if(reads);
    queue_.remove_if(reads);
}
