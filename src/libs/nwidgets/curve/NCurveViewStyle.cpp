#include "NCurveViewStyle.h"

#include <cmath>

ViewTransform::~ViewTransform() = default;

QPointF ViewTransform::scaleToViewLength(const QPointF& vector, const QPointF& reference) const {
    const double sx = transform_.m11();
    const double sy = transform_.m22();
    if (sx == 0.0 || sy == 0.0) return vector;
    const double lr =
        std::sqrt((sy * reference.y()) * (sy * reference.y()) + (sx * reference.x()) * (sx * reference.x()));
    const double lv =
        std::sqrt((sy * vector.y()) * (sy * vector.y()) + (sx * vector.x()) * (sx * vector.x()));
    if (!(lv > 0.0) || !std::isfinite(lv) || !std::isfinite(lr)) return vector;
    const double k = lr / lv;
    return QPointF(k * (sx * vector.x()) / sx, k * (sy * vector.y()) / sy);
}

QDebug operator<<(QDebug debug, const NVertexIndex& index) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "NVertexIndex(model = " << static_cast<QObject*>(index.model())
                    << ", index  = " << index.index() << ")";
    return debug;
}
