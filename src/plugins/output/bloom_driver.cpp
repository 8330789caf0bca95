// The bloom filter: a separable blur of two Gaussian kernels (a sharp core on a wide skirt)
// accumulated block by block into the filter's own image. Every pixel is the own pixel of one
// block and receives the blurred margins of its neighbours, so the finished image holds
// u ((1 - beta) P + beta blur(P)) + (1 - u) vignetting colour.

#include "bloom_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::out {

namespace {

// Scratch rows of the horizontal pass and the convolution result: 256 x 256 pixels.
constexpr int kScratchSide = 256;
// A forwarded region reaches up to 256 + 32 pixels in a direction.
constexpr int kForwardSide = kScratchSide + 32;

// Rounds down for negative values too, where plain division would truncate towards zero: -1 gives
// -(32 / 32 * 32) = -32, and 40 gives 32.
int floor32(int v) {
    return v >= 0 ? v / 32 * 32 : -((-v + 31) / 32 * 32);
}

// A block record after a 16-byte prefix of four words.
vornImage_block* prefixed(void* memory, int32_t w0, int32_t w1, int32_t w2, int32_t w3) {
    int32_t* words = static_cast<int32_t*>(memory);
    words[0] = w0, words[1] = w1, words[2] = w2, words[3] = w3;
    return reinterpret_cast<vornImage_block*>(words + 4);
}

// The 32 extra bytes hold the 16-byte prefix and leave 16 for the block record ahead of the
// floats.
void* allocate(size_t floats) {
    return vorn_malloc_aligned(32 + floats * sizeof(float), 16);
}

}  // namespace

// A Gaussian of di and dj is a product of one factor for each, so a one-dimensional table is
// enough. At radius 16 the skirt k1 falls to exp(-1) of its peak at 4 pixels, the core k2 already
// at 1 pixel. The radius must be positive.
bloomKernels::bloomKernels(float r) {
    a = static_cast<int>(std::ceil(r));
    const float x = 1.0f / r;
    k1.assign(static_cast<size_t>(a) + 1, 0.0f);
    k2 = k1;
    edge = k1;
    double s = 0.0;
    for (int i = -a; i <= a; ++i)
        for (int j = -a; j <= a; ++j) {
            // Just before the last column of row i is added, s holds the weight of rows -a to i
            // short of that one entry. edge keeps this partial sum until the total is known.
            if (i >= 0 && j == a) edge[static_cast<size_t>(i)] = static_cast<float>(s);
            const float di = static_cast<float>(i) * x, dj = static_cast<float>(j) * x;
            const double d = static_cast<double>(di * di + dj * dj);
            s += 0.25 * std::exp(-256.0 * d) + 0.75 * std::exp(-16.0 * d);
        }
    // A weight is the product of two table entries, one for each direction, so each entry carries
    // the square root of 1 / s.
    const double f = 1.0 / std::sqrt(s);
    for (int i = 0; i <= a; ++i) {
        const double d = static_cast<double>(static_cast<float>(i) * x);
        k1[static_cast<size_t>(i)] = static_cast<float>(std::exp(-16.0 * d * d) * f);
        k2[static_cast<size_t>(i)] = static_cast<float>(std::exp(-256.0 * d * d) * f);
        const float c = edge[static_cast<size_t>(i)];
        // At i = 0 more than half of the kernel is inside the image, so the factor stays below 2;
        // it comes down to about 1 at i = a.
        edge[static_cast<size_t>(i)] = c > 0.0f ? static_cast<float>(s / c) : 1.0f;
    }
}

bloomDriver::~bloomDriver() {
    release();
}

// Runs from init(), exit() and the destructor, so the pointers are cleared to keep a second run
// from freeing twice. a_, b_ and forward_ point into the three memory blocks and are not freed
// themselves.
void bloomDriver::release() {
    vorn_free_aligned(a_memory_);
    vorn_free_aligned(b_memory_);
    vorn_free_aligned(forward_memory_);
    vorn_free_aligned(h1_);
    vorn_free_aligned(h2_);
    vorn_free_aligned(v_);
    a_memory_ = b_memory_ = forward_memory_ = nullptr;
    a_ = b_ = forward_ = nullptr;
    h1_ = h2_ = v_ = nullptr;
    // The kernels were built by placement new in vorn_malloc memory: the destructor has to run by
    // hand, to free the vectors, before the memory goes back.
    if (kernels_) {
        kernels_->~bloomKernels();
        vorn_free(kernels_);
        kernels_ = nullptr;
    }
}

bool bloomDriver::init(vornScene* scene, int width, int height, float, const char*, int first_element, int) {
    finished_ = false;
    aberration_done_ = false;
    scene_ = scene;
    if (!scene || width <= 0 || height <= 0) return false;
    const vornOptions& o = scene->options;
    first_ = first_element;
    stride_ = o.floats_per_pixel;
    width_ = width;
    height_ = height;
    beta_ = intensity * 0.5f;
    chain_ = nullptr;
    progressive_ = !o.deferred_display || o.frame_buffer_mode != 0;
    // With a at most 64, a 64-pixel tile needs 64 + 128 + 16 = 208 scratch pixels a side, below
    // the 256 at which accumulate() splits, so its recursion ends. The negated test of the other
    // branch catches NaN as well.
    if (radius > 64.0f) {
        vorn_warning("Bloom radius %d is too large (using 64)\n", static_cast<int>(radius));
        radius = 64.0f;
    } else if (!(radius >= 1.0f)) {
        vorn_warning("Bloom radius %d is too small (using 1)\n",
                     std::isfinite(radius) ? static_cast<int>(radius) : 0);
        radius = 1.0f;
    }
    // The negation turns NaN into 0 too. beta_ has to lie in 0..1 because 1 - beta_ weighs the
    // unblurred pixel.
    if (!(beta_ >= 0.0f)) beta_ = 0.0f;
    if (beta_ > 1.0f) beta_ = 1.0f;
    // Three floats from first_ on are filtered and must fit in the pixel: with a stride of 4,
    // first_ may be 0 or 1.
    if (first_ < 0 || first_ + 3 > stride_) {
        vorn_critical("Out of memory in bloom output component\n");
        return false;
    }

    release();
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t floats = pixels * static_cast<size_t>(stride_);
    a_memory_ = allocate(floats);
    if (a_memory_ && ca_strength > 0.0f) b_memory_ = allocate(floats);
    if (!a_memory_ || (ca_strength > 0.0f && !b_memory_)) {
        vorn_critical(
            "Out of memory allocating memory for effects image buffer. Effects will not be computed.\n");
        release();
        return false;
    }
    const size_t scratch = static_cast<size_t>(kScratchSide) * kScratchSide * 3 * sizeof(float);
    h1_ = static_cast<float*>(vorn_malloc_aligned(scratch, 16));
    h2_ = static_cast<float*>(vorn_malloc_aligned(scratch, 16));
    v_ = static_cast<float*>(vorn_malloc_aligned(scratch, 16));
    forward_memory_ =
        allocate(static_cast<size_t>(kForwardSide) * kForwardSide * static_cast<size_t>(stride_));
    void* k = vorn_malloc(sizeof(bloomKernels));
    if (k) {
        // The vectors of the kernels can throw. The memory is then given back here and kernels_
        // stays null, which the check below turns into a failed init.
        try {
            kernels_ = new (k) bloomKernels(radius);
        } catch (const std::bad_alloc&) {
            vorn_free(k);
        }
    }
    if (!h1_ || !h2_ || !v_ || !forward_memory_ || !kernels_) {
        vorn_critical("Out of memory in bloom output component\n");
        release();
        return false;
    }
    a_ = prefixed(a_memory_, -1, 0, o.block_format, 0);
    *a_ = vornImage_block{0, 0, width, height};
    // Blocks are added to the image, so it has to start at zero.
    std::memset(a_->pixels(), 0, floats * sizeof(float));
    if (b_memory_) {
        b_ = prefixed(b_memory_, -1, 0, o.block_format, 0);
        *b_ = vornImage_block{0, 0, width, height};
        std::memset(b_->pixels(), 0, floats * sizeof(float));
    }
    forward_ = prefixed(forward_memory_, -1, o.deferred_display ? 0 : 1, 0, 0);
    *forward_ = vornImage_block{0, 0, 0, 0};
    // Comes after the last failure return, so a failed init leaves next as it was. Once detached,
    // the drivers behind are reached through chain_, and a walk along next stops at this filter.
    if (next) {
        chain_ = next;
        next = nullptr;
    }
    return true;
}

const vornImage_block* bloomDriver::result() const {
    // b_ is allocated only if ca_strength was positive in init(), and holds zeros until
    // aberration() fills it, so save_image() and exit() call that first.
    return ca_strength > 0.0f ? b_ : a_;
}

// Adds a block and its glow, which reaches a pixels past each side, to a_. Each pixel may be
// delivered once: a second delivery would be added on top of the first.
void bloomDriver::accumulate(const float* pixels, int row_pixels, int x0, int y0, int w, int h) {
    const int a = kernels_->a;
    // The blur is linear, so tiles added one by one give the same sum but for rounding. row_pixels
    // stays that of the whole block, as the tiles point into it. At radius 16, blocks are split
    // from 256 - 48 = 208 pixels a side.
    if (w + 2 * a + 16 >= kScratchSide || h + 2 * a + 16 >= kScratchSide) {
        for (int ty = 0; ty < h; ty += 64)
            for (int tx = 0; tx < w; tx += 64)
                accumulate(pixels + (static_cast<size_t>(ty) * row_pixels + tx) * stride_, row_pixels,
                           x0 + tx, y0 + ty, std::min(64, w - tx), std::min(64, h - ty));
        return;
    }
    const float* k1 = kernels_->k1.data();
    const float* k2 = kernels_->k2.data();
    const float* edge = kernels_->edge.data();
    const int ow = w + 2 * a, oh = h + 2 * a;
    const size_t E = static_cast<size_t>(stride_);
    auto P = [&](int row, int col) {
        return pixels + (static_cast<size_t>(row) * row_pixels + col) * E + first_;
    };

    // Horizontal pass: both kernels over every block row.
    for (int row = 0; row < h; ++row)
        for (int j = 0; j < ow; ++j) {
            // With w = 64 and a = 16 the 96 output columns stand for block columns -16 to 79.
            const int centre = j - a;
            float s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
            // Pixels outside the block count as zero here; their share is added when their own
            // block arrives. The limits also keep d within 0..a, the range of the tables.
            const int lo = std::max(0, centre - a), hi = std::min(w - 1, centre + a);
            for (int xi = lo; xi <= hi; ++xi) {
                const int d = std::abs(xi - centre);
                const float* p = P(row, xi);
                for (int m = 0; m < 3; ++m) {
                    s1[m] += p[m] * k1[d];
                    s2[m] += p[m] * k2[d];
                }
            }
            float* o1 = h1_ + (static_cast<size_t>(row) * ow + j) * 3;
            float* o2 = h2_ + (static_cast<size_t>(row) * ow + j) * 3;
            for (int m = 0; m < 3; ++m) o1[m] = s1[m], o2[m] = s2[m];
        }
    // Vertical pass combining both kernels.
    for (int i = 0; i < oh; ++i) {
        const int centre = i - a;
        const int lo = std::max(0, centre - a), hi = std::min(h - 1, centre + a);
        for (int j = 0; j < ow; ++j) {
            float s[3] = {0, 0, 0};
            for (int row = lo; row <= hi; ++row) {
                const int d = std::abs(row - centre);
                const float* q1 = h1_ + (static_cast<size_t>(row) * ow + j) * 3;
                const float* q2 = h2_ + (static_cast<size_t>(row) * ow + j) * 3;
                // A sum of two separable kernels is not separable itself, so each has its own row
                // buffer up to this point, where the weights 0.75 and 0.25 enter once.
                for (int m = 0; m < 3; ++m) s[m] += 0.75f * k1[d] * q1[m] + 0.25f * k2[d] * q2[m];
            }
            float* v = v_ + (static_cast<size_t>(i) * ow + j) * 3;
            for (int m = 0; m < 3; ++m) v[m] = s[m];
        }
    }
    // Into the image.
    const float t = vignetting_intensity;
    float* A = a_->pixels();
    for (int i = 0; i < oh; ++i) {
        const int y = y0 + i - a;
        if (y < 0 || y >= height_) continue;
        for (int j = 0; j < ow; ++j) {
            const int x = x0 + j - a;
            if (x < 0 || x >= width_) continue;
            float g = beta_;
            // Row y sees kernel rows -y to a, by symmetry the part summed up in edge[y], so the
            // glow is raised for the empty rows beyond the border. The factor depends on the pixel
            // alone and is the same for every block that adds to it.
            if (y < a) g *= edge[y];
            if (y > height_ - a) g *= edge[height_ - y];
            if (x < a) g *= edge[x];
            if (x > width_ - a) g *= edge[width_ - x];
            float u = 1.0f;
            if (t > 0.0f) {
                const float vx = std::fabs(static_cast<float>(width_ / 2 - x) / static_cast<float>(width_));
                const float vy = std::fabs(static_cast<float>(height_ / 2 - y) / static_cast<float>(height_));
                // In corner (0, 0) of an image with even sides vx = vy = 0.5, so the root is
                // sqrt(0.0625 * 14.1986) = 0.942, and t = 0.5 gives u = 0.529. At the centre u is
                // 1.
                u = 1.0f - std::sqrt((std::pow(vx, 5.0f) + std::pow(vy, 5.0f)) * 14.198571205f) * t;
            }
            const float* v = v_ + (static_cast<size_t>(i) * ow + j) * 3;
            float* out = A + (static_cast<size_t>(y) * width_ + x) * E + first_;
            const bool margin = i < a || i >= h + a || j < a || j >= w + a;
            // A margin pixel gets its sharp value, vignetting colour and further elements from its
            // own block. Adding them here too would count them more than once.
            if (margin) {
                for (int m = 0; m < 3; ++m) out[m] += g * v[m] * u;
            } else {
                const float* q = P(i - a, j - a);
                for (int m = 0; m < 3; ++m)
                    out[m] += ((1.0f - beta_) * q[m] + g * v[m]) * u + (1.0f - u) * vignetting_color[m];
                // Elements behind the three colours are carried over without blur; those ahead of
                // first_ stay 0.
                for (size_t k = 3; k + static_cast<size_t>(first_) < E; ++k) out[k] += q[k];
            }
        }
    }
    if (progressive_) forward(x0, y0, w, h);
}

void bloomDriver::forward(int x0, int y0, int w, int h) {
    const int a = kernels_->a;
    // Widens a span to the 32-pixel grid and cuts it to the image. Start 48 and size 96 give
    // origin 32 and c = floor32(96 + 16) + 32 = 128, so 32..160 covers 48..144.
    auto extent = [](int start, int size, int full, int& origin, int& length) {
        const int o0 = floor32(start);
        origin = std::max(0, o0);
        // The remainder takes the sign of start: -16 gives -16 first and then 16, its distance
        // from -32.
        const int mod = ((start % 32) + 32) % 32;
        const int c = floor32(size + mod) + 32;
        if (o0 + c < full)
            length = o0 < 0 ? floor32(o0 + c) + 32 : c;
        else
            length = full - origin;
        // A span that starts beyond the image has a negative length, which becomes 0 and ends
        // forward() below.
        length = std::clamp(std::min(length, full - origin), 0, kForwardSide);
    };
    int X, Y, fw, fh;
    extent(x0 - a, w + 2 * a, width_, X, fw);
    extent(y0 - a, h + 2 * a, height_, Y, fh);
    if (fw <= 0 || fh <= 0) return;
    *forward_ = vornImage_block{X, Y, fw, fh};
    const size_t E = static_cast<size_t>(stride_);
    // The region is packed, with rows fw pixels apart instead of width_. Glow from blocks still to
    // come is missing in it and follows with their own regions.
    for (int r = 0; r < fh; ++r)
        std::memcpy(forward_->pixels() + static_cast<size_t>(r) * fw * E,
                    a_->pixels() + (static_cast<size_t>(Y + r) * width_ + X) * E, fw * E * sizeof(float));
    for (vornOutput_driver* d = chain_; d; d = d->next) d->show_block(forward_);
}

void bloomDriver::output_block(const vornImage_block* block) {
    if (!a_ || !block || block->width <= 0 || block->height <= 0) return;
    // The image changes, so an aberration computed for an earlier save is out of date.
    aberration_done_ = false;
    accumulate(block->pixels(), block->width, block->x, block->y, block->width, block->height);
    if (!progressive_)
        for (vornOutput_driver* d = chain_; d; d = d->next) d->show_block(a_);
}

void bloomDriver::output_constant_block(const vornImage_constant_block* block) {
    for (vornOutput_driver* d = chain_; d; d = d->next) d->output_constant_block(block);
}

void bloomDriver::show_block(const vornImage_block* block) const {
    for (vornOutput_driver* d = chain_; d; d = d->next) d->show_block(block);
}

// Reads a_ and writes b_, because later pixels still need their neighbours unshifted. Elements
// other than the three colours come from the plain copy.
void bloomDriver::aberration() {
    if (aberration_done_ || !(ca_strength > 0.0f) || !a_ || !b_) return;
    const size_t E = static_cast<size_t>(stride_);
    const float* A = a_->pixels();
    float* B = b_->pixels();
    std::memcpy(B, A, static_cast<size_t>(width_) * height_ * E * sizeof(float));
    const float W = static_cast<float>(width_), H = static_cast<float>(height_);
    const float s = ca_strength * 0.015f;
    auto at = [&](int x, int y, int m) { return A[(static_cast<size_t>(y) * width_ + x) * E + first_ + m]; };
    for (int y = 0; y < height_; ++y) {
        float ay = static_cast<float>(y) / H - 0.5f;
        ay = std::fabs(ay) * ay * H * s;
        for (int x = 0; x < width_; ++x) {
            float ax = static_cast<float>(x) / W - 0.5f;
            // A square that keeps its sign, so the shift points away from the centre on both
            // sides. For W = 1000 and ca_strength = 1, x = 250 gives -0.0625 * 1000 * 0.015 =
            // -0.94 pixels.
            ax = ax * std::fabs(ax) * W * s;
            for (int m = 0; m < 3; ++m) {
                const float k = ca_color[m];
                float sum = 0.0f;
                for (int n = 0; n < 10; ++n) {
                    // Ten samples from the pixel itself to 0.9 of the shift smear the colour along
                    // it. A ca_color of 1 goes outward, -1 towards the centre, and 0 stays in
                    // place.
                    const float px = std::clamp(static_cast<float>(x) + k * ax * 0.1f * n, 0.0f, W - 1.0f);
                    const float py = std::clamp(static_cast<float>(y) + k * ay * 0.1f * n, 0.0f, H - 1.0f);
                    const int xa = static_cast<int>(px), ya = static_cast<int>(py);
                    const float fx = px - xa, fy = py - ya;
                    // At px = W - 1 the next column would be outside the image; its weight is 0,
                    // but it is still read.
                    const int xb = std::min(xa + 1, width_ - 1), yb = std::min(ya + 1, height_ - 1);
                    sum += ((1 - fx) * at(xa, ya, m) + fx * at(xb, ya, m)) * (1 - fy) +
                           ((1 - fx) * at(xa, yb, m) + fx * at(xb, yb, m)) * fy;
                }
                B[(static_cast<size_t>(y) * width_ + x) * E + first_ + m] = 0.1f * sum;
            }
        }
    }
    aberration_done_ = true;
}

void bloomDriver::save_image() {
    if (finished_) return;
    aberration();
    const vornImage_block* r = result();
    if (!r) return;
    // The save of a finished rendering hands the picture on as the chain's blocks, before their
    // saves: drivers that write as the blocks arrive finish their files in the save. Before that
    // it is a preview, and the picture follows at exit.
    const bool done = scene_ && vorn_rendering_done_get(scene_);
    for (vornOutput_driver* d = chain_; d; d = d->next) {
        if (done)
            d->output_block(r);
        else
            d->put_preview_block(r);
        d->save_image();
    }
    // Keeps exit() from handing the picture on a second time.
    if (done) finished_ = true;
}

void bloomDriver::exit(vornScene* scene) {
    if (a_) {
        aberration();
        const vornImage_block* r = result();
        // Without a scene the picture is handed on in any case; with one, save_on_request holds it
        // back unless a save was requested.
        if (r && !finished_ && (!scene || scene->save_on_request == 0 || vorn_save_requested(scene)))
            for (vornOutput_driver* d = chain_; d; d = d->next) d->output_block(r);
    }
    finished_ = true;
    // Has to follow the calls to the chain, since r points into the memory freed here.
    release();
}

}  // namespace vorn::out
