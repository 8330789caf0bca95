#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "NCoreGlobal.h"

// Carries one function from any thread to the application's main thread and runs it
// there once, unless the context object named with it has been destroyed meanwhile.
// Create it with new and let it go: it deletes itself on the main thread.
class NCORE_EXPORT NMainThreadCallback : public QObject {
    Q_OBJECT

public:
    NMainThreadCallback(std::function<void()> function, QObject* context);
    ~NMainThreadCallback() override;

private:
    void postCallFunctor();
    void callFunctor();

    std::function<void()> functor_;
    QPointer<QObject> context_;
    bool hasContext_;
};
