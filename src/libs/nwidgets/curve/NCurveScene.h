#pragma once
// The curve editor's graphics scene: for every curve model a path item with the curve, dotted
// connectors where the curve's path jumps, and one vertex item per vertex. At most one marker is
// selected; the selected vertex is published as a vertex handle. A left double click asks the
// first curve's model for a new vertex; the scene rectangle grows with the curves' bounds so the
// view has room to pan.

#include <NCurveModel.h>

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPointer>
#include <unordered_map>

#include "NCurveVertexItem.h"
#include "NCurveViewStyle.h"
#include "nwidgets_export.h"

class NWIDGETS_EXPORT NCurveScene : public QGraphicsScene {
    Q_OBJECT
public:
    // One model shown in one scene.
    class NWIDGETS_EXPORT Curve : public QObject {
    public:
        Curve(NCurveModel* model, QGraphicsScene* scene, const NCurveView2Style* style);
        ~Curve() override;

        void addVertex(NVertexHandle handle);
        void removeVertex(NVertexHandle handle);
        void update();
        void onStyleUpdated();

        NCurveModel* model() const { return model_.data(); }
        QGraphicsPathItem* pathItem() const { return path_; }
        const QList<QGraphicsPathItem*>& connectors() const { return connectors_; }
        NCurveVertexItem* vertexItem(const NVertexHandle& handle) const;
        // The item of the vertex at a model index, or null.
        NCurveVertexItem* vertexItemAt(int index) const;
        int vertexItemCount() const { return static_cast<int>(vertices_.size()); }

    private:
        QPen curvePen() const;
        void rebuildConnectors();

        const NCurveView2Style* style_;
        QPointer<NCurveModel> model_;
        QPointer<NPersistentVertexHandler> handler_;
        QPointer<QGraphicsScene> scene_;
        FixedLineWidthItem<QGraphicsPathItem>* path_ = nullptr;
        std::unordered_map<NVertexHandle, NCurveVertexItem*> vertices_;
        QList<QGraphicsPathItem*> connectors_;
    };

    explicit NCurveScene(QWidget* parent = nullptr);
    ~NCurveScene() override;

    using QGraphicsScene::setStyle;
    void setStyle(const NCurveView2Style* style);
    void addCurve(NCurveModel* model);
    void removeCurve(NCurveModel* model);
    void clearCurves();
    QRectF curvesBoundingRect() const;
    NVertexHandle selectedVertex() const { return selected_; }
    void removeSelectedVertex();
    // The curve of a model, or null.
    Curve* curve(NCurveModel* model) const { return curves_.value(model, nullptr); }
    // The first curve in the table's order, or null.
    NCurveModel* firstModel() const;

public slots:
    void onStyleUpdated();

signals:
    void selectionChanged(NVertexHandle vertex);
    void styleUpdated();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void updateBoundingRect();
    // The scene rectangle for the curves' bounds: fifty times their size about their centre.
    QRectF roomAround(const QRectF& bounds) const;
    void onSelectionChanged();
    void ensureSingleSelection();
    void reloadCurve(NCurveModel* curve);
    void updateCurve(NCurveModel* curve);

    const NCurveView2Style* style_ = nullptr;
    QHash<NCurveModel*, Curve*> curves_;
    QRectF bounds_;
    NVertexHandle selected_;
};
