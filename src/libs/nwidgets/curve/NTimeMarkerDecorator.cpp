#include "NTimeMarkerDecorator.h"

#include <NSoftAssert.h>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPolygonF>

NTimeMarkerDecorator::TimeMarkerItem::TimeMarkerItem(NTimeMarkerDecorator* decorator)
    : line_(new QGraphicsLineItem(this)),
      triangle_(new QGraphicsPolygonItem(this)),
      decorator_(decorator),
      cursor_(QCursor(Qt::SizeHorCursor),
              [this] { return !scene() || scene()->mouseGrabberItem() != this; }) {
    setFlags(QGraphicsItem::ItemIgnoresTransformations | QGraphicsItem::ItemIsSelectable |
             QGraphicsItem::ItemClipsToShape | QGraphicsItem::ItemClipsChildrenToShape);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

NTimeMarkerDecorator::TimeMarkerItem::~TimeMarkerItem() = default;

QRectF NTimeMarkerDecorator::TimeMarkerItem::boundingRect() const {
    return (line_->boundingRect() | triangle_->boundingRect()) & clipRect_;
}

QPainterPath NTimeMarkerDecorator::TimeMarkerItem::shape() const {
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void NTimeMarkerDecorator::TimeMarkerItem::applyPen(const QPen& pen) {
    line_->setPen(pen);
    triangle_->setPen(pen);
    triangle_->setBrush(QBrush(pen.color()));
}

void NTimeMarkerDecorator::TimeMarkerItem::setClipRect(const QRectF& rect) {
    prepareGeometryChange();
    clipRect_ = rect;
}

void NTimeMarkerDecorator::TimeMarkerItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    decorator_->setUseHoverPen(true);
    hoverCursor_ = std::make_unique<NScopedCursor>(QCursor(Qt::SizeHorCursor));
    event->accept();
}

void NTimeMarkerDecorator::TimeMarkerItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    decorator_->setUseHoverPen(false);
    hoverCursor_.reset();
    event->accept();
}

void NTimeMarkerDecorator::TimeMarkerItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    cursor_.setCursor();
    QGraphicsItem::mousePressEvent(event);
}

void NTimeMarkerDecorator::TimeMarkerItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    decorator_->setPosition(event->scenePos().x());
}

void NTimeMarkerDecorator::TimeMarkerItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    cursor_.stop();
    QGraphicsItem::mouseReleaseEvent(event);
}

NTimeMarkerDecorator::NTimeMarkerDecorator(TrianglePosition trianglePosition)
    : trianglePosition_(trianglePosition),
      topItem_(new TimeMarkerItem(this)),
      bottomItem_(new TimeMarkerItem(this)) {}

NTimeMarkerDecorator::~NTimeMarkerDecorator() {
    // When the scene went first its items went with it.
    if (sceneState() != SceneDeletedExternally) {
        delete topItem_;
        delete bottomItem_;
    }
}

NTimeMarkerDecorator::SceneState NTimeMarkerDecorator::sceneState() const {
    if (!sceneSet_) return NoSceneSet;
    return scene_ ? SceneValid : SceneDeletedExternally;
}

void NTimeMarkerDecorator::setScene(QGraphicsScene* scene) {
    if (!N_SOFT_ASSERT(scene != nullptr)) return;
    if (!N_SOFT_ASSERT(sceneState() == NoSceneSet)) return;
    scene_ = scene;
    scene->addItem(topItem_);
    scene->addItem(bottomItem_);
    sceneSet_ = true;
}

void NTimeMarkerDecorator::updateItems(QRectF visibleArea, QTransform sceneToView) {
    if (!N_SOFT_ASSERT(sceneState() == SceneValid)) return;
    const QRectF r = sceneToView.mapRect(visibleArea);
    const double a = 10.0, cy = r.center().y();
    QPolygonF triangle;
    switch (trianglePosition_) {
        case Bottom:
            triangle << QPointF(0.0, r.bottom() - a) << QPointF(-a, r.bottom()) << QPointF(a, r.bottom());
            break;
        case Left:
            triangle << QPointF(-a, cy) << QPointF(0.0, cy - a) << QPointF(0.0, cy + a);
            break;
        case Right:
            triangle << QPointF(a, cy) << QPointF(0.0, cy - a) << QPointF(0.0, cy + a);
            break;
        default:
            triangle << QPointF() << QPointF() << QPointF();
            break;
    }
    triangle << triangle.first();
    const double split = r.bottom() - splitHeight_;
    for (TimeMarkerItem* item : {topItem_, bottomItem_}) {
        item->line()->setLine(QLineF(QPointF(0.0, r.bottom()), QPointF(0.0, r.top())));
        item->triangle()->setPolygon(triangle);
    }
    const QRectF u = topItem_->line()->boundingRect() | topItem_->triangle()->boundingRect();
    QRectF lower = u, upper = u;
    lower.setTop(split);
    upper.setBottom(split);
    bottomItem_->setClipRect(lower);
    topItem_->setClipRect(upper);
}

void NTimeMarkerDecorator::setPosition(double x) {
    if (!N_SOFT_ASSERT(sceneState() != SceneDeletedExternally)) return;
    if (x == position_) return;
    position_ = x;
    topItem_->setPos(x, 0.0);
    bottomItem_->setPos(x, 0.0);
    emit markerPositionChanged(static_cast<float>(x));
}

void NTimeMarkerDecorator::setPen(QPen pen) {
    if (!N_SOFT_ASSERT(sceneState() != SceneDeletedExternally)) return;
    pen.setJoinStyle(Qt::MiterJoin);
    pen_ = pen;
    topItem_->applyPen(pen_);
    bottomItem_->applyPen(pen_);
}

void NTimeMarkerDecorator::setHoverPen(QPen pen) {
    if (!N_SOFT_ASSERT(sceneState() != SceneDeletedExternally)) return;
    pen.setJoinStyle(Qt::MiterJoin);
    hoverPen_ = pen;
}

void NTimeMarkerDecorator::setUseHoverPen(bool use) {
    if (!N_SOFT_ASSERT(sceneState() != SceneDeletedExternally)) return;
    topItem_->applyPen(use ? hoverPen_ : pen_);
    bottomItem_->applyPen(use ? hoverPen_ : pen_);
}

void NTimeMarkerDecorator::setZOrderTop(double z) {
    if (!N_SOFT_ASSERT(sceneState() != SceneDeletedExternally)) return;
    topItem_->setZValue(z);
}

void NTimeMarkerDecorator::setZOrderBottom(double z) {
    if (!N_SOFT_ASSERT(sceneState() != SceneDeletedExternally)) return;
    bottomItem_->setZValue(z);
}
