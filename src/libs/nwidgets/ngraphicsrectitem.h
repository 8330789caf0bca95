#pragma once

#include <QGraphicsRectItem>

#include "nwidgets_export.h"

// Anchor positions of an NGraphicsRectItem; single bits, so a mask can allow several.
enum snapMode {
    SnapFree = 1,
    SnapTopLeft = 2,
    SnapTopCenter = 4,
    SnapTopRight = 8,
    SnapBottomLeft = 16,
    SnapBottomCenter = 32,
    SnapBottomRight = 64,
};

// A movable, selectable rectangle that stays inside its scene with a border and snaps to the
// top or bottom corners and centres when dragged near them. Draws nothing itself.
class NWIDGETS_EXPORT NGraphicsRectItem : public QGraphicsRectItem {
public:
    NGraphicsRectItem();
    ~NGraphicsRectItem() override;

    snapMode getSnap() const { return m_snap; }
    void setSnap(snapMode mode) { m_snap = mode; }
    // Places the item by its snap mode.
    void confineToScene();

    void setBorder(int border) { m_border = border; }
    void setSnappingDistance(int distance) { m_snappingDistance = distance; }
    void setAllowedSnapping(int mask) { m_allowedSnapping = mask; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool snapToBottom(int d);
    bool snapToTop(int d);
    bool allowed(int mode) const { return (m_allowedSnapping & mode) != 0; }

    snapMode m_snap = SnapBottomCenter;
    int m_border = 2;
    int m_snappingDistance = 30;
    int m_allowedSnapping = 127;
};
