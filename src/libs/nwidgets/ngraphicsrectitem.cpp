/*
 * Keeps a draggable rectangle within its scene and lets it catch at six anchor positions. A drag
 * first moves the item freely, then the snap tests may pick an anchor, and confineToScene() turns
 * the resulting mode into a position. The mode persists between drags, so the same placement is
 * repeated when the item becomes visible.
 */
#include "ngraphicsrectitem.h"

#include <QGraphicsScene>
#include <QPen>
#include <cmath>
#include <cstdlib>

NGraphicsRectItem::NGraphicsRectItem() : QGraphicsRectItem(nullptr) {
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setPen(QPen(Qt::lightGray, 1));
}

NGraphicsRectItem::~NGraphicsRectItem() = default;

// The pen is never drawn but still counts: boundingRect() grows by half its width on each side.
void NGraphicsRectItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

// Does nothing outside a scene. Positions assume a scene starting at 0,0 and a rectangle with its
// origin there. With scene width 500, border 2 and a rectangle 100 wide, the bounds are 101 wide,
// so right is 397 and centreX is round(199.5) = 200.
void NGraphicsRectItem::confineToScene() {
    if (!scene()) return;
    const QRectF r = boundingRect();
    const qreal W = scene()->width();
    const qreal H = scene()->height();
    const qreal b = m_border;
    const qreal centreX = std::round((W - r.width()) / 2);
    const qreal right = W - r.width() - b;
    const qreal bottom = H - r.height() - b;
    switch (m_snap) {
        case SnapTopLeft:
            setPos(b, b);
            break;
        case SnapTopCenter:
            setPos(centreX, b);
            break;
        case SnapTopRight:
            setPos(right, b);
            break;
        case SnapBottomLeft:
            setPos(b, bottom);
            break;
        case SnapBottomCenter:
            setPos(centreX, bottom);
            break;
        case SnapBottomRight:
            setPos(right, bottom);
            break;
        case SnapFree: {
            if (x() < b)
                setPos(b, y());
            else if (x() + r.right() + b > W)
                setPos(right, y());
            // Handled apart from x, so a corner is corrected both ways; x() already holds the
            // value set above.
            if (y() < b)
                setPos(x(), b);
            else if (y() + r.bottom() + b > H)
                setPos(x(), bottom);
            break;
        }
        default:
            break;
    }
}

QVariant NGraphicsRectItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // The setters only store their values, so showing the item is one of the moments they take
    // effect.
    if (change == QGraphicsItem::ItemVisibleHasChanged && value.toBool()) confineToScene();
    return QGraphicsRectItem::itemChange(change, value);
}

void NGraphicsRectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    // The base class works from the position at the button press, so an earlier snap does not hold
    // the item back.
    QGraphicsRectItem::mouseMoveEvent(event);
    m_snap = SnapFree;
    const int d = m_snappingDistance + m_border;
    // Bottom takes precedence over top; if neither matches, the mode stays free and the item is
    // only kept inside.
    if (!snapToBottom(d)) snapToTop(d);
    confineToScene();
}

// Changes m_snap only when it returns true. Near the edge but between the zones it fails: with d
// 32, width 500 and a rectangle 100 wide, x 180 has its middle at 230 and snaps to the centre,
// while x 100 matches nothing.
bool NGraphicsRectItem::snapToBottom(int d) {
    if (!scene()) return false;
    const QRectF r = boundingRect();
    const qreal W = scene()->width();
    const qreal H = scene()->height();
    if (!(y() + r.bottom() > H - d) || !allowed(SnapBottomLeft | SnapBottomCenter | SnapBottomRight))
        return false;
    if (allowed(SnapBottomCenter) && std::abs(int(W / 2) - int(x() + r.right() / 2)) < d)
        m_snap = SnapBottomCenter;
    else if (allowed(SnapBottomLeft) && x() < d)
        m_snap = SnapBottomLeft;
    else if (allowed(SnapBottomRight) && W - (r.right() + x()) < d)
        m_snap = SnapBottomRight;
    else
        return false;
    return true;
}

bool NGraphicsRectItem::snapToTop(int d) {
    if (!scene()) return false;
    const QRectF r = boundingRect();
    const qreal W = scene()->width();
    if (!(y() < d) || !allowed(SnapTopLeft | SnapTopCenter | SnapTopRight)) return false;
    // The centre is tested first, so it wins over a corner where their zones overlap in a narrow
    // scene.
    if (allowed(SnapTopCenter) && std::abs(int(W / 2) - int(x() + r.right() / 2)) < d)
        m_snap = SnapTopCenter;
    else if (allowed(SnapTopLeft) && x() < d)
        m_snap = SnapTopLeft;
    else if (allowed(SnapTopRight) && W - (r.right() + x()) < d)
        m_snap = SnapTopRight;
    else
        return false;
    return true;
}
