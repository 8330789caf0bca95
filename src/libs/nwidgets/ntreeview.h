#pragma once
// The library's tree view: whole-row focus, uniform rows, unelided text and copy-style drag and
// drop, with signals for drags, drops, tool tips and the copy key; a drop can apply to every
// selected row; and an item delegate that draws a column of small state icons (a lock, for
// instance) at the right edge of every row.

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "nwidgets_export.h"

class NWIDGETS_EXPORT NTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit NTreeView(QWidget* parent = nullptr);
    ~NTreeView() override;

    void setExtendDropToSelection(bool extend) { extendDropToSelection_ = extend; }
    bool extendDropToSelection() const { return extendDropToSelection_; }
    void setRepaintOnMouseMove(bool repaint);
    void setSizeConstraintText(const QString& text);
    void setThumbnailRole(int role) { thumbnailRole_ = role; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void beginDropSelection();
    void endDropSelection();
    void dragEnter();
    void dragLeave();
    void toolTipRequested(const QModelIndex& idx);
    void toolTipHideRequest();
    void copyRequest();

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    // The selected indexes the model lets drag, in selection order.
    QList<QModelIndex> draggableIndices() const;

private:
    void dropOnSelection(QDropEvent* event);
    // A hint as wide as the size constraint text, when there is one.
    QSize constrained(QSize hint) const;

    bool extendDropToSelection_ = false;
    bool repaintOnMouseMove_ = false;
    QString sizeConstraintText_;
    int thumbnailRole_ = Qt::DecorationRole;
};

class NWIDGETS_EXPORT NTreeItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct IconAndRole {
        QIcon icon;
        int role = 0;
        bool alwaysShown = false;
        bool disablesItem = false;
        QIcon activeIcon;
    };

    explicit NTreeItemDelegate(QAbstractItemView* view);
    ~NTreeItemDelegate() override;

    // Icon k of the list sits in slot k, counted from the right edge of the row.
    void addIcon(IconAndRole icon);
    // The lock: open padlock while the role is false, closed while it is true; a locked row that
    // is not the current one is drawn disabled.
    void addLockIcon(int role);
    // Where icon k of a row with the given rectangle is drawn and clicked.
    QRect iconRect(int k, const QRect& rect) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    virtual QString nameAppendix(const QModelIndex& index) const;
    virtual bool shouldDisplayIconsFor(const QModelIndex& index) const;
    virtual void iconClicked(std::size_t icon, const QModelIndex& index) = 0;

private:
    int iconSpacing() const { return iconSize_.width() + spacing_; }
    int firstIconHorizontalOffset(const QRect& rect) const;
    int iconVerticalOffset(const QRect& rect) const;
    bool isIconActive(int k, const QModelIndex& index) const;
    void paintIcon(QPainter* painter, const QIcon& icon, int x, int y, QIcon::Mode mode) const;

    QPointer<QAbstractItemView> view_;
    QList<IconAndRole> icons_;
    QSize iconSize_{12, 12};
    int spacing_ = 3;
};
