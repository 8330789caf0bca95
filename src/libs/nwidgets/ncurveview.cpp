#include "ncurveview.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

NCurveViewDecorator::~NCurveViewDecorator() = default;

double NGridDecorator::computeRoundedGridSize(double size) {
    return std::pow(10.0, std::floor(std::log10(size) - 0.5));
}

void NGridDecorator::paint(QPainter& painter, const QRectF& viewRect, const QTransform& t) {
    if (roundToDecades_) {
        xStep_ = computeRoundedGridSize(viewRect.width());
        yStep_ = computeRoundedGridSize(viewRect.height());
    }
    painter.setPen(pen_);
    if (xStep_ > 0.0) {
        for (int i = static_cast<int>(std::ceil(viewRect.left() / xStep_));
             i <= static_cast<int>(std::floor(viewRect.right() / xStep_)); ++i)
            painter.drawLine(t.map(QPointF(i * xStep_, viewRect.top())),
                             t.map(QPointF(i * xStep_, viewRect.bottom())));
    }
    if (yStep_ > 0.0) {
        for (int j = static_cast<int>(std::ceil(viewRect.top() / yStep_));
             j <= static_cast<int>(std::floor(viewRect.bottom() / yStep_)); ++j)
            painter.drawLine(t.map(QPointF(viewRect.left(), j * yStep_)),
                             t.map(QPointF(viewRect.right(), j * yStep_)));
    }
}

void NLineDecorator::paint(QPainter& painter, const QRectF& viewRect, const QTransform& t) {
    if (!(viewRect.left() <= position_ && position_ <= viewRect.right())) return;
    painter.setPen(pen_);
    painter.drawLine(t.map(QPointF(position_, viewRect.top())), t.map(QPointF(position_, viewRect.bottom())));
}

void NFrameDecorator::paint(QPainter& painter, const QRectF& viewRect, const QTransform& t) {
    painter.setPen(pen_);
    painter.drawPolygon(t.map(QPolygonF(viewRect)), Qt::OddEvenFill);
}

NCurveView::NCurveView(QWidget* parent) : QWidget(parent) {}

NCurveView::~NCurveView() = default;

QTransform NCurveView::viewToWidget(const QSize& size, const QRectF& rect, bool uniform) {
    if (size.width() < 1 || size.height() < 1 || rect.width() <= 0.0 || rect.height() <= 0.0)
        return QTransform();
    double sx = size.width() / rect.width(), sy = size.height() / rect.height();
    if (uniform) sx = sy = std::min(sx, sy);
    const QPointF c = rect.center();
    // (x, y) to (w/2 + sx (x - cx), h/2 - sy (y - cy)): y points up.
    return QTransform(sx, 0.0, 0.0, -sy, size.width() / 2.0 - sx * c.x(), size.height() / 2.0 + sy * c.y());
}

NCurveView::Curve* NCurveView::entry(const NCurveModel* model) {
    for (const std::unique_ptr<Curve>& c : curves_)
        if (c->model.data() == model) return c.get();
    return nullptr;
}

void NCurveView::rebuild(Curve& curve) {
    if (!curve.model) return;
    curve.path = curve.model->paintCurve(viewRect_);
    const int count = curve.model->vertexCount();
    curve.vertices.resize(count);
    for (int i = 0; i < count; ++i)
        curve.vertices[i] = curve.model->vertexData(i, NVertexPosition).toPointF();
}

void NCurveView::addCurve(NCurveModel* model) {
    if (!model) return;
    auto curve = std::make_unique<Curve>();
    curve->model = model;
    rebuild(*curve);
    const bool first = entry(model) == nullptr;
    curves_.push_back(std::move(curve));
    if (first) {
        connect(model, &NCurveModel::changed, this, &NCurveView::curveChanged);
        connect(model, &NCurveModel::vertexAdded, this, [this, model](int) {
            if (Curve* c = entry(model)) rebuild(*c);
            update();
        });
        connect(model, &NCurveModel::vertexRemoved, this,
                [this, model](int index) { vertexRemoved(NVertexIndex(model, index)); });
        // A model destroyed while shown takes its entries and the selection with it.
        connect(model, &QObject::destroyed, this, &NCurveView::modelDestroyed);
    }
    update();
}

void NCurveView::modelDestroyed(QObject* model) {
    if (static_cast<QObject*>(selection_.model()) == model) setSelection(NVertexIndex());
    std::erase_if(curves_, [](const std::unique_ptr<Curve>& c) { return c->model.isNull(); });
    update();
}

void NCurveView::removeCurve(NCurveModel* model) {
    const auto it = std::find_if(curves_.begin(), curves_.end(), [model](const std::unique_ptr<Curve>& c) {
        return c->model.data() == model;
    });
    if (it == curves_.end()) return;
    curves_.erase(it);
    if (model && selection_.model() == model) setSelection(NVertexIndex());
    update();
}

void NCurveView::clearCurves() {
    if (selection_.isValid()) {
        setSelection(NVertexIndex());
        update();
    }
    curves_.clear();
}

void NCurveView::setCurvePen(NCurveModel* model, const QPen& pen) {
    Curve* c = entry(model);
    if (!c) return;
    c->pen = pen;
    c->disabledPen = pen;
    c->disabledPen.setColor(Qt::gray);
    update();
}

void NCurveView::setVertexSize(double size) {
    if (size < 1.0) return;
    vertexSize_ = size;
    update();
}

void NCurveView::setView(const QRectF& rect) {
    if (rect == viewRect_) return;
    viewRect_ = rect;
    for (const std::unique_ptr<Curve>& c : curves_) rebuild(*c);
    update();
}

void NCurveView::setSelection(const NVertexIndex& index) {
    selection_ = index;
    emit selectionChanged(selection_);
}

void NCurveView::curveChanged() {
    auto* model = qobject_cast<NCurveModel*>(sender());
    Curve* c = model ? entry(model) : nullptr;
    if (!c) return;
    rebuild(*c);
    update();
}

void NCurveView::vertexAdded(const NVertexIndex& index) {
    Curve* c = entry(index.model());
    if (!c) return;
    rebuild(*c);
    update();
}

void NCurveView::vertexMoved(const NVertexIndex& from, const NVertexIndex& to) {
    Curve* c = entry(from.model());
    if (!c) return;
    if (from == selection_) setSelection(to);
    rebuild(*c);
    update();
}

void NCurveView::vertexRemoved(const NVertexIndex& index) {
    Curve* c = entry(index.model());
    if (!c) return;
    if (index == selection_) setSelection(NVertexIndex());
    rebuild(*c);
    update();
}

void NCurveView::paintDecorators(QPainter& painter) {
    for (NCurveViewDecorator* d : std::as_const(decorators_)) {
        painter.save();
        d->paint(painter, viewRect_, viewToWidget_);
        painter.restore();
    }
}

void NCurveView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    viewToWidget_ = viewToWidget(size(), viewRect_, false);
    widgetToView_ = viewToWidget_.inverted();
    paintDecorators(painter);
    const bool enabled = isEnabled();
    for (const std::unique_ptr<Curve>& c : curves_) {
        painter.setPen(enabled ? c->pen : c->disabledPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(viewToWidget_.map(c->path));
    }
    for (const std::unique_ptr<Curve>& c : curves_) {
        const QPen& pen = enabled ? c->pen : c->disabledPen;
        painter.setPen(pen);
        for (int i = 0; i < c->vertices.size(); ++i) {
            const bool selected = selection_.model() == c->model.data() && selection_.index() == i;
            painter.setBrush(selected ? QBrush(pen.color()) : QBrush(Qt::NoBrush));
            const QPointF q = viewToWidget_.map(c->vertices[i]);
            painter.drawEllipse(
                QRectF(q.x() - vertexSize_ / 2, q.y() - vertexSize_ / 2, vertexSize_, vertexSize_));
        }
    }
}

NVertexIndex NCurveView::vertexAtPoint(const QPointF& p) const {
    for (const std::unique_ptr<Curve>& c : curves_) {
        for (int i = 0; i < c->vertices.size(); ++i) {
            const QPointF q = viewToWidget_.map(c->vertices[i]);
            if (std::fabs(q.x() - p.x()) + std::fabs(q.y() - p.y()) < vertexSize_)
                return NVertexIndex(c->model.data(), i);
        }
    }
    return NVertexIndex();
}

void NCurveView::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton) {
        const QPointF press = event->position();
        const NVertexIndex hit = vertexAtPoint(press);
        if (hit.isValid()) dragOffset_ = hit.data(NVertexPosition).toPointF() - widgetToView_.map(press);
        if (!(hit == selection_)) {
            if (hit.model() == nullptr || entry(hit.model())) {
                setSelection(hit.isValid() ? hit : NVertexIndex());
                update();
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void NCurveView::mouseMoveEvent(QMouseEvent* event) {
    if (selection_.model() && selection_.index() >= 0 && (event->buttons() & Qt::LeftButton)) {
        const QPointF position = widgetToView_.map(event->position()) + dragOffset_;
        selection_.model()->setVertexData(selection_.index(), NVertexPosition, QVariant(position), nullptr);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}
