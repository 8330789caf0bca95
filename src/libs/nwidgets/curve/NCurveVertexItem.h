#pragma once
// The graphics items of one vertex of a curve in the curve scene: a circle marker at the vertex
// and, for each tangent point that differs from it, a square marker joined to the vertex by a
// line. Markers keep their size on screen at every zoom and are what the user selects, drags and
// deletes.

#include <NCurveModel.h>

#include <QBrush>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QObject>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include "NCurveViewStyle.h"
#include "nwidgets_export.h"

class QGraphicsScene;

// A Qt item whose lines are drawn antialiased; its users give it cosmetic pens.
template <typename T>
class FixedLineWidthItem : public T {
public:
    using T::T;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
        painter->setRenderHint(QPainter::Antialiasing, true);
        T::paint(painter, option, widget);
    }
};

// Deletes one graphics item when it is destroyed; with deleteLater the item goes on a later turn
// of the event loop, not while the event that removed it is delivered.
template <typename T>
class NDelayedDelete : public QObject {
public:
    explicit NDelayedDelete(T* item) : item_(item) {}
    ~NDelayedDelete() override { delete item_; }

private:
    T* item_;
};

class NWIDGETS_EXPORT NCurveVertexItem : public QObject {
    Q_OBJECT
public:
    enum MarkerShape { Circle = 0, Square = 1 };

    // Carries a marker at a scene position; draws nothing itself.
    class NWIDGETS_EXPORT Anchor : public QGraphicsItem {
    public:
        explicit Anchor(QGraphicsItem* parent = nullptr);
        QRectF boundingRect() const override { return QRectF(); }
        void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    };

    // What the scene and the view ask of a marker.
    class NWIDGETS_EXPORT IMarker {
    public:
        virtual ~IMarker();
        virtual void setData(const QPointF& point) = 0;
        virtual QPointF data() = 0;
        // The vertex for the position marker; a tangent's datum set to false otherwise.
        virtual void remove() = 0;
        virtual NVertexHandle handle() = 0;
        virtual NVertexData type() = 0;
    };

    class NWIDGETS_EXPORT Marker : public QGraphicsPathItem, public IMarker {
    public:
        Marker(QGraphicsItem* parent, const NVertexHandle& handle, NVertexData datum, double diameter,
               MarkerShape shape);

        void setDiameter(double size);
        double diameter() const { return diameter_; }
        void setOutlinePen(const QPen& pen) { outline_ = pen; }
        const QPen& outlinePen() const { return outline_; }
        void setBrushes(const QBrush& unselected, const QBrush& selected);
        void updatePath();

        void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

        void setData(const QPointF& point) override;
        QPointF data() override;
        void remove() override;
        NVertexHandle handle() override { return handle_; }
        NVertexData type() override { return datum_; }
        using QGraphicsPathItem::type;

    protected:
        QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    private:
        NVertexHandle handle_;
        NVertexData datum_;
        QBrush unselected_;
        QBrush selected_;
        double diameter_;
        QPen outline_;
        MarkerShape shape_;
    };

    NCurveVertexItem(QGraphicsScene* scene, const NVertexHandle& handle, const NCurveView2Style* style);
    ~NCurveVertexItem() override;

    // Shows the vertex as the model describes it now.
    void update();
    void applyStyle();
    void updateSelectionLook(bool selected);

    const NVertexHandle& handle() const { return handle_; }
    Marker* vertexMarker() const { return markers_[0]; }
    Marker* tangentMarker(int tangent) const { return markers_[tangent]; }
    Anchor* anchor(int datum) const { return anchors_[datum]; }
    QGraphicsLineItem* tangentLine(int tangent) const { return lines_[tangent - 1]; }

private:
    bool anyMarkerSelected() const;
    void updateTangent(int tangent, const QPointF& vertex);

    QPointer<QGraphicsScene> scene_;
    const NCurveView2Style* style_;
    NVertexHandle handle_;
    Anchor* anchors_[3] = {};
    Marker* markers_[3] = {};
    FixedLineWidthItem<QGraphicsLineItem>* lines_[2] = {};
};
