#include "NFuture.h"

#include <QPointer>

NPromiseSignals::NPromiseSignals() = default;

NPromiseInternalsBase::NPromiseInternalsBase() = default;

NPromiseInternalsBase::~NPromiseInternalsBase() = default;

bool NPromiseInternals<void>::isFulfilled() const {
    return fulfilled;
}

void NPromiseInternals<void>::fulfill() {
    std::lock_guard lock(mutex);
    if (fulfilled) return;
    fulfilled = true;
    emit signalCarrier.finished();
    QObject::disconnect(&signalCarrier, nullptr, nullptr, nullptr);
}

NFutureBaseImpl::NFutureBaseImpl(NFutureBase* f) : future(f) {}

void NFutureBaseImpl::onPromiseCompleted() {
    if (future) future->onPromiseCompleted();
}

NFutureBase::NFutureBase(const States& states) {
    initialize(states);
    addListeners(states);
}

NFutureBase::NFutureBase(const NFutureBase& other) {
    States states;
    {
        std::lock_guard lock(other.mutex_);
        onFutureCompleted_ = other.onFutureCompleted_;
        initialize(other.states_);
        states = states_;
    }
    addListeners(states);
}

NFutureBase::NFutureBase(NFutureBase&& other) noexcept {
    States states;
    {
        std::lock_guard lock(other.mutex_);
        onFutureCompleted_ = std::move(other.onFutureCompleted_);
        initialize(other.states_);
        other.releaseImpl();
        states = states_;
    }
    addListeners(states);
}

NFutureBase& NFutureBase::operator=(const NFutureBase& other) {
    if (this == &other) return *this;
    States states;
    {
        std::scoped_lock lock(mutex_, other.mutex_);
        onFutureCompleted_ = other.onFutureCompleted_;
        initialize(other.states_);
        states = states_;
    }
    addListeners(states);
    return *this;
}

NFutureBase& NFutureBase::operator=(NFutureBase&& other) noexcept {
    if (this == &other) return *this;
    States states;
    {
        std::scoped_lock lock(mutex_, other.mutex_);
        onFutureCompleted_ = std::move(other.onFutureCompleted_);
        initialize(other.states_);
        other.releaseImpl();
        states = states_;
    }
    addListeners(states);
    return *this;
}

NFutureBase::~NFutureBase() {
    std::lock_guard lock(mutex_);
    if (impl_) {
        impl_->future = nullptr;
        delete impl_;
        impl_ = nullptr;
    }
}

float NFutureBase::completionPercentage() const {
    std::lock_guard lock(mutex_);
    return float(completedCount_) / float(states_.size());
}

void NFutureBase::wait(QEventLoop::ProcessEventsFlags flags) {
    QEventLoop loop;
    std::unique_lock lock(mutex_);
    // A name-based connection carries no slot object: the completing thread disconnects the
    // signal object while this thread may still be delivering the queued call, and a functor
    // slot would then be freed by the one thread while the other runs it. Qt orders that through
    // its own reference count, which race detectors do not see; without a slot object there is
    // nothing shared to order.
    QObject::connect(impl_, SIGNAL(finished()), &loop, SLOT(quit()), Qt::QueuedConnection);
    if (completedCount_ == states_.size()) {
        notifyListeners();
        return;
    }
    lock.unlock();
    loop.exec(flags);
}

QObject* NFutureBase::signalObject() const {
    std::lock_guard lock(mutex_);
    return impl_;
}

void NFutureBase::setOnFutureCompleted(std::function<void()>&& f) {
    std::lock_guard lock(mutex_);
    onFutureCompleted_ = std::move(f);
}

NFutureBase::States NFutureBase::internalsFromFutures(const std::list<NFutureBase>& futures) {
    States out;
    for (const NFutureBase& f : futures) {
        std::lock_guard lock(f.mutex_);
        out.insert(out.end(), f.states_.begin(), f.states_.end());
    }
    return out;
}

void NFutureBase::initialize(const States& states) {
    std::lock_guard lock(mutex_);
    states_.clear();
    if (impl_) {
        impl_->future = nullptr;
        delete impl_;
    }
    completedCount_ = 0;
    impl_ = new NFutureBaseImpl(this);
    states_ = states;
}

void NFutureBase::addListeners(const States& states) {
    for (const auto& state : states) {
        std::lock_guard lock(state->mutex);
        NFutureBaseImpl* impl;
        {
            std::lock_guard own(mutex_);
            impl = impl_;
        }
        QObject::connect(&state->signalCarrier, &NPromiseSignals::finished, impl,
                         &NFutureBaseImpl::onPromiseCompleted, Qt::DirectConnection);
        if (state->isFulfilled()) {
            emit state->signalCarrier.finished();
            QObject::disconnect(&state->signalCarrier, nullptr, nullptr, nullptr);
        }
    }
}

void NFutureBase::onPromiseCompleted() {
    std::lock_guard lock(mutex_);
    ++completedCount_;
    if (completedCount_ != states_.size()) return;
    // The completion function may re-assign this future, which replaces the signal
    // object; the old one must not be touched then.
    QPointer<NFutureBaseImpl> impl = impl_;
    onFutureCompleted_();
    if (impl) {
        emit impl->finished();
        QObject::disconnect(impl, nullptr, nullptr, nullptr);
    }
}

void NFutureBase::notifyListeners() {
    std::lock_guard lock(mutex_);
    emit impl_->finished();
    QObject::disconnect(impl_, nullptr, nullptr, nullptr);
}

void NFutureBase::releaseImpl() {
    std::lock_guard lock(mutex_);
    states_.clear();
    if (impl_) {
        impl_->future = nullptr;
        delete impl_;
        impl_ = nullptr;
    }
}

NFuture<void>::NFuture() : NFutureBase(States{}) {
    auto state = std::make_shared<NPromiseInternals<void>>();
    state->fulfill();
    *this = NFuture(state);
}

NFuture<void>::NFuture(std::shared_ptr<NPromiseInternals<void>> state) : NFutureBase(States{state}) {}

NFuture<void>::NFuture(const std::list<std::shared_ptr<NPromiseInternalsBase>>& states)
    : NFutureBase(states) {}

NFuture<void>::NFuture(const NFuture& other) = default;
NFuture<void>::NFuture(NFuture&& other) noexcept = default;
NFuture<void>& NFuture<void>::operator=(const NFuture& other) = default;
NFuture<void>& NFuture<void>::operator=(NFuture&& other) noexcept = default;
NFuture<void>::~NFuture() = default;

NFuture<void> NFuture<void>::makeAggregate(const std::list<NFutureBase>& futures) {
    return NFuture(internalsFromFutures(futures));
}

NPromise<void>::NPromise() : state_(std::make_shared<NPromiseInternals<void>>()) {}

NFuture<void> NPromise<void>::future() const {
    return NFuture<void>(state_);
}

void NPromise<void>::fulfill() {
    state_->fulfill();
}

bool NPromise<void>::isFulfilled() const {
    std::lock_guard lock(state_->mutex);
    return state_->isFulfilled();
}
