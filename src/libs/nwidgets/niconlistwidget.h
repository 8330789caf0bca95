#pragma once

#include <QListWidget>

#include "niconviewsizing.h"
#include "nwidgets_export.h"

class QBitmap;

// A list widget that turns Ctrl with the wheel or with plus and minus into a zoom request.
class NWIDGETS_EXPORT NListWidgetWithZoom : public QListWidget {
    Q_OBJECT

public:
    explicit NListWidgetWithZoom(QWidget* parent = nullptr);

signals:
    void resize(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// What an icon list hands to its owner.
class NWIDGETS_EXPORT NIconListWidgetAdapter {
public:
    virtual ~NIconListWidgetAdapter();
    virtual void copyItem(QListWidgetItem* item) = 0;
    virtual void itemDoubleClicked(QListWidgetItem* item) = 0;
    virtual void showToolTip(QListWidgetItem* item) = 0;
    virtual void hideToolTip() = 0;
    // A mask for the item's drag picture of that pixel size, or null; it stays the adapter's.
    virtual QBitmap* dragMask(QListWidgetItem* item, const QSize& size, qreal devicePixelRatio) = 0;
};

// Sizes icon-mode items from their icon and the room for text; paints the selection as a panel
// behind an item drawn in the unselected colours.
class NWIDGETS_EXPORT NIconListItemDelegate : public IconModeSizeDelegate {
public:
    explicit NIconListItemDelegate(QListView* view);

    void setTextCompress(bool on) { m_textCompress = on; }
    QSize actualSizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QSize itemSizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return actualSizeHint(option, index);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    bool iconMode() const;

    QListView* m_view = nullptr;
    bool m_textCompress = true;
};

// A grid of named icons whose item actions go to an adapter; renames an item clicked while it
// is the only selected one and drags a fanned picture of the selection.
class NWIDGETS_EXPORT NIconListWidget : public NListWidgetWithZoom {
    Q_OBJECT

public:
    NIconListWidget(QWidget* parent, NIconListWidgetAdapter* adapter);

    void setIconMode();
    void setListMode();
    void enableCustomTooltips(bool on) { m_customTooltips = on; }
    void removeCustomToolTip();
    QListWidgetItem* itemFromIndex(const QModelIndex& index) const {
        return QListWidget::itemFromIndex(index);
    }

protected slots:
    void slotCopyHotKey();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void leaveEvent(QEvent* event) override;
    virtual QPixmap pixmapFromItem(QListWidgetItem* item, QSize size);

private:
    QPixmap picture(QListWidgetItem* item, QSize devicePixels, qreal dpr);

    NIconListWidgetAdapter* m_adapter = nullptr;
    bool m_dragFinished = false;
    bool m_customTooltips = false;
    QListWidgetItem* m_tooltipItem = nullptr;
    QListWidgetItem* m_pressedItem = nullptr;
};
