#include "NCurveVertexItem.h"

#include <NSoftAssert.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QStyleOptionGraphicsItem>

namespace {

double fontHeight() {
    return QFontMetricsF(QApplication::font()).height();
}

}  // namespace

NCurveVertexItem::Anchor::Anchor(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setFlags(QGraphicsItem::ItemHasNoContents);
}

NCurveVertexItem::IMarker::~IMarker() = default;

NCurveVertexItem::Marker::Marker(QGraphicsItem* parent, const NVertexHandle& handle, NVertexData datum,
                                 double diameter, MarkerShape shape)
    : QGraphicsPathItem(parent), handle_(handle), datum_(datum), diameter_(diameter), shape_(shape) {
    setFlags(flags() | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIgnoresTransformations);
    setAcceptHoverEvents(true);
    updatePath();
    unselected_ = brush();
    selected_ = brush();
}

void NCurveVertexItem::Marker::setDiameter(double size) {
    if (!N_SOFT_ASSERT(size > 0.0)) return;
    diameter_ = size;
    updatePath();
}

void NCurveVertexItem::Marker::setBrushes(const QBrush& unselected, const QBrush& selected) {
    unselected_ = unselected;
    selected_ = selected;
}

void NCurveVertexItem::Marker::updatePath() {
    const double h = fontHeight();
    const double s = (diameter_ - 0.5 * outline_.widthF()) * h;
    const QRectF box(-s / 2.0, -s / 2.0, s, s);
    QPainterPath path;
    if (shape_ == Circle)
        path.addEllipse(box);
    else
        path.addRect(box);
    setPath(path);
}

void NCurveVertexItem::Marker::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                                     QWidget* widget) {
    updatePath();
    QPen pen = outline_;
    pen.setWidthF(pen.widthF() * fontHeight());
    setPen(pen);
    QStyleOptionGraphicsItem plain(*option);
    plain.state = QStyle::State_None;
    painter->setRenderHint(QPainter::Antialiasing, true);
    QGraphicsPathItem::paint(painter, &plain, widget);
}

QVariant NCurveVertexItem::Marker::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == QGraphicsItem::ItemSelectedChange) {
        setBrush(value.toBool() ? selected_ : unselected_);
        updatePath();
        return value;
    }
    return QGraphicsPathItem::itemChange(change, value);
}

void NCurveVertexItem::Marker::setData(const QPointF& point) {
    handle_.setData(datum_, QVariant(point), nullptr);
}

QPointF NCurveVertexItem::Marker::data() {
    return handle_.data(datum_).toPointF();
}

void NCurveVertexItem::Marker::remove() {
    if (datum_ == NVertexPosition)
        handle_.remove();
    else
        handle_.setData(datum_, QVariant(false), nullptr);
}

NCurveVertexItem::NCurveVertexItem(QGraphicsScene* scene, const NVertexHandle& handle,
                                   const NCurveView2Style* style)
    : scene_(scene), style_(style), handle_(handle) {
    anchors_[0] = new Anchor();
    markers_[0] = new Marker(anchors_[0], handle_, NVertexPosition, style_->vertexDiameter, Circle);
    for (int t = 1; t <= 2; ++t) {
        anchors_[t] = new Anchor();
        markers_[t] =
            new Marker(anchors_[t], handle_, static_cast<NVertexData>(t), style_->tangentDiameter, Square);
        lines_[t - 1] = new FixedLineWidthItem<QGraphicsLineItem>();
    }
    if (scene_) {
        scene_->addItem(lines_[0]);
        scene_->addItem(lines_[1]);
        for (Anchor* a : anchors_) scene_->addItem(a);
        connect(scene_, &QGraphicsScene::selectionChanged, this,
                [this] { updateSelectionLook(anyMarkerSelected()); });
    }
    lines_[0]->setZValue(style_->tangentLineZValue);
    lines_[1]->setZValue(style_->tangentLineZValue);
    anchors_[0]->setZValue(style_->vertexZValue);
    anchors_[1]->setZValue(style_->tangentZValue);
    anchors_[2]->setZValue(style_->tangentZValue);
    update();
    applyStyle();
}

NCurveVertexItem::~NCurveVertexItem() {
    // Without the scene its items are gone with it.
    if (!scene_) return;
    for (Anchor* a : anchors_) {
        scene_->removeItem(a);
        (new NDelayedDelete<Anchor>(a))->deleteLater();
    }
    for (QGraphicsLineItem* line : lines_) {
        scene_->removeItem(line);
        (new NDelayedDelete<QGraphicsLineItem>(line))->deleteLater();
    }
}

bool NCurveVertexItem::anyMarkerSelected() const {
    return markers_[0]->isSelected() || markers_[1]->isSelected() || markers_[2]->isSelected();
}

void NCurveVertexItem::updateTangent(int tangent, const QPointF& vertex) {
    const NVertexData datum = static_cast<NVertexData>(tangent);
    Anchor* anchor = anchors_[tangent];
    QGraphicsLineItem* line = lines_[tangent - 1];
    // Read once: a tangent equal to the vertex position counts as absent.
    const QVariant point = handle_.hasData(datum) ? handle_.data(datum) : QVariant();
    const bool absent = !point.isValid() || point == QVariant(vertex);
    if (absent) {
        if (markers_[tangent]->isSelected() && anchor->isVisible()) {
            // The selection moves to the vertex in one step: the selected vertex stays the same,
            // and the scene never sees two markers selected or none.
            const bool blocked = scene_ && scene_->blockSignals(true);
            markers_[0]->setSelected(true);
            markers_[tangent]->setSelected(false);
            if (scene_) scene_->blockSignals(blocked);
        }
        anchor->hide();
        line->hide();
        return;
    }
    const QPointF t = point.toPointF();
    anchor->show();
    line->show();
    anchor->setPos(t);
    line->setLine(QLineF(vertex, t));
}

void NCurveVertexItem::update() {
    if (!N_SOFT_ASSERT(handle_.isValid())) return;
    const QPointF p = handle_.data(NVertexPosition).toPointF();
    anchors_[0]->setPos(p);
    updateTangent(1, p);
    updateTangent(2, p);
}

void NCurveVertexItem::applyStyle() {
    markers_[0]->setDiameter(style_->vertexDiameter);
    markers_[1]->setDiameter(style_->tangentDiameter);
    markers_[2]->setDiameter(style_->tangentDiameter);
    const QBrush vertexFill(style_->vertexFillColor), tangentFill(style_->tangentFillColor);
    const QBrush vertexSelected(style_->vertexSelectedFillColor),
        tangentSelected(style_->tangentSelectedFillColor);
    markers_[0]->setBrushes(vertexFill, vertexSelected);
    markers_[0]->setBrush(vertexFill);
    for (int t = 1; t <= 2; ++t) {
        markers_[t]->setBrushes(tangentFill, tangentSelected);
        markers_[t]->setBrush(tangentFill);
    }
    updateSelectionLook(anyMarkerSelected());
}

void NCurveVertexItem::updateSelectionLook(bool selected) {
    QPen pen;
    pen.setColor(selected ? style_->selectionColor : style_->vertexOutlineColor);
    pen.setWidthF(selected ? style_->vertexSelectedOutlineWidth : style_->vertexOutlineWidth);
    markers_[0]->setOutlinePen(pen);
    markers_[0]->updatePath();
    pen.setColor(selected ? style_->selectionColor : style_->tangentOutlineColor);
    pen.setWidthF(selected ? style_->tangentSelectedOutlineWidth : style_->tangentOutlineWidth);
    for (int t = 1; t <= 2; ++t) {
        markers_[t]->setOutlinePen(pen);
        markers_[t]->updatePath();
    }
    pen.setCosmetic(true);
    pen.setColor(selected ? style_->selectionColor : style_->tangentLineColor);
    pen.setWidthF(fontHeight() * style_->tangentLineWidth);
    lines_[0]->setPen(pen);
    lines_[1]->setPen(pen);
    for (Marker* m : markers_) m->update();
}
