#include "tilt.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>

namespace vorn::hdri {

namespace {
constexpr float kTwoPi = 6.2831853071795864f;
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

Quaternion quaternionFromAxisAngle(double ax, double ay, double az, double angle) {
    const double l = std::sqrt(ax * ax + ay * ay + az * az);
    const double s = std::sin(angle / 2.0);
    Quaternion q;
    q.w = std::cos(angle / 2.0);
    q.x = ax / l * s;
    q.y = ay / l * s;
    q.z = az / l * s;
    return q;
}

TiltSettings::TiltSettings(float a, float t) {
    azimuth = (a >= 0.0f && a <= kTwoPi) ? a : 0.0f;
    tilt = (t >= -kPi && t <= kPi) ? t : 0.0f;
}

bool TiltSettings::isActive(int32_t width) const {
    const int32_t n = int32_t(std::floor(float(width) * azimuth / kTwoPi));
    if (std::fabs(azimuth) < 1e-5f && std::fabs(tilt) < 1e-5f) return false;
    if (std::fabs(tilt) < 1e-5f && n == 0) return false;
    return true;
}

BlockedImage& tiltImage(TiltSettings& st, BlockedImage& destination, const BlockedImage& source) {
    const int32_t W = source.width(), H = source.height();
    destination = BlockedImage(W, H);
    if (!destination.ok() || !source.ok()) return destination;
    st.inverseWidth = 1.0f / float(W);
    st.inverseHeight = 1.0f / float(H);
    tbb::task_group_context context;
    if (std::fabs(st.tilt) >= 1e-5f) {
        const Quaternion qa = quaternionFromAxisAngle(0, 0, 1, -double(st.azimuth));
        const Quaternion qt = quaternionFromAxisAngle(0, 1, 0, -double(st.tilt));
        Quaternion q;
        q.w = qt.w * qa.w - (qt.x * qa.x + qt.y * qa.y + qt.z * qa.z);
        q.x = qt.w * qa.x + qa.w * qt.x + (qt.y * qa.z - qt.z * qa.y);
        q.y = qt.w * qa.y + qa.w * qt.y + (qt.z * qa.x - qt.x * qa.z);
        q.z = qt.w * qa.z + qa.w * qt.z + (qt.x * qa.y - qt.y * qa.x);
        const double n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
        const double s = n > 0.0 ? 2.0 / n : 0.0;
        const double R[3][3] = {
            {1 - s * (q.y * q.y + q.z * q.z), s * (q.x * q.y - q.w * q.z), s * (q.x * q.z + q.w * q.y)},
            {s * (q.x * q.y + q.w * q.z), 1 - s * (q.x * q.x + q.z * q.z), s * (q.y * q.z - q.w * q.x)},
            {s * (q.x * q.z - q.w * q.y), s * (q.y * q.z + q.w * q.x), 1 - s * (q.x * q.x + q.y * q.y)}};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) st.rotation[3 * c + r] = F8(float(R[r][c]));
        float m[3][3];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) m[r][c] = st.rotation[3 * c + r].lane(0);
        tbb::parallel_for(
            tbb::blocked_range<int>(0, H, 1),
            [&](const tbb::blocked_range<int>& rows) {
                for (int y = rows.begin(); y != rows.end(); ++y) {
                    const float theta = (float(y) + 0.5f) * st.inverseHeight * kPi;
                    const float st_ = std::sin(theta), ct = std::cos(theta);
                    for (int32_t x0 = 0; x0 < W; x0 += 8) {
                        alignas(32) float u[8], v[8], out[24];
                        for (int l = 0; l < 8; ++l) {
                            const float phi = float(x0 + l) * st.inverseWidth * kTwoPi;
                            const float dx = std::cos(phi) * st_, dy = std::sin(phi) * st_, dz = ct;
                            const float sx = m[0][0] * dx + m[1][0] * dy + m[2][0] * dz;
                            const float sy = m[0][1] * dx + m[1][1] * dy + m[2][1] * dz;
                            const float sz = m[0][2] * dx + m[1][2] * dy + m[2][2] * dz;
                            float uu = (std::atan2(sy, sx) + kTwoPi) / kTwoPi;
                            if (uu > 1.0f) uu -= 1.0f;
                            u[l] = std::clamp(uu, 0.0f, 1.0f);
                            v[l] = std::clamp(std::acos(std::clamp(sz, -1.0f, 1.0f)) / kPi, 0.0f, 1.0f);
                        }
                        source.sampleBilinear(out, u, v);
                        float* b = destination.block(x0, y);
                        for (int k = 0; k < 24; ++k) b[k] = out[k];
                    }
                }
            },
            tbb::auto_partitioner(), context);
    } else {
        const int32_t shift = int32_t(std::floor(float(W) * st.azimuth / kTwoPi));
        tbb::parallel_for(
            tbb::blocked_range<int>(0, H, 1),
            [&](const tbb::blocked_range<int>& rows) {
                for (int y = rows.begin(); y != rows.end(); ++y)
                    for (int32_t x = 0; x < W; ++x) {
                        const int32_t sx = int32_t((int64_t(x) + shift) % W);
                        for (int ch = 0; ch < 3; ++ch) destination.at(x, y, ch) = source.at(sx, y, ch);
                    }
            },
            tbb::auto_partitioner(), context);
    }
    return destination;
}

}  // namespace vorn::hdri
