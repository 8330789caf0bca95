#pragma once

#include <QEventLoop>
#include <QObject>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "NCoreGlobal.h"

class NFutureBase;

// Signal carrier of one promise state.
class NCORE_EXPORT NPromiseSignals : public QObject {
    Q_OBJECT

public:
    NPromiseSignals();

signals:
    void finished();
};

// The shared state of one promise; fulfilled at most once.
class NCORE_EXPORT NPromiseInternalsBase {
public:
    NPromiseInternalsBase();
    virtual ~NPromiseInternalsBase();
    NPromiseInternalsBase(const NPromiseInternalsBase&) = delete;
    NPromiseInternalsBase& operator=(const NPromiseInternalsBase&) = delete;

    virtual bool isFulfilled() const = 0;

    std::mutex mutex;
    NPromiseSignals signalCarrier;
};

template <typename T>
class NPromiseInternals;

template <>
class NCORE_EXPORT NPromiseInternals<void> : public NPromiseInternalsBase {
public:
    bool isFulfilled() const override;
    // Marks the state fulfilled, tells every watching future once and drops them.
    void fulfill();

    bool fulfilled = false;
};

// The future's signal object; it forwards state completions to its future.
class NCORE_EXPORT NFutureBaseImpl : public QObject {
    Q_OBJECT

public:
    explicit NFutureBaseImpl(NFutureBase* future);

    NFutureBase* future;

signals:
    void finished();

private:
    friend class NFutureBase;
    void onPromiseCompleted();
};

// Watches a list of promise states and completes once all of them are fulfilled:
// it runs its completion function and emits its signal object's finished().
class NCORE_EXPORT NFutureBase {
public:
    NFutureBase(const NFutureBase& other);
    NFutureBase(NFutureBase&& other) noexcept;
    NFutureBase& operator=(const NFutureBase& other);
    NFutureBase& operator=(NFutureBase&& other) noexcept;
    ~NFutureBase();

    // The fulfilled fraction of the states, 0 to 1 (not a number without states).
    float completionPercentage() const;
    // Runs a local event loop until the future has completed.
    void wait(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    // The object whose finished() tells completion; replaced on every assignment.
    QObject* signalObject() const;

protected:
    using States = std::list<std::shared_ptr<NPromiseInternalsBase>>;

    explicit NFutureBase(const States& states);
    void setOnFutureCompleted(std::function<void()>&& f);
    static States internalsFromFutures(const std::list<NFutureBase>& futures);

private:
    friend class NFutureBaseImpl;

    void initialize(const States& states);
    void addListeners(const States& states);
    void onPromiseCompleted();
    void notifyListeners();
    void releaseImpl();

    States states_;
    mutable std::recursive_mutex mutex_;
    NFutureBaseImpl* impl_ = nullptr;
    quint64 completedCount_ = 0;
    std::function<void()> onFutureCompleted_ = [] {};
};

template <typename T>
class NFuture;
template <typename T>
class NPromise;

template <>
class NCORE_EXPORT NFuture<void> : public NFutureBase {
public:
    // A future that has already completed.
    NFuture();
    NFuture(const NFuture& other);
    NFuture(NFuture&& other) noexcept;
    NFuture& operator=(const NFuture& other);
    NFuture& operator=(NFuture&& other) noexcept;
    ~NFuture();

    // Completes once every state of every given future is fulfilled.
    static NFuture<void> makeAggregate(const std::list<NFutureBase>& futures);

    using NFutureBase::setOnFutureCompleted;

private:
    friend class NPromise<void>;
    explicit NFuture(std::shared_ptr<NPromiseInternals<void>> state);
    explicit NFuture(const std::list<std::shared_ptr<NPromiseInternalsBase>>& states);
};

// The fulfilling side of a value-less future.
template <>
class NCORE_EXPORT NPromise<void> {
public:
    NPromise();
    NFuture<void> future() const;
    void fulfill();
    bool isFulfilled() const;

private:
    std::shared_ptr<NPromiseInternals<void>> state_;
};
