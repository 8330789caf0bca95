#include "NCurveScene.h"

#include <NContains.h>
#include <NSoftAssert.h>

#include <QGraphicsSceneMouseEvent>
#include <QWidget>

NCurveScene::Curve::Curve(NCurveModel* model, QGraphicsScene* scene, const NCurveView2Style* style)
    : style_(style), model_(model), scene_(scene) {
    path_ = new FixedLineWidthItem<QGraphicsPathItem>(model->paintCurve(QRectF()));
    path_->setZValue(style_->curveZValue);
    if (scene_) scene_->addItem(path_);
    handler_ = new NPersistentVertexHandler(model);
    connect(model, &NCurveModel::changed, this, &Curve::update);
    connect(handler_.data(), &NPersistentVertexHandler::vertexRemoved, this, &Curve::removeVertex);
    connect(handler_.data(), &NPersistentVertexHandler::vertexAdded, this, &Curve::addVertex);
    for (const NVertexHandle& handle : *handler_) addVertex(handle);
    if (auto* curveScene = qobject_cast<NCurveScene*>(scene))
        connect(curveScene, &NCurveScene::styleUpdated, this, &Curve::onStyleUpdated);
    onStyleUpdated();
}

NCurveScene::Curve::~Curve() {
    if (scene_) {
        delete path_;
        for (QGraphicsPathItem* c : connectors_) {
            if (c->scene()) c->scene()->removeItem(c);
            delete c;
        }
    }
    for (auto& [handle, item] : vertices_) item->deleteLater();
}

NCurveVertexItem* NCurveScene::Curve::vertexItem(const NVertexHandle& handle) const {
    const auto it = vertices_.find(handle);
    return it == vertices_.end() ? nullptr : it->second;
}

NCurveVertexItem* NCurveScene::Curve::vertexItemAt(int index) const {
    for (const auto& [handle, item] : vertices_)
        if (handle.index() == index) return item;
    return nullptr;
}

void NCurveScene::Curve::addVertex(NVertexHandle handle) {
    if (!N_SOFT_ASSERT(handle.model() == model_.data())) return;
    if (!N_SOFT_ASSERT(!vorn::contains(vertices_, handle))) return;
    vertices_.emplace(handle, new NCurveVertexItem(scene_.data(), handle, style_));
}

void NCurveScene::Curve::removeVertex(NVertexHandle handle) {
    if (!N_SOFT_ASSERT(handle.model() == model_.data())) return;
    if (!N_SOFT_ASSERT(vorn::contains(vertices_, handle))) return;
    const auto it = vertices_.find(handle);
    it->second->deleteLater();
    vertices_.erase(it);
}

QPen NCurveScene::Curve::curvePen() const {
    QPen pen;
    pen.setCosmetic(true);
    NCurveModel* m = model_.data();
    pen.setColor(style_->curveColors.contains(m) ? style_->curveColors.value(m) : style_->defaultCurveColor);
    pen.setWidth(style_->curveWidths.contains(m) ? static_cast<int>(style_->curveWidths.value(m))
                                                 : static_cast<int>(style_->defaultCurveWidth));
    return pen;
}

void NCurveScene::Curve::update() {
    if (!model_) return;
    path_->setPath(model_->paintCurve(QRectF()));
    for (auto& [handle, item] : vertices_) item->update();
    rebuildConnectors();
}

void NCurveScene::Curve::rebuildConnectors() {
    for (QGraphicsPathItem* c : connectors_) {
        if (c->scene()) c->scene()->removeItem(c);
        delete c;
    }
    connectors_.clear();
    const QPainterPath path = path_->path();
    if (path.elementCount() < 2) return;
    QPen pen = curvePen();
    pen.setStyle(Qt::DotLine);
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!e.isMoveTo()) continue;
        const QPointF a = path.elementAt(i - 1);
        const QPointF b = e;
        if (a == b) continue;
        QPainterPath gap(a);
        gap.lineTo(b);
        auto* connector = new QGraphicsPathItem(gap);
        connector->setPen(pen);
        connectors_.append(connector);
        if (scene_) scene_->addItem(connector);
    }
}

void NCurveScene::Curve::onStyleUpdated() {
    if (!N_SOFT_ASSERT(style_ != nullptr)) return;
    if (!N_SOFT_ASSERT(model_ != nullptr)) return;
    path_->setPen(curvePen());
    for (auto& [handle, item] : vertices_) item->applyStyle();
}

NCurveScene::NCurveScene(QWidget* parent) : QGraphicsScene(parent) {
    connect(this, &QGraphicsScene::selectionChanged, this, &NCurveScene::onSelectionChanged);
}

NCurveScene::~NCurveScene() {
    const bool blocked = blockSignals(true);
    clearSelection();
    blockSignals(blocked);
    selected_ = NVertexHandle();
    for (Curve* c : std::as_const(curves_)) delete c;
    curves_.clear();
}

void NCurveScene::addCurve(NCurveModel* model) {
    if (!N_SOFT_ASSERT(style_ != nullptr)) return;
    if (!N_SOFT_ASSERT(!vorn::contains(curves_, model))) return;
    connect(model, &NCurveModel::hardReset, this, [this, model] {
        emit selectionChanged(NVertexHandle());
        reloadCurve(model);
    });
    connect(model, &NCurveModel::changed, this, &NCurveScene::updateBoundingRect);
    curves_.insert(model, new Curve(model, this, style_));
    updateCurve(model);
    updateBoundingRect();
}

void NCurveScene::removeCurve(NCurveModel* model) {
    if (!N_SOFT_ASSERT(vorn::contains(curves_, model))) return;
    curves_.take(model)->deleteLater();
}

void NCurveScene::clearCurves() {
    for (Curve* c : std::as_const(curves_)) c->deleteLater();
    curves_.clear();
}

QRectF NCurveScene::curvesBoundingRect() const {
    QRectF r;
    for (const Curve* c : curves_) {
        NCurveModel* model = c->model();
        r = r.united(model ? model->boundingRect() : QRectF());
    }
    return r;
}

NCurveModel* NCurveScene::firstModel() const {
    return curves_.isEmpty() ? nullptr : curves_.cbegin().key();
}

void NCurveScene::removeSelectedVertex() {
    const QList<QGraphicsItem*> items = selectedItems();
    if (items.size() != 1) return;
    if (auto* marker = dynamic_cast<NCurveVertexItem::IMarker*>(items.first())) marker->remove();
}

void NCurveScene::onStyleUpdated() {
    setBackgroundBrush(QBrush(style_ ? style_->backgroundColor : QColor()));
    emit styleUpdated();
}

void NCurveScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    const bool hadSelection = !selectedItems().isEmpty();
    QGraphicsScene::mousePressEvent(event);
    // A press beside every marker announces the empty selection each time, also when nothing was
    // selected (Qt only signals changes).
    if (!hadSelection && selectedItems().isEmpty()) onSelectionChanged();
}

void NCurveScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QGraphicsScene::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (NCurveModel* model = firstModel()) model->addVertex(static_cast<float>(event->scenePos().x()));
}

QRectF NCurveScene::roomAround(const QRectF& bounds) const {
    QRectF r(0.0, 0.0, bounds.width() * 50.0, bounds.height() * 50.0);
    r.moveCenter(bounds.center());
    if (style_ && r.left() < style_->minimumSceneLeft) r.setLeft(style_->minimumSceneLeft);
    return r;
}

void NCurveScene::setStyle(const NCurveView2Style* style) {
    style_ = style;
    // Before the first curve the view still gets room around the origin to show its area in.
    if (bounds_.isNull()) setSceneRect(roomAround(QRectF(0.0, 0.0, 1.0, 1.0)));
}

void NCurveScene::updateBoundingRect() {
    bounds_ = bounds_.united(curvesBoundingRect());
    if (bounds_.height() == 0.0) bounds_.setHeight(1.0);
    if (bounds_.width() == 0.0) bounds_.setWidth(1.0);
    setSceneRect(roomAround(bounds_));
}

void NCurveScene::ensureSingleSelection() {
    const QList<QGraphicsItem*> items = selectedItems();
    if (items.size() <= 1) return;
    const bool blocked = blockSignals(true);
    for (int i = 0; i + 1 < items.size(); ++i) items[i]->setSelected(false);
    blockSignals(blocked);
}

void NCurveScene::onSelectionChanged() {
    ensureSingleSelection();
    const QList<QGraphicsItem*> items = selectedItems();
    NCurveVertexItem::IMarker* marker =
        items.size() == 1 ? dynamic_cast<NCurveVertexItem::IMarker*>(items.first()) : nullptr;
    if (marker) {
        const NVertexHandle handle = marker->handle();
        if (handle == selected_) return;
        selected_ = handle;
        emit selectionChanged(selected_);
        return;
    }
    selected_ = NVertexHandle();
    emit selectionChanged(selected_);
}

void NCurveScene::reloadCurve(NCurveModel* curve) {
    if (!N_SOFT_ASSERT(vorn::contains(curves_, curve))) return;
    removeCurve(curve);
    curves_.insert(curve, new Curve(curve, this, style_));
    updateCurve(curve);
}

void NCurveScene::updateCurve(NCurveModel* curve) {
    if (!N_SOFT_ASSERT(vorn::contains(curves_, curve))) return;
    curves_.value(curve)->update();
}
