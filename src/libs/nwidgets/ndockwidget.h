#pragma once

#include <QCursor>
#include <QDockWidget>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <memory>

#include "nwidgets_export.h"

class NToolButton;
class QScreen;

// The title bar of an NDockWidget: group name at the left, the title centred in a demi-bold font,
// maximize, float and close buttons at the right. Presses and moves go on to the dock so that
// it can be dragged by the bar.
class NWIDGETS_EXPORT NDockWidgetTitle : public QWidget {
    Q_OBJECT

public:
    NDockWidgetTitle(bool maximizable, QWidget* dock);
    ~NDockWidgetTitle() override;

    QSize sizeHint() const override;

    void setGroupName(const QString& name) { m_groupName = name; }
    QString groupName() const { return m_groupName; }
    void setHeaderTitle(const QString& title) { m_headerTitle = title; }
    QString headerTitle() const { return m_headerTitle; }
    void resetMaximized() { m_maximized = false; }
    bool isMaximized() const { return m_maximized; }

    NToolButton* closeButton() const { return m_closeButton; }
    NToolButton* floatButton() const { return m_floatButton; }
    NToolButton* maximizeButton() const { return m_maximizeButton; }
    // The text the bar paints as its title.
    QString paintedTitle() const;

signals:
    void closeClicked();
    void toggleFloating();
    void titleBarPressed();
    void titleBarReleased();

public slots:
    void setFeatures(QDockWidget::DockWidgetFeatures features);
    void floatingChanged(bool floating);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void toggleMaximized();

    NToolButton* m_closeButton = nullptr;
    NToolButton* m_floatButton = nullptr;
    NToolButton* m_maximizeButton = nullptr;
    QString m_groupName;
    QString m_headerTitle;
    int m_features = 0;
    bool m_maximizable = false;
    bool m_maximized = false;
    QRect m_geometryBeforeMaximize;
};

// The library's dock window: frameless, with its own title bar and contents holder. While
// floating it resizes by its edges, snaps to the screen's edges and keeps one size per screen;
// it can be marked to reappear floating over the main window's centre; hiding or undocking it
// freezes its docked neighbours for a moment so the main window's layout does not jump.
class NWIDGETS_EXPORT NDockWidget : public QDockWidget {
    Q_OBJECT

public:
    NDockWidget(const QString& title, const QString& objectName, bool maximizable, QWidget* parent);
    ~NDockWidget() override;

    void setContentsWidget(QWidget* widget);
    QWidget* contentsWidget() const { return m_contents; }
    NDockWidgetTitle* nTitleWidget() const { return m_title; }
    void setWindowTitle(const QString& title);
    void setHeaderTitle(const QString& title);
    void setGroupName(const QString& name);
    void setFeatures(QDockWidget::DockWidgetFeatures features);
    void showDropFrame(bool on);
    bool hitTest(const QPoint& globalPos) const;
    void setRestoreInCentralWidget();
    bool restoreInCentralWidget() const { return m_restoreInCentralWidget; }
    bool forceEvent(QEvent* event);
    int resizeState() const { return m_resizeState; }
    // The floating size recorded for a screen; invalid when none.
    QSize recordedSize(QScreen* screen) const;
    int recordedSizeCount() const { return m_screenSizes ? int(m_screenSizes->size()) : 0; }

    void setVisible(bool visible) override;

    static NDockWidget* lastMovedDockWidget();
    static void clearLastMoveWidget();

signals:
    void closed();
    void opened();
    void titleBarPressed();
    void titleBarReleased();
    void screenChanged();

public slots:
    void toggleFloating();
    void setDockWidgetArea(Qt::DockWidgetArea a);
    void setTopLevel(bool b);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    virtual void handleMousePressEvent(QMouseEvent* event, QObject* watched);
    virtual void handleMouseReleaseEvent(QMouseEvent* event);
    virtual void handleMouseMoveEvent(QMouseEvent* event);

    Qt::DockWidgetArea area() const { return Qt::DockWidgetArea(m_area); }
    bool isTopLevel() const { return m_topLevel; }
    int resizeStateAt(const QPoint& globalPos) const;
    void adjustCursor(int state);

    void prepareUndockOrHide();
    static void afterUndockOrHide(QWidget* parent);

private:
    void addEventFilter(QObject* object);
    void clearResizeState() { m_resizeState = 0; }
    void restoreCursor(std::initializer_list<QWidget*> widgets);

    NDockWidgetTitle* m_title = nullptr;
    QWidget* m_contents = nullptr;
    QWidget* m_holder = nullptr;
    QPoint m_pressPos;
    QRect m_pressGeometry;
    QSize m_pressMinimumSize;
    bool m_dropFrame = false;
    int m_resizeState = 0;
    QCursor m_savedCursor;
    int m_area = 0;
    bool m_topLevel = true;
    bool m_restoreInCentralWidget = false;
    QScreen* m_lastScreen = nullptr;
    QSet<QObject*> m_watched;
    std::unique_ptr<QMap<QScreen*, QSize>> m_screenSizes;

    static NDockWidget* s_lastMoved;
};
