#include "NImageScaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The float nearest 1/255.
constexpr float kByteScale = 0.003921569f;

// Quadratic B-spline.
inline float bspline(float x) {
    if (x < 0.5f) return 0.75f - x * x;
    if (x < 1.5f) {
        const float d = x - 1.5f;
        return 0.5f * d * d;
    }
    return 0.0f;
}

// The taps of one axis: for every destination index the first source index and its weights.
struct AxisFilter {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<size_t> offset;
    std::vector<float> weights;
};

// Source sample j sits at coordinate j, destination sample k at (k + 0.5) / s. When shrinking the
// kernel is widened by 1 / s and scaled by s so that it still sums to about one.
AxisFilter makeFilter(int n, int m, bool normalise) {
    AxisFilter f;
    f.first.resize(m);
    f.count.resize(m);
    f.offset.resize(m);
    const float s = static_cast<float>(m) / static_cast<float>(n);
    const float inverse = 1.0f / s;
    const bool shrinking = s < 1.0f;
    const float radius = shrinking ? 1.5f / s : 1.5f;
    for (int k = 0; k < m; ++k) {
        const float t = (static_cast<float>(k) + 0.5f) * inverse;
        const int j0 = std::max(0, static_cast<int>(std::ceil(t - radius)));
        const int j1 = std::min(static_cast<int>(std::floor(t + radius)), n - 1);
        f.first[k] = j0;
        f.offset[k] = f.weights.size();
        float sum = 0.0f;
        for (int j = j0; j <= j1; ++j) {
            const float x = std::fabs(t - static_cast<float>(j));
            const float w = shrinking ? s * bspline(x * s) : bspline(x);
            f.weights.push_back(w);
            sum += w;
        }
        f.count[k] = std::max(0, j1 - j0 + 1);
        if (normalise && sum > 0.0f) {
            const float r = 1.0f / sum;
            for (size_t i = f.offset[k]; i < f.weights.size(); ++i) f.weights[i] *= r;
        }
    }
    return f;
}

bool validSizes(int sw, int sh, int dw, int dh) {
    return sw > 0 && sh > 0 && dw > 0 && dh > 0;
}

// Separable resampling of C channels. decodeRow(y, out) writes source row y as sw * C floats;
// emitRow(k, in) receives destination row k as dw * C floats. The horizontal pass works on four
// source rows at once, interleaved so that the rows are the lanes of one vector per channel.
template <int C, typename DecodeRow, typename EmitRow>
void resample(int sw, int sh, int dw, int dh, bool normalise, DecodeRow decodeRow, EmitRow emitRow) {
    constexpr int kLanes = 4;
    constexpr int kStride = C * kLanes;
    const AxisFilter fx = makeFilter(sw, dw, normalise);
    const AxisFilter fy = makeFilter(sh, dh, normalise);
    const size_t interRow = static_cast<size_t>(dw) * C;
    std::vector<float> inter(static_cast<size_t>(sh) * interRow, 0.0f);
    std::vector<float> row(static_cast<size_t>(sw) * C);
    std::vector<float> quad(static_cast<size_t>(sw) * kStride);
    for (int y0 = 0; y0 < sh; y0 += kLanes) {
        const int lanes = std::min(kLanes, sh - y0);
        for (int lane = 0; lane < kLanes; ++lane) {
            if (lane < lanes)
                decodeRow(y0 + lane, row.data());
            else
                std::fill(row.begin(), row.end(), 0.0f);
            for (size_t i = 0; i < row.size(); ++i) quad[i * kLanes + lane] = row[i];
        }
        for (int k = 0; k < dw; ++k) {
            const float* w = fx.weights.data() + fx.offset[k];
            const float* in = quad.data() + static_cast<size_t>(fx.first[k]) * kStride;
            float acc[kStride] = {};
            for (int i = 0; i < fx.count[k]; ++i, in += kStride) {
                const float wi = w[i];
                for (int q = 0; q < kStride; ++q) acc[q] += wi * in[q];
            }
            for (int lane = 0; lane < lanes; ++lane) {
                float* out =
                    inter.data() + static_cast<size_t>(y0 + lane) * interRow + static_cast<size_t>(k) * C;
                for (int c = 0; c < C; ++c) out[c] = acc[c * kLanes + lane];
            }
        }
    }
    std::vector<float> dst(interRow);
    for (int k = 0; k < dh; ++k) {
        std::fill(dst.begin(), dst.end(), 0.0f);
        const float* w = fy.weights.data() + fy.offset[k];
        for (int i = 0; i < fy.count[k]; ++i) {
            const float* in = inter.data() + static_cast<size_t>(fy.first[k] + i) * interRow;
            const float wi = w[i];
            for (size_t x = 0; x < interRow; ++x) dst[x] += wi * in[x];
        }
        emitRow(k, dst.data());
    }
}

// Channel value to byte: clamped to 0..255.5 and truncated (NaN gives 0).
inline uint32_t toByte(float c) {
    if (!(c > 0.0f)) return 0;
    if (c > 255.5f) c = 255.5f;
    return std::min<uint32_t>(static_cast<uint32_t>(c), 255u);
}

inline float linear(float v) {
    return v * 255.0f;
}

inline float gamma2(float v) {
    return v > 0.0f ? std::sqrt(v) * 255.0f : 0.0f;
}

// Into a flipped ARGB32 image; three-channel results are then turned into RGB888.
template <int C, typename DecodeRow, typename Encode>
QImage toImage(const QSize& srcSize, const QSize& dstSize, DecodeRow decodeRow, Encode encode) {
    if (!validSizes(srcSize.width(), srcSize.height(), dstSize.width(), dstSize.height())) return QImage();
    QImage image(dstSize, QImage::Format_ARGB32);
    if (image.isNull()) return image;
    const int dw = dstSize.width();
    const int dh = dstSize.height();
    resample<C>(srcSize.width(), srcSize.height(), dw, dh, true, decodeRow, [&](int k, const float* v) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(dh - 1 - k));
        for (int x = 0; x < dw; ++x) {
            const float* p = v + x * C;
            const uint32_t a = C == 4 ? toByte(encode(p[3])) : 255u;
            line[x] =
                (a << 24) | (toByte(encode(p[0])) << 16) | (toByte(encode(p[1])) << 8) | toByte(encode(p[2]));
        }
    });
    if (C == 3) image.convertTo(QImage::Format_RGB888);
    return image;
}

inline size_t rowOffset(int y, int width, int channels) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) * channels;
}

}  // namespace

QImage NImageScaler::scale_greyf(const float* src, const QSize& srcSize, const QSize& dstSize) const {
    const int sw = srcSize.width();
    return toImage<3>(
        srcSize, dstSize,
        [&](int y, float* out) {
            const float* in = src + rowOffset(y, sw, 1);
            for (int x = 0; x < sw; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
        },
        gamma2);
}

QImage NImageScaler::scale_rgb(const unsigned char* src, const QSize& srcSize, const QSize& dstSize) const {
    const int sw = srcSize.width();
    return toImage<3>(
        srcSize, dstSize,
        [&](int y, float* out) {
            const unsigned char* in = src + rowOffset(y, sw, 3);
            for (int i = 0; i < 3 * sw; ++i) out[i] = in[i] * kByteScale;
        },
        linear);
}

QImage NImageScaler::scale_rgbf(const float* src, const QSize& srcSize, const QSize& dstSize) const {
    const int sw = srcSize.width();
    return toImage<3>(
        srcSize, dstSize,
        [&](int y, float* out) { std::memcpy(out, src + rowOffset(y, sw, 3), sizeof(float) * 3 * sw); },
        gamma2);
}

QImage NImageScaler::scale_rgbe(const unsigned char* src, const QSize& srcSize, const QSize& dstSize) const {
    const int sw = srcSize.width();
    return toImage<3>(
        srcSize, dstSize,
        [&](int y, float* out) {
            const unsigned char* in = src + rowOffset(y, sw, 4);
            for (int x = 0; x < sw; ++x) {
                const float e = std::ldexp(1.0f / 256.0f, static_cast<int>(in[4 * x + 3]) - 128);
                for (int c = 0; c < 3; ++c) out[3 * x + c] = (in[4 * x + c] + 0.5f) * e;
            }
        },
        gamma2);
}

QImage NImageScaler::scale_rgba(const unsigned char* src, const QSize& srcSize, const QSize& dstSize) const {
    const int sw = srcSize.width();
    return toImage<4>(
        srcSize, dstSize,
        [&](int y, float* out) {
            const unsigned char* in = src + rowOffset(y, sw, 4);
            for (int i = 0; i < 4 * sw; ++i) out[i] = in[i] * kByteScale;
        },
        linear);
}

QImage NImageScaler::scale_rgbaf(const float* src, const QSize& srcSize, const QSize& dstSize) const {
    const int sw = srcSize.width();
    return toImage<4>(
        srcSize, dstSize,
        [&](int y, float* out) { std::memcpy(out, src + rowOffset(y, sw, 4), sizeof(float) * 4 * sw); },
        gamma2);
}

// ---- exported buffer functions ----

namespace {

template <int C, typename In, typename Out, typename DecodeRow>
void scaleBuffer(int sw, int sh, int dw, int dh, Out* dst, DecodeRow decodeRow) {
    if (!validSizes(sw, sh, dw, dh)) return;
    resample<C>(sw, sh, dw, dh, false, decodeRow, [&](int k, const float* v) {
        Out* out = dst + rowOffset(k, dw, C);
        for (int i = 0; i < dw * C; ++i) {
            if constexpr (std::is_same_v<Out, float>) {
                out[i] = v[i];
            } else {
                out[i] = static_cast<Out>(std::min(v[i], 255.0f));
            }
        }
    });
}

template <int C>
void scaleBytes(const unsigned char* src, unsigned char* dst, int sw, int sh, int dw, int dh) {
    scaleBuffer<C, unsigned char>(sw, sh, dw, dh, dst, [&](int y, float* out) {
        const unsigned char* in = src + rowOffset(y, sw, C);
        for (int i = 0; i < C * sw; ++i) out[i] = in[i];
    });
}

template <int C>
bool alphaPad(const unsigned char* src, unsigned char* dst, int sw, int sh, int dw, int dh) {
    if (dw < sw || dh < sh) return false;
    const int top = (dh - sh) / 2;
    const int left = (dw - sw) / 2;
    std::memset(dst, 0, static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
    for (int y = 0; y < sh; ++y) {
        unsigned char* out = dst + rowOffset(top + y, dw, 4) + static_cast<size_t>(left) * 4;
        const unsigned char* in = src + rowOffset(y, sw, C);
        for (int x = 0; x < sw; ++x, in += C, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = C == 4 ? in[3] : 255;
        }
    }
    return true;
}

}  // namespace

extern "C" {

void vorn_scale_image(const float* src, float* dst, int srcWidth, int srcHeight, int dstWidth,
                      int dstHeight) {
    scaleBuffer<3, float>(srcWidth, srcHeight, dstWidth, dstHeight, dst, [&](int y, float* out) {
        std::memcpy(out, src + rowOffset(y, srcWidth, 3), sizeof(float) * 3 * srcWidth);
    });
}

void vorn_scale_rgb24_image(const unsigned char* src, unsigned char* dst, int srcWidth, int srcHeight,
                            int dstWidth, int dstHeight) {
    scaleBytes<3>(src, dst, srcWidth, srcHeight, dstWidth, dstHeight);
}

void vorn_scale_rgba32_image(const unsigned char* src, unsigned char* dst, int srcWidth, int srcHeight,
                             int dstWidth, int dstHeight) {
    scaleBytes<4>(src, dst, srcWidth, srcHeight, dstWidth, dstHeight);
}

void vorn_scale_rgbe_image(const unsigned char* src, float* dst, int srcWidth, int srcHeight, int dstWidth,
                           int dstHeight) {
    static const auto tables = [] {
        std::pair<std::vector<float>, std::vector<float>> t{std::vector<float>(256), std::vector<float>(256)};
        for (int i = 0; i < 256; ++i) {
            t.first[i] = i == 0 ? 0.0f : std::ldexp(1.0f, i - 136);
            t.second[i] = static_cast<float>(i) + 0.5f;
        }
        return t;
    }();
    const std::vector<float>& exponent = tables.first;
    const std::vector<float>& mantissa = tables.second;
    scaleBuffer<3, float>(srcWidth, srcHeight, dstWidth, dstHeight, dst, [&](int y, float* out) {
        const unsigned char* in = src + rowOffset(y, srcWidth, 4);
        for (int x = 0; x < srcWidth; ++x) {
            const float e = exponent[in[4 * x + 3]];
            for (int c = 0; c < 3; ++c) out[3 * x + c] = mantissa[in[4 * x + c]] * e;
        }
    });
}

bool vorn_rgb_alpha_pad(const unsigned char* src, unsigned char* dst, int srcWidth, int srcHeight,
                        int dstWidth, int dstHeight) {
    return alphaPad<3>(src, dst, srcWidth, srcHeight, dstWidth, dstHeight);
}

bool vorn_rgba_alpha_pad(const unsigned char* src, unsigned char* dst, int srcWidth, int srcHeight,
                         int dstWidth, int dstHeight) {
    return alphaPad<4>(src, dst, srcWidth, srcHeight, dstWidth, dstHeight);
}

}  // extern "C"
