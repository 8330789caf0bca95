#pragma once
// A draggable vertical marker for the current time in the curve view: a line across the visible
// area with a small triangle as its handle. Two identical items split at a line near the bottom
// draw it, so that the bottom strip and the rest can lie at different depths (in front of a ruler
// band, behind the curves above it).

#include <NCursors.h>

#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QPen>
#include <QPointer>
#include <memory>

#include "NCurveViewDecorators.h"
#include "nwidgets_export.h"

class NWIDGETS_EXPORT NTimeMarkerDecorator : public NCurveViewDecorator2 {
    Q_OBJECT
public:
    enum TrianglePosition { Bottom = 0, Left = 1, Right = 2 };
    enum SceneState { NoSceneSet, SceneValid, SceneDeletedExternally };

    class NWIDGETS_EXPORT TimeMarkerItem : public QGraphicsItem {
    public:
        explicit TimeMarkerItem(NTimeMarkerDecorator* decorator);
        ~TimeMarkerItem() override;

        QRectF boundingRect() const override;
        QPainterPath shape() const override;
        void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

        void applyPen(const QPen& pen);
        void setClipRect(const QRectF& rect);
        QGraphicsLineItem* line() const { return line_; }
        QGraphicsPolygonItem* triangle() const { return triangle_; }

    protected:
        void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
        void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
        void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
        void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

    private:
        QGraphicsLineItem* line_;
        QGraphicsPolygonItem* triangle_;
        NTimeMarkerDecorator* decorator_;
        QRectF clipRect_;
        NTimedCursor cursor_;
        std::unique_ptr<NScopedCursor> hoverCursor_;
    };

    explicit NTimeMarkerDecorator(TrianglePosition trianglePosition = Bottom);
    ~NTimeMarkerDecorator() override;

    void setScene(QGraphicsScene* scene) override;
    void updateItems(QRectF visibleArea, QTransform sceneToView) override;

    void setPosition(double x);
    double position() const { return position_; }
    void setPen(QPen pen);
    void setHoverPen(QPen pen);
    void setUseHoverPen(bool use);
    void setZOrderTop(double z);
    void setZOrderBottom(double z);
    void setSplitHeight(double height) { splitHeight_ = height; }
    SceneState sceneState() const;
    TimeMarkerItem* topItem() const { return topItem_; }
    TimeMarkerItem* bottomItem() const { return bottomItem_; }

signals:
    void markerPositionChanged(float newTime);

private:
    TrianglePosition trianglePosition_;
    QPointer<QGraphicsScene> scene_;
    bool sceneSet_ = false;
    TimeMarkerItem* topItem_;
    TimeMarkerItem* bottomItem_;
    QPen pen_;
    QPen hoverPen_;
    double position_ = 0.0;
    double splitHeight_ = 1.0;
};
