#pragma once
// The curve editor as one widget: the curve scene and the graphics view that shows it, the style
// record both read, the decorators, a zoom to fit on first show and a context menu of actions its
// user registers.

#include <NCurveModel.h>

#include <QWidget>
#include <memory>
#include <vector>

#include "NCurveGraphicsView.h"
#include "NCurveScene.h"
#include "NCurveViewDecorators.h"
#include "NCurveViewStyle.h"
#include "nwidgets_export.h"

class QMenu;

class NWIDGETS_EXPORT NCurveView2 : public QWidget {
    Q_OBJECT
public:
    // What a context action acts on: the clicked point, the vertex of the marker under the
    // pointer (or an invalid handle) and the datum that marker edits (0 without a marker).
    struct ContextTarget {
        QPointF scenePos;
        NVertexHandle vertex;
        int datum = 0;
    };

    class NWIDGETS_EXPORT ContextAction {
    public:
        virtual ~ContextAction();
        virtual bool isEnabled(const ContextTarget& target) const = 0;
        virtual void trigger(const ContextTarget& target) = 0;
        virtual QString text() const = 0;
    };

    explicit NCurveView2(QWidget* parent = nullptr);
    ~NCurveView2() override;

    void addCurve(NCurveModel* model) { scene_->addCurve(model); }
    void removeCurve(NCurveModel* model) { scene_->removeCurve(model); }
    void clearCurves();
    void setCurveColor(NCurveModel* model, QColor color);
    void setCurveWidth(NCurveModel* model, float width);

    NCurveViewDecorator2* addDecoratorToBackground(NCurveViewDecorator2* decorator);
    NCurveViewDecorator2* addDecoratorToForeground(NCurveViewDecorator2* decorator);
    void clearDecorators() { view_->clearDecorators(); }
    std::shared_ptr<NCurveModel::ViewTransform> viewTransform() const { return view_->viewTransform(); }

    NCurveView2Style getStyle() const { return *style_; }
    using QWidget::setStyle;
    void setStyle(const NCurveView2Style* style);
    void addContextMenuAction(std::unique_ptr<ContextAction> action);

    NCurveScene* scene() const { return scene_; }
    NCurveGraphicsView* view() const { return view_; }

public slots:
    void setVisibleArea(const QRectF& sceneSection);
    QRectF visibleArea() const { return view_->visibleArea(); }
    void zoomToFit();

signals:
    void selectionChanged(NVertexHandle vertex);
    void dragStarted();
    void dragEnded();
    void styleChanged();
    void visibleAreaChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showContextMenu(const QPoint& pos);
    ContextTarget contextTarget(const QPoint& pos) const;

    NCurveScene* scene_;
    NCurveGraphicsView* view_;
    std::unique_ptr<NCurveView2Style> style_;
    std::vector<std::unique_ptr<ContextAction>> contextActions_;
    bool visibleAreaSet_ = false;
};
