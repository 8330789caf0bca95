#include "globaleventfilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

GlobalEventFilter::GlobalEventFilter(QCoreApplication* app) : QObject(app) {
    app->installEventFilter(this);
}

GlobalEventFilter* GlobalEventFilter::instance() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    if (auto* existing = app->findChild<GlobalEventFilter*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new GlobalEventFilter(app);
}

void GlobalEventFilter::setStyleChangeMode(bool active, bool skipFontChanges) {
    m_progress = 0;
    m_styleChangeMode = active;
    if (active) m_skipFontChanges = skipFontChanges;
}

bool GlobalEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (m_styleChangeMode && handleThemeChangeEventAndReturnIfEventCanBeSkipped(watched, event)) return true;
    return QObject::eventFilter(watched, event);
}

bool GlobalEventFilter::handleThemeChangeEventAndReturnIfEventCanBeSkipped(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t == QEvent::FontChange && m_skipFontChanges) return true;

    const int bits = t == QEvent::StyleChange ? 2 : (t == QEvent::PaletteChange ? 1 : 0);
    if (watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->testAttribute(Qt::WA_WState_Visible)) return true;
        if (widget->styleSheet().isEmpty()) {
            int& record = m_themeEvents[widget];
            if (record & bits) return true;
            record |= bits;
        }
    }

    if (t != QEvent::FontChange) ++m_progress;
    if (t == QEvent::Paint || t == QEvent::UpdateRequest) return false;
    if (m_progress % 16 == 0) emit themeChangedProgress();
    return false;
}
