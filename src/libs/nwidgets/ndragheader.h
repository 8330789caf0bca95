#pragma once

#include <QHeaderView>
#include <QIcon>
#include <QListWidget>
#include <QTreeWidget>

#include "nwidgets_export.h"

// A header whose sections are grab handles: every section shows the same icon and no text;
// while a section is dragged it tells which one moves and where it would land, so the view
// can draw a drop marker.
class NWIDGETS_EXPORT NDragHeader : public QHeaderView {
    Q_OBJECT

public:
    // A null icon gives the host's drag-handle icon.
    NDragHeader(Qt::Orientation orientation, const QIcon& icon = QIcon());

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon) { m_icon = icon; }
    void setViewPortUpdateOnDrag(bool on) { m_viewportUpdateOnDrag = on; }

    bool isMovingSection() const;
    int movingFrom() const;
    int movingTo() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private slots:
    void setLastSectionPress(int logicalIndex) { m_lastPressedSection = logicalIndex; }

private:
    int calcMoveToPosition(int pos) const;
    void updateParentViewport() const;

    QIcon m_icon;
    bool m_viewportUpdateOnDrag = true;
    int m_lastPressedSection = -1;
    int m_movingToSection = 0;
};

// A small grip drawn as a tool-bar handle with the move cursor; mouse events go on to the
// parent.
class NWIDGETS_EXPORT NDragIndicator : public QWidget {
    Q_OBJECT

public:
    explicit NDragIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The side-bar list of settings-style pages: as wide as its widest entry plus a tenth, never
// focused.
class NWIDGETS_EXPORT NSideBarNavigation : public QListWidget {
    Q_OBJECT

public:
    static QListWidget* create(QWidget* parent);
    static bool isNewSideBarStyle(const QListWidget* list);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    explicit NSideBarNavigation(QWidget* parent);
};

class NWIDGETS_EXPORT NSideBarNavigationTree : public QTreeWidget {
    Q_OBJECT

public:
    static QTreeWidget* create(QWidget* parent);
    static bool isNewSideBarStyle(const QTreeWidget* tree);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    explicit NSideBarNavigationTree(QWidget* parent);
};
