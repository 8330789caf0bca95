#include "NCurveGraphicsView.h"

#include <NCursors.h>
#include <NSoftAssert.h>
#include <nhotkeys.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cfloat>
#include <cmath>
#include <optional>

// What a left press started: nothing, a pan of the background or a drag of a marker's datum.
class NCurveGraphicsView::DragState {
public:
    virtual ~DragState() = default;
    virtual void onMouseMove(QMouseEvent*) {}
    // Ends the drag as a release would.
    virtual void end() {}
    virtual bool isPan() const { return false; }
};

class NCurveGraphicsView::PanDrag : public DragState {
public:
    explicit PanDrag(NCurveGraphicsView* view) : view_(view) {
        view->setDragMode(QGraphicsView::ScrollHandDrag);
    }
    void end() override {
        if (view_) view_->setDragMode(QGraphicsView::NoDrag);
    }
    bool isPan() const override { return true; }

private:
    QPointer<NCurveGraphicsView> view_;
};

// Scrolling while a dragged datum is outside the effective viewport: the further out, the faster.
class NCurveGraphicsView::AutoScroll {
public:
    AutoScroll(NCurveGraphicsView* view, const QRectF& area, const QRect& viewport)
        : view_(view), area_(area), viewport_(viewport) {}

    QPointF adjust(const QPointF& s) {
        if (!view_) return s;
        const QPointF p = view_->viewportTransform().map(s);
        const QRect& v = viewport_;
        const QRectF a = view_->visibleArea();
        double kx = area_.width() / v.width();
        double ky = view_->style_ ? view_->style_->autoScrollVerticalStep : 0.1;
        const double dt = timer_.isValid() ? static_cast<double>(timer_.elapsed()) : 250.0;
        timer_.start();
        if (dt < 250.0) {
            kx *= dt / 250.0;
            ky *= dt / 250.0;
        }
        double x = s.x(), y = s.y();
        if (p.x() < v.left())
            x = a.left() - (v.left() - p.x()) * kx;
        else if (p.x() > v.right())
            x = a.right() + (p.x() - v.right()) * kx;
        // With the y axis pointing up, above the viewport is the larger scene y.
        if (p.y() < v.top())
            y = a.bottom() + (v.top() - p.y()) * ky;
        else if (p.y() > v.bottom())
            y = a.top() - (p.y() - v.bottom()) * ky;
        return QPointF(x, y);
    }

private:
    QPointer<NCurveGraphicsView> view_;
    QRectF area_;
    QRect viewport_;
    QElapsedTimer timer_;
};

class NCurveGraphicsView::VertexDrag : public DragState {
public:
    VertexDrag(NCurveGraphicsView* view, NCurveVertexItem::IMarker* marker, const QPoint& press)
        : view_(view), point_(marker->handle(), marker->type()) {
        offset_ = view->mapFromScene(marker->data()) - press;
        emit view->dragStarted();
    }

    void onMouseMove(QMouseEvent* event) override {
        if (!view_) return;
        const QPoint pos = event->position().toPoint();
        const QRect viewport = view_->effectiveViewport();
        const bool inside = viewport.contains(pos);
        // A viewport squeezed to its margins has no inside to scroll towards.
        if (!inside && !autoScroll_ && !viewport.isEmpty()) startAutoScroll();
        if (inside && autoScroll_) {
            autoScroll_.reset();
            timer_.reset();
        }
        if (!autoScroll_) moveTo(pos);
    }

    void end() override {
        if (view_) emit view_->dragEnded();
        timer_.reset();
        autoScroll_.reset();
        snapOrigin_.reset();
        snapping_.reset();
        point_ = NCurvePointHandle();
    }

private:
    bool tangent() const { return point_.datum() == NVertexTangent1 || point_.datum() == NVertexTangent2; }

    void moveTo(QPoint pos) {
        if (!view_) return;
        const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
        if (!snapping_ && shift) {
            const QPoint origin =
                tangent() ? view_->mapFromScene(point_.handle().data(NVertexPosition).toPointF()) : pos;
            snapping_.emplace(origin, QApplication::startDragDistance());
            snapOrigin_ = view_->mapToScene(origin);
        } else if (snapping_ && !shift) {
            snapping_.reset();
            snapOrigin_.reset();
        }
        if (snapping_) pos = snapping_->adjustPosition(pos);
        // A snapped tangent lies on the horizontal or vertical line through its vertex.
        if (!(snapping_ && tangent())) pos += offset_;
        QPointF s = view_->mapToScene(pos);
        if (autoScroll_) s = autoScroll_->adjust(s);
        const ViewTransform transform(view_->transform());
        point_.setData(s, &transform);
    }

    void startAutoScroll() {
        autoScroll_.emplace(view_.data(), view_->visibleArea(), view_->effectiveViewport());
        timer_ = std::make_unique<QTimer>();
        QObject::connect(
            timer_.get(), &QTimer::timeout, timer_.get(), [this] { onAutoScrollTick(); },
            Qt::DirectConnection);
        timer_->start(30);
    }

    void onAutoScrollTick() {
        if (!view_) return;
        if (snapping_ && snapOrigin_) snapping_->resetOrigin(view_->mapFromScene(*snapOrigin_));
        moveTo(view_->viewport()->mapFromGlobal(QCursor::pos()));
        if (point_.handle().isValid()) view_->moveVisibleAreaToContain(point_.data());
    }

    QPointer<NCurveGraphicsView> view_;
    NCurvePointHandle point_;
    QPoint offset_;
    std::optional<NAxisSnapping> snapping_;
    std::optional<QPointF> snapOrigin_;
    std::optional<AutoScroll> autoScroll_;
    std::unique_ptr<QTimer> timer_;
};

NCurveGraphicsView::NCurveGraphicsView(NCurveScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent), scene_(scene) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* filter = new NDeleteEventFilter(static_cast<QObject*>(this));
    connect(filter, &NDeleteEventFilter::deletePressed, this, &NCurveGraphicsView::onDelete);
    setAlignment(Qt::AlignLeft);
    setContentsMargins(0, 0, 0, 0);
    setFrameStyle(QFrame::Box);
}

NCurveGraphicsView::~NCurveGraphicsView() {
    endDrag();
    qDeleteAll(foreground_);
    foreground_.clear();
    qDeleteAll(background_);
    background_.clear();
}

void NCurveGraphicsView::setVisibleArea(const QRectF& area) {
    if (area.topLeft() == visibleArea_.topLeft() && area.size() == visibleArea_.size()) return;
    visibleArea_ = area;
    if (isValid()) updateViewport();
    emit visibleAreaChanged();
}

std::shared_ptr<NCurveModel::ViewTransform> NCurveGraphicsView::viewTransform() const {
    return std::make_shared<ViewTransform>(transform());
}

void NCurveGraphicsView::addDecoratorToBackground(NCurveViewDecorator2* decorator) {
    decorator->setScene(scene_);
    background_.append(decorator);
    connect(decorator, &NCurveViewDecorator2::updated, this,
            [this] { scene_->invalidate(sceneRect(), QGraphicsScene::BackgroundLayer); });
    if (isValid()) updateViewport();
}

void NCurveGraphicsView::addDecoratorToForeground(NCurveViewDecorator2* decorator) {
    decorator->setScene(scene_);
    foreground_.append(decorator);
    connect(decorator, &NCurveViewDecorator2::updated, this,
            [this] { scene_->invalidate(sceneRect(), QGraphicsScene::ForegroundLayer); });
    if (isValid()) updateViewport();
}

void NCurveGraphicsView::clearDecorators() {
    qDeleteAll(background_);
    background_.clear();
    qDeleteAll(foreground_);
    foreground_.clear();
}

void NCurveGraphicsView::onStyleUpdated() {
    if (!N_SOFT_ASSERT(style_ != nullptr)) return;
    if (isValid()) updateViewport();
}

void NCurveGraphicsView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (isValid()) updateViewport();
}

void NCurveGraphicsView::showEvent(QShowEvent* event) {
    QGraphicsView::showEvent(event);
    if (isValid()) updateViewport();
}

// The viewport in its own pixels: the coordinates that mouse events and the mappings to the
// scene use.
QRect NCurveGraphicsView::fullViewport() const {
    return viewport()->rect();
}

QRect NCurveGraphicsView::effectiveViewport() const {
    const QRect full = fullViewport();
    const QMargins m = style_ ? style_->viewportMargins : QMargins();
    return QRect(QPoint(full.left() + m.left(), full.top() + m.top()),
                 QPoint(full.right() - m.right(), full.bottom() - m.bottom()));
}

bool NCurveGraphicsView::isValid() const {
    return isVisible() && effectiveViewport().isValid() && visibleArea_.isValid();
}

bool NCurveGraphicsView::isDragging() const {
    return drag_ != nullptr;
}

QRectF NCurveGraphicsView::actualVisibleArea() const {
    return mapToScene(effectiveViewport()).boundingRect();
}

void NCurveGraphicsView::scaleTo(const QSizeF& size) {
    if (!N_SOFT_ASSERT(size.isValid())) return;
    if (size.isEmpty() || size == actualVisibleArea().size()) return;
    const QRect v = effectiveViewport();
    if (v.isEmpty()) return;
    const QTransform t = transform();
    if (t.m11() == 0.0 || t.m22() == 0.0) return;
    setTransformationAnchor(QGraphicsView::NoAnchor);
    scale(std::fabs(v.width() / size.width() / t.m11()), std::fabs(v.height() / size.height() / t.m22()));
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
}

void NCurveGraphicsView::setScrollbars(const QPointF& p) {
    const QPointF m = transform().map(p);
    const QPoint t = effectiveViewport().topLeft();
    horizontalScrollBar()->setValue(static_cast<int>(std::round(m.x() - t.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::round(m.y() - t.y())));
}

void NCurveGraphicsView::applyVisibleArea() {
    scaleTo(visibleArea_.size());
    setScrollbars(visibleArea_.bottomLeft());
    visibleArea_ = actualVisibleArea();
}

void NCurveGraphicsView::updateViewport() {
    if (!N_SOFT_ASSERT(isValid())) return;
    applyVisibleArea();
    updateDecorators();
}

void NCurveGraphicsView::updateDecorators() {
    const QRectF viewportInSceneCoords = mapToScene(fullViewport()).boundingRect();
    if (viewportInSceneCoords.isEmpty()) return;
    if (!N_SOFT_ASSERT(viewportInSceneCoords.isValid())) return;
    for (NCurveViewDecorator2* d : std::as_const(background_))
        d->updateItems(viewportInSceneCoords, transform());
    for (NCurveViewDecorator2* d : std::as_const(foreground_))
        d->updateItems(viewportInSceneCoords, transform());
}

void NCurveGraphicsView::drawBackground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawBackground(painter, rect);
    for (NCurveViewDecorator2* d : std::as_const(background_)) d->paint(*painter, rect, transform());
}

void NCurveGraphicsView::drawForeground(QPainter* painter, const QRectF& rect) {
    for (NCurveViewDecorator2* d : std::as_const(foreground_)) d->paint(*painter, rect, transform());
}

void NCurveGraphicsView::zoom(float xScale, float yScale, const QPointF& target) {
    if (xScale == 1.f && yScale == 1.f) return;
    if (!N_SOFT_ASSERT(xScale > 0.f && yScale > 0.f)) return;
    const QRectF old = visibleArea_;
    scale(xScale, yScale);
    visibleArea_ = actualVisibleArea();
    const QPointF c = old.center();
    visibleArea_.moveCenter(
        QPointF(target.x() - (target.x() - c.x()) / xScale, target.y() - (target.y() - c.y()) / yScale));
    updateViewport();
    emit visibleAreaChanged();
}

void NCurveGraphicsView::wheelEvent(QWheelEvent* event) {
    if (!N_SOFT_ASSERT(isValid())) return;
    if (!style_ || !style_->navigationEnabled) return;
    event->accept();
    const float f = 1.f / std::exp(-0.0005f * static_cast<float>(event->angleDelta().y()));
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (modifiers & Qt::ShiftModifier)
        zoom(f, 1.f, visibleArea_.center());
    else if (modifiers & Qt::AltModifier)
        zoom(1.f, f, visibleArea_.center());
    else
        zoom(f, f, mapToScene(event->position().toPoint()));
}

NCurveGraphicsView::ZoomDirection NCurveGraphicsView::keyZoomDirection(const QKeyEvent* event) const {
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (control && event->key() == Qt::Key_Plus) return ZoomIn;
    if (control && event->key() == Qt::Key_Minus) return ZoomOut;
    return NoZoom;
}

QPointF NCurveGraphicsView::keyZoomTarget() const {
    const NVertexHandle selected = scene_->selectedVertex();
    if (selected.isValid()) return selected.data(NVertexPosition).toPointF();
    return visibleArea_.center();
}

void NCurveGraphicsView::keyPressEvent(QKeyEvent* event) {
    if (!N_SOFT_ASSERT(isValid())) return;
    const ZoomDirection direction = keyZoomDirection(event);
    if (style_ && style_->navigationEnabled && direction != NoZoom) {
        const float f = direction == ZoomIn ? 1.1f : 0.9090909f;
        zoom(f, f, keyZoomTarget());
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

bool NCurveGraphicsView::hitsSelectableItem(const QPoint& p) const {
    const QList<QGraphicsItem*> hits =
        scene_->items(mapToScene(p), Qt::IntersectsItemShape, Qt::DescendingOrder, transform());
    for (const QGraphicsItem* item : hits)
        if (item->flags() & QGraphicsItem::ItemIsSelectable) return true;
    return false;
}

void NCurveGraphicsView::endDrag() {
    if (!drag_) return;
    // Taken first: ending may emit signals whose receivers start another drag.
    std::unique_ptr<DragState> ending = std::move(drag_);
    ending->end();
}

void NCurveGraphicsView::mousePressEvent(QMouseEvent* event) {
    if (!N_SOFT_ASSERT(isValid())) return;
    if (event->buttons() & Qt::LeftButton) {
        endDrag();
        const QPoint pos = event->position().toPoint();
        const bool hit = hitsSelectableItem(pos);
        if (!hit && style_ && style_->navigationEnabled) {
            drag_ = std::make_unique<PanDrag>(this);
        } else if (hit) {
            if (auto* marker = dynamic_cast<NCurveVertexItem::IMarker*>(itemAt(pos)))
                drag_ = std::make_unique<VertexDrag>(this, marker, pos);
        }
    }
    QGraphicsView::mousePressEvent(event);
}

void NCurveGraphicsView::mouseMoveEvent(QMouseEvent* event) {
    if (!N_SOFT_ASSERT(isValid())) return;
    if (drag_) drag_->onMouseMove(event);
    QGraphicsView::mouseMoveEvent(event);
    if (drag_ && drag_->isPan()) setVisibleArea(actualVisibleArea());
}

void NCurveGraphicsView::mouseReleaseEvent(QMouseEvent* event) {
    QGraphicsView::mouseReleaseEvent(event);
    endDrag();
}

void NCurveGraphicsView::moveVisibleAreaToContain(const QPointF& p) {
    QRectF area = visibleArea_;
    const double dx =
        p.x() < area.left() ? p.x() - area.left() : (p.x() > area.right() ? p.x() - area.right() : 0.0);
    const double dy =
        p.y() < area.top() ? p.y() - area.top() : (p.y() > area.bottom() ? p.y() - area.bottom() : 0.0);
    area.translate(dx, dy);
    setVisibleArea(area);
}

void NCurveGraphicsView::expandVisibleAreaToContain(const QPointF& p) {
    if (visibleArea_.contains(p)) return;
    setVisibleArea(visibleArea_.united(QRectF(p, QSizeF(FLT_MIN, FLT_MIN))));
}

void NCurveGraphicsView::onDelete() {
    endDrag();
    const QList<QGraphicsItem*> items = scene_->selectedItems();
    if (items.size() != 1) return;
    if (auto* marker = dynamic_cast<NCurveVertexItem::IMarker*>(items.first())) marker->remove();
}
