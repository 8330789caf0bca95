/*
 * Lets the tabs of a text-icon tab widget be reordered by mouse or torn out into floating docks,
 * and puts the pages back. The helper keeps no list of docks: it finds the filter by object name
 * and the docks through dockWidgetsFromTabWidget. A gesture runs through the filter's m_state: 0
 * idle, 1 pressed on a tab, 2 a torn-out dock follows the mouse. Tearing out is makeDockFromTab,
 * then connectRestoreSignals and assignFinalName; the way back is forceRestoreInView, which sorts
 * the page into place by its "TabOrder".
 */
#include "ntabwidgetdragdrophelper.h"

#include <NSettings.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QResizeEvent>

#include "ntaborder.h"
#include "ntexticontabwidget.h"
#include "nwidgetstexts.h"
#include "workspacehandler.h"

namespace {

NDragOutEventFilter* filterOf(QObject* tabWidget) {
    if (!tabWidget) return nullptr;
    return tabWidget->findChild<NDragOutEventFilter*>(nwidgets::texts::dragOutEventFilterName,
                                                      Qt::FindDirectChildrenOnly);
}

void equaliseTabs(NTextIconTabWidget* tabWidget) {
    if (!tabWidget) return;
    const QMargins m = tabWidget->contentsMargins();
    tabWidget->textIconTabBar()->setTabWidgetWidth(tabWidget->width() - m.left() - m.right() - 2);
}

QString baseNameFor(const QWidget* page) {
    return page ? QStringLiteral("NDW") + chopTrailingDigits(page->objectName())
                : QStringLiteral("ErrorInName");
}

}  // namespace

// ---- helper ---------------------------------------------------------------------------------

NTabWidgetDragDropHelper::NTabWidgetDragDropHelper(NTextIconTabWidget* tabWidget) : m_tabWidget(tabWidget) {}

NTabWidgetDragDropHelper::~NTabWidgetDragDropHelper() = default;

bool NTabWidgetDragDropHelper::dockMode() const {
    return filterOf(m_tabWidget) != nullptr;
}

void NTabWidgetDragDropHelper::setDockMode(bool on) {
    if (!m_tabWidget || on == dockMode()) return;
    if (!on) {
        NDragOutEventFilter* filter = filterOf(m_tabWidget);
        // Deletion waits for the event loop, but filterOf searches by name. Clearing the name
        // makes dockMode() answer false at once, so a setDockMode(true) straight afterwards
        // installs a new filter.
        filter->setObjectName(QString());
        filter->deleteLater();
        return;
    }
    auto* filter = new NDragOutEventFilter(m_tabWidget);
    m_tabWidget->tabBar()->installEventFilter(filter);
    if (QDockWidget* dock = findParentDockWidget(m_tabWidget)) dock->installEventFilter(filter);
    // Pages without an order yet take their current places, so that a torn-out page comes back
    // where it was.
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        QWidget* page = m_tabWidget->widget(i);
        // Only missing values are filled in, so switching dock mode off and on keeps an order the
        // user has made.
        if (!page->property("TabOrder").isValid()) setTabOrderProperty(page, i);
        if (!page->property("OrgTabOrder").isValid()) page->setProperty("OrgTabOrder", i);
    }
}

QDockWidget* NTabWidgetDragDropHelper::changeTab2Window(int index) {
    NDragOutEventFilter* filter = filterOf(m_tabWidget);
    if (!filter) return nullptr;
    auto* dock = static_cast<NDockWidgetFromTab*>(filter->makeDockFromTab(index));
    if (!dock) return nullptr;
    dock->connectRestoreSignals();
    dock->assignFinalName();
    return dock;
}

int NTabWidgetDragDropHelper::countChildrenDialogs() const {
    return int(dockWidgetsFromTabWidget(m_tabWidget).size());
}

QList<QDockWidget*> NTabWidgetDragDropHelper::getChildren() const {
    QList<QDockWidget*> docks;
    for (NDockWidgetFromTab* dock : dockWidgetsFromTabWidget(m_tabWidget)) docks << dock;
    return docks;
}

QList<QDockWidget*> NTabWidgetDragDropHelper::getHiddenChildren() const {
    QList<QDockWidget*> docks;
    for (NDockWidgetFromTab* dock : dockWidgetsFromTabWidget(m_tabWidget))
        if (dock->isHidden()) docks << dock;
    return docks;
}

bool NTabWidgetDragDropHelper::hasReorderedDialogs() const {
    return isTabOrderChanged(m_tabWidget);
}

void NTabWidgetDragDropHelper::raiseDockWidget(QWidget* page) {
    for (NDockWidgetFromTab* dock : dockWidgetsFromTabWidget(m_tabWidget)) {
        if (dock->contentsWidget() == page) {
            dock->raise();
            dock->activateWindow();
            return;
        }
    }
}

void NTabWidgetDragDropHelper::restoreDocked2Tabs() {
    if (!m_tabWidget) return;
    // forceRestoreInView makes the page it returns the current one, so the page shown before is
    // remembered and selected again at the end.
    QWidget* current = m_tabWidget->currentWidget();
    for (NDockWidgetFromTab* dock : dockWidgetsFromTabWidget(m_tabWidget)) {
        dock->forceRestoreInView();
        dock->deleteLater();
    }
    // Runs after the pages are back, so that they take part: "TabOrder" falls back to
    // "OrgTabOrder", and the sort then undoes the user's moves.
    for (int i = 0; i < m_tabWidget->count(); ++i) resetTabOrder(m_tabWidget->widget(i));
    sortTabsByTabOrder(m_tabWidget);
    if (current) m_tabWidget->setCurrentWidget(current);
}

// ---- drag filter ----------------------------------------------------------------------------

NDragOutEventFilter::NDragOutEventFilter(NTextIconTabWidget* tabWidget)
    : QObject(tabWidget), m_tabWidget(tabWidget) {
    setObjectName(nwidgets::texts::dragOutEventFilterName);
    // The tab widget announces its end before it deletes its children, the tab bar among them,
    // whose last events still pass this filter: from then on there is no tab widget to ask.
    connect(tabWidget, &QObject::destroyed, this, [this] { m_tabWidget = nullptr; });
}

void NDragOutEventFilter::restoreCursor() {
    if (!m_cursorOverridden) return;
    QApplication::restoreOverrideCursor();
    m_cursorOverridden = false;
}

bool NDragOutEventFilter::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_tabWidget) return false;
    const QEvent::Type type = event->type();
    // The dock can be destroyed in the middle of a drag; the QPointer is then null and the gesture
    // ends here.
    if (m_state == 2 && !m_draggedDock) {
        m_state = 0;
        return false;
    }
    // The left button is up though no release came through, so the drag cursor is taken back. A
    // release itself must pass, because reorder runs only while m_cursorOverridden is still set.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) && m_state != 0 &&
        type != QEvent::MouseButtonRelease && m_cursorOverridden) {
        restoreCursor();
        return false;
    }
    // Grouped dragging goes off while a dock is pressed or moved, and on again with the next other
    // event without a pressed button. Options are written only when they differ, as this runs for
    // every event that gets here.
    if (QMainWindow* main = findMainWindow(widget)) {
        QMainWindow::DockOptions options = main->dockOptions();
        if (type == QEvent::MouseButtonPress) {
            if (qobject_cast<QDockWidget*>(widget)) options &= ~QMainWindow::GroupedDragging;
        } else if (type == QEvent::Move) {
            options &= ~QMainWindow::GroupedDragging;
        } else if (QGuiApplication::mouseButtons() == Qt::NoButton) {
            options |= QMainWindow::GroupedDragging;
        }
        if (options != main->dockOptions()) main->setDockOptions(options);
    }
    QTabBar* bar = m_tabWidget->tabBar();
    switch (type) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (widget == bar && mouse->button() == Qt::LeftButton) {
                m_pressPos = mouse->position().toPoint();
                // A gesture needs a second tab, so dragging cannot empty the tab widget.
                // m_pressPos is in bar coordinates; reorder and dragOutTest look the pressed tab
                // up with it later.
                if (bar->tabAt(m_pressPos) >= 0 && m_tabWidget->count() > 1) {
                    m_state = 1;
                    m_draggedDock = nullptr;
                }
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint global = mouse->globalPosition().toPoint();
            // The button went down on the tab bar, so Qt keeps sending the moves there; they are
            // rebuilt in the dock's coordinates and handed on.
            if (m_draggedDock && m_state == 2) {
                if (mouse->buttons() & Qt::LeftButton) {
                    QMouseEvent move(QEvent::MouseMove, m_draggedDock->mapFromGlobal(global), global,
                                     mouse->button(), mouse->buttons(), mouse->modifiers(),
                                     QPointingDevice::primaryPointingDevice());
                    static_cast<NDockWidget*>(m_draggedDock.data())->forceEvent(&move);
                }
                break;
            }
            // Smaller movements still count as a click. With a start distance of 10, going from
            // (50, 10) to (57, 14) gives 7 + 4 = 11 and starts the drag: this move only sets the
            // cursor, later ones test for tearing out.
            if (m_state == 1 && (mouse->position().toPoint() - m_pressPos).manhattanLength() >=
                                    QApplication::startDragDistance()) {
                if (!m_cursorOverridden) {
                    m_cursorOverridden = true;
                    QApplication::setOverrideCursor(Qt::DragMoveCursor);
                } else {
                    dragOutTest(global);
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The bar saw the press and gets a release too. That event comes back through this
            // filter with the bar as its widget; there the next block releases the dock and the
            // state is cleared, so this outer pass finds m_draggedDock null.
            if (widget == m_draggedDock && m_state == 2) {
                QMouseEvent release(QEvent::MouseButtonRelease, bar->mapFromGlobal(mouse->globalPosition()),
                                    mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                    mouse->modifiers(), QPointingDevice::primaryPointingDevice());
                QCoreApplication::sendEvent(bar, &release);
            }
            if (m_draggedDock && widget != m_draggedDock && widget != m_draggedDock->titleBarWidget() &&
                m_state == 2) {
                // The release went to neither the dock nor its title bar, so the dock gets one of
                // its own, at (1, 1) inside it.
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1),
                                    m_draggedDock->mapToGlobal(QPointF(1, 1)), Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier, QPointingDevice::primaryPointingDevice());
                static_cast<NDockWidget*>(m_draggedDock.data())->forceEvent(&release);
            }
            // State 1 with the drag cursor means the mouse moved far enough but tore nothing out;
            // a plain click has no such cursor and changes no order.
            if (widget == bar && m_cursorOverridden && m_state == 1) reorder(mouse);
            m_draggedDock = nullptr;
            m_state = 0;
            restoreCursor();
            break;
        }
        default:
            break;
    }
    return false;
}

void NDragOutEventFilter::reorder(QMouseEvent* event) {
    QTabBar* bar = m_tabWidget->tabBar();
    const QPoint at = event->position().toPoint();
    if (!m_tabWidget->rect().contains(bar->mapTo(m_tabWidget, at))) return;
    const int count = bar->count();
    const int from = bar->tabAt(m_pressPos);
    int to = bar->tabAt(at);
    if (from < 0 || from == to || count == 0) return;
    if (to < 0) {
        if (at.x() <= bar->tabRect(0).left())
            to = 0;
        else if (at.x() >= bar->tabRect(count - 1).right())
            to = count - 1;
        else
            return;  // a gap between two tabs
    }
    // The right half of a tab means the place after it, and taking the dragged tab out shifts
    // later places down by one. Tab 0 dropped on the right half of tab 2 gives 3, then 2; on the
    // left half 2, then 1. On the left half of tab 1 it ends at 0 and nothing moves.
    if (at.x() > bar->tabRect(to).center().x()) ++to;
    if (from < to) --to;
    if (to == count) to = count - 1;
    if (from == to) return;
    // Has to come before moveTab, since the renumbering works from the positions before the move.
    renumberTabOrderForMove(m_tabWidget, from, to);
    bar->moveTab(from, to);
}

void NDragOutEventFilter::dragOutTest(const QPoint& global) {
    QTabBar* bar = m_tabWidget->tabBar();
    if (QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()).contains(global)) return;
    const QPoint local = bar->mapFromGlobal(global);
    const int w = bar->width();
    const int h = bar->height();
    int distance = 1000;
    for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}) {
        // Beneath the bar the distance is vertical, at the sides it is the way to the nearest
        // corner. For a bar of 300 by 30 and a start distance of 10 the limit is 40: a pointer at
        // (100, 75) is 45 away and tears the tab out, at (100, 60) it is 30 away and does not.
        const int d =
            (local.x() >= 0 && local.x() <= w) ? local.y() - corner.y() : (local - corner).manhattanLength();
        distance = qMin(distance, d);
    }
    if (distance < 4 * QApplication::startDragDistance()) return;

    m_draggedDock = nullptr;
    auto* dock = static_cast<NDockWidgetFromTab*>(makeDockFromTab(bar->tabAt(m_pressPos)));
    if (!dock) return;
    dock->connectRestoreSignals();
    dock->assignFinalName();
    // Pending events are handled before state 2 begins; user input is held back, so no mouse move
    // arrives while the dock is half set up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_state = 2;
    restoreCursor();

    dock->resize(m_tabWidget->width(), dock->height());
    QWidget* title = dock->titleBarWidget();
    const int titleHeight = title ? title->height() : 0;
    // Puts the title bar under the pointer: a dock 300 wide with a title 20 high and the pointer
    // at (500, 400) goes to (350, 389).
    dock->move(global - QPoint(dock->width() / 2, titleHeight / 2 + 1));
    dock->raise();
    dock->show();
    if (title) {
        // Grabbed by its title bar, the dock follows the mouse as in any dock drag.
        const QPointF centre = QRectF(title->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, title->mapToGlobal(centre), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(title, &press);
    }
}

QDockWidget* NDragOutEventFilter::makeDockFromTab(int index) {
    if (!m_tabWidget || index < 0 || index >= m_tabWidget->count()) return nullptr;
    // Title, icon and page are read first, because after removeTab the index no longer belongs to
    // this tab.
    const QString title = m_tabWidget->dockHeaderPrefix() + m_tabWidget->tabText(index);
    const QIcon icon = m_tabWidget->tabIcon(index);
    QWidget* page = m_tabWidget->widget(index);
    const int pageHeight = page->height();
    // The host keeps a value per page title in the tab widget's group; a tab widget without a
    // name has no group of its own, and the top level is not touched.
    if (!m_tabWidget->objectName().isEmpty()) NSettings(m_tabWidget->objectName()).removeKey(title);
    // removeTab does not delete the page; it is hidden and detached so that the new dock can take
    // it over.
    m_tabWidget->removeTab(index);
    page->hide();
    page->setParent(nullptr);
    auto* dock = new NDockWidgetFromTab(page, findMainWindow(m_tabWidget), m_tabWidget, icon);
    m_draggedDock = dock;
    dock->installEventFilter(this);
    if (dock->titleBarWidget()) dock->titleBarWidget()->installEventFilter(this);
    dock->setWindowTitle(title);
    dock->resize(dock->width(), pageHeight);
    equaliseTabs(m_tabWidget);
    return dock;
}

// ---- dock made from a tab -------------------------------------------------------------------

NDockWidgetFromTab::NDockWidgetFromTab(QWidget* page, QWidget* mainWindow, QTabWidget* originTabWidget,
                                       const QIcon& icon)
    : NDockWidget(page ? page->windowTitle() : QString(), baseNameFor(page), false, mainWindow),
      m_contents(page),
      m_originTabWidget(originTabWidget),
      m_originDock(findParentDockWidget(originTabWidget)),
      m_icon(icon) {
    setFloating(true);
    if (page) {
        setContentsWidget(page);
        page->show();
    }
    // Closing deletes the dock, and the destructor then hands the page back if the tab widget and
    // its dock still exist.
    setAttribute(Qt::WA_DeleteOnClose);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    if (m_originDock) connect(m_originDock, &QObject::destroyed, this, &NDockWidgetFromTab::closeDialog);
}

NDockWidgetFromTab::~NDockWidgetFromTab() {
    forceRestoreInView();
}

QString NDockWidgetFromTab::baseName() const {
    return baseNameFor(m_contents);
}

void NDockWidgetFromTab::assignFinalName() {
    if (!m_contents) return;
    NSettings group(m_contents->objectName() + QStringLiteral("DockWdg"));
    // The number is counted up and stored before it is used: for a page named "Log" with 4 stored,
    // 5 is saved and the dock becomes "NDWLog5".
    const uint sequence = group.value(QStringLiteral("windowSeq"), 0u).toUInt() + 1;
    group.setValue(QStringLiteral("windowSeq"), sequence);
    setObjectName(baseName() + QString::number(sequence));
}

void NDockWidgetFromTab::markForRenaming() {
    if (!contentsWidget()) return;
    setObjectName(baseName() + QStringLiteral("_"));
    m_renamePending = true;
}

void NDockWidgetFromTab::connectRestoreSignals() {
    // Connected after the dock is built, so floating it and setting its title do not already
    // trigger maybeRestoreTab. Unique connections make a second call add nothing.
    connect(this, &QDockWidget::visibilityChanged, this, &NDockWidgetFromTab::maybeRestoreTab,
            Qt::UniqueConnection);
    connect(this, &QDockWidget::topLevelChanged, this, &NDockWidgetFromTab::maybeRestoreTab,
            Qt::UniqueConnection);
    if (m_originDock) {
        connect(m_originDock, &QDockWidget::visibilityChanged, this, &NDockWidgetFromTab::maybeRestoreTab,
                Qt::UniqueConnection);
        connect(m_originDock, &QDockWidget::topLevelChanged, this, &NDockWidgetFromTab::maybeRestoreTab,
                Qt::UniqueConnection);
    }
}

void NDockWidgetFromTab::maybeRestoreTab(bool visibleOrTopLevel) {
    // Visibility and top-level changes both arrive here; only false, meaning hidden or docked, can
    // lead to a restore.
    if (!m_contents || !m_originDock || visibleOrTopLevel) return;
    QMainWindow* main = findMainWindow(this);
    if (!main || !main->isVisible()) return;
    NDockWidget* last = NDockWidget::lastMovedDockWidget();
    // One of the two docks must be the last one moved, and its partner must not be floating.
    if (last != this && last != m_originDock) return;
    if (last == this && m_originDock->isFloating()) return;
    if (last == m_originDock && isFloating()) return;
    // Being tabbed together or inside a common container below the main window counts as joined.
    // The main window is not in the sets, so two docks that merely sit in it do not match.
    const bool together = main->tabifiedDockWidgets(m_originDock).contains(this) ||
                          main->tabifiedDockWidgets(this).contains(m_originDock.data()) ||
                          ancestorsUpToMainWindow(this).intersects(ancestorsUpToMainWindow(m_originDock));
    if (!together) return;
    forceRestoreInView();
    // Deferred, because this slot can run inside a signal of the dock itself.
    deleteLater();
}

void NDockWidgetFromTab::forceRestoreInView() {
    if (!m_originTabWidget || !m_contents || !m_originDock) return;
    QWidget* page = m_contents;
    // Cleared before hide(), which can emit visibilityChanged: maybeRestoreTab, or a second call
    // of this method, then returns at once.
    m_contents = nullptr;
    hide();
    page->hide();
    page->setParent(nullptr);
    setContentsWidget(nullptr);
    QString text = windowTitle();
    auto* textIcon = qobject_cast<NTextIconTabWidget*>(m_originTabWidget);
    // makeDockFromTab put the prefix in front of the tab text: with the prefix "Doc: " the title
    // "Doc: Log" becomes "Log" again.
    if (textIcon && !textIcon->dockHeaderPrefix().isEmpty()) text.remove(textIcon->dockHeaderPrefix());
    QTabWidget* tabWidget = m_originTabWidget;
    // The dock has given its page back: it no longer counts among the tab widget's docks.
    m_originTabWidget = nullptr;
    tabWidget->addTab(page, m_icon, text);
    page->show();
    // addTab appends, so the page first stands last. With "TabOrder" 0 and 2 in the tabs, a
    // returning page with 1 moves from index 2 to index 1.
    sortTabsByTabOrder(tabWidget);
    tabWidget->setCurrentWidget(page);
    if (textIcon) textIcon->textIconTabBar()->setTabWidgetWidth(textIcon->tabBar()->width());
    // Old and new size are equal; the event only makes the tab widget run its resize handling with
    // the page back.
    QResizeEvent resize(tabWidget->size(), tabWidget->size());
    QCoreApplication::sendEvent(tabWidget, &resize);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void NDockWidgetFromTab::closeDialog() {
    // Cuts the dock's own signals first, so that the hiding done by close() no longer reaches
    // maybeRestoreTab.
    disconnect(this, nullptr, nullptr, nullptr);
    close();
}

void NDockWidgetFromTab::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
}

void NDockWidgetFromTab::moveEvent(QMoveEvent* event) {
    // Moves during a workspace restore keep the temporary name; the first one outside it, with the
    // dock floating, assigns the numbered name.
    if (!WorkSpaceHandler::isInWorkspaceRestore() && m_renamePending && isFloating()) {
        assignFinalName();
        m_renamePending = false;
    }
    NDockWidget::moveEvent(event);
}

void NDockWidgetFromTab::setVisible(bool visible) {
    // During a workspace restore a request to hide is dropped unless setHideAllowedInRestore(true)
    // was called; requests to show still go through.
    if (!visible && WorkSpaceHandler::isInWorkspaceRestore() && !m_hideAllowedInRestore) return;
    NDockWidget::setVisible(visible);
}

int AnimationControlStyler::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                      QStyleHintReturn* returnData) const {
    // Other hints go on to NStyleForwarder with their arguments unchanged.
    if (int(hint) == 100) return 0;
    return NStyleForwarder::styleHint(hint, option, widget, returnData);
}
