// The thread's two-dimensional samples: the pixel hash, the ordered-dither matrices and the
// offset tables.

#include "vorn/samples.h"

#include <cmath>

#include "scene_impl.h"
#include "vorn/ray.h"

namespace {

// Built once and read-only afterwards. a and b hold x, y pairs, 512 and 256 of them; p8 and p16
// hold the dither matrices.
struct Tables {
    float a[1024], b[512], p8[64], p16[256];
    Tables() {
        const double g = 1.32471795724474602596;  // the plastic number
        const double a1 = 1.0 / g, a2 = 1.0 / (g * g);
        auto fill = [&](float* t, int pairs) {
            for (int k = 0; k < pairs; ++k) {
                // Steps by two irrational amounts and keeps the fraction. For k = 1, 0.5 + 0.75488
                // gives 0.25488 and 0.5 + 0.56984 gives 0.06984.
                double x = 0.5 + a1 * k, y = 0.5 + a2 * k;
                t[2 * k] = static_cast<float>(x - std::floor(x));
                t[2 * k + 1] = static_cast<float>(y - std::floor(y));
            }
        };
        fill(a, 512);
        fill(b, 256);
        bayer(p8, 8);
        bayer(p16, 16);
    }
    // M(2n) = [[4M, 4M + 2], [4M + 3, 4M + 1]]; out[x + n y] = M[x][y] / n^2.
    static void bayer(float* out, int n) {
        // n must be a power of two no larger than 16, the size of this work array.
        int m[16][16] = {{0}};
        for (int size = 1; size < n; size *= 2) {
            for (int i = 0; i < size; ++i)
                for (int j = 0; j < size; ++j) {
                    // The old value is read before its cell is overwritten, and the other three
                    // targets lie outside the square being read, so doubling works in place. From
                    // 0, the first round gives 0, 2 / 3, 1.
                    const int v = 4 * m[i][j];
                    m[i][j] = v;
                    m[i][j + size] = v + 2;
                    m[i + size][j] = v + 3;
                    m[i + size][j + size] = v + 1;
                }
        }
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y) {
                // Entries run from 0 to n * n - 1, so the results stay below 1. For n = 2 the
                // output is 0, 0.75, 0.5, 0.25.
                const double v = static_cast<double>(m[x][y]) / (n * n);
                out[x + n * y] = static_cast<float>(std::round(v * 1e6) / 1e6);
            }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Folds a sum of two unit values back: 1.3 becomes 0.3. One subtraction is enough for sums up to
// 2.
double wrap(double v) {
    return v > 1.0 ? v - 1.0 : v;
}

}  // namespace

// A ray without a context reads as mode 0 and dimension 0, and the setters do nothing for it.
int32_t vorn_sampling_mode(const vornRay& ray) {
    return ray.context ? ray.context->sampling_mode : 0;
}
void vorn_sampling_mode_set(vornRay& ray, int32_t mode) {
    if (ray.context) ray.context->sampling_mode = mode;
}
int32_t vorn_sample_dimension(const vornRay& ray) {
    return ray.context ? ray.context->sample_dimension : 0;
}
void vorn_sample_dimension_set(vornRay& ray, int32_t dimension) {
    if (ray.context) ray.context->sample_dimension = dimension;
}

// The pixel gives a base point and k shifts it by a table pair, so successive dimensions of one
// pixel differ. Another mode, or a k beyond its table, falls back to the ray's random numbers.
void vorn_sample_2d_at(vornRay& ray, int32_t mode, int32_t k, int32_t x, int32_t y, double& first,
                       double& second) {
    const Tables& t = tables();
    if (mode == VORN_SAMPLING_HASH && k >= 0 && k < 512) {
        // Unsigned arithmetic makes the overflow in the hash well defined, and negative pixels
        // allowed.
        const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
        const uint32_t h = ux * (1830256401u * ux + 1814992499u * (uy * uy - 1u)) - 698016724u;
        const uint32_t h2 = 1406932606u - 1029531031u * h;
        // The low 31 bits times 2^-31 give a value from 0 to just below 1.
        first = wrap((h & 0x7fffffffu) * 0x1p-31 + t.a[2 * k]);
        second = wrap((h2 & 0x7fffffffu) * 0x1p-31 + t.a[2 * k + 1]);
        return;
    }
    if (mode == VORN_SAMPLING_TABLE && k >= 0 && k < 256) {
        // The masks repeat the matrices over the image, for negative pixels too: x = 9 reads
        // column 1, x = -1 column 7.
        first = wrap(static_cast<double>(t.p8[(x & 7) + 8 * (y & 7)]) + t.b[2 * k]);
        second = wrap(static_cast<double>(t.p16[(x & 15) + 16 * (y & 15)]) + t.b[2 * k + 1]);
        return;
    }
    first = wrap(ray.uniform());
    second = wrap(ray.uniform());
}

void vorn_sample_2d(vornRay& ray, double& first, double& second) {
    const int32_t k = vorn_sample_dimension(ray);
    vorn_sample_2d_at(ray, vorn_sampling_mode(ray), k, ray.pixel_x, ray.pixel_y, first, second);
    // Moves on to the next pair, so two calls in a row do not return the same sample. Without a
    // context nothing is stored and k stays 0.
    vorn_sample_dimension_set(ray, k + 1);
}

const float* vorn_sample_table_a() {
    return tables().a;
}
const float* vorn_sample_table_b() {
    return tables().b;
}
const float* vorn_dither_p8() {
    return tables().p8;
}
const float* vorn_dither_p16() {
    return tables().p16;
}
