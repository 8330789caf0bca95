/*
 * Evaluates eight octaves of band-limited noise from one precomputed periodic tile and turns them
 * into a weighted colour or a bump vector. The tile is random normal values minus their own
 * half-resolution version, built once on first use and shared by the nodes, which hold only a
 * pointer to it. A node's init builds its frame cache and fetches the tile; evaluate and bump do
 * nothing useful before that. Both take the hit into the object's frame, derive the eight octave
 * points, and then sample the tile with quadratic B-spline weights.
 */
#include "patterns/wavelet_noise.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "mapping/installer.h"
#include "patterns/host_device.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/threads.h"

namespace vorn::tex {

#define VORN_WAVELET_COLOR "-varying--nobump--showsocket-:"
#define VORN_WAVELET_BUMP "-varying--bump-:"
extern constexpr vornParameter_info kWaveletNoiseParameters[] = {
    {VORN_TYPE_COLOR, "color_1", VORN_WAVELET_COLOR},
    {VORN_TYPE_COLOR, "color_2", VORN_WAVELET_COLOR},
    {VORN_TYPE_COLOR, "color_3", VORN_WAVELET_COLOR},
    {VORN_TYPE_COLOR, "color_4", VORN_WAVELET_COLOR},
    {VORN_TYPE_COLOR, "color_5", VORN_WAVELET_COLOR},
    {VORN_TYPE_COLOR, "color_6", VORN_WAVELET_COLOR},
    {VORN_TYPE_COLOR, "color_7", VORN_WAVELET_COLOR},
    {VORN_TYPE_COLOR, "color_8", VORN_WAVELET_COLOR},
    {VORN_TYPE_FLOAT, "bump_1", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "bump_2", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "bump_3", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "bump_4", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "bump_5", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "bump_6", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "bump_7", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "bump_8", VORN_WAVELET_BUMP},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1-"},
    {VORN_TYPE_FLOAT, "bump_height", "-spin,-1,1,0.1--bump-"},
    {VORN_TYPE_FLOAT, "low", "-spin,-2,2,0.1-"},
    {VORN_TYPE_FLOAT, "high", "-spin,-2,2,0.1-"},
    {VORN_TYPE_FLOAT, "brightness", "-spin,0,10,0.1-"},
    {VORN_TYPE_BOOL, "clamp", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", ""},
    {VORN_TYPE_NONE, "", ""},
};
#undef VORN_WAVELET_COLOR
#undef VORN_WAVELET_BUMP
// Rows 0 to 7 map onto the color array and rows 8 to 15 onto bump_weight, so the table must list
// the eight entries of each in array order, without gaps.
VORN_STATIC_ASSERT_PARAMETER(kWaveletNoiseParameters, 0, WaveletNoiseNode, color)
VORN_STATIC_ASSERT_PARAMETER(kWaveletNoiseParameters, 8, WaveletNoiseNode, bump_weight)
VORN_STATIC_ASSERT_PARAMETER(kWaveletNoiseParameters, 16, WaveletNoiseNode, scale)
VORN_STATIC_ASSERT_PARAMETER(kWaveletNoiseParameters, 21, WaveletNoiseNode, clamp)
VORN_STATIC_ASSERT_PARAMETER(kWaveletNoiseParameters, 23, WaveletNoiseNode, transform_obj_to_uv)

namespace {

// The published 32-tap analysis filter of the wavelet-noise method (symmetric but for entries 3
// and 28), indexed so that coarse coefficient i gathers fine samples 2i - 16 ... 2i + 15.
constexpr float kAnalysis[32] = {
    0.000334f,  -0.001528f, 0.000410f,  0.003545f,  -0.000938f, -0.008233f, 0.002172f,  0.019120f,
    -0.005040f, -0.044412f, 0.011655f,  0.103311f,  -0.025936f, -0.243780f, 0.033979f,  0.655340f,
    0.655340f,  0.033979f,  -0.243780f, -0.025936f, 0.103311f,  0.011655f,  -0.044412f, -0.005040f,
    0.019120f,  0.002172f,  -0.008233f, -0.000938f, 0.003546f,  0.000410f,  -0.001528f, 0.000334f};
// Read in pairs by waveletUpsample: entries 2 and 0 for even samples, 3 and 1 for odd ones. Each
// pair sums to 1, so a constant signal passes unchanged.
constexpr float kRefinement[4] = {0.25f, 0.75f, 0.75f, 0.25f};

// The % operator keeps the sign of a, so a negative remainder is lifted by n: -3 with n = 128
// gives 125.
int positiveModulo(int64_t a, int n) {
    const int64_t r = a % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

float uniformOf(uint64_t o) {
    // The factors are 2^-64 and 2^-65. The half step keeps the result above 0, which normalDeviate
    // needs for its logarithm and its division by u.
    return static_cast<float>(static_cast<double>(o) * 5.421010862427522e-20 + 2.710505431213761e-20);
}

// A normal deviate by Leva's ratio of uniforms.
float normalDeviate(uint64_t& x) {
    for (;;) {
        const float u = uniformOf(randomStep(x));
        const float v = (uniformOf(randomStep(x)) - 0.5f) * 1.7156f;
        const float X = u - 0.449871f;
        const float Y = std::fabs(v) + 0.386595f;
        // q decides most draws cheaply: small values are accepted, large ones rejected, and only
        // the thin band between needs the logarithm. Uniforms of 0.5 and 0.75 give v = 0.4289 and
        // q of about 0.12, so the result is 0.8578. Rejected pairs still advance x, so the number
        // of draws per deviate varies.
        const float q = (0.196f * Y - 0.25472f * X) * Y + X * X;
        if (q <= 0.27597f) return v / u;
        if (q > 0.27846f) continue;
        if (v * v > (std::log(u) * -4.0f) * (u * u)) continue;
        return v / u;
    }
}

// Returns zeroed memory or null. The zeros matter: generate leaves them in place when its scratch
// buffers cannot be had.
float* newFloats(size_t count) {
    auto* p = static_cast<float*>(vorn_malloc_aligned(count * sizeof(float), 16));
    if (p) std::memset(p, 0, count * sizeof(float));
    return p;
}

// The quadratic B-spline weights (and their derivatives) of one axis, and the integer-valued
// ceiling of the shifted coordinate.
struct AxisWeights {
    // The weights belong to the coefficients at m - 1, m and m + 1. For p = 2.75, m is 3 and t is
    // 0.75, giving weights 0.28125, 0.6875 and 0.03125 and derivatives -0.75, 0.5 and 0.25.
    float w[3], d[3];
    float m;
    explicit AxisWeights(float p) {
        const float q = p - 0.5f;
        m = std::ceil(q);
        const float t = m - q;
        w[0] = t * t * 0.5f;
        w[2] = (1.0f - t) * (1.0f - t) * 0.5f;
        // Taken as the remainder so that the three weights sum to 1; the derivatives sum to 0 in
        // the same way.
        w[1] = (1.0f - w[0]) - w[2];
        d[0] = -t;
        d[1] = t - (1.0f - t);
        d[2] = 1.0f - t;
    }
};

// Counts constructions of the shared tile, for sharedBuilds to report.
std::atomic<int> builds{0};

FrameCache* newFrameCache(const vornMatrix& m) {
    void* memory = vorn_malloc(sizeof(FrameCache));
    if (!memory) return nullptr;
    // The object is built in raw memory, so releaseFrames has to call the destructor itself and
    // then vorn_free, not delete.
    auto* cache = new (memory) FrameCache();
    for (auto& h : cache->heads) h.store(nullptr, std::memory_order_relaxed);
    cache->lock = vorn_lock_alloc();
    cache->transform = m;
    return cache;
}

}  // namespace

// ---- tile ----

WaveletNoiseTile::WaveletNoiseTile(uint64_t seed, int size) {
    // Sizes below 2 fall back to 128, and odd ones go up by one because the filters halve each
    // line: 5 becomes 6.
    n = size >= 2 ? size : 128;
    if (n & 1) ++n;
    values = newFloats(static_cast<size_t>(n) * n * n);
    if (values) generate(seed);
}

WaveletNoiseTile::~WaveletNoiseTile() {
    release();
}

void WaveletNoiseTile::release() {
    vorn_free_aligned(values);
    values = nullptr;
}

// Filters one line of n samples into n / 2 coefficients; the stride selects the axis (1 for x, n
// for y, n * n for z). Indices wrap, which makes the tile periodic: with n = 128, the first tap of
// i = 0 reads sample 112. The two buffers must differ, since later outputs still read early
// inputs.
void waveletDownsample(const float* from, float* to, int n, int stride) {
    for (int i = 0; i < n / 2; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < 32; ++j) sum += kAnalysis[j] * from[positiveModulo(2 * i - 16 + j, n) * stride];
        to[i * stride] = sum;
    }
}

// Expands n / 2 coefficients back to n samples. Sample 5 is 0.25 of coefficient 2 plus 0.75 of
// coefficient 3, and the last sample wraps round to coefficient 0.
void waveletUpsample(const float* from, float* to, int n, int stride) {
    const int h = n / 2;
    for (int i = 0; i < n; ++i) {
        const int k = i / 2, p = i % 2;
        to[i * stride] =
            kRefinement[2 + p] * from[(k % h) * stride] + kRefinement[p] * from[((k + 1) % h) * stride];
    }
}

void WaveletNoiseTile::generate(uint64_t seed) {
    const size_t count = static_cast<size_t>(n) * n * n;
    float* t1 = newFloats(count);
    float* t2 = newFloats(count);
    // On failure values stays allocated and all zero, so the noise evaluates to 0 everywhere
    // instead of NaN.
    if (!t1 || !t2) {
        vorn_free_aligned(t1);
        vorn_free_aligned(t2);
        vorn_error("Wavelet noise: out of memory for a tile of %d^3\n", n);
        return;
    }
    uint64_t x = seed;
    // Values are drawn in index order, x fastest, so the seed alone fixes the tile; changing the
    // order or the draws changes the rendered pattern.
    for (size_t i = 0; i < count; ++i) values[i] = normalDeviate(x);
    const int nn = n * n;
    // The x pass reads the noise and writes t2. The y and z passes below read and rewrite t2, so
    // the smoothing builds up over all three axes; t1 only holds the halved line in between.
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y) {
            const int s = y * n + z * nn;
            waveletDownsample(values + s, t1 + s, n, 1);
            waveletUpsample(t1 + s, t2 + s, n, 1);
        }
    for (int z = 0; z < n; ++z)
        for (int xx = 0; xx < n; ++xx) {
            const int s = xx + z * nn;
            waveletDownsample(t2 + s, t1 + s, n, n);
            waveletUpsample(t1 + s, t2 + s, n, n);
        }
    for (int y = 0; y < n; ++y)
        for (int xx = 0; xx < n; ++xx) {
            const int s = xx + y * n;
            waveletDownsample(t2 + s, t1 + s, n, nn);
            waveletUpsample(t1 + s, t2 + s, n, nn);
        }
    // Takes away what the half-resolution grid can represent, leaving mostly the finest band of
    // detail. values must stay untouched until here.
    for (size_t i = 0; i < count; ++i) values[i] -= t2[i];
    vorn_free_aligned(t1);
    vorn_free_aligned(t2);
}

int32_t WaveletNoiseTile::wrap(float m, int d) const {
    // m is integer-valued: within the 32-bit range directly, beyond it its remainder by n, which
    // is exact in double precision at any size.
    const int base = std::fabs(m) < 2147483648.0f
                         ? positiveModulo(static_cast<int64_t>(m), n)
                         : positiveModulo(static_cast<int64_t>(std::fmod(static_cast<double>(m), n)), n);
    // base lies in 0 to n - 1 and callers pass -1 or 0 for d, so a single correction is enough:
    // base 0 with d = -1 gives n - 1.
    const int i = base + d;
    return i < 0 ? i + n : (i >= n ? i - n : i);
}

// Asks for the nine rows that evaluateGradient will read around p. It has no effect on the result,
// but its indexing should follow any change to the sampling there.
void WaveletNoiseTile::prefetch(const vornVectorf& p) const {
    if (!values || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    const int x = wrap(std::ceil(p.x - 0.5f), -1), y = wrap(std::ceil(p.y - 0.5f), 0),
              z = wrap(std::ceil(p.z - 0.5f), 0);
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy) {
            const int yy = (y + dy + n) % n, zz = (z + dz + n) % n;
            const float* row = values + n * (yy + n * zz);
            __builtin_prefetch(row + x);
            // The three x coefficients can straddle a cache line or wrap round the row's end, so
            // the last one is requested as well as the first.
            __builtin_prefetch(row + (x + 2) % n);
        }
}

float WaveletNoiseTile::evaluate(const vornVectorf& p) const {
    vornVectorf g;
    return evaluateGradient(p, g);
}

float WaveletNoiseTile::evaluateGradient(const vornVectorf& p, vornVectorf& gradient) const {
    // Non-finite coordinates must stop here, as wrap converts them to integers. colorAt counts the
    // resulting NaN as no contribution.
    if (!values || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        gradient = {NAN, NAN, NAN};
        return NAN;
    }
    const AxisWeights ax(p.x), ay(p.y), az(p.z);
    int ix[3], iy[3], iz[3];
    ix[1] = wrap(ax.m, 0), iy[1] = wrap(ay.m, 0), iz[1] = wrap(az.m, 0);
    // a[1] is already in range, so the neighbours wrap with a comparison and need no modulo.
    for (int* a : {ix, iy, iz}) {
        a[0] = a[1] == 0 ? n - 1 : a[1] - 1;
        a[2] = a[1] == n - 1 ? 0 : a[1] + 1;
    }
    float value = 0.0f, gx = 0.0f, gy = 0.0f, gz = 0.0f;
    // Sums the 27 coefficients around p. Each gradient component swaps in the derivative weights
    // on its own axis only.
    for (int dz = 0; dz < 3; ++dz)
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) {
                const float v = values[ix[dx] + n * (iy[dy] + n * iz[dz])];
                value += (ay.w[dy] * ax.w[dx]) * az.w[dz] * v;
                gx += (ay.w[dy] * ax.d[dx]) * az.w[dz] * v;
                gy += (ay.d[dy] * ax.w[dx]) * az.w[dz] * v;
                gz += (ay.w[dy] * ax.w[dx]) * az.d[dz] * v;
            }
    gradient = {gx, gy, gz};
    return value;
}

const WaveletNoiseTile& WaveletNoiseTile::shared() {
    // A local static is built once even when several threads arrive together; the others wait. The
    // tile takes 128^3 floats, 8 MiB, and two scratch buffers of the same size while it is being
    // generated.
    static const WaveletNoiseTile tile = [] {
        builds.fetch_add(1);
        return WaveletNoiseTile(20150506u, 128);
    }();
    return tile;
}

int WaveletNoiseTile::sharedBuilds() {
    return builds.load();
}

namespace {

// Mirrors the digits of the index behind the point in bases 2, 3 and 5, one base per axis, so the
// octaves get well-spread offsets.
vornVectorf computeOctaveOffset(int k) {
    const auto h = [](uint32_t i, uint32_t b, float f) {
        float s = 0.0f, w = f;
        do {
            s = s + static_cast<float>(i % b) * w;
            w = w * f;
            // The quotient goes through float, which rounds large indices: 20120623 in base 2
            // gives 10060312, where integer division gives 10060311. Replacing it would shift the
            // offsets and with them the pattern.
            i = static_cast<uint32_t>(static_cast<float>(i) * f);
        } while (i != 0);
        return s;
    };
    const uint32_t i = 20120623u + static_cast<uint32_t>(k);
    return {h(i, 2, 0.5f), h(i, 3, 0.33333334f), h(i, 5, 0.2f)};
}

struct OctaveOffsets {
    vornVectorf o[8];
    OctaveOffsets() {
        for (int k = 0; k < 8; ++k) o[k] = computeOctaveOffset(k);
    }
};

const OctaveOffsets kOctaveOffsets;

}  // namespace

vornVectorf octaveOffset(int k) {
    // Indices outside the stored eight are computed on the spot, with the same formula.
    return k >= 0 && k < 8 ? kOctaveOffsets.o[k] : computeOctaveOffset(k);
}

// ---- node ----

WaveletNoiseNode::WaveletNoiseNode()
    : scale(1.0f), bump_height(0.5f), low(-1.0f), high(1.0f), brightness(1.0f), clamp(1), sync(0) {
    color[0] = {1.0f, 1.0f, 1.0f};
    bump_weight[0] = 1.0f;
    // Only the first octave contributes by default; the other seven have black colours and zero
    // bump weights.
    for (int k = 1; k < 8; ++k) color[k] = {0.0f, 0.0f, 0.0f}, bump_weight[k] = 0.0f;
    transform_obj_to_uv.make_identity();
}

WaveletNoiseNode::~WaveletNoiseNode() {
    releaseFrames();
}

void WaveletNoiseNode::releaseFrames() {
    if (!frameCache) return;
    for (auto& head : frameCache->heads) {
        ObjectFrame* frame = head.load(std::memory_order_relaxed);
        while (frame) {
            ObjectFrame* next = frame->next.load(std::memory_order_relaxed);
            frame->~ObjectFrame();
            vorn_free(frame);
            frame = next;
        }
        head.store(nullptr, std::memory_order_relaxed);
    }
    // The lock and the lists are members of the cache, so they are dealt with before it is
    // destroyed. The null pointer then makes a repeated call return at once.
    vorn_lock_free(frameCache->lock);
    frameCache->~FrameCache();
    vorn_free(frameCache);
    frameCache = nullptr;
}

int WaveletNoiseNode::init(vornRay&) {
    vornMatrix m = transform_obj_to_uv;
    // A scale of 2 halves the coordinates and so doubles the size of the features; zero or a
    // negative value leaves the transform as it is.
    if (scale > 0.0f) m.scale(1.0f / scale);
    releaseFrames();  // a second init without exit must not leak the first cache
    frameCache = newFrameCache(m);
    vorn_info("Initializing wavelet noise\n");
    // The first init in the process pays for building the tile. The node does not own it and never
    // frees it.
    tile = &WaveletNoiseTile::shared();
    return 1;
}

void WaveletNoiseNode::exit(vornRay*) {
    releaseFrames();
}

namespace {

// The points of the eight octaves, their coefficients asked for ahead (they lie far apart in the
// tile: fetching them one after the other would wait for memory eight times).
void octavePoints(const WaveletNoiseTile& tile, vornVectorf P, vornVectorf* points) {
    for (int k = 0; k < 8; ++k) {
        points[k] = P;
        tile.prefetch(P);
        const vornVectorf o = octaveOffset(k);
        // Each octave doubles the frequency, so the eighth runs at 128 times the first. Without
        // the offset, all octaves would sample the same spot of the tile at the origin.
        P = {2.0f * P.x + o.x, 2.0f * P.y + o.y, 2.0f * P.z + o.z};
    }
}

}  // namespace

vornColor WaveletNoiseNode::colorAt(vornVectorf P) const {
    vornColor out{0.0f, 0.0f, 0.0f};
    vornVectorf points[8];
    octavePoints(*tile, P, points);
    for (int k = 0; k < 8; ++k) {
        const float v = tile->evaluate(points[k]);
        float g;
        // Maps low..high to 0..1 and saturates outside: with -1 and 1, a value of 0.2 gives 0.6.
        // The negated test sends NaN to 0. If high is below low, the result is a step at low.
        if (!(v >= low)) {
            g = 0.0f;
        } else {
            g = v > high ? 1.0f : (v - low) / (high - low);
        }
        out.r += g * color[k].r, out.g += g * color[k].g, out.b += g * color[k].b;
    }
    return {out.r * brightness, out.g * brightness, out.b * brightness};
}

namespace {

vornVectorf framePoint(const ObjectFrame* F, const vornRay& ray) {
    const vornVector hit{static_cast<float>(ray.hit_point.x), static_cast<float>(ray.hit_point.y),
                         static_cast<float>(ray.hit_point.z)};
    vornVector p;
    F->M.transform_pos(hit, p);
    return {static_cast<float>(p.x) - F->centre.x, static_cast<float>(p.y) - F->centre.y,
            static_cast<float>(p.z) - F->centre.z};
}

float clampChannel(float c) {
    // NaN fails the first comparison and becomes 0.
    return c >= 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
}

}  // namespace

int WaveletNoiseNode::evaluate(vornColor& out, vornRay& ray) {
    if (!frameCache || !tile) {
        out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    out = colorAt(framePoint(Projection::objectFrame(frameCache, ray), ray));
    // Clamping comes last, after brightness, so raising brightness can saturate channels.
    if (clamp) out = {clampChannel(out.r), clampChannel(out.g), clampChannel(out.b)};
    return 1;
}

int WaveletNoiseNode::bump(vornVectorf& out, vornRay& ray) {
    if (!frameCache || !tile) {
        out = {0.0f, 0.0f, 0.0f};
        return 1;
    }
    const ObjectFrame* F = Projection::objectFrame(frameCache, ray);
    vornVectorf points[8];
    octavePoints(*tile, framePoint(F, ray), points);
    vornVectorf G{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 8; ++k) {
        vornVectorf g;
        tile->evaluateGradient(points[k], g);
        // Each gradient is taken with respect to its octave's own point and no frequency factor is
        // applied, so bump_weight alone sets an octave's share.
        G = {G.x + bump_weight[k] * g.x, G.y + bump_weight[k] * g.y, G.z + bump_weight[k] * g.z};
    }
    vornVectorf w;
    // The sum is still in the frame's space and has to be transformed back before it can serve as
    // a bump vector.
    F->M.transform_normal(G, w);
    const float k = bump_height / F->invScale;
    out = {w.x * k, w.y * k, w.z * k};
    return 1;
}

const vornInstaller* waveletNoiseInstaller() {
    static const TextureInstaller<WaveletNoiseNode> installer(kWaveletNoiseParameters, VORN_TYPE_COLOR,
                                                              kTextureFlags, 0x700);
    return &installer;
}

void registerWaveletNoise(vornScene* scene) {
    vorn_register_shader(scene, "vorn_wavelet_noise", waveletNoiseInstaller());
}

}  // namespace vorn::tex
