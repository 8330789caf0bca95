#pragma once
// The classic curve view: a plain widget that paints its decorations, the curves of its models
// and their vertices itself, shows a rectangle its user sets, and lets one vertex be selected
// with the left button and dragged.

#include <NCurveModel.h>

#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <memory>
#include <vector>

#include "NCurveViewStyle.h"
#include "nwidgets_export.h"

// Paints in widget pixels; maps curve coordinates with the transform it is given.
class NWIDGETS_EXPORT NCurveViewDecorator {
public:
    virtual ~NCurveViewDecorator();
    virtual void paint(QPainter& painter, const QRectF& viewRect, const QTransform& viewToWidget) = 0;
};

class NWIDGETS_EXPORT NGridDecorator : public NCurveViewDecorator {
public:
    NGridDecorator(double xStep, double yStep) : xStep_(xStep), yStep_(yStep) {}
    void setGrid(double xStep, double yStep) {
        xStep_ = xStep;
        yStep_ = yStep;
    }
    void setPen(QPen pen) { pen_ = std::move(pen); }
    // Steps of a power of ten that give about 3 to 32 lines over the shown rectangle.
    void setRoundToDecades(bool round) { roundToDecades_ = round; }
    double xStep() const { return xStep_; }
    double yStep() const { return yStep_; }
    void paint(QPainter& painter, const QRectF& viewRect, const QTransform& viewToWidget) override;
    static double computeRoundedGridSize(double size);

private:
    QPen pen_{QColor(Qt::black), 1};
    double xStep_;
    double yStep_;
    bool roundToDecades_ = false;
};

class NWIDGETS_EXPORT NLineDecorator : public NCurveViewDecorator {
public:
    NLineDecorator() = default;
    void setPen(QPen pen) { pen_ = std::move(pen); }
    void setPosition(double position) { position_ = position; }
    void paint(QPainter& painter, const QRectF& viewRect, const QTransform& viewToWidget) override;

private:
    QPen pen_{QColor(Qt::black)};
    double position_ = 0.0;
};

class NWIDGETS_EXPORT NFrameDecorator : public NCurveViewDecorator {
public:
    NFrameDecorator() = default;
    void paint(QPainter& painter, const QRectF& viewRect, const QTransform& viewToWidget) override;

private:
    QPen pen_{QColor(Qt::black), 2};
};

class NWIDGETS_EXPORT NCurveView : public QWidget {
    Q_OBJECT
public:
    explicit NCurveView(QWidget* parent = nullptr);
    ~NCurveView() override;

    void addCurve(NCurveModel* model);
    void removeCurve(NCurveModel* model);
    void clearCurves();
    void setCurvePen(NCurveModel* model, const QPen& pen);
    void setVertexSize(double size);
    double vertexSize() const { return vertexSize_; }
    void setView(const QRectF& rect);
    QRectF view() const { return viewRect_; }
    // Not owned: the caller keeps the decorator alive while the view paints.
    void addDecorator(NCurveViewDecorator* decorator) { decorators_.append(decorator); }
    NVertexIndex selection() const { return selection_; }
    // The transform of the last paint, curve units to widget pixels.
    QTransform viewToWidgetTransform() const { return viewToWidget_; }

    static QTransform viewToWidget(const QSize& size, const QRectF& rect, bool uniform);

signals:
    void selectionChanged(NVertexIndex index);

protected:
    void curveChanged();
    void vertexAdded(const NVertexIndex& index);
    void vertexMoved(const NVertexIndex& from, const NVertexIndex& to);
    void vertexRemoved(const NVertexIndex& index);
    void paintDecorators(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Curve {
        QPointer<NCurveModel> model;
        QPen pen{QColor(Qt::black), 1.0};
        QPen disabledPen{QColor(Qt::gray), 1.0};
        QPainterPath path;
        QList<QPointF> vertices;
    };

    Curve* entry(const NCurveModel* model);
    void rebuild(Curve& curve);
    NVertexIndex vertexAtPoint(const QPointF& p) const;
    void setSelection(const NVertexIndex& index);
    void modelDestroyed(QObject* model);

    QRectF viewRect_{0.0, 0.0, 1.0, 1.0};
    QTransform viewToWidget_;
    QTransform widgetToView_;
    QList<NCurveViewDecorator*> decorators_;
    double vertexSize_ = 4.0;
    std::vector<std::unique_ptr<Curve>> curves_;
    NVertexIndex selection_;
    QPointF dragOffset_;
};
