#include "NCurveViewDecorators.h"

#include <NSoftAssert.h>

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <functional>

NCurveViewDecorator2::NCurveViewDecorator2() = default;
NCurveViewDecorator2::~NCurveViewDecorator2() = default;

void NCurveViewDecorator2::updateItems(QRectF, QTransform) {}
void NCurveViewDecorator2::setScene(QGraphicsScene*) {}
void NCurveViewDecorator2::paint(QPainter&, const QRectF&, const QTransform&) {}

void unscalePenWidth(QPainter* painter, NScaleMethod method) {
    QPen pen = painter->pen();
    if (pen.isCosmetic()) return;
    const double w = pen.widthF();
    const QTransform t = painter->transform();
    const double sx = std::fabs(t.m11()), sy = std::fabs(t.m22());
    double s = sx;
    switch (method) {
        case ScaleX:
            s = sx;
            break;
        case ScaleY:
            s = sy;
            break;
        case ScaleMin:
            s = std::min(sx, sy);
            break;
        case ScaleMax:
            s = std::max(sx, sy);
            break;
    }
    if (s * w < 1.0)
        pen.setCosmetic(true);
    else
        pen.setWidthF(w / s);
    painter->setPen(pen);
}

NGridPositioning::~NGridPositioning() = default;

namespace {

// i * step for every whole i from ceil(from / step) to floor(to / step).
std::vector<float> steps(double from, double to, double step) {
    std::vector<float> out;
    const int first = static_cast<int>(std::ceil(from / step));
    const int last = static_cast<int>(std::floor(to / step));
    for (int i = first; i <= last; ++i) out.push_back(static_cast<float>(i * step));
    return out;
}

}  // namespace

std::pair<std::vector<float>, std::vector<float>> NGridEqualPositioning::linePositions(
    const QRectF& visibleArea, const QTransform&) const {
    std::pair<std::vector<float>, std::vector<float>> out;
    if (xStep > 0.0) out.first = steps(visibleArea.left(), visibleArea.right(), xStep);
    if (yStep > 0.0) out.second = steps(visibleArea.top(), visibleArea.bottom(), yStep);
    return out;
}

double NGridResizingPositioning::spacing(double sceneSize, double viewSize, double minSceneSize,
                                         double minViewSize) {
    if (!N_SOFT_ASSERT(sceneSize > 0.0) || !N_SOFT_ASSERT(viewSize > 0.0) ||
        !N_SOFT_ASSERT(minSceneSize > 0.0) || !N_SOFT_ASSERT(minViewSize > 0.0))
        return -1.0;
    const double p = viewSize / (sceneSize / minSceneSize);
    const double n = std::max(1.0, std::ceil(minViewSize / p));
    return n * minSceneSize;
}

std::vector<float> NGridResizingPositioning::positions(double from, double to, double spacing) {
    if (!N_SOFT_ASSERT(to > from)) return {};
    if (!N_SOFT_ASSERT(spacing > 0)) return {};
    return steps(from, to, spacing);
}

std::pair<std::vector<float>, std::vector<float>> NGridResizingPositioning::linePositions(
    const QRectF& visibleArea, const QTransform& sceneToView) const {
    const double dx =
        spacing(visibleArea.width(), sceneToView.m11() * visibleArea.width(), minSceneWidth, minPixelWidth) *
        spacingFactorX;
    const double dy = spacing(visibleArea.height(), std::fabs(sceneToView.m22()) * visibleArea.height(),
                              minSceneHeight, minPixelHeight) *
                      spacingFactorY;
    return {positions(visibleArea.left(), visibleArea.right(), dx),
            positions(visibleArea.top(), visibleArea.bottom(), dy)};
}

void NGridResizingPositioning::setMinSceneWidth(double minSceneWidth) {
    if (N_SOFT_ASSERT(minSceneWidth > 0.0)) this->minSceneWidth = minSceneWidth;
}

void NGridResizingPositioning::setMinSceneHeight(double minSceneHeight) {
    if (N_SOFT_ASSERT(minSceneHeight > 0.0)) this->minSceneHeight = minSceneHeight;
}

void NGridResizingPositioning::setMinPixelWidth(unsigned minPixelWidth) {
    if (N_SOFT_ASSERT(minPixelWidth > 0u)) this->minPixelWidth = minPixelWidth;
}

void NGridResizingPositioning::setMinPixelHeight(unsigned minPixelHeight) {
    if (N_SOFT_ASSERT(minPixelHeight > 0u)) this->minPixelHeight = minPixelHeight;
}

void NGridResizingPositioning::setSpacingFactorX(double factor) {
    if (N_SOFT_ASSERT(factor > 0.0)) spacingFactorX = factor;
}

void NGridResizingPositioning::setSpacingFactorY(double factor) {
    if (N_SOFT_ASSERT(factor > 0.0)) spacingFactorY = factor;
}

void NAxisDecorator::paint(QPainter& painter, const QRectF& rect, const QTransform&) {
    painter.setPen(pen_);
    unscalePenWidth(&painter, ScaleY);
    painter.drawLine(QPointF(rect.left(), 0.0), QPointF(rect.right(), 0.0));
    painter.setPen(pen_);
    unscalePenWidth(&painter, ScaleX);
    painter.drawLine(QPointF(0.0, rect.top()), QPointF(0.0, rect.bottom()));
}

NFrameDecorator2::NFrameDecorator2() : pen_(QColor(Qt::black), 2.0) {}

void NFrameDecorator2::paint(QPainter& painter, const QRectF& rect, const QTransform&) {
    painter.setPen(pen_);
    unscalePenWidth(&painter, ScaleMax);
    painter.drawPolygon(QPolygonF(rect), Qt::OddEvenFill);
}

NGridDecorator2::NGridDecorator2() : positioning_(std::make_unique<NGridEqualPositioning>(1.0, 1.0)) {}

NGridDecorator2::~NGridDecorator2() = default;

void NGridDecorator2::setPositioning(std::unique_ptr<NGridPositioning> positioning) {
    if (!N_SOFT_ASSERT(positioning != nullptr)) return;
    positioning_ = std::move(positioning);
}

void NGridDecorator2::paint(QPainter& painter, const QRectF& rect, const QTransform& sceneToView) {
    if (!N_SOFT_ASSERT(positioning_ != nullptr)) return;
    const auto [xs, ys] = positioning_->linePositions(rect, sceneToView);
    painter.setPen(pen_);
    unscalePenWidth(&painter, ScaleX);
    for (float x : xs) painter.drawLine(QPointF(x, rect.bottom()), QPointF(x, rect.top()));
    painter.setPen(pen_);
    unscalePenWidth(&painter, ScaleY);
    for (float y : ys) painter.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
}

void NVLineDecorator2::setPosition(double x) {
    position_ = x;
    emit updated();
}

void NVLineDecorator2::paint(QPainter& painter, const QRectF& rect, const QTransform&) {
    if (!(rect.left() <= position_ && position_ <= rect.right())) return;
    painter.setPen(pen_);
    unscalePenWidth(&painter, ScaleX);
    painter.drawLine(QPointF(position_, rect.bottom()), QPointF(position_, rect.top()));
}

NGridLabelDecorator::NGridLabelDecorator()
    : positioning_(std::make_unique<NGridEqualPositioning>(1.0, 1.0)),
      font_(QGraphicsSimpleTextItem().font()) {
    fontHeight_ = QFontMetrics(font_).height();
}

NGridLabelDecorator::~NGridLabelDecorator() {
    if (scene_) removeLabels();
}

void NGridLabelDecorator::setPositioning(std::unique_ptr<NGridPositioning> positioning) {
    if (!N_SOFT_ASSERT(positioning != nullptr)) return;
    positioning_ = std::move(positioning);
}

void NGridLabelDecorator::removeLabels() {
    for (QGraphicsSimpleTextItem* label : labels_) {
        if (label->scene()) label->scene()->removeItem(label);
        delete label;
    }
    labels_.clear();
}

namespace {

// Labels from 10 points up are drawn at three quarters of the size, at most 13 points.
void shrinkLabelFont(QGraphicsSimpleTextItem* item) {
    QFont font = item->font();
    if (font.pointSizeF() >= 10.0) {
        font.setPointSizeF(std::min(13.0, 0.75 * font.pointSizeF()));
        item->setFont(font);
    }
}

}  // namespace

void NGridLabelDecorator::updateItems(QRectF visibleArea, QTransform sceneToView) {
    const auto [xs, ys] = positioning_->linePositions(visibleArea, sceneToView);
    if (!N_SOFT_ASSERT(!scene_.isNull())) return;
    removeLabels();
    const double m11 = std::fabs(sceneToView.m11()), m22 = sceneToView.m22();
    auto place = [&](const QString& text, double z, const std::function<QPointF(const QRectF&)>& at) {
        auto* item = new QGraphicsSimpleTextItem(text);
        shrinkLabelFont(item);
        item->setPos(at(item->boundingRect()));
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        item->setZValue(z);
        item->setBrush(QBrush(labelColor_));
        scene_->addItem(item);
        labels_.append(item);
    };
    for (float x : xs)
        place(QString::number(x, 'g', 3) + QStringLiteral("s"), zOrderHorizontalLabels_,
              [&](const QRectF& box) {
                  return QPointF(x - (box.width() / m11) * 0.5, visibleArea.top() - fontHeight_ / m22);
              });
    for (float y : ys)
        place(QString::number(y, 'g', 3), zOrderVerticalLabels_, [&](const QRectF& box) {
            return QPointF(visibleArea.left(), y + (box.height() / std::fabs(m22)) * 0.5);
        });
}

QRulerRectItem::QRulerRectItem(NGridRulerDecorator* decorator)
    : decorator_(decorator), cursor_(QCursor(Qt::SizeHorCursor), [this] {
          return !scene() || scene()->mouseGrabberItem() != this;
      }) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemIsSelectable);
}

QRulerRectItem::~QRulerRectItem() = default;

QPainterPath QRulerRectItem::shape() const {
    QPainterPath path;
    path.addRect(rect());
    return path;
}

void QRulerRectItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    cursor_.setCursor();
    emit decorator_->clicked(static_cast<float>(event->scenePos().x()));
    event->accept();
}

void QRulerRectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    emit decorator_->moved(static_cast<float>(event->scenePos().x()));
}

void QRulerRectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    cursor_.stop();
    emit decorator_->released();
}

NGridRulerDecorator::~NGridRulerDecorator() {
    if (scene_ && ruler_) {
        scene_->removeItem(ruler_);
        delete ruler_;
    }
}

void NGridRulerDecorator::updateItems(QRectF visibleArea, QTransform sceneToView) {
    if (!N_SOFT_ASSERT(!scene_.isNull())) return;
    if (!ruler_) {
        ruler_ = new QRulerRectItem(this);
        ruler_->setZValue(zOrder_);
        ruler_->setBrush(QBrush(color_));
        QPen pen;
        pen.setColor(borderColor_);
        pen.setCosmetic(true);
        pen.setWidthF(borderWidth_);
        ruler_->setPen(pen);
        scene_->addItem(ruler_);
    }
    ruler_->setRect(QRectF(visibleArea.left() - 1.0, visibleArea.top(), visibleArea.width() + 2.0,
                           height_ / std::fabs(sceneToView.m22())));
}
