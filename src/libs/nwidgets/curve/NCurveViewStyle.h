#pragma once
// Value types the curve editor's scene, view and vertex items share: the style record they all
// read through one pointer, the view transform handed to curve models with every written point,
// and a plain vertex reference by index for the classic curve view.

#include <NCurveModel.h>

#include <QColor>
#include <QDebug>
#include <QHash>
#include <QMargins>
#include <QTransform>
#include <cstdint>

#include "nwidgets_export.h"

// Every colour, size, z-value and switch of the curve editor. Sizes "in font heights" are
// multiples of the application font's height at the time they are used.
struct NWIDGETS_EXPORT NCurveView2Style {
    QHash<NCurveModel*, QColor> curveColors;
    QHash<NCurveModel*, float> curveWidths;  // pixels, truncated when applied
    bool navigationEnabled = false;          // background panning, wheel and key zoom
    double curveZValue = 0.0;
    double tangentLineZValue = 1.0;
    double vertexZValue = 1.1;
    double tangentZValue = 1.2;
    QColor backgroundColor;
    QColor defaultCurveColor;
    std::uint8_t defaultCurveWidth = 0;
    QColor selectionColor;
    QColor vertexOutlineColor;
    QColor vertexFillColor;
    QColor vertexSelectedFillColor;
    double vertexOutlineWidth = 0.0;
    double vertexSelectedOutlineWidth = 0.0;
    double vertexDiameter = 1.0;
    QColor tangentOutlineColor;
    QColor tangentFillColor;
    QColor tangentSelectedFillColor;
    double tangentOutlineWidth = 0.0;
    double tangentSelectedOutlineWidth = 0.0;
    double tangentDiameter = 1.0;
    QColor tangentLineColor;
    double tangentLineWidth = 0.0;
    float minimumSceneLeft = -0.2f;
    QMargins viewportMargins;  // left, top, right, bottom in pixels
    double autoScrollVerticalStep = 0.1;
};

// The view's transform at the moment a point is written.
class NWIDGETS_EXPORT ViewTransform : public NCurveModel::ViewTransform {
public:
    explicit ViewTransform(const QTransform& transform) : transform_(transform) {}
    ~ViewTransform() override;
    // Only the diagonal factors count. A zero vector or a zero factor leaves the vector as it is
    // (it has no on-screen length to match).
    QPointF scaleToViewLength(const QPointF& vector, const QPointF& reference) const override;
    const QTransform& transform() const { return transform_; }

private:
    QTransform transform_;
};

// A vertex of a model by index; the model pointer is not guarded.
class NWIDGETS_EXPORT NVertexIndex {
public:
    NVertexIndex() = default;
    NVertexIndex(NCurveModel* model, int index) : model_(model), index_(index) {}

    NCurveModel* model() const { return model_; }
    int index() const { return index_; }
    bool isValid() const { return model_ != nullptr && index_ >= 0; }
    QVariant data(NVertexData datum) const { return model_->vertexData(index_, datum); }
    void setData(NVertexData datum, const QVariant& value) const {
        model_->setVertexData(index_, datum, value, nullptr);
    }
    bool operator==(const NVertexIndex& other) const {
        return model_ == other.model_ && index_ == other.index_;
    }
    bool operator!=(const NVertexIndex& other) const { return !(*this == other); }

private:
    NCurveModel* model_ = nullptr;
    int index_ = -1;
};

NWIDGETS_EXPORT QDebug operator<<(QDebug debug, const NVertexIndex& index);

Q_DECLARE_METATYPE(NVertexIndex)
