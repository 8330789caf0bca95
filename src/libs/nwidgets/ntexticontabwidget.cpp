/*
 * Lays out and paints three kinds of tab bar and works out how small a tab widget may become. A
 * resize of the text-icon widget hands its width to the bar, which stores one width per tab;
 * tabSizeHint returns these when Qt lays the tabs out, and paintEvent draws into the resulting
 * rectangles. The bar's context menu reaches its tab widget through parentWidget() and turns pages
 * into hidden docks and back. Torn-out pages stay part of the minimum width through actualCount
 * and getChildren, so tearing one out doesn't lower the minimum.
 */
#include "ntexticontabwidget.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QVariant>
#include <QWheelEvent>

#include "nfontmetrics.h"
#include "nmenu.h"
#include "nwidgetstexts.h"

namespace {

// Object name by which minimumSizeHint picks out the one page that counts towards the width only
// while it is current.
const QString projectEnvironmentPage = QStringLiteral("ProjectEnvironmentPage");

}  // namespace

// ---- NTabWidgetBase -------------------------------------------------------------------------

NTabWidgetBase::NTabWidgetBase(QWidget* parent) : QTabWidget(parent) {}

NTabWidgetBase::~NTabWidgetBase() = default;

int NTabWidgetBase::actualCount() const {
    return count();
}

bool NTabWidgetBase::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::LayoutDirectionChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ScreenChangeInternal:
            // -1 marks the cached width as stale. Text and icon measurements depend on font, style
            // and screen, so the next minimumSizeHint call measures again.
            m_minimumWidth = -1;
            break;
        default:
            break;
    }
    return QTabWidget::event(event);
}

// Deliberately tiny: inside a layout Qt raises the hint to minimumSizeHint, so that method decides
// the real size.
QSize NTabWidgetBase::sizeHint() const {
    return QSize(25, 25);
}

// The width is the largest of the space for the tab headers, the pages' minimum widths and the
// docks' minimum widths. It is cached in a mutable member, since this method is const and walks
// through every page. The height is worked out afresh on each call.
QSize NTabWidgetBase::minimumSizeHint() const {
    if (m_minimumWidth == -1) {
        const QFontMetrics fm(font(), this);
        const int w = qMax(iconSize().width(), fm.boundingRect(QStringLiteral("!header!")).width());
        // Room for a short sample text or the icon per page, torn-out ones included. With w = 50
        // and 4 pages this gives (50 + 2) * 4 = 208.
        int cache = (w + 2) * actualCount();
        for (int i = 0; i < count(); ++i) {
            QWidget* page = widget(i);
            if (page->objectName() == projectEnvironmentPage && page != currentWidget()) continue;
            cache = qMax(cache, page->minimumSizeHint().width());
        }
        // Docks exist only in the text-icon subclass, hence the cast. Both the dock and its
        // content are measured, and a dock may have no content widget.
        if (auto* textIcon = qobject_cast<const NTextIconTabWidget*>(this)) {
            for (QDockWidget* dock : textIcon->getChildren()) {
                if (dock->widget()) cache = qMax(cache, dock->widget()->minimumSizeHint().width());
                cache = qMax(cache, dock->minimumSizeHint().width());
            }
        }
        m_minimumWidth = cache;
    }
    QSize result = QTabWidget::minimumSizeHint();
    result.setWidth(m_minimumWidth);
    if (m_sizeHintFromCurrentPage && currentWidget()) {
        int largest = 0;
        for (int i = 0; i < count(); ++i) largest = qMax(largest, widget(i)->minimumSizeHint().height());
        // The base height has room for the tallest page, so that page's height is swapped for the
        // current one's. With a base height of 430, a tallest page of 400 and a current page of
        // 150, the result is 150 + 430 - 400 = 180.
        result.setHeight(currentWidget()->minimumSizeHint().height() + result.height() - largest);
    }
    return result;
}

// ---- NTextIconTabBar ------------------------------------------------------------------------

NTextIconTabBar::NTextIconTabBar() {
    setObjectName(QStringLiteral("NTextIconTabBar"));
    setExpanding(true);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(false);
}

NTextIconTabBar::~NTextIconTabBar() = default;

// Stores the widths and then runs QTabBar's resize handling with an unchanged size, which makes it
// lay the tabs out again from tabSizeHint. A width of 302 with 3 tabs gives 100 each. An empty bar
// returns early, which also avoids dividing by zero.
void NTextIconTabBar::setTabWidgetWidth(int width) {
    if (count() == 0) return;
    m_widths.resize(count());
    // A tab is never narrower than nothing.
    m_widths.fill(qMax(0, (width - 2) / count()));
    QResizeEvent event(size(), size());
    QTabBar::resizeEvent(&event);
}

// A tab without a stored width, such as one added since the last setTabWidgetWidth, gets 20
// pixels. With a font height of 15 and 16-pixel icons, text and icon need 15 + 16 + 10 = 41, text
// alone 25 and icons alone 26; the style's own height wins if it is larger.
QSize NTextIconTabBar::tabSizeHint(int index) const {
    const int width = index >= 0 && index < m_widths.size() ? m_widths[index] : 20;
    const int fontHeight = NFontMetrics(this).height();
    int height = 26;
    if (m_style & Text) height = (m_style & Icon) ? fontHeight + iconSize().height() + 10 : fontHeight + 10;
    height = qMax(height, QTabBar::tabSizeHint(index).height());
    return QSize(width, height);
}

// The height depends on the header style, so the bar is resized first and the tabs are then spread
// over its unchanged width.
void NTextIconTabBar::relayoutForStyle() {
    if (count() == 0) return;
    resize(width(), tabSizeHint(0).height());
    setTabWidgetWidth(width());
}

// A style of 0 would show neither text nor icon, so it becomes Text.
void NTextIconTabBar::setTabHeaderStyle(int style) {
    m_style = style == 0 ? int(Text) : style;
    relayoutForStyle();
}

int NTextIconTabBar::minimumWidth() const {
    return (iconSize().width() + 8) * count();
}

void NTextIconTabBar::wheelEvent(QWheelEvent* event) {
    // Ignoring the event passes it to the parent, so the wheel doesn't switch tabs as it would in
    // a plain QTabBar.
    event->ignore();
}

// The style draws the tab shape, while icon and text are placed here so that the text sits below
// the icon instead of beside it.
void NTextIconTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    const QFontMetrics fm(font(), this);
    const QPen textPen = painter.pen();
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        const QRect r = tabRect(i);
        int y = r.top() + 2;
        const QIcon icon = tabIcon(i);
        if ((m_style & Icon) && !icon.isNull()) {
            // The order sets the priority: disabled beats hovered, and hovered beats current.
            QIcon::Mode mode = QIcon::Normal;
            if (!isTabEnabled(i))
                mode = QIcon::Disabled;
            else if (option.state & QStyle::State_MouseOver)
                mode = QIcon::Active;
            else if (i == currentIndex())
                mode = QIcon::Selected;
            const QPixmap pixmap = icon.pixmap(option.iconSize, devicePixelRatio(), mode, QIcon::Off);
            painter.drawPixmap(r.left() + (r.width() - option.iconSize.width()) / 2, y, pixmap);
            y = r.top() + iconSize().height() + 4;
        }
        const QString text = tabText(i);
        if ((m_style & Text) && !text.isEmpty()) {
            const QString elided = fm.elidedText(text, Qt::ElideRight, r.width() - 6);
            painter.setPen(textPen);
            // The text is aligned to the bottom of a box that ends one font height below y. With a
            // 16-pixel icon and a font height of 15 the box is 16 + 4 + 15 = 35 high, so the text
            // starts 20 pixels down; without an icon y stays at 2 and the text moves up.
            painter.drawText(QRect(r.left(), r.top(), r.width(), y + fm.height() - r.top()),
                             Qt::AlignBottom | Qt::AlignHCenter | Qt::TextDontClip, elided);
        }
    }
}

// Builds the menu anew each time. Text, Icon and the restore entry are handled after exec returns,
// the page entries in handleContextMenuAction while the menu runs.
void NTextIconTabBar::contextMenuEvent(QContextMenuEvent* event) {
    // No tab stays highlighted under the menu.
    QMouseEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(this, &leave);

    NMenu menu(QString(), this);
    QAction* text = menu.addAction(tr("Text"));
    text->setCheckable(true);
    text->setChecked(m_style & Text);
    QAction* iconEntry = menu.addAction(tr("Icon"));
    iconEntry->setCheckable(true);
    iconEntry->setChecked(m_style & Icon);
    QAction* restore = nullptr;
    auto* tabWidget = qobject_cast<NTextIconTabWidget*>(parentWidget());
    if (tabWidget) {
        if (tabWidget->dragDropHelper().countChildrenDialogs() > 0)
            restore = menu.addAction(tr("Restore Tabs"));
        else if (tabWidget->hasReorderedDialogs())
            restore = menu.addAction(tr("Restore Tab Order"));
        menu.addSeparator();
        for (int i = 0; i < count(); ++i) {
            QAction* entry = menu.addNotHideAction(tabText(i));
            entry->setCheckable(true);
            entry->setChecked(true);
            // An entry's data tells its kind: this marker string stands for a page that is a tab,
            // a dock pointer for a hidden page.
            entry->setData(nwidgets::texts::tabMenuActionData);
        }
        for (QDockWidget* dock : tabWidget->getHiddenChildren()) {
            QString title = dock->windowTitle();
            // The prefix is dropped because handleContextMenuAction finds a tab by comparing the
            // entry's text with the tab titles.
            if (!tabWidget->dockHeaderPrefix().isEmpty()) title.remove(tabWidget->dockHeaderPrefix());
            QAction* entry = menu.addNotHideAction(title);
            entry->setCheckable(true);
            entry->setChecked(false);
            entry->setData(QVariant::fromValue(dock));
        }
    }
    // The lambda may hold a reference to the local menu because the connection ends when the menu
    // is destroyed.
    connect(&menu, &QMenu::triggered, this,
            [this, &menu](QAction* action) { handleContextMenuAction(&menu, action); });
    QAction* chosen = menu.exec(event->globalPos());
    if (!chosen) return;
    if (chosen == restore && tabWidget) {
        tabWidget->restoreDocked2Tabs();
    } else if (chosen == text) {
        // Qt toggles a checkable action before it reports it, so isChecked() is already the wanted
        // state.
        if (text->isChecked())
            m_style |= Text;
        else
            m_style &= ~int(Text);
        if (m_style == 0) m_style = Text;
        relayoutForStyle();
        emit tabHeaderStyleUpdated(m_style);
    } else if (chosen == iconEntry) {
        // Clearing the icon flag from Text | Icon gives 3 & ~2 = 1; from Icon alone it gives 0,
        // which setTabHeaderStyle turns into Text.
        setTabHeaderStyle(iconEntry->isChecked() ? (m_style | Icon) : (m_style & ~int(Icon)));
        emit tabHeaderStyleUpdated(m_style);
    }
}

// Toggles one page between tab and hidden dock, then swaps the entry's data so that the next
// trigger goes the other way.
void NTextIconTabBar::handleContextMenuAction(const NMenu* menu, QAction* action) {
    auto* tabWidget = qobject_cast<NTextIconTabWidget*>(parentWidget());
    if (!tabWidget || !menu || !menu->isActionNonHideMenuItem(action)) return;
    const QVariant data = action->data();
    if (data.typeId() == QMetaType::QString && data.toString() == nwidgets::texts::tabMenuActionData) {
        // The last tab can't be hidden. Qt has already unchecked the entry, so the check mark is
        // put back; the same happens below when no dock is made.
        if (tabWidget->count() <= 1) {
            action->setChecked(true);
            return;
        }
        int index = -1;
        for (int i = 0; i < count(); ++i)
            if (tabText(i) == action->text()) index = i;
        QDockWidget* dock = tabWidget->changeTab2Window(index);
        if (!dock) {
            action->setChecked(true);
            return;
        }
        dock->hide();
        action->setData(QVariant::fromValue(dock));
        return;
    }
    auto* dock = data.value<QDockWidget*>();
    if (dock && dock->isHidden()) {
        // Remembered before the dock goes, so that the page the user is looking at stays current.
        QWidget* current = tabWidget->currentWidget();
        delete dock;
        if (current) tabWidget->setCurrentWidget(current);
        // The data still held the pointer to the deleted dock, so it must be replaced before the
        // entry is triggered again.
        action->setData(nwidgets::texts::tabMenuActionData);
    }
}

// ---- NTextIconTabWidget ---------------------------------------------------------------------

NTextIconTabWidget::NTextIconTabWidget(QWidget* parent)
    : NDecoratedTabWidget<NTextIconTabBar>(parent), m_helper(this) {}

NTextIconTabWidget::~NTextIconTabWidget() = default;

int NTextIconTabWidget::actualCount() const {
    // With 3 tabs and 2 torn-out pages this is 5, so header room is kept for pages that may come
    // back.
    return count() + m_helper.countChildrenDialogs();
}

// The helper gets the prefix too; the copy kept here serves the context menu.
void NTextIconTabWidget::setDockHeaderPrefix(const QString& prefix) {
    m_dockHeaderPrefix = prefix;
    m_helper.setDockHeaderPrefix(prefix);
}

void NTextIconTabWidget::resizeEvent(QResizeEvent* event) {
    // The tab widths must be set before the base class lays out the bar.
    updateTabBarIcons();
    QTabWidget::resizeEvent(event);
}

// ---- NEqualSizeTabBar -----------------------------------------------------------------------

NEqualSizeTabBar::NEqualSizeTabBar() = default;

NEqualSizeTabBar::NEqualSizeTabBar(int extraWidth) : m_extraWidth(extraWidth) {}

NEqualSizeTabBar::~NEqualSizeTabBar() = default;

// Takes the width argument only to fit NDecoratedTabWidget, which calls it on its bar type. The
// tabs follow their texts instead: a widest text of 60 plus the default extra of 30 makes each tab
// 90 wide.
void NEqualSizeTabBar::setTabWidgetWidth(int) {
    const QFontMetrics fm(font(), this);
    int widest = -1;
    for (int i = 0; i < count(); ++i) widest = qMax(widest, fm.boundingRect(tabText(i)).width());
    m_textWidth = widest;
}

QSize NEqualSizeTabBar::tabSizeHint(int) const {
    return QSize(m_textWidth + m_extraWidth, NFontMetrics(this).height() + 10);
}

int NEqualSizeTabBar::minimumWidth() const {
    return count() * (m_textWidth + 8);
}

void NEqualSizeTabBar::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

void NEqualSizeTabBar::paintEvent(QPaintEvent* event) {
    QStylePainter painter(this);
    painter.fillRect(event->rect(), painter.background());
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.setPen(option.palette.color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                            QPalette::WindowText));
        painter.drawText(tabRect(i), Qt::AlignCenter | Qt::TextDontClip, tabText(i));
    }
}

// ---- NSimpleTabBar --------------------------------------------------------------------------

NSimpleTabBar::NSimpleTabBar(QWidget* parent) : QTabBar(parent) {}

NSimpleTabBar::~NSimpleTabBar() = default;

// The other tabs shrink to nothing but remain in the bar, so tab indexes don't change.
QSize NSimpleTabBar::tabSizeHint(int index) const {
    return index == currentIndex() ? QTabBar::tabSizeHint(index) : QSize(0, 0);
}
