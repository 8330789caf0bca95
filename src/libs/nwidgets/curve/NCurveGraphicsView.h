#pragma once
// The graphics view of the curve editor. It keeps a visible area, a rectangle in curve units,
// mapped onto its effective viewport (the viewport minus the style's margins) with independent
// x and y scales; zooms with the wheel and Ctrl+Plus / Ctrl+Minus about a target, pans by
// dragging the background, draws decorators behind and in front of the items, removes the
// selected vertex or tangent on Delete, and drags vertex and tangent markers through the model.

#include <NCurveModel.h>

#include <QGraphicsView>
#include <QList>
#include <QPointer>
#include <memory>

#include "NCurveScene.h"
#include "NCurveViewDecorators.h"
#include "NCurveViewStyle.h"
#include "nwidgets_export.h"

class NWIDGETS_EXPORT NCurveGraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    enum ZoomDirection { NoZoom = 0, ZoomIn = 1, ZoomOut = 2 };

    NCurveGraphicsView(NCurveScene* scene, QWidget* parent = nullptr);
    ~NCurveGraphicsView() override;

    // Must be set before the view is shown: every geometry computation reads its margins.
    using QGraphicsView::setStyle;
    void setStyle(const NCurveView2Style* style) { style_ = style; }
    const NCurveView2Style* curveStyle() const { return style_; }
    QRectF visibleArea() const { return visibleArea_; }
    void setVisibleArea(const QRectF& area);
    std::shared_ptr<NCurveModel::ViewTransform> viewTransform() const;

    // The view owns the decorators from here on.
    void addDecoratorToBackground(NCurveViewDecorator2* decorator);
    void addDecoratorToForeground(NCurveViewDecorator2* decorator);
    void clearDecorators();

    void zoom(float xScale, float yScale, const QPointF& target);
    // The viewport minus the style's margins, in viewport pixels.
    QRect effectiveViewport() const;
    bool isDragging() const;

public slots:
    void onStyleUpdated();

signals:
    void visibleAreaChanged();
    void dragStarted();
    void dragEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class DragState;
    class PanDrag;
    class VertexDrag;
    class AutoScroll;
    friend class VertexDrag;
    friend class AutoScroll;

    QRect fullViewport() const;
    bool isValid() const;
    QRectF actualVisibleArea() const;
    void scaleTo(const QSizeF& size);
    void setScrollbars(const QPointF& p);
    void applyVisibleArea();
    void updateViewport();
    void updateDecorators();
    ZoomDirection keyZoomDirection(const QKeyEvent* event) const;
    QPointF keyZoomTarget() const;
    bool hitsSelectableItem(const QPoint& p) const;
    void moveVisibleAreaToContain(const QPointF& p);
    void expandVisibleAreaToContain(const QPointF& p);
    void endDrag();
    void onDelete();

    NCurveScene* scene_;
    const NCurveView2Style* style_ = nullptr;
    QRectF visibleArea_;
    QList<NCurveViewDecorator2*> background_;
    QList<NCurveViewDecorator2*> foreground_;
    std::unique_ptr<DragState> drag_;
};
