#include "NMainThreadCallback.h"

#include <QCoreApplication>
#include <QThread>

#include "NSoftAssert.h"
#include "vorn/rt_api.h"

NMainThreadCallback::NMainThreadCallback(std::function<void()> function, QObject* context)
    : functor_(std::move(function)), context_(context), hasContext_(context != nullptr) {
    // Made on a worker thread, the object would belong to that thread, and its
    // deleteLater() would wait for an event loop that pool threads never run. It
    // lives and dies on the main thread instead.
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
    postCallFunctor();
}

NMainThreadCallback::NMainThreadCallback(vornRT_api* api, std::function<void()> function, QObject* context)
    : functor_(std::move(function)), context_(context), hasContext_(context != nullptr) {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
    if (!N_SOFT_ASSERT(api != nullptr)) {
        // Without a renderer the call still reaches the main thread, directly.
        postCallFunctor();
        return;
    }
    api->call_back_post(&NMainThreadCallback::staticCallback, this);
}

NMainThreadCallback::~NMainThreadCallback() = default;

bool NMainThreadCallback::staticCallback(void* callback) {
    static_cast<NMainThreadCallback*>(callback)->postCallFunctor();
    return false;
}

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

unsigned long long NMemoryUsage::gpuMemoryUsageInBytes(vornRT_api* api) {
    if (!api) return 0;
    vornRT_settings block;
    if (!api->settings_get(&block, 82)) return 0;
    return block.value.u64;
}
