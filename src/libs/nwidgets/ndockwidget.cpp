#include "ndockwidget.h"

#include <NSettings.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "nfontmetrics.h"
#include "nstyleicon.h"
#include "ntaborder.h"
#include "ntoolbutton.h"
#include "nwidgetstexts.h"
#include "nwindowplacement.h"
#include "workspacehandler.h"

namespace {

constexpr QEvent::Type snapEventType = QEvent::User;
constexpr int snapDistance = 10;
constexpr int sideZone = 5;
constexpr int bottomZone = 8;

bool dockingEnabled() {
    return NSettings(QStringLiteral("ui")).value(QStringLiteral("EnableDocking"), true).toBool();
}

NToolButton* makeTitleButton(QWidget* parent, const QString& icon) {
    auto* button = new NToolButton(NToolButton::Flat, parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(12, 12));
    button->setIcon(NStyleIcon(icon));
    button->resize(button->sizeHint());
    return button;
}

int roundHalfAway(double v) {
    return int(std::lround(v));
}

}  // namespace

// ---- title bar ------------------------------------------------------------------------------

NDockWidgetTitle::NDockWidgetTitle(bool maximizable, QWidget* dock)
    : QWidget(dock), m_maximizable(maximizable) {
    setObjectName(QStringLiteral("NDockWidgetTitle"));
    m_closeButton = makeTitleButton(this, QStringLiteral(":ui/icons/close"));
    m_maximizeButton = makeTitleButton(this, QStringLiteral(":ui/icons/window_dock"));
    m_floatButton = makeTitleButton(this, QStringLiteral(":ui/icons/window_undock"));
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    connect(m_closeButton, &QToolButton::clicked, dock, &QWidget::close);
    connect(m_floatButton, &QToolButton::clicked, this, &NDockWidgetTitle::toggleFloating);
    connect(m_maximizeButton, &QToolButton::clicked, m_maximizeButton, [this] { toggleMaximized(); });
    m_maximizeButton->hide();
}

NDockWidgetTitle::~NDockWidgetTitle() = default;

QSize NDockWidgetTitle::sizeHint() const {
    return QSize(100, qMax(20, NFontMetrics(this).height() * 105 / 100));
}

QString NDockWidgetTitle::paintedTitle() const {
    QString title = m_headerTitle;
    if (title.isEmpty() && parentWidget()) title = parentWidget()->windowTitle();
    title.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return title;
}

void NDockWidgetTitle::setFeatures(QDockWidget::DockWidgetFeatures features) {
    m_features = int(features);
    const bool closable = features.testFlag(QDockWidget::DockWidgetClosable);
    const bool floatable = features.testFlag(QDockWidget::DockWidgetFloatable);
    m_closeButton->setVisible(closable);
    m_floatButton->setVisible(floatable);
    QList<NToolButton*> row;
    if (m_maximizable && !m_maximizeButton->isHidden()) row << m_maximizeButton;
    if (floatable) row << m_floatButton;
    if (closable) row << m_closeButton;
    int x = width();
    for (int i = 0; i < row.size(); ++i) x -= row[i]->width() + (i + 1 < row.size() ? 8 : 5);
    const int y = (height() - m_closeButton->height() - 1) / 2;
    for (NToolButton* button : row) {
        button->move(x, y);
        x += button->width() + 8;
    }
}

void NDockWidgetTitle::floatingChanged(bool floating) {
    const bool show = m_maximizable && floating;
    if (show != !m_maximizeButton->isHidden()) {
        m_maximizeButton->setVisible(show);
        setFeatures(QDockWidget::DockWidgetFeatures(m_features));
    }
}

void NDockWidgetTitle::toggleMaximized() {
    QWidget* dock = parentWidget();
    if (!dock) return;
    const bool wasMaximized = m_maximized;
    if (!wasMaximized) {
        m_geometryBeforeMaximize = dock->geometry();
        dock->setGeometry(widgetAvailableGeometry(dock));
    } else {
        dock->setGeometry(m_geometryBeforeMaximize);
    }
    // The dock's move has reset the state; the toggle decides it.
    m_maximized = !wasMaximized;
}

void NDockWidgetTitle::mousePressEvent(QMouseEvent* event) {
    if (!dockingEnabled()) event->setModifiers(event->modifiers() | Qt::ControlModifier);
    if (QMainWindow* main = findMainWindow(this)) {
        if (main->dockOptions().testFlag(QMainWindow::GroupedDragging))
            main->setDockOptions(main->dockOptions() & ~QMainWindow::GroupedDragging);
    }
    if (rect().contains(event->position().toPoint())) emit titleBarPressed();
    event->ignore();
}

void NDockWidgetTitle::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) emit titleBarReleased();
    event->ignore();
}

void NDockWidgetTitle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_features & QDockWidget::DockWidgetFloatable) emit toggleFloating();
    event->accept();
}

void NDockWidgetTitle::mouseMoveEvent(QMouseEvent* event) {
    event->ignore();
}

void NDockWidgetTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(QPalette::Current, QPalette::Window));
    if (!m_groupName.isEmpty())
        painter.drawText(rect().adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_groupName);
    QFont font = painter.font();
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, paintedTitle());
}

void NDockWidgetTitle::resizeEvent(QResizeEvent* event) {
    m_maximized = false;
    setFeatures(QDockWidget::DockWidgetFeatures(m_features));
    QWidget::resizeEvent(event);
}

// ---- dock -----------------------------------------------------------------------------------

NDockWidget* NDockWidget::s_lastMoved = nullptr;

NDockWidget::NDockWidget(const QString& title, const QString& objectName, bool maximizable, QWidget* parent)
    : QDockWidget(parent, Qt::FramelessWindowHint) {
    setObjectName(objectName);
    prepareUndockOrHide();
    QWidget::setVisible(false);
    m_restoreInCentralWidget =
        NSettings(nwidgets::texts::forceFloatingGroup).value(objectName, false).toBool();
    QDockWidget::setWindowTitle(title);
    setAutoFillBackground(false);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    m_title = new NDockWidgetTitle(maximizable, this);
    m_title->setFeatures(features());
    setTitleBarWidget(m_title);

    m_contents = new QWidget;
    m_holder = new QWidget;
    m_holder->setContentsMargins(5, 5, 5, 8);
    auto* layout = new QVBoxLayout(m_holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contents, 1);
    setWidget(m_holder);
    m_savedCursor = m_contents->cursor();

    m_watched.insert(m_title);
    m_title->installEventFilter(this);
    m_watched.insert(m_contents);
    m_contents->installEventFilter(this);
    addEventFilter(m_holder);
    addEventFilter(this);
    for (QWidget* w : {m_contents, static_cast<QWidget*>(m_title), m_holder, static_cast<QWidget*>(this)})
        w->setAttribute(Qt::WA_MouseTracking);

    connect(m_title, &NDockWidgetTitle::toggleFloating, this, &NDockWidget::toggleFloating);
    connect(m_title, &NDockWidgetTitle::titleBarPressed, this, &NDockWidget::titleBarPressed);
    connect(m_title, &NDockWidgetTitle::titleBarReleased, this, &NDockWidget::titleBarReleased);
    connect(this, &QDockWidget::topLevelChanged, m_title, &NDockWidgetTitle::floatingChanged);
    connect(this, &QDockWidget::topLevelChanged, this, &NDockWidget::screenChanged);
    connect(this, &QDockWidget::topLevelChanged, this, &NDockWidget::setTopLevel);
    connect(this, &QDockWidget::dockLocationChanged, this, &NDockWidget::setDockWidgetArea);
}

NDockWidget::~NDockWidget() {
    NSettings(nwidgets::texts::forceFloatingGroup)
        .setValue(objectName(), m_restoreInCentralWidget, QString());
    if (s_lastMoved == this) s_lastMoved = nullptr;
    m_screenSizes.reset();
    m_watched.clear();
}

void NDockWidget::setContentsWidget(QWidget* widget) {
    if (widget == m_contents) return;
    auto* layout = static_cast<QVBoxLayout*>(m_holder->layout());
    if (m_contents) {
        layout->removeWidget(m_contents);
        m_watched.remove(m_contents);
        m_contents->removeEventFilter(this);
        if (isAncestorOf(m_contents)) m_contents->deleteLater();
    }
    m_contents = widget;
    if (widget) {
        layout->addWidget(widget, 1);
        widget->installEventFilter(this);
    }
}

void NDockWidget::setWindowTitle(const QString& title) {
    QDockWidget::setWindowTitle(title);
    m_title->update();
}

void NDockWidget::setHeaderTitle(const QString& title) {
    m_title->setHeaderTitle(title);
    m_title->update();
}

void NDockWidget::setGroupName(const QString& name) {
    m_title->setGroupName(name);
    m_title->update();
}

void NDockWidget::setFeatures(QDockWidget::DockWidgetFeatures features) {
    QDockWidget::setFeatures(features);
    m_title->setFeatures(features);
}

void NDockWidget::showDropFrame(bool on) {
    if (on == m_dropFrame) return;
    m_dropFrame = on;
    update();
}

bool NDockWidget::hitTest(const QPoint& globalPos) const {
    return QRect(m_title->mapToGlobal(QPoint(0, 0)), m_title->size()).contains(globalPos);
}

void NDockWidget::setRestoreInCentralWidget() {
    m_restoreInCentralWidget = true;
}

bool NDockWidget::forceEvent(QEvent* event) {
    return QDockWidget::event(event);
}

QSize NDockWidget::recordedSize(QScreen* screen) const {
    return m_screenSizes ? m_screenSizes->value(screen) : QSize();
}

NDockWidget* NDockWidget::lastMovedDockWidget() {
    return s_lastMoved;
}

void NDockWidget::clearLastMoveWidget() {
    s_lastMoved = nullptr;
}

void NDockWidget::setDockWidgetArea(Qt::DockWidgetArea a) {
    m_area = int(a);
}

void NDockWidget::setTopLevel(bool b) {
    m_topLevel = b;
}

void NDockWidget::addEventFilter(QObject* object) {
    m_watched.insert(object);
    object->installEventFilter(this);
}

void NDockWidget::restoreCursor(std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets)
        if (w) w->setCursor(m_savedCursor);
}

int NDockWidget::resizeStateAt(const QPoint& globalPos) const {
    const QRect r(pos(), size());
    int state = 0;
    if (globalPos.x() - r.left() < sideZone)
        state = 1;
    else if (r.right() - globalPos.x() < sideZone)
        state = 2;
    if (globalPos.y() - r.top() < sideZone)
        state |= 4;
    else if (r.bottom() - globalPos.y() < bottomZone)
        state |= 8;
    return state;
}

void NDockWidget::adjustCursor(int state) {
    QCursor cursor = m_savedCursor;
    switch (state) {
        case 1:
        case 2:
            cursor = QCursor(Qt::SizeHorCursor);
            break;
        case 4:
        case 8:
            cursor = QCursor(Qt::SizeVerCursor);
            break;
        case 5:
        case 10:
            cursor = QCursor(Qt::SizeFDiagCursor);
            break;
        case 6:
        case 9:
            cursor = QCursor(Qt::SizeBDiagCursor);
            break;
        default:
            break;
    }
    m_holder->setCursor(cursor);
    m_title->setCursor(cursor);
}

bool NDockWidget::eventFilter(QObject* watched, QEvent* event) {
    if (!m_watched.contains(watched) && watched != m_contents)
        return QDockWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            handleMousePressEvent(static_cast<QMouseEvent*>(event), watched);
            break;
        case QEvent::MouseButtonRelease:
            handleMouseReleaseEvent(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonDblClick:
            break;
        case QEvent::MouseMove:
            handleMouseMoveEvent(static_cast<QMouseEvent*>(event));
            if (watched == this && m_resizeState != 0) return true;
            break;
        case QEvent::Leave:
            if (watched == m_contents) {
                clearResizeState();
                restoreCursor({m_holder, m_title});
            } else {
                event->ignore();
            }
            break;
        case QEvent::Close:
            // A close request decides for itself whether it is accepted.
            break;
        default:
            event->ignore();
            break;
    }
    return QObject::eventFilter(watched, event);
}

void NDockWidget::handleMousePressEvent(QMouseEvent* event, QObject* watched) {
    if (event->buttons() == Qt::LeftButton && isFloating()) {
        m_resizeState = resizeStateAt(event->globalPosition().toPoint());
        if (m_resizeState != 0) {
            if (m_screenSizes) m_screenSizes->clear();
            // Reinstalled, the dock's own filter runs first and can hold the moves back.
            removeEventFilter(this);
            installEventFilter(this);
            m_pressPos = event->globalPosition().toPoint();
            m_pressGeometry = geometry();
            m_pressMinimumSize = minimumSizeHint();
        }
    }
    if (watched == m_title && isFloating() && m_resizeState == 0) {
        if (!m_screenSizes) m_screenSizes = std::make_unique<QMap<QScreen*, QSize>>();
        m_screenSizes->insert(screen(), size());
    }
}

void NDockWidget::handleMouseReleaseEvent(QMouseEvent* event) {
    clearResizeState();
    restoreCursor({m_contents, m_title});
    const QPoint inTitle = m_title->mapFromGlobal(event->globalPosition().toPoint());
    if (m_title->rect().contains(inTitle)) emit titleBarReleased();
}

void NDockWidget::handleMouseMoveEvent(QMouseEvent* event) {
    if (!isFloating()) return;
    const QPoint global = event->globalPosition().toPoint();
    const bool leftHeld = event->buttons() & Qt::LeftButton;
    if (m_resizeState != 0 && leftHeld) {
        const QPoint d = global - m_pressPos;
        QRect g = m_pressGeometry;
        if (m_resizeState & 1) {
            const int w = qMax(m_pressGeometry.width() - d.x(), m_pressMinimumSize.width());
            g.setLeft(m_pressGeometry.right() - w + 1);
        } else if (m_resizeState & 2) {
            g.setWidth(qMax(m_pressGeometry.width() + d.x(), minimumWidth()));
        }
        if (m_resizeState & 4) {
            const int h = qMax(m_pressGeometry.height() - d.y(), m_pressMinimumSize.height());
            g.setTop(m_pressGeometry.bottom() - h + 1);
        } else if (m_resizeState & 8) {
            g.setHeight(qMax(m_pressGeometry.height() + d.y(), minimumHeight()));
        }
        setUpdatesEnabled(false);
        setGeometry(g);
        setUpdatesEnabled(true);
        return;
    }
    if (leftHeld) return;
    adjustCursor(resizeStateAt(global));
}

void NDockWidget::leaveEvent(QEvent* event) {
    clearResizeState();
    restoreCursor({m_holder, m_title, this});
    QDockWidget::leaveEvent(event);
}

void NDockWidget::moveEvent(QMoveEvent* event) {
    if (m_resizeState == 0 && !WorkSpaceHandler::isInWorkspaceRestore() && isFloating() &&
        (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        if (!m_screenSizes) m_screenSizes = std::make_unique<QMap<QScreen*, QSize>>();
        if (!m_screenSizes->contains(screen())) m_screenSizes->insert(screen(), size());
    }
    QWidget::moveEvent(event);
    if (!m_title) return;
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    if (under && (under == this || under == m_title)) s_lastMoved = this;
    if (isFloating()) QCoreApplication::postEvent(this, new QEvent(snapEventType));
    m_title->resetMaximized();
    QScreen* now = widgetScreen(this);
    if (now != m_lastScreen) {
        m_lastScreen = now;
        emit screenChanged();
        if (m_screenSizes && isFloating()) {
            const auto it = m_screenSizes->constFind(now);
            if (it != m_screenSizes->constEnd()) resize(*it);
        }
    }
}

void NDockWidget::resizeEvent(QResizeEvent*) {
    if ((m_resizeState != 0 || !isFloating()) && m_screenSizes) m_screenSizes->clear();
}

void NDockWidget::customEvent(QEvent* event) {
    if (event->type() != snapEventType) return;
    const QPoint p = pos();
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen) return;
    const QRect a = screen->availableGeometry();
    const int w = frameSize().width();
    int x = p.x();
    int y = p.y();
    if (qAbs(a.left() - p.x()) < snapDistance)
        x = a.left();
    else if (qAbs(a.right() - (p.x() + w)) < snapDistance)
        x = a.right() - w;
    if (qAbs(a.top() - p.y()) < snapDistance) y = a.top();
    if (x != p.x() || y != p.y()) move(x, y);
}

void NDockWidget::prepareUndockOrHide() {
    QWidget* parent = parentWidget();
    if (WorkSpaceHandler::isInWorkspaceRestore()) return;
    if (parent && !isFloating() && isVisible()) {
        for (NDockWidget* other : parent->findChildren<NDockWidget*>()) {
            if (other == this || !other->isVisible() || other->isFloating()) continue;
            if (other->area() == Qt::TopDockWidgetArea || other->area() == Qt::BottomDockWidgetArea)
                other->setFixedHeight(other->height());
            else
                other->setFixedWidth(other->width());
        }
    }
    if (parent) QTimer::singleShot(25, parent, [parent] { afterUndockOrHide(parent); });
}

void NDockWidget::afterUndockOrHide(QWidget* parent) {
    if (!parent) return;
    for (NDockWidget* dock : parent->findChildren<NDockWidget*>()) {
        if (dock->minimumWidth() == dock->maximumWidth()) dock->setFixedWidth(QWIDGETSIZE_MAX);
        if (dock->minimumHeight() == dock->maximumHeight()) dock->setFixedHeight(QWIDGETSIZE_MAX);
    }
}

void NDockWidget::setVisible(bool visible) {
    if (!visible) {
        prepareUndockOrHide();
        QWidget::setVisible(false);
        return;
    }
    if (WorkSpaceHandler::isInWorkspaceRestore()) {
        m_restoreInCentralWidget = false;
        QWidget::setVisible(true);
        return;
    }
    if (!m_restoreInCentralWidget) {
        QWidget::setVisible(true);
        return;
    }
    m_restoreInCentralWidget = false;
    setFloating(true);
    QWidget::setVisible(true);
    const QSize s = widget() ? widget()->size() : size();
    QPoint centre;
    QMainWindow* main = findMainWindow(this);
    if (main && main->centralWidget()) {
        centre = main->mapToGlobal(main->centralWidget()->geometry().center());
    } else {
        // Without a main window the dock comes up in the middle of its screen.
        const QRect available = widgetAvailableGeometry(this);
        if (available.isNull()) return;
        centre = available.center();
    }
    move(centre.x() - roundHalfAway(s.width() * 0.5), centre.y() - roundHalfAway(s.height() * 0.5));
}

void NDockWidget::toggleFloating() {
    if (!dockingEnabled()) return;
    emit titleBarPressed();
    setFloating(!isFloating());
    if (isFloating()) {
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary && !primary->availableGeometry().contains(pos()))
            move(pos().x(), primary->availableGeometry().top());
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    emit titleBarReleased();
}

void NDockWidget::paintEvent(QPaintEvent* event) {
    if (m_dropFrame) {
        QPainter painter(this);
        painter.setOpacity(1.0);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
        return;
    }
    if (!isFloating()) {
        QDockWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setOpacity(0.8);
    painter.fillRect(rect(), palette().brush(QPalette::Current, QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void NDockWidget::closeEvent(QCloseEvent* event) {
    emit closed();
    hide();
    event->accept();
}

void NDockWidget::showEvent(QShowEvent* event) {
    emit opened();
    QWidget::showEvent(event);
}

void NDockWidget::hideEvent(QHideEvent* event) {
    emit closed();
    QWidget::hideEvent(event);
}
