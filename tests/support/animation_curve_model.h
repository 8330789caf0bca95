#pragma once
// A curve model over the scene graph's animation curve, for the curve editor's tests: keys are
// the vertices, their in and out handles the tangents 1 and 2. A moved key takes its handles
// along and stays between its neighbours; a tangent set to false falls back onto its key.

#include <NCurveModel.h>
#include <NsgAnimationCurve.h>

class AnimationCurveModel : public NCurveModel {
    Q_OBJECT
public:
    explicit AnimationCurveModel(nsg::AnimationCurve curve = {}, QObject* parent = nullptr);

    const nsg::AnimationCurve& curve() const { return curve_; }
    // Replaces the whole curve (hardReset).
    void setCurve(const nsg::AnimationCurve& curve);
    int setVertexDataCalls() const { return setCalls_; }
    bool lastCallHadTransform() const { return lastHadTransform_; }

    int vertexCount() const override { return curve_.keyCount(); }
    bool vertexHasData(int index, NVertexData datum) override;
    QVariant vertexData(int index, NVertexData datum) override;
    void setVertexData(int index, NVertexData datum, const QVariant& value,
                       const ViewTransform* transform) override;
    QPainterPath paintCurve(const QRectF& rect) override;
    QRectF boundingRect() override;
    void addVertex(float x) override;
    void removeVertex(int index) override;

private:
    nsg::AnimationCurve curve_;
    int setCalls_ = 0;
    bool lastHadTransform_ = false;
};

// Keys at the given positions with handles a third of the way to their neighbours.
nsg::AnimationCurve smoothCurve(const std::vector<QPointF>& positions);
