#include "NMainThreadCallback.h"

#include <QCoreApplication>
#include <QThread>

#include "NSoftAssert.h"

NMainThreadCallback::NMainThreadCallback(std::function<void()> function, QObject* context)
    : functor_(std::move(function)), context_(context), hasContext_(context != nullptr) {
    // Made on a worker thread, the object would belong to that thread, and its
    // deleteLater() would wait for an event loop that pool threads never run. It
    // lives and dies on the main thread instead.
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
    postCallFunctor();
}

NMainThreadCallback::~NMainThreadCallback() = default;

void NMainThreadCallback::postCallFunctor() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!N_SOFT_ASSERT(app != nullptr)) return;
    QMetaObject::invokeMethod(
        app, [this] { callFunctor(); }, Qt::QueuedConnection);
}

void NMainThreadCallback::callFunctor() {
    if (!(hasContext_ && context_.isNull()) && N_SOFT_ASSERT(functor_)) functor_();
    deleteLater();
}
