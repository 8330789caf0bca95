#include "globaleventfilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPointingDevice>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include "nwindowplacement.h"

namespace {

std::unique_ptr<QKeyEvent> noKey() {
    return std::make_unique<QKeyEvent>(QEvent::None, 0, Qt::NoModifier, QString(), false, 1);
}

std::unique_ptr<QKeyEvent> cloneKey(const QKeyEvent* event) {
    return std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event->clone()));
}

// Hides the non-modal stay-on-top windows that cover the window by more than a third of its
// area; true when a modal one covers it.
bool isCoveredByStayOnTop(QWidget* window) {
    bool covered = false;
    const QRect geometry = window->geometry();
    const int limit = geometry.width() * geometry.height() / 3;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->testAttribute(Qt::WA_WState_Visible)) continue;
        if (!(top->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
        if (top == window->parentWidget() && (window->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
        const QRect overlap = top->geometry() & geometry;
        if (overlap.isEmpty() || overlap.width() * overlap.height() <= limit) continue;
        if (top->isModal() || top->property("modalDialog").toBool()) {
            covered = true;
        } else {
            qWarning() << "* called hide() on alwaysOnTopDialog to show modal dialog";
            qWarning().nospace().noquote()
                << "* hidden widget " << top << " with title:" << top->windowTitle();
            top->hide();
        }
    }
    return covered;
}

}  // namespace

struct GlobalEventFilter::Private {
    QSet<int> pressedKeys;
    std::unique_ptr<QKeyEvent> lastKeyPress = noKey();
    std::unique_ptr<QKeyEvent> lastKeyRelease = noKey();
    bool trackPadTouched = false;
    QElapsedTimer pressTimer;
    QPointer<QWidget> pressedWidget;
    QPointer<QWidget> pendingLeaveTarget;
    QPointer<QWidget> openedWindow;
};

GlobalEventFilter::GlobalEventFilter(QCoreApplication* app) : QObject(app), d(new Private) {
    app->installEventFilter(this);
}

GlobalEventFilter::~GlobalEventFilter() = default;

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

bool GlobalEventFilter::isKeyDown(int key) const {
    return d->pressedKeys.contains(key);
}

bool GlobalEventFilter::isTrackPadTouched() const {
    return d->trackPadTouched;
}

std::unique_ptr<QKeyEvent> GlobalEventFilter::lastKeyPress() const {
    return cloneKey(d->lastKeyPress.get());
}

std::unique_ptr<QKeyEvent> GlobalEventFilter::lastKeyRelease() const {
    return cloneKey(d->lastKeyRelease.get());
}

void GlobalEventFilter::handleShow(QObject* watched) {
    auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
    if (!widget || !widget->isWindow()) return;

    // A window opened by a click: when it hides away from the clicked widget, that widget never
    // hears that the pointer left it.
    if (d->pressedWidget && d->pressTimer.isValid() && d->pressTimer.elapsed() < 500) {
        QPointer<QWidget> shown(widget);
        QTimer::singleShot(15, this, [this, shown] {
            d->pendingLeaveTarget = d->pressedWidget;
            d->openedWindow = shown;
        });
    }

    const Qt::WindowFlags toolWithTitle = Qt::Tool | Qt::WindowTitleHint;
    if ((widget->windowFlags() & toolWithTitle) == toolWithTitle &&
        widget->objectName() != QLatin1String("WelcomeWidget"))
        widget->activateWindow();

    if (widget->isModal() && isCoveredByStayOnTop(widget)) uncoverModalWindow(widget);
}

void GlobalEventFilter::uncoverModalWindow(QWidget* window) {
    centerWidgetOnScreen(window);
    if (!isCoveredByStayOnTop(window)) return;
    const QPoint base = window->geometry().topLeft();
    int stepWidth = std::max(window->width() + 20, 400);
    int stepHeight = std::max(window->height() + 40, 330);
    if (QScreen* screen = widgetScreen(window)) {
        stepWidth = std::max(stepWidth, screen->availableGeometry().width() / 3);
        stepHeight = std::max(stepHeight, screen->availableGeometry().height() / 3);
    }
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0) continue;
            window->move(base.x() + i * stepWidth, std::max(0, base.y() + j * stepHeight));
            if (!isCoveredByStayOnTop(window)) return;
        }
    }
}

void GlobalEventFilter::handleHide(QObject* watched) {
    if (!d->openedWindow || watched != d->openedWindow.data() || !d->pendingLeaveTarget) return;
    if (QApplication::widgetAt(QCursor::pos()) == d->pendingLeaveTarget.data()) return;
    QMouseEvent leave(QEvent::Leave, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(d->pendingLeaveTarget.data(), &leave);
    d->pendingLeaveTarget.clear();
}

bool GlobalEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (m_styleChangeMode) {
        if (handleThemeChangeEventAndReturnIfEventCanBeSkipped(watched, event)) return true;
        return QObject::eventFilter(watched, event);
    }

    const QEvent::Type type = event->type();
    switch (type) {
        case QEvent::TouchBegin:
            d->trackPadTouched = true;
            break;
        case QEvent::TouchEnd:
            d->trackPadTouched = false;
            break;
        case QEvent::MouseButtonPress:
            if (watched->isWidgetType() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                d->pressTimer.restart();
                d->pressedWidget = static_cast<QWidget*>(watched);
            }
            break;
        case QEvent::Show:
            handleShow(watched);
            break;
        case QEvent::Hide:
            handleHide(watched);
            break;
        default:
            break;
    }

    if (type == QEvent::Paint) {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched)) {
            // The line edit of a spin box shown for the first time paints at the wrong scale
            // until it hears of a screen change.
            if (spin->property("isPainted").isNull()) {
                spin->setProperty("isPainted", true);
                if (auto* edit = spin->findChild<QLineEdit*>()) {
                    QEvent screenChange(QEvent::ScreenChangeInternal);
                    QCoreApplication::sendEvent(edit, &screenChange);
                }
            }
        } else if (qobject_cast<QFocusFrame*>(watched)) {
            event->accept();
            return true;
        }
    }

    switch (type) {
        case QEvent::Show:
            if (auto* label = qobject_cast<QLabel*>(watched);
                label && label->objectName() == QLatin1String("qtooltip_label")) {
                const QFontMetrics metrics(label->font());
                label->setFixedWidth(metrics.horizontalAdvance(label->text()) + 20);
                label->setFixedHeight(metrics.capHeight() + 12);
                label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            }
            break;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            d->pressedKeys.insert(key->key());
            if (key->key() != Qt::Key_Shift && key->key() != Qt::Key_Control && key->key() != Qt::Key_Alt &&
                key->key() != Qt::Key_AltGr)
                d->lastKeyPress = cloneKey(key);
            if (type == QEvent::ShortcutOverride) {
                // Editing keys reach the field being typed in rather than an application shortcut.
                QWidget* focus = QApplication::focusWidget();
                const bool editor = qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
                const int k = key->key();
                const bool caretKey =
                    k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Left || k == Qt::Key_Right;
                const bool stepKey = k == Qt::Key_Up || k == Qt::Key_Down;
                if ((editor && caretKey) || (qobject_cast<QAbstractSpinBox*>(focus) && stepKey)) {
                    event->accept();
                    return true;
                }
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            d->pressedKeys.remove(key->key());
            d->lastKeyRelease = cloneKey(key);
            break;
        }
        default:
            break;
    }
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
