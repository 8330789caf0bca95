#pragma once

#include <QDockWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVector>

#include "ntabwidgetdragdrophelper.h"
#include "nwidgets_export.h"

class NMenu;
class QAction;

// A tab widget whose minimum width covers every page and every torn-out page, and whose height
// can follow the current page.
class NWIDGETS_EXPORT NTabWidgetBase : public QTabWidget {
    Q_OBJECT

public:
    explicit NTabWidgetBase(QWidget* parent = nullptr);
    ~NTabWidgetBase() override;

    void setSizeHintFromCurrentPage(bool on) { m_sizeHintFromCurrentPage = on; }
    bool sizeHintFromCurrentPage() const { return m_sizeHintFromCurrentPage; }
    // Pages, with the torn-out ones where the widget has them.
    virtual int actualCount() const;

    bool event(QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool m_sizeHintFromCurrentPage = false;
    mutable int m_minimumWidth = -1;
};

// Tabs of equal width that fill the bar, each with its icon over its text; the context menu
// switches text and icons and hides, shows and brings back pages.
class NWIDGETS_EXPORT NTextIconTabBar : public QTabBar {
    Q_OBJECT

public:
    NTextIconTabBar();
    ~NTextIconTabBar() override;

    enum HeaderStyle { Text = 1, Icon = 2 };
    void setTabHeaderStyle(int style);
    int tabHeaderStyle() const { return m_style; }
    // Every tab gets (width - 2) / count pixels.
    void setTabWidgetWidth(int width);
    int minimumWidth() const;
    QSize tabSizeHint(int index) const override;

signals:
    void tabHeaderStyleUpdated(int style);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void handleContextMenuAction(const NMenu* menu, QAction* action);
    void relayoutForStyle();

    QVector<int> m_widths;
    int m_style = Text | Icon;
};

template <class Bar>
class NDecoratedTabWidget : public NTabWidgetBase {
public:
    explicit NDecoratedTabWidget(QWidget* parent = nullptr) : NTabWidgetBase(parent), m_bar(new Bar) {
        setTabBar(m_bar);
    }
    explicit NDecoratedTabWidget(Bar* bar) : NTabWidgetBase(nullptr), m_bar(bar) { setTabBar(m_bar); }
    ~NDecoratedTabWidget() override = default;

    Bar* decoratedTabBar() const { return m_bar; }
    void setTabHeaderStyle(int style) {
        m_bar->setTabHeaderStyle(style);
        update();
    }
    void updateTabBarIcons() {
        m_bar->setTabWidgetWidth(width() - contentsMargins().left() - contentsMargins().right() - 2);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        updateTabBarIcons();
        QTabWidget::resizeEvent(event);
    }

    Bar* m_bar;
};

// The text-icon tab widget; in dock mode its pages can be torn out into floating docks.
class NWIDGETS_EXPORT NTextIconTabWidget : public NDecoratedTabWidget<NTextIconTabBar> {
    Q_OBJECT

public:
    explicit NTextIconTabWidget(QWidget* parent = nullptr);
    ~NTextIconTabWidget() override;

    int actualCount() const override;
    NTextIconTabBar* textIconTabBar() const { return m_bar; }
    NTabWidgetDragDropHelper& dragDropHelper() { return m_helper; }

    QDockWidget* changeTab2Window(int index) { return m_helper.changeTab2Window(index); }
    bool dockMode() const { return m_helper.dockMode(); }
    void setDockMode(bool on) { m_helper.setDockMode(on); }
    QList<QDockWidget*> getChildren() const { return m_helper.getChildren(); }
    QList<QDockWidget*> getHiddenChildren() const { return m_helper.getHiddenChildren(); }
    bool hasChildrenDialogs() const { return m_helper.countChildrenDialogs() > 0; }
    bool hasReorderedDialogs() const { return m_helper.hasReorderedDialogs(); }
    void raiseDockWidget(QWidget* page) { m_helper.raiseDockWidget(page); }
    QString dockHeaderPrefix() const { return m_dockHeaderPrefix; }
    void setDockHeaderPrefix(const QString& prefix);

public slots:
    void restoreDocked2Tabs() { m_helper.restoreDocked2Tabs(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    NTabWidgetDragDropHelper m_helper;
    QString m_dockHeaderPrefix;
};

// Tabs all as wide as the widest text plus an extra width.
class NWIDGETS_EXPORT NEqualSizeTabBar : public QTabBar {
public:
    NEqualSizeTabBar();
    explicit NEqualSizeTabBar(int extraWidth);
    ~NEqualSizeTabBar() override;

    void setTabWidgetWidth(int width);
    void setTabHeaderStyle(int style) { m_style = style; }
    int minimumWidth() const;
    QSize tabSizeHint(int index) const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_textWidth = 10;
    int m_style = 1;
    int m_extraWidth = 30;
};

// Only the current tab takes space.
class NWIDGETS_EXPORT NSimpleTabBar : public QTabBar {
public:
    explicit NSimpleTabBar(QWidget* parent = nullptr);
    ~NSimpleTabBar() override;
    QSize tabSizeHint(int index) const override;
};
