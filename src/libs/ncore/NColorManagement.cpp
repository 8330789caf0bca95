#include "NColorManagement.h"

#include <QGuiApplication>
#include <QScreen>

NColorManagement::NColorManagement(QObject* parent) : QObject(parent) {}

NColorManagement::~NColorManagement() = default;

void NColorManagement::setColorManagementEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    emit changed();
}

NColorManagement::DisableColorManagement NColorManagement::temporaryDisableColorManagement() {
    return DisableColorManagement(this, colorManagementEnabled());
}

QScreen* NColorManagement::activeScreen() const {
    return screen_;
}

void* NColorManagement::monitorHandle() const {
    return screen_ ? monitor_ : nullptr;
}

void NColorManagement::setActiveScreen(QScreen* screen) {
    if (screen == screen_) return;
    screen_ = screen;
    // Qt's public interface has no per-screen native handle on this platform; the
    // screen object itself identifies the monitor.
    monitor_ = screen;
    emit changed();
}
