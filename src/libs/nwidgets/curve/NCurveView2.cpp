#include "NCurveView2.h"

#include <NSoftAssert.h>

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

NCurveView2::ContextAction::~ContextAction() = default;

NCurveView2::NCurveView2(QWidget* parent)
    : QWidget(parent),
      scene_(new NCurveScene(this)),
      view_(new NCurveGraphicsView(scene_, this)),
      style_(std::make_unique<NCurveView2Style>()) {
    connect(scene_, &NCurveScene::selectionChanged, this, &NCurveView2::selectionChanged);
    connect(view_, &NCurveGraphicsView::visibleAreaChanged, this, &NCurveView2::visibleAreaChanged);
    scene_->setStyle(style_.get());
    view_->setStyle(style_.get());
    connect(this, &NCurveView2::styleChanged, scene_, &NCurveScene::onStyleUpdated);
    connect(this, &NCurveView2::styleChanged, view_, &NCurveGraphicsView::onStyleUpdated);
    connect(view_, &NCurveGraphicsView::dragStarted, this, &NCurveView2::dragStarted);
    connect(view_, &NCurveGraphicsView::dragEnded, this, &NCurveView2::dragEnded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    view_->setContentsMargins(0, 0, 0, 0);
    view_->scale(1.0, -1.0);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &NCurveView2::showContextMenu);
}

NCurveView2::~NCurveView2() {
    contextActions_.clear();
}

void NCurveView2::clearCurves() {
    scene_->clearCurves();
    style_->curveColors.clear();
    style_->curveWidths.clear();
}

void NCurveView2::setCurveColor(NCurveModel* model, QColor color) {
    style_->curveColors.insert(model, color);
    emit styleChanged();
}

void NCurveView2::setCurveWidth(NCurveModel* model, float width) {
    style_->curveWidths.insert(model, width);
    emit styleChanged();
}

NCurveViewDecorator2* NCurveView2::addDecoratorToBackground(NCurveViewDecorator2* decorator) {
    view_->addDecoratorToBackground(decorator);
    return decorator;
}

NCurveViewDecorator2* NCurveView2::addDecoratorToForeground(NCurveViewDecorator2* decorator) {
    view_->addDecoratorToForeground(decorator);
    return decorator;
}

void NCurveView2::setStyle(const NCurveView2Style* style) {
    if (style && style != style_.get()) *style_ = *style;
    emit styleChanged();
}

void NCurveView2::addContextMenuAction(std::unique_ptr<ContextAction> action) {
    if (action) contextActions_.push_back(std::move(action));
}

void NCurveView2::setVisibleArea(const QRectF& sceneSection) {
    if (!N_SOFT_ASSERT(sceneSection.isValid())) return;
    view_->setVisibleArea(sceneSection);
    visibleAreaSet_ = true;
}

void NCurveView2::zoomToFit() {
    QRectF r = scene_->curvesBoundingRect();
    if (r.height() <= 0.0) r.setHeight(1.0);
    if (r.width() <= 0.0) r.setWidth(1.0);
    const QPointF centre = r.center();
    QRectF fit = QTransform::fromScale(1.1, 1.1).mapRect(r);
    fit.moveCenter(centre);
    setVisibleArea(fit);
}

void NCurveView2::showEvent(QShowEvent* event) {
    if (!visibleAreaSet_) zoomToFit();
    QWidget::showEvent(event);
}

NCurveView2::ContextTarget NCurveView2::contextTarget(const QPoint& pos) const {
    ContextTarget target;
    target.scenePos = view_->mapToScene(pos);
    if (auto* marker = dynamic_cast<NCurveVertexItem::IMarker*>(view_->itemAt(pos))) {
        target.vertex = marker->handle();
        target.datum = static_cast<int>(marker->type());
    }
    return target;
}

void NCurveView2::showContextMenu(const QPoint& pos) {
    auto* menu = new QMenu(tr("Context Menu"), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const ContextTarget target = contextTarget(pos);
    for (const std::unique_ptr<ContextAction>& action : contextActions_) {
        auto* item = new QAction(action->text(), menu);
        item->setEnabled(action->isEnabled(target));
        ContextAction* a = action.get();
        connect(item, &QAction::triggered, this, [a, target] { a->trigger(target); });
        menu->addAction(item);
    }
    menu->exec(view_->viewport()->mapToGlobal(pos));
}
