#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "NCoreGlobal.h"

class vornRT_api;

// Carries one function from any thread to the application's main thread and runs it
// there once, unless the context object named with it has been destroyed meanwhile.
// Create it with new and let it go: it deletes itself on the main thread.
class NCORE_EXPORT NMainThreadCallback : public QObject {
    Q_OBJECT

public:
    // Through the renderer: the RT API calls staticCallback (from its render thread), which
    // then queues the call to the main thread.
    NMainThreadCallback(vornRT_api* api, std::function<void()> function, QObject* context);
    // Queues the call to the main thread directly.
    NMainThreadCallback(std::function<void()> function, QObject* context);
    ~NMainThreadCallback() override;

private:
    static bool staticCallback(void* callback);
    void postCallFunctor();
    void callFunctor();

    std::function<void()> functor_;
    QPointer<QObject> context_;
    bool hasContext_;
};

// The graphics-card memory in use, as the renderer reports it.
class NCORE_EXPORT NMemoryUsage {
public:
    // Settings kind 82 of the RT API; 0 when the renderer does not answer.
    static unsigned long long gpuMemoryUsageInBytes(vornRT_api* api);
};
