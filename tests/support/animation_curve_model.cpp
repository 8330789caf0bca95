#include "animation_curve_model.h"

#include <algorithm>
#include <vector>

namespace {

QPointF point(const vornVector2f& v) {
    return QPointF(v.x, v.y);
}

vornVector2f vector(const QPointF& p) {
    return vornVector2f{static_cast<float>(p.x()), static_cast<float>(p.y())};
}

}  // namespace

AnimationCurveModel::AnimationCurveModel(nsg::AnimationCurve curve, QObject* parent)
    : NCurveModel(parent), curve_(std::move(curve)) {}

void AnimationCurveModel::setCurve(const nsg::AnimationCurve& curve) {
    curve_ = curve;
    emit hardReset();
    emit changed();
}

bool AnimationCurveModel::vertexHasData(int index, NVertexData datum) {
    return index >= 0 && index < curve_.keyCount() && datum != NVertexOther;
}

QVariant AnimationCurveModel::vertexData(int index, NVertexData datum) {
    if (!vertexHasData(index, datum)) return QVariant();
    const vorn::AnimationKey& k = curve_.keyAt(index);
    switch (datum) {
        case NVertexPosition:
            return point(k.position);
        case NVertexTangent1:
            return point(k.in);
        case NVertexTangent2:
            return point(k.out);
        default:
            return QVariant();
    }
}

void AnimationCurveModel::setVertexData(int index, NVertexData datum, const QVariant& value,
                                        const ViewTransform* transform) {
    ++setCalls_;
    lastHadTransform_ = transform != nullptr;
    if (!vertexHasData(index, datum)) return;
    vorn::AnimationKey k = curve_.keyAt(index);
    if (value.typeId() == QMetaType::Bool) {
        if (value.toBool()) return;
        if (datum == NVertexTangent1) k.in = k.position;
        if (datum == NVertexTangent2) k.out = k.position;
    } else {
        const QPointF p = value.toPointF();
        if (datum == NVertexPosition) {
            double x = p.x();
            if (index > 0) x = std::max(x, static_cast<double>(curve_.keyAt(index - 1).position.x));
            if (index + 1 < curve_.keyCount())
                x = std::min(x, static_cast<double>(curve_.keyAt(index + 1).position.x));
            const QPointF delta = QPointF(x, p.y()) - point(k.position);
            k.position = vector(QPointF(x, p.y()));
            k.in = vector(point(k.in) + delta);
            k.out = vector(point(k.out) + delta);
        } else if (datum == NVertexTangent1) {
            k.in = vector(QPointF(std::min(p.x(), static_cast<double>(k.position.x)), p.y()));
        } else {
            k.out = vector(QPointF(std::max(p.x(), static_cast<double>(k.position.x)), p.y()));
        }
    }
    if (curve_.setKey(index, k)) emit changed();
}

QPainterPath AnimationCurveModel::paintCurve(const QRectF&) {
    QPainterPath path;
    if (curve_.keyCount() == 0) return path;
    path.moveTo(point(curve_.keyAt(0).position));
    for (int i = 1; i < curve_.keyCount(); ++i) {
        const vorn::AnimationKey& a = curve_.keyAt(i - 1);
        const vorn::AnimationKey& b = curve_.keyAt(i);
        path.cubicTo(point(a.out), point(b.in), point(b.position));
    }
    return path;
}

// The keys' positions (the handles may reach out of it).
QRectF AnimationCurveModel::boundingRect() {
    if (curve_.keyCount() == 0) return QRectF();
    QPointF low = point(curve_.keyAt(0).position), high = low;
    for (int i = 1; i < curve_.keyCount(); ++i) {
        const QPointF p = point(curve_.keyAt(i).position);
        low = QPointF(std::min(low.x(), p.x()), std::min(low.y(), p.y()));
        high = QPointF(std::max(high.x(), p.x()), std::max(high.y(), p.y()));
    }
    return QRectF(low, high);
}

void AnimationCurveModel::addVertex(float x) {
    const int index = curve_.insertKey(x);
    if (index < 0) return;
    emit vertexAdded(index);
    emit changed();
}

void AnimationCurveModel::removeVertex(int index) {
    if (index < 0 || index >= curve_.keyCount() || !curve_.removeKey(index)) return;
    emit vertexRemoved(index);
    emit changed();
}

nsg::AnimationCurve smoothCurve(const std::vector<QPointF>& positions) {
    std::vector<vorn::AnimationKey> keys;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const QPointF p = positions[i];
        const QPointF before = i > 0 ? positions[i - 1] : p;
        const QPointF after = i + 1 < positions.size() ? positions[i + 1] : p;
        vorn::AnimationKey k;
        k.position = vector(p);
        k.in = vector(p + (before - p) / 3.0);
        k.out = vector(p + (after - p) / 3.0);
        keys.push_back(k);
    }
    return nsg::AnimationCurve(std::move(keys));
}
