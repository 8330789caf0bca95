#pragma once
// Decorators of the curve graphics view: what it shows besides the curves. A decorator paints
// behind or in front of the scene's items (grid, frame, axes, a vertical line) or keeps items of
// its own in the view's scene and places them whenever the visible area changes (grid labels, a
// ruler band, the time marker). Grid lines fall where a positioning says: equal steps in scene
// units, or steps that grow when zooming out so lines never come closer than some pixels.

#include <NCursors.h>

#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <memory>
#include <utility>
#include <vector>

#include "nwidgets_export.h"

class NWIDGETS_EXPORT NCurveViewDecorator2 : public QObject {
    Q_OBJECT
public:
    NCurveViewDecorator2();
    ~NCurveViewDecorator2() override;

    // Places the decorator's own items for the visible area (scene units) and the view's
    // transform without scrolling.
    Q_INVOKABLE virtual void updateItems(QRectF visibleArea, QTransform sceneToView);
    virtual void setScene(QGraphicsScene* scene);
    // Paints over `rect` (scene units); the painter already maps the scene to the viewport.
    virtual void paint(QPainter& painter, const QRectF& rect, const QTransform& sceneToView);

signals:
    // Something the decorator paints changed: the view repaints its layer.
    void updated();
};

enum NScaleMethod { ScaleX = 0, ScaleY = 1, ScaleMin = 2, ScaleMax = 3 };

// Makes the painter's pen width a width in pixels under the painter's scaling; a line that would
// come out thinner than a pixel is drawn cosmetic.
NWIDGETS_EXPORT void unscalePenWidth(QPainter* painter, NScaleMethod method);

class NWIDGETS_EXPORT NGridPositioning {
public:
    virtual ~NGridPositioning();
    // The x of the vertical lines and the y of the horizontal lines, ascending, in scene units.
    virtual std::pair<std::vector<float>, std::vector<float>> linePositions(
        const QRectF& visibleArea, const QTransform& sceneToView) const = 0;
};

class NWIDGETS_EXPORT NGridEqualPositioning : public NGridPositioning {
public:
    NGridEqualPositioning(double xStep, double yStep) : xStep(xStep), yStep(yStep) {}
    std::pair<std::vector<float>, std::vector<float>> linePositions(
        const QRectF& visibleArea, const QTransform& sceneToView) const override;
    double xStep;
    double yStep;
};

class NWIDGETS_EXPORT NGridResizingPositioning : public NGridPositioning {
public:
    NGridResizingPositioning() = default;
    std::pair<std::vector<float>, std::vector<float>> linePositions(
        const QRectF& visibleArea, const QTransform& sceneToView) const override;

    void setMinSceneWidth(double minSceneWidth);
    void setMinSceneHeight(double minSceneHeight);
    void setMinPixelWidth(unsigned minPixelWidth);
    void setMinPixelHeight(unsigned minPixelHeight);
    void setSpacingFactorX(double factor);
    void setSpacingFactorY(double factor);

    // The smallest whole multiple of minSceneSize whose lines lie minViewSize pixels apart;
    // -1 when an argument is not positive.
    static double spacing(double sceneSize, double viewSize, double minSceneSize, double minViewSize);
    static std::vector<float> positions(double from, double to, double spacing);

    double minSceneWidth = 1.0;
    double minSceneHeight = 1.0;
    unsigned minPixelWidth = 20;
    unsigned minPixelHeight = 20;
    double spacingFactorX = 1.0;
    double spacingFactorY = 1.0;
};

class NWIDGETS_EXPORT NAxisDecorator : public NCurveViewDecorator2 {
    Q_OBJECT
public:
    void setPen(QPen pen) { pen_ = std::move(pen); }
    void paint(QPainter& painter, const QRectF& rect, const QTransform& sceneToView) override;

private:
    QPen pen_;
};

class NWIDGETS_EXPORT NFrameDecorator2 : public NCurveViewDecorator2 {
    Q_OBJECT
public:
    NFrameDecorator2();
    void setPen(QPen pen) { pen_ = std::move(pen); }
    void paint(QPainter& painter, const QRectF& rect, const QTransform& sceneToView) override;

private:
    QPen pen_;
};

class NWIDGETS_EXPORT NGridDecorator2 : public NCurveViewDecorator2 {
    Q_OBJECT
public:
    NGridDecorator2();
    ~NGridDecorator2() override;
    void setPen(QPen pen) { pen_ = std::move(pen); }
    void setPositioning(std::unique_ptr<NGridPositioning> positioning);
    const NGridPositioning* positioning() const { return positioning_.get(); }
    void paint(QPainter& painter, const QRectF& rect, const QTransform& sceneToView) override;

private:
    QPen pen_;
    std::unique_ptr<NGridPositioning> positioning_;
};

class NWIDGETS_EXPORT NVLineDecorator2 : public NCurveViewDecorator2 {
    Q_OBJECT
public:
    void setPen(QPen pen) { pen_ = std::move(pen); }
    void setPosition(double x);
    double position() const { return position_; }
    void paint(QPainter& painter, const QRectF& rect, const QTransform& sceneToView) override;

private:
    QPen pen_;
    double position_ = 0.0;
};

// Time labels along the bottom edge (seconds) and value labels along the left edge.
class NWIDGETS_EXPORT NGridLabelDecorator : public NCurveViewDecorator2 {
    Q_OBJECT
public:
    NGridLabelDecorator();
    ~NGridLabelDecorator() override;

    void setPositioning(std::unique_ptr<NGridPositioning> positioning);
    void setLabelColor(const QColor& color) { labelColor_ = color; }
    void setZOrderHorizontalLabels(double z) { zOrderHorizontalLabels_ = z; }
    void setZOrderVerticalLabels(double z) { zOrderVerticalLabels_ = z; }
    void updateItems(QRectF visibleArea, QTransform sceneToView) override;
    void setScene(QGraphicsScene* scene) override { scene_ = scene; }
    const QList<QGraphicsSimpleTextItem*>& labels() const { return labels_; }

private:
    void removeLabels();

    std::unique_ptr<NGridPositioning> positioning_;
    QPointer<QGraphicsScene> scene_;
    QFont font_;
    int fontHeight_ = 0;
    QColor labelColor_;
    QList<QGraphicsSimpleTextItem*> labels_;
    double zOrderVerticalLabels_ = -1.0;
    double zOrderHorizontalLabels_ = -1.0;
};

class NGridRulerDecorator;

// The ruler's band; presses, moves and releases on it become the decorator's signals.
class NWIDGETS_EXPORT QRulerRectItem : public QGraphicsRectItem {
public:
    explicit QRulerRectItem(NGridRulerDecorator* decorator);
    ~QRulerRectItem() override;
    QPainterPath shape() const override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    NGridRulerDecorator* decorator_;
    NTimedCursor cursor_;
};

// A band `height` pixels tall along the bottom edge of the visible area.
class NWIDGETS_EXPORT NGridRulerDecorator : public NCurveViewDecorator2 {
    Q_OBJECT
public:
    NGridRulerDecorator() = default;
    ~NGridRulerDecorator() override;

    void setColor(const QColor& color) { color_ = color; }
    void setBorderColor(const QColor& color) { borderColor_ = color; }
    void setBorderWidth(double width) { borderWidth_ = width; }
    void setHeight(double height) { height_ = height; }
    void setZOrder(double z) { zOrder_ = z; }
    void updateItems(QRectF visibleArea, QTransform sceneToView) override;
    void setScene(QGraphicsScene* scene) override { scene_ = scene; }
    QRulerRectItem* ruler() const { return ruler_; }

signals:
    void clicked(float time);
    void moved(float time);
    void released();

private:
    QPointer<QGraphicsScene> scene_;
    QRulerRectItem* ruler_ = nullptr;
    double zOrder_ = -1.0;
    QColor color_;
    QColor borderColor_;
    double borderWidth_ = 1.0;
    double height_ = 10.0;
};
