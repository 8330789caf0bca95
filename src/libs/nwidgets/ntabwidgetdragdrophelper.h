#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTabWidget>

#include "ndockwidget.h"
#include "nstyleforwarder.h"
#include "nwidgets_export.h"

class NTextIconTabWidget;

// The docking side of a text-icon tab widget: in dock mode its tabs can be dragged out into
// floating docks (NDockWidgetFromTab) and reordered by dragging. A plain value; dock mode is the
// presence of the drag filter among the tab widget's children.
class NWIDGETS_EXPORT NTabWidgetDragDropHelper {
public:
    explicit NTabWidgetDragDropHelper(NTextIconTabWidget* tabWidget);
    NTabWidgetDragDropHelper(const NTabWidgetDragDropHelper&) = default;
    NTabWidgetDragDropHelper(NTabWidgetDragDropHelper&&) = default;
    NTabWidgetDragDropHelper& operator=(const NTabWidgetDragDropHelper&) = default;
    NTabWidgetDragDropHelper& operator=(NTabWidgetDragDropHelper&&) = default;
    ~NTabWidgetDragDropHelper();

    QString dockHeaderPrefix() const { return m_dockHeaderPrefix; }
    void setDockHeaderPrefix(const QString& prefix) { m_dockHeaderPrefix = prefix; }

    bool dockMode() const;
    void setDockMode(bool on);
    QDockWidget* changeTab2Window(int index);
    int countChildrenDialogs() const;
    QList<QDockWidget*> getChildren() const;
    QList<QDockWidget*> getHiddenChildren() const;
    bool hasReorderedDialogs() const;
    void raiseDockWidget(QWidget* page);
    void restoreDocked2Tabs();

private:
    NTextIconTabWidget* m_tabWidget = nullptr;
    QString m_dockHeaderPrefix;
};

// The gestures of dock mode: watches the tab bar, the tab widget's dock and every dock it made.
class NWIDGETS_EXPORT NDragOutEventFilter : public QObject {
    Q_OBJECT

public:
    explicit NDragOutEventFilter(NTextIconTabWidget* tabWidget);

    // Tears the tab at the index out into a floating dock (not yet named or connected).
    QDockWidget* makeDockFromTab(int index);
    int state() const { return m_state; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragOutTest(const QPoint& global);
    void reorder(QMouseEvent* event);
    void restoreCursor();

    NTextIconTabWidget* m_tabWidget = nullptr;
    QPoint m_pressPos;
    QPointer<QDockWidget> m_draggedDock;
    bool m_cursorOverridden = false;
    int m_state = 0;
};

// A tab page torn out into a floating dock; it goes back into its tab widget when the dock is
// closed or destroyed, or docked beside the dock holding its tab widget.
class NWIDGETS_EXPORT NDockWidgetFromTab : public NDockWidget {
    Q_OBJECT

public:
    NDockWidgetFromTab(QWidget* page, QWidget* mainWindow, QTabWidget* originTabWidget, const QIcon& icon);
    ~NDockWidgetFromTab() override;

    QTabWidget* originTabWidget() const { return m_originTabWidget; }
    QDockWidget* originDock() const { return m_originDock; }
    QWidget* contents() const { return m_contents; }
    bool hideAllowedInRestore() const { return m_hideAllowedInRestore; }
    void setHideAllowedInRestore(bool on) { m_hideAllowedInRestore = on; }
    bool renamePending() const { return m_renamePending; }

    // "NDW" and the page's name without trailing digits ("ErrorInName" without a page).
    QString baseName() const;
    // The base name and the page's next sequence number, kept in the settings.
    void assignFinalName();
    // The base name and "_", replaced by a final name at the next move by the user.
    void markForRenaming();
    void connectRestoreSignals();

    void setVisible(bool visible) override;

public slots:
    void forceRestoreInView();
    void maybeRestoreTab(bool visibleOrTopLevel);
    void closeDialog();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QPointer<QWidget> m_contents;
    QPointer<QTabWidget> m_originTabWidget;
    QPointer<QDockWidget> m_originDock;
    QIcon m_icon;
    bool m_renamePending = false;
    bool m_hideAllowedInRestore = false;
};

// Answers 0 for the widget-animation style hint, so that a restore lays docks out at once.
class NWIDGETS_EXPORT AnimationControlStyler : public NStyleForwarder {
public:
    AnimationControlStyler(QObject* parent, QStyle* baseStyle) : NStyleForwarder(parent, baseStyle) {}
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
