// The order-4 curve object: cubic Bezier chains (given, or fitted to order-2 points) cut into
// pieces, a four-wide hierarchy of aligned and oriented nodes over them, and the ray test of a
// ribbon facing the ray by subdivision in a ray-aligned frame.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>

#include "curves.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/tex_area.h"
#include "vorn/threads.h"

namespace vorn::geo {
namespace {

std::mutex g_curves4_mutex;

constexpr int kMaxSegments = 65535;
constexpr int kStack = 256;
constexpr int kDepthLimit = 60;

int64_t count(const vornArray_storage& a) {
    return a.data ? a.count : 0;
}

CurveControlPoint lerp(const CurveControlPoint& a, const CurveControlPoint& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.r + (b.r - a.r) * t};
}

// The four points restricted to [lo, hi] by de Casteljau.
void restrict(const CurveControlPoint in[4], float lo, float hi, CurveControlPoint out[4]) {
    float buf[7 * 4];
    split_bezier(&in[0].x, 4, hi, buf);
    float first[16];
    std::memcpy(first, buf, sizeof first);
    const float s = hi > 0.0f ? lo / hi : 0.0f;
    split_bezier(first, 4, s, buf);
    std::memcpy(&out[0].x, buf + 12, 16 * sizeof(float));
}

struct Box {
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    void grow(const Box& b) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], b.lo[c]);
            hi[c] = std::max(hi[c], b.hi[c]);
        }
    }
    void grow(const float p[3]) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], p[c]);
            hi[c] = std::max(hi[c], p[c]);
        }
    }
    float half_area() const {
        const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        return dx * (dy + dz) + dy * dz;
    }
};

Box points_box(const CurveControlPoint p[4]) {
    Box b;
    for (int i = 0; i < 4; ++i) {
        const float q[3] = {p[i].x, p[i].y, p[i].z};
        for (int c = 0; c < 3; ++c) {
            b.lo[c] = std::min(b.lo[c], q[c] - p[i].r);
            b.hi[c] = std::max(b.hi[c], q[c] + p[i].r);
        }
    }
    return b;
}

struct PieceRef {
    int32_t piece;
    Box box;
    float centre[3];
    PieceFrame frame;
};

struct Range {
    std::vector<PieceRef>* refs;
    size_t begin, end;
    size_t size() const { return end - begin; }
    PieceRef& operator[](size_t i) const { return (*refs)[begin + i]; }
};

class Builder;

// One split heuristic: find, then split the same range.
class Split {
public:
    virtual ~Split() = default;
    virtual void find(const Range& r) = 0;
    virtual void split(const Range& r, Range& left, Range& right) = 0;
    float cost = INFINITY;
    float left_area = 0.0f, right_area = 0.0f;
    virtual bool aligned() const = 0;
};

class Builder {
public:
    explicit Builder(const vornCurves4& o) : object(o) {}
    const vornCurves4& object;

    Box piece_bounds(const CurvePiece& piece) const {
        CurveControlPoint p[4];
        object.piece_points(piece, p);
        return points_box(p);
    }
    PieceFrame piece_frame(const CurvePiece& piece) const {
        CurveControlPoint p[4];
        object.piece_points(piece, p);
        float d[3] = {p[3].x - p[0].x, p[3].y - p[0].y, p[3].z - p[0].z};
        const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (float& c : d) c /= l;
        return chord_frame(d[0], d[1], d[2]);
    }
    Box piece_bounds_in_frame(const PieceFrame& f, const CurvePiece& piece) const {
        const CurveControlPoint* q = &object.points[static_cast<size_t>(piece.first)];
        CurveControlPoint mapped[4], cut[4];
        for (int i = 0; i < 4; ++i) {
            const float p[3] = {q[i].x, q[i].y, q[i].z};
            float m[3];
            for (int r = 0; r < 3; ++r)
                m[r] = f.r[r][0] * p[0] + f.r[r][1] * p[1] + f.r[r][2] * p[2] + f.t[r];
            mapped[i] = {m[0], m[1], m[2], q[i].r};
        }
        restrict(mapped, static_cast<float>(piece.index) / piece.count,
                 static_cast<float>(piece.index + 1) / piece.count, cut);
        return points_box(cut);
    }
    const CurvePiece& piece_of(const PieceRef& r) const {
        return object.pieces[static_cast<size_t>(r.piece)];
    }
    Box range_bounds(const Range& r) const {
        Box b;
        for (size_t i = 0; i < r.size(); ++i) b.grow(r[i].box);
        return b;
    }
    // The map of the range into the unit cube, in the frame of its first reference.
    PieceFrame oriented_node_space(const Range& r) const {
        const PieceFrame& f = r[0].frame;
        Box b;
        for (size_t i = 0; i < r.size(); ++i) b.grow(piece_bounds_in_frame(f, piece_of(r[i])));
        PieceFrame out;
        for (int i = 0; i < 3; ++i) {
            const float e = b.hi[i] - b.lo[i];
            const float m = 1.0f / e;
            for (int c = 0; c < 3; ++c) out.r[i][c] = m * f.r[i][c];
            out.t[i] = m * (f.t[i] - b.lo[i]);
        }
        return out;
    }

    CurveNodeRef build_node(const Range& r, int depth, CurveHierarchy& h);
    // Up to four child ranges; true when every split was aligned.
    bool split_node(const Range& r, std::vector<Range>& children, int depth);
};

// Binning over 16 bins of the centres, in world space or in the range's first frame.
class BinnedSplit : public Split {
public:
    BinnedSplit(const Builder& b, bool oriented) : builder_(b), oriented_(oriented) {}
    bool aligned() const override { return !oriented_; }

    void centre_of(const Range& r, const PieceRef& ref, float out[3]) const {
        if (!oriented_) {
            std::copy(ref.centre, ref.centre + 3, out);
            return;
        }
        const PieceFrame& f = r[0].frame;
        for (int i = 0; i < 3; ++i)
            out[i] =
                f.r[i][0] * ref.centre[0] + f.r[i][1] * ref.centre[1] + f.r[i][2] * ref.centre[2] + f.t[i];
    }
    int bin_of(const Range& r, const PieceRef& ref) const {
        float c[3];
        centre_of(r, ref, c);
        const float x = std::floor((c[axis_] - min_) * scale_);
        if (!(x >= 0.0f)) return 0;
        return std::min(static_cast<int>(x), 15);
    }
    void find(const Range& r) override {
        Box centres;
        for (size_t i = 0; i < r.size(); ++i) {
            float c[3];
            centre_of(r, r[i], c);
            centres.grow(c);
        }
        const float ex = centres.hi[0] - centres.lo[0], ey = centres.hi[1] - centres.lo[1],
                    ez = centres.hi[2] - centres.lo[2];
        axis_ = ez > std::max(ex, ey) ? 2 : (ey > ex ? 1 : 0);
        const float extent = centres.hi[axis_] - centres.lo[axis_];
        min_ = centres.lo[axis_];
        scale_ = extent > 0.0f ? 16.0f / extent : 0.0f;
        Box boxes[16];
        int counts[16] = {};
        for (size_t i = 0; i < r.size(); ++i) {
            const int b = bin_of(r, r[i]);
            ++counts[b];
            boxes[b].grow(oriented_ ? builder_.piece_bounds_in_frame(r[0].frame, builder_.piece_of(r[i]))
                                    : r[i].box);
        }
        cost = INFINITY;
        split_bin_ = oriented_ ? -1 : 8;
        Box left_boxes[16];
        for (int i = 0; i < 16; ++i) {
            left_boxes[i] = boxes[i];
            if (i) left_boxes[i].grow(left_boxes[i - 1]);
        }
        Box right;
        int right_count = 0;
        int left_count = static_cast<int>(r.size());
        for (int i = 15; i >= 1; --i) {
            right.grow(boxes[i]);
            right_count += counts[i];
            left_count -= counts[i];
            if (left_count == 0 || right_count == 0) continue;
            const float c = left_boxes[i - 1].half_area() * left_count + right.half_area() * right_count;
            // Ties go to the lower plane, as a walk from the first plane keeps its first best.
            if (c < cost || (c == cost && i - 1 < split_bin_)) {
                cost = c;
                split_bin_ = i - 1;
                left_area = left_boxes[i - 1].half_area();
                right_area = right.half_area();
            }
        }
        if (oriented_ && !(cost == cost)) cost = INFINITY;
    }
    void split(const Range& r, Range& left, Range& right) override {
        size_t i = r.begin, j = r.end;
        std::vector<PieceRef>& v = *r.refs;
        while (i < j) {
            if (bin_of(r, v[i]) <= split_bin_) {
                ++i;
            } else {
                --j;
                std::swap(v[i], v[j]);
            }
        }
        left = {r.refs, r.begin, i};
        right = {r.refs, i, r.end};
    }

private:
    const Builder& builder_;
    bool oriented_;
    int axis_ = 0;
    float min_ = 0.0f, scale_ = 0.0f;
    int split_bin_ = 8;
};

// Two groups by the direction of their chords.
class StrandSplit : public Split {
public:
    explicit StrandSplit(const Builder& b) : builder_(b) {}
    bool aligned() const override { return false; }
    void find(const Range& r) override {
        f0_ = r[0].frame;
        std::memset(&f1_, 0, sizeof f1_);
        const float* c0 = f0_.r[1];
        float best = INFINITY;
        int at = -1;
        for (size_t i = 0; i < r.size(); ++i) {
            const float* h = r[i].frame.r[1];
            const float d = std::fabs(h[0] * c0[0] + h[1] * c0[1] + h[2] * c0[2]);
            if (d < best) best = d, at = static_cast<int>(i);
        }
        if (at >= 0 && best < 1.0f) f1_ = r[static_cast<size_t>(at)].frame;
        Box boxes[2];
        int counts[2] = {0, 0};
        for (size_t i = 0; i < r.size(); ++i) {
            const int g = group(r[i]);
            ++counts[g];
            boxes[g].grow(builder_.piece_bounds_in_frame(g ? f1_ : f0_, builder_.piece_of(r[i])));
        }
        cost = counts[0] && counts[1] ? boxes[0].half_area() * counts[0] + boxes[1].half_area() * counts[1]
                                      : INFINITY;
        left_area = boxes[0].half_area();
        right_area = boxes[1].half_area();
    }
    void split(const Range& r, Range& left, Range& right) override {
        size_t i = r.begin, j = r.end;
        std::vector<PieceRef>& v = *r.refs;
        while (i < j) {
            if (group(v[i]) == 0) {
                ++i;
            } else {
                --j;
                std::swap(v[i], v[j]);
            }
        }
        left = {r.refs, r.begin, i};
        right = {r.refs, i, r.end};
    }

private:
    int group(const PieceRef& ref) const {
        const float* h = ref.frame.r[1];
        const float* c0 = f0_.r[1];
        const float* c1 = f1_.r[1];
        const float d0 = std::fabs(h[0] * c0[0] + h[1] * c0[1] + h[2] * c0[2]);
        const float d1 = std::fabs(h[0] * c1[0] + h[1] * c1[1] + h[2] * c1[2]);
        return d0 > d1 ? 0 : 1;
    }
    const Builder& builder_;
    PieceFrame f0_, f1_;
};

bool Builder::split_node(const Range& r, std::vector<Range>& children, int depth) {
    children.clear();
    if (r.size() <= 4) {
        for (size_t i = 0; i < r.size(); ++i) children.push_back({r.refs, r.begin + i, r.begin + i + 1});
        return false;
    }
    if (depth > kDepthLimit) {
        // Deep trees split by the median along the widest axis of the centres: every level
        // quarters the range, so the traversal's stack always suffices.
        Box centres;
        for (size_t i = 0; i < r.size(); ++i) centres.grow(r[i].centre);
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (centres.hi[c] - centres.lo[c] > centres.hi[axis] - centres.lo[axis]) axis = c;
        auto first = r.refs->begin() + static_cast<std::ptrdiff_t>(r.begin);
        auto last = r.refs->begin() + static_cast<std::ptrdiff_t>(r.end);
        std::sort(first, last,
                  [axis](const PieceRef& a, const PieceRef& b) { return a.centre[axis] < b.centre[axis]; });
        const size_t n = r.size();
        for (size_t q = 0; q < 4; ++q)
            children.push_back({r.refs, r.begin + n * q / 4, r.begin + n * (q + 1) / 4});
        return true;
    }
    BinnedSplit aligned(*this, false), oriented(*this, true);
    StrandSplit strand(*this);
    std::vector<float> priority;
    children.push_back(r);
    priority.push_back(1.0f);
    bool all_aligned = true;
    for (int step = 0; step < 3; ++step) {
        int best = -1;
        float best_priority = 0.0f;
        for (size_t c = 0; c < children.size(); ++c)
            if (children[c].size() >= 2 && priority[c] > best_priority)
                best = static_cast<int>(c), best_priority = priority[c];
        if (best < 0) break;
        const Range range = children[static_cast<size_t>(best)];
        Split* s = &aligned;
        aligned.find(range);
        const float A = 4.0f * aligned.cost + 1.0f;
        if (range.size() <= 256) {
            oriented.find(range);
            strand.find(range);
            const float B = 4.0f * oriented.cost + 2.0f, D = 4.0f * strand.cost + 2.0f;
            s = A <= B ? static_cast<Split*>(&aligned) : &oriented;
            if (std::min(A, B) > D) s = &strand;
        }
        Range left, right;
        s->split(range, left, right);
        all_aligned = all_aligned && s->aligned();
        children[static_cast<size_t>(best)] = left;
        priority[static_cast<size_t>(best)] = s->left_area;
        children.push_back(right);
        priority.push_back(s->right_area);
    }
    return all_aligned;
}

CurveNodeRef make_leaf(const CurvePiece& piece) {
    return reinterpret_cast<uint64_t>(&piece) | kNodeLeaf;
}

CurveNodeRef Builder::build_node(const Range& r, int depth, CurveHierarchy& h) {
    if (r.size() == 1) return make_leaf(piece_of(r[0]));
    std::vector<Range> children;
    const bool aligned = split_node(r, children, depth);
    for (const Range& c : children)
        if (c.size() == r.size()) {
            vorn_warning("Dropping %d curve segments due to bad data\n", static_cast<int>(r.size()));
            return 0;
        }
    if (aligned) {
        auto* node = static_cast<AlignedNode4*>(h.arena.carve(sizeof(AlignedNode4)));
        if (!node) return 0;
        for (int c = 0; c < 4; ++c) {
            node->child[c] = 0;
            for (int a = 0; a < 3; ++a) node->lower[a][c] = INFINITY, node->upper[a][c] = -INFINITY;
        }
        int slot = 0;
        for (const Range& c : children) {
            if (c.size() == 0) continue;
            const Box b = range_bounds(c);
            for (int a = 0; a < 3; ++a) node->lower[a][slot] = b.lo[a], node->upper[a][slot] = b.hi[a];
            node->child[slot] = build_node(c, depth + 1, h);
            ++slot;
        }
        return reinterpret_cast<uint64_t>(node) | kNodeAligned;
    }
    auto* node = static_cast<OrientedNode4*>(h.arena.carve(sizeof(OrientedNode4)));
    if (!node) return 0;
    std::memset(node, 0, sizeof *node);
    int slot = 0;
    for (const Range& c : children) {
        if (c.size() == 0) continue;
        const PieceFrame f = oriented_node_space(c);
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) node->m[3 * i + k][slot] = f.r[i][k];
            node->t[i][slot] = f.t[i];
        }
        node->child[slot] = build_node(c, depth + 1, h);
        ++slot;
    }
    return reinterpret_cast<uint64_t>(node) | kNodeOriented;
}

float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The ribbon test of one piece in the ray's frame; on a hit the ray's distance shrinks.
bool intersect_piece(const vornCurves4& object, vornRay& ray, Curves4ThreadData& rec,
                     const CurvePiece& piece) {
    CurveControlPoint world[4], p[4];
    object.piece_points(piece, world);
    for (int i = 0; i < 4; ++i) {
        const float q[3] = {world[i].x, world[i].y, world[i].z};
        p[i] = {dot3(rec.A, q) + rec.translation[0], dot3(rec.B, q) + rec.translation[1],
                dot3(rec.E, q) + rec.translation[2], world[i].r};
    }
    const float R = std::max({p[0].r, p[1].r, p[2].r, p[3].r});
    float lx = 0.0f, ly = 0.0f;
    for (int i = 0; i < 2; ++i) {
        lx = std::max(lx, std::fabs(p[i].x - 2 * p[i + 1].x + p[i + 2].x));
        ly = std::max(ly, std::fabs(p[i].y - 2 * p[i + 1].y + p[i + 2].y));
    }
    const float u = std::log(std::max(lx, ly) * 212.13f / R);
    const int depth = (u < 0.0f || !(u == u)) ? 0 : static_cast<int>(std::floor(std::min(u, 2.0f)));
    const float near = static_cast<float>(ray.min_distance * rec.length) + R;
    float far = static_cast<float>(ray.max_distance * rec.length);
    struct Entry {
        CurveControlPoint p[4];
        float t0, t1;
        int depth;
    };
    Entry stack[8];
    int top = 0;
    stack[top++] = {{p[0], p[1], p[2], p[3]}, 0.0f, 1.0f, depth};
    bool hit = false;
    float hit_w = 0.0f, hit_r = 0.0f;
    while (top > 0) {
        const Entry e = stack[--top];
        float lo[4] = {1e20f, 1e20f, 1e20f, 1e20f}, hi[4] = {-1e20f, -1e20f, -1e20f, -1e20f};
        for (const CurveControlPoint& q : e.p) {
            const float v[4] = {q.x, q.y, q.z, q.r};
            for (int c = 0; c < 4; ++c) lo[c] = std::min(lo[c], v[c]), hi[c] = std::max(hi[c], v[c]);
        }
        const float rmax = hi[3];
        if (lo[2] > far || hi[2] < near) continue;
        if (lo[0] > rmax || lo[1] > rmax || hi[0] < -rmax || hi[1] < -rmax) continue;
        if (e.depth > 0) {
            float out[7 * 4];
            split_bezier(&e.p[0].x, 4, 0.5f, out);
            const float tm = e.t0 + (e.t1 - e.t0) * 0.5f;
            Entry second, first;
            std::memcpy(&second.p[0].x, out + 12, 16 * sizeof(float));
            std::memcpy(&first.p[0].x, out, 16 * sizeof(float));
            second.t0 = tm, second.t1 = e.t1, second.depth = e.depth - 1;
            first.t0 = e.t0, first.t1 = tm, first.depth = e.depth - 1;
            stack[top++] = second;
            stack[top++] = first;
            continue;
        }
        const CurveControlPoint& a = e.p[0];
        const CurveControlPoint& b = e.p[1];
        const CurveControlPoint& c = e.p[2];
        const CurveControlPoint& d = e.p[3];
        if ((b.x - a.x) * a.x + (b.y - a.y) * a.y > 0.0f) continue;
        if ((d.x - c.x) * d.x + (d.y - c.y) * d.y < 0.0f) continue;
        const CurveControlPoint D = {d.x - a.x, d.y - a.y, d.z - a.z, d.r - a.r};
        const float dd = D.x * D.x + D.y * D.y;
        if (dd == 0.0f) continue;
        float w = -(D.x * a.x + D.y * a.y) / dd;
        w = w == w ? std::clamp(w, 0.0f, 1.0f) : 0.0f;
        const CurveControlPoint P = {a.x + w * D.x, a.y + w * D.y, a.z + w * D.z, a.r + w * D.r};
        if (P.z < near || P.z > far) continue;
        if (P.x * P.x + P.y * P.y >= P.r * P.r) continue;
        far = P.z;
        hit = true;
        hit_w = e.t0 + (e.t1 - e.t0) * w;
        hit_r = P.r;
    }
    if (!hit) return false;
    const double t = far * rec.inverse_length;
    ray.hit = true;
    ray.hit_distance = t;
    ray.max_distance = t;
    rec.piece = &piece;
    rec.radius = hit_r;
    rec.w = hit_w;
    return true;
}

}  // namespace

void split_bezier(const float* points, int count, float t, float* out) {
    float tmp[16 * 4];
    const int n = std::min(count, 16);
    std::memcpy(tmp, points, sizeof(float) * 4 * n);
    for (int c = 0; c < 4; ++c) out[c] = tmp[c], out[4 * (2 * n - 2) + c] = tmp[4 * (n - 1) + c];
    for (int r = 1; r < n; ++r) {
        for (int i = 0; i < n - r; ++i)
            for (int c = 0; c < 4; ++c) tmp[4 * i + c] += (tmp[4 * (i + 1) + c] - tmp[4 * i + c]) * t;
        for (int c = 0; c < 4; ++c) {
            out[4 * r + c] = tmp[c];                                  // first half, point r
            out[4 * (2 * n - 2 - r) + c] = tmp[4 * (n - 1 - r) + c];  // second half
        }
    }
}

PieceFrame chord_frame(float x, float y, float z) {
    PieceFrame f;
    const float s = std::copysign(1.0f, z);
    const float a = -1.0f / (s + z);
    const float r0[3] = {1.0f + s * x * x * a, s * x * y * a, -s * x};
    const float r1[3] = {x, y, z};
    const float r2[3] = {x * y * a, s + y * y * a, -y};
    for (int c = 0; c < 3; ++c) f.r[0][c] = r0[c], f.r[1][c] = r1[c], f.r[2][c] = r2[c], f.t[c] = 0.0f;
    return f;
}

int segment_piece_count(const CurveControlPoint q[4]) {
    float F = 0.0f;
    for (int i = 0; i < 2; ++i) {
        F = std::max(F, std::fabs(q[i].y - 2 * q[i + 1].y + q[i + 2].y));
        F = std::max(F, std::fabs(q[i].z - 2 * q[i + 1].z + q[i + 2].z));
    }
    const float R = std::max({q[0].r, q[1].r, q[2].r, q[3].r});
    const float u = std::log(F * 12.0f / R * 1.4142135f);
    if (u < 0.0f || !(u == u)) return 1;
    return static_cast<int>(std::floor(std::min(u, 8.0f))) + 1;
}

void fit_to_cubic(const CurveControlPoint* in, int64_t nv, std::vector<CurveControlPoint>& out) {
    const size_t start = out.size();
    out.push_back(in[0]);
    int64_t m = 1;
    for (; m + 2 < nv; m += 3) {
        out.push_back(in[m]);
        out.push_back(in[m + 1]);
        out.push_back(in[m + 2]);
    }
    const int64_t left = nv - m;
    if (left == 1) {
        out.push_back(lerp(in[nv - 2], in[nv - 1], 0.33333334f));
        out.push_back(lerp(in[nv - 2], in[nv - 1], 0.6666667f));
        out.push_back(in[nv - 1]);
    } else if (left == 2) {
        out.push_back(in[nv - 2]);
        out.push_back(lerp(in[nv - 2], in[nv - 1], 0.5f));
        out.push_back(in[nv - 1]);
    }
    CurveControlPoint* c = out.data() + start;
    const int64_t K = static_cast<int64_t>(out.size() - start);
    for (int64_t J = 3; J + 3 < K; J += 3) {
        const V3 j(c[J].x, c[J].y, c[J].z);
        const V3 a = j - V3(c[J - 1].x, c[J - 1].y, c[J - 1].z);
        const V3 b = V3(c[J + 1].x, c[J + 1].y, c[J + 1].z) - j;
        const float sum = a.length() + b.length();
        if (!(sum > 0.0f)) continue;  // coincident points around the joint: left as they are
        const float w = b.length() / sum;
        const V3 T = (a + (b - a) * w) * 0.6666667f;
        const V3 before = j - T, after = j + T;
        c[J - 1].x = before.x, c[J - 1].y = before.y, c[J - 1].z = before.z;
        c[J + 1].x = after.x, c[J + 1].y = after.y, c[J + 1].z = after.z;
    }
}

void* CurveNodeArena::carve(size_t bytes) {
    bytes = (bytes + 15) / 16 * 16;
    if (!current || used + bytes > block_size) {
        const size_t size = std::max(block_size, bytes);
        current = static_cast<char*>(vorn_malloc_aligned(size, 16));
        if (!current) return nullptr;
        blocks.push_back(current);
        used = 0;
    }
    void* p = current + used;
    used += bytes;
    return p;
}

void CurveNodeArena::release(size_t next_block_size) {
    for (void* b : blocks) vorn_free_aligned(b);
    blocks.clear();
    current = nullptr;
    used = 0;
    block_size = next_block_size;
}

vornCurves4::vornCurves4() : vornObject() {
    flags |= 0xA0;
    hierarchy.object = this;
}

vornCurves4::~vornCurves4() {
    hierarchy.arena.release(1048576);
}

void vornCurves4::piece_points(const CurvePiece& piece, CurveControlPoint out[4]) const {
    restrict(&points[static_cast<size_t>(piece.first)], static_cast<float>(piece.index) / piece.count,
             static_cast<float>(piece.index + 1) / piece.count, out);
}

void vornCurves4::add_segments(int32_t first, int64_t K, int32_t curve) {
    int64_t S = (K - 1) / 3;
    if (S > kMaxSegments) {
        vorn_warning("A single curve cannot have more than %d segments. Got %d.\n", kMaxSegments,
                     static_cast<int>(S));
        S = kMaxSegments;
    }
    for (int64_t s = 0; s < S; ++s) {
        const int32_t f = first + static_cast<int32_t>(3 * s);
        const int n = segment_piece_count(&points[static_cast<size_t>(f)]);
        for (int k = 0; k < n; ++k)
            pieces.push_back({f, curve, static_cast<uint16_t>(n), static_cast<uint16_t>(k),
                              static_cast<uint16_t>(S), static_cast<uint16_t>(s)});
    }
}

void vornCurves4::build_tables(const vornCurves_parameters& p) {
    const int64_t curves = count(p.nvertices), np = count(p.p);
    const auto* nv = static_cast<const int32_t*>(p.nvertices.data);
    const auto* pos = static_cast<const float*>(p.p.data);
    has_radii = count(p.pr) != 0 && count(p.pr) == np;
    const auto* pr = has_radii ? static_cast<const float*>(p.pr.data) : nullptr;
    const auto* col = count(p.pcol) == np ? static_cast<const float*>(p.pcol.data) : nullptr;
    curve_count = static_cast<int32_t>(curves);
    auto point = [&](int64_t i) {
        return CurveControlPoint{pos[3 * i], pos[3 * i + 1], pos[3 * i + 2],
                                 pr ? p.radius * pr[i] : p.radius};
    };
    if (p.order == 4) {
        points.reserve(static_cast<size_t>(np));
        for (int64_t i = 0; i < np; ++i) points.push_back(point(i));
        int64_t f = 0;
        for (int64_t q = 0; q < curves; ++q) {
            add_segments(static_cast<int32_t>(f), nv[q], static_cast<int32_t>(q));
            f += nv[q];
        }
        if (col) colors.assign(col, col + 3 * np);
    } else {
        int64_t f = 0;
        std::vector<CurveControlPoint> input;
        for (int64_t q = 0; q < curves; ++q) {
            input.clear();
            for (int64_t i = 0; i < nv[q]; ++i) input.push_back(point(f + i));
            const int32_t first = static_cast<int32_t>(points.size());
            fit_to_cubic(input.data(), nv[q], points);
            const int64_t K = static_cast<int64_t>(points.size()) - first;
            add_segments(first, K, static_cast<int32_t>(q));
            if (col)
                for (int64_t k = 0; k < K; ++k) {
                    const int64_t from = f + std::min<int64_t>(k, nv[q] - 1);
                    colors.insert(colors.end(), col + 3 * from, col + 3 * from + 3);
                }
            f += nv[q];
        }
    }
    for (const CurveControlPoint& c : points) {
        const float lo[3] = {c.x - c.r, c.y - c.r, c.z - c.r}, hi[3] = {c.x + c.r, c.y + c.r, c.z + c.r};
        for (int a = 0; a < 3; ++a)
            box_min[a] = std::min(box_min[a], lo[a]), box_max[a] = std::max(box_max[a], hi[a]);
    }
    if (count(p.curve_uv) == 2 * curves) {
        const auto* uv = static_cast<const float*>(p.curve_uv.data);
        curve_uv.assign(uv, uv + 2 * curves);
    }
    if (count(p.curve_tag) == curves) {
        const auto* t = static_cast<const int32_t*>(p.curve_tag.data);
        tags.assign(t, t + curves);
    }
}

bool vornCurves4::build_hierarchy() {
    hierarchy.root = 0;
    hierarchy.arena.release(hierarchy.arena.block_size);  // a second init builds afresh
    if (pieces.empty()) return false;
    Builder b(*this);
    std::vector<PieceRef> refs;
    refs.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        PieceRef r;
        r.piece = static_cast<int32_t>(i);
        r.box = b.piece_bounds(pieces[i]);
        for (int c = 0; c < 3; ++c) r.centre[c] = 0.5f * (r.box.lo[c] + r.box.hi[c]);
        r.frame = b.piece_frame(pieces[i]);
        refs.push_back(r);
    }
    hierarchy.root = b.build_node({&refs, 0, refs.size()}, 0, hierarchy);
    hierarchy.object = this;
    return true;
}

bool vornCurves4::init(vornScene* scene) {
    vornRepository* entry = vorn_repository_open(scene, "vornCurves4::tls");
    {
        std::lock_guard<std::mutex> lock(g_curves4_mutex);
        auto* buffer = entry ? static_cast<int32_t*>(vorn_repository_get_pointer(entry)) : nullptr;
        if (entry && !buffer) {
            buffer = static_cast<int32_t*>(vorn_malloc(sizeof(int32_t)));
            if (buffer) {
                const int32_t s = vorn_tls_alloc(scene, sizeof(Curves4ThreadData));
                *buffer = s > 0 ? s : 0;
                if (*buffer) {
                    const int n = vorn_tls_get_count(scene);
                    for (int i = 0; i < n; ++i)
                        if (char* block = vorn_tls_get_by_index(scene, i)) {
                            auto* rec = reinterpret_cast<Curves4ThreadData*>(block + *buffer);
                            std::memset(rec, 0, sizeof *rec);
                            rec->length = rec->inverse_length = 1.0;
                        }
                }
                vorn_repository_set_pointer(entry, buffer);
                vorn_memory_auto_free(scene, buffer);
            }
        }
        slot = buffer ? *buffer : 0;
    }
    if (entry) vorn_repository_close(entry);
    if (slot == 0) {
        vorn_critical("Failed to initialize thread local storage for curves order 4\n");
        return false;
    }
    vornObject::init(scene);
    if (!build_hierarchy()) return false;
    flags |= 0x1000;
    return true;
}

void vornCurves4::exit(vornScene* scene) {
    slot = 0;
    hierarchy.root = 0;
    hierarchy.arena.release(1048576);
    vornObject::exit(scene);
    flags &= ~0x1000u;
}

Curves4ThreadData* vornCurves4::thread_record(const vornRay& ray) const {
    if (slot)
        if (char* record = vorn_tls_get(ray, slot)) return reinterpret_cast<Curves4ThreadData*>(record);
    static thread_local Curves4ThreadData record{};
    return &record;
}

bool CurveHierarchy::traverse(vornRay& ray, Curves4ThreadData& rec) const {
    if (!root || !object) return false;
    const float o[3] = {static_cast<float>(ray.origin.x), static_cast<float>(ray.origin.y),
                        static_cast<float>(ray.origin.z)};
    const float d[3] = {static_cast<float>(ray.direction.x), static_cast<float>(ray.direction.y),
                        static_cast<float>(ray.direction.z)};
    float inv[3];
    for (int a = 0; a < 3; ++a) inv[a] = std::fabs(d[a]) >= 1e-5f ? 1.0f / d[a] : 1e5f;
    const float tmin = static_cast<float>(ray.min_distance);
    struct Item {
        CurveNodeRef ref;
        float entry;
    };
    Item stack[kStack];
    int top = 0;
    stack[top++] = {root, 0.0f};
    bool hit = false;
    while (top > 0) {
        const Item it = stack[--top];
        if (it.entry > ray.max_distance) continue;
        const uint64_t tag = it.ref & 15u;
        if (tag == kNodeLeaf) {
            hit = intersect_piece(*object, ray, rec,
                                  *reinterpret_cast<const CurvePiece*>(it.ref & ~uint64_t{15})) ||
                  hit;
            continue;
        }
        const float tfar_ray = static_cast<float>(ray.max_distance);
        float tnear[4], tfar[4];
        CurveNodeRef child[4];
        if (tag == kNodeAligned) {
            const auto* n = reinterpret_cast<const AlignedNode4*>(it.ref & ~uint64_t{15});
            for (int c = 0; c < 4; ++c) {
                child[c] = n->child[c];
                float lo = tmin, hi = tfar_ray;
                for (int a = 0; a < 3; ++a) {
                    const float t0 = (n->lower[a][c] - o[a]) * inv[a], t1 = (n->upper[a][c] - o[a]) * inv[a];
                    lo = std::max(lo, std::min(t0, t1));
                    hi = std::min(hi, std::max(t0, t1));
                }
                tnear[c] = lo, tfar[c] = hi;
            }
        } else {
            const auto* n = reinterpret_cast<const OrientedNode4*>(it.ref & ~uint64_t{15});
            for (int c = 0; c < 4; ++c) {
                child[c] = n->child[c];
                float lo = tmin, hi = tfar_ray;
                for (int a = 0; a < 3; ++a) {
                    const float row[3] = {n->m[3 * a][c], n->m[3 * a + 1][c], n->m[3 * a + 2][c]};
                    const float den = dot3(row, d);
                    const float at = dot3(row, o) + n->t[a][c];
                    if (den == 0.0f) {
                        if (!(at >= 0.0f && at <= 1.0f)) hi = -INFINITY;
                        continue;
                    }
                    const float F = -1.0f / den;
                    const float q0 = at * F, q1 = q0 - F;
                    lo = std::max(lo, std::min(q0, q1));
                    hi = std::min(hi, std::max(q0, q1));
                }
                tnear[c] = lo, tfar[c] = hi;
            }
        }
        Item hits[4];
        int nh = 0;
        for (int c = 0; c < 4; ++c)
            if (child[c] && tnear[c] < tfar[c]) hits[nh++] = {child[c], tnear[c]};
        // Farther children first, so that the nearest ends on top.
        std::stable_sort(hits, hits + nh, [](const Item& a, const Item& b) { return a.entry > b.entry; });
        if (top + nh > kStack) continue;  // never with the build's depth limit
        for (int k = 0; k < nh; ++k) stack[top++] = hits[k];
    }
    return hit;
}

bool vornCurves4::intersect(vornRay& ray) {
    Curves4ThreadData& rec = *thread_record(ray);
    const vornVector& d = ray.direction;
    rec.length = std::sqrt(d.dot(d));
    rec.inverse_length = 1.0 / rec.length;
    const double en[3] = {d.x * rec.inverse_length, d.y * rec.inverse_length, d.z * rec.inverse_length};
    const V3 E(static_cast<float>(en[0]), static_cast<float>(en[1]), static_cast<float>(en[2]));
    V3 A = std::fabs(E.x) > std::fabs(E.y) && std::fabs(E.x) > std::fabs(E.z) ? unit(V3(E.y, -E.x, 0.0f))
                                                                              : unit(V3(0.0f, E.z, -E.y));
    const V3 B = A.cross(E);
    const V3 O(static_cast<float>(ray.origin.x), static_cast<float>(ray.origin.y),
               static_cast<float>(ray.origin.z));
    rec.A[0] = A.x, rec.A[1] = A.y, rec.A[2] = A.z;
    rec.B[0] = B.x, rec.B[1] = B.y, rec.B[2] = B.z;
    rec.E[0] = E.x, rec.E[1] = E.y, rec.E[2] = E.z;
    rec.translation[0] = -A.dot(O), rec.translation[1] = -B.dot(O), rec.translation[2] = -E.dot(O);
    if (!hierarchy.traverse(ray, rec)) return false;
    ray.hit_object = this;
    ray.primitive = 0;
    ray.hit_point = ray.origin + ray.direction * ray.hit_distance;
    return true;
}

bool vornCurves4::intersect_primitive(vornRay& ray, int) {
    return intersect(ray);
}

void vornCurves4::finish_hit(vornRay& ray) {
    Curves4ThreadData& rec = *thread_record(ray);
    if (!rec.piece) return;
    const CurvePiece& pc = *rec.piece;
    const float ts = (pc.index + rec.w) / pc.count;
    const float tc = (pc.segment + ts) / pc.segments;
    rec.ts = ts;
    rec.tc = tc;
    ray.u = tc;
    ray.v = rec.radius;
    const CurveControlPoint* q = &points[static_cast<size_t>(pc.first)];
    const CurveControlPoint a = lerp(q[0], q[1], ts), b = lerp(q[1], q[2], ts), g = lerp(q[2], q[3], ts);
    const CurveControlPoint e1 = lerp(a, b, ts), e2 = lerp(b, g, ts), X = lerp(e1, e2, ts);
    V3 der = ts > 0.5f ? (V3(X.x, X.y, X.z) - V3(e1.x, e1.y, e1.z)) * (3.0f / ts)
                       : (V3(e2.x, e2.y, e2.z) - V3(X.x, X.y, X.z)) * (3.0f / (1.0f - ts));
    const float len = der.length();
    const V3 T = len > 0.0f && std::isfinite(len) ? der * (1.0f / len) : V3(1, 0, 0);
    vornVector t(T.x, T.y, T.z);
    const vornVector& d = ray.direction;
    vornVector n = t * t.dot(d) - d;
    if (n.length() < 1e-5) {
        const double s = std::copysign(1.0, d.z), aa = -1.0 / (s + d.z);
        n = vornVector(d.x * d.y * aa, s + d.y * d.y * aa, -d.y);
        t = vornVector(1 + s * d.x * d.x * aa, s * d.x * d.y * aa, -s * d.x);
    }
    n.normalize();
    ray.set_curve_tangent(t);
    ray.geometric_normal = n;
    ray.normal = n;
    ray.backside = false;
    ray.primitive = pc.curve;
    ray.surface_offset = 2.0f * rec.radius;
    ray.curve_tag = tags.empty() ? pc.curve : tags[static_cast<size_t>(pc.curve)];
    ray.shading_id = pc.curve;
    ray.curve_radius = rec.radius;
    ray.curve_arc_length = 0.0f;  // not kept for cubic chains
    ray.curve_length = 0.0f;
    ray.flags |= VORN_RAYFLAG_CURVE_HIT;
}

int vornCurves4::surface_info(vornRay& ray, vornTex_area& area) {
    const Curves4ThreadData& rec = *thread_record(ray);
    if (area.reserved[0] != 0 || curve_uv.empty() || !rec.piece) {
        area.u = rec.tc;
        area.v = 0.0f;
    } else {
        area.u = curve_uv[static_cast<size_t>(2 * rec.piece->curve)];
        area.v = curve_uv[static_cast<size_t>(2 * rec.piece->curve + 1)];
    }
    area.dudx = area.dudy = area.dvdx = area.dvdy = 0.0f;
    area.dPdu = area.dPdv = vornVectorf{0.0f, 0.0f, 0.0f};
    return 1;
}

void vornCurves4::get_primitive_bounding_box(double* min, double* max, int) {
    if (!min || !max) return;
    for (int c = 0; c < 3; ++c) min[c] = box_min[c], max[c] = box_max[c];
}

bool vornCurves4::bounds(double* min, double* max) {
    if (!min || !max || !(box_min[0] <= box_max[0])) return false;
    for (int c = 0; c < 3; ++c) min[c] = box_min[c], max[c] = box_max[c];
    return true;
}

bool vornCurves4::info(vornRay* ray, int query, void* data) {
    if (query == VORN_OBJECT_QUERY_VERTEX_COLOR) {
        if (colors.empty() || !ray || !data) return false;
        const Curves4ThreadData& rec = *thread_record(*ray);
        if (!rec.piece) return false;
        const float* c = &colors[3 * static_cast<size_t>(rec.piece->first)];
        float pts[4 * 4], out[7 * 4];
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 3; ++k) pts[4 * i + k] = c[3 * i + k];
            pts[4 * i + 3] = 0.0f;
        }
        split_bezier(pts, 4, rec.ts, out);
        for (int k = 0; k < 3; ++k) static_cast<float*>(data)[k] = out[12 + k];
        return true;
    }
    if (query == VORN_OBJECT_QUERY_HAS_UV) {
        if (data) *static_cast<int32_t*>(data) = curve_uv.empty() ? 0 : 1;
        return !curve_uv.empty();
    }
    return false;
}

int vornCurves4::primitive_count() {
    return 1;
}

int vornCurves4::save(void* writer) {
    auto* api = static_cast<vornScene_api*>(writer);
    if (!api || points.empty()) return 0;
    api->geometry_begin("vorn_curves");
    const int32_t order = 4;
    api->parameter("order", VORN_TYPE_INT, &order);
    const float one = 1.0f;
    api->parameter("radius", VORN_TYPE_FLOAT, has_radii ? &one : &points[0].r);
    std::vector<float> xyz, radii;
    for (const CurveControlPoint& c : points) {
        xyz.insert(xyz.end(), {c.x, c.y, c.z});
        radii.push_back(c.r);
    }
    const vornPacked_array pp{xyz.data(), static_cast<int64_t>(points.size())};
    api->parameter("p", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pp);
    if (has_radii) {
        const vornPacked_array pr{radii.data(), static_cast<int64_t>(radii.size())};
        api->parameter("pr", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pr);
    }
    std::vector<int32_t> nv(static_cast<size_t>(std::max(curve_count, 1)), 0);
    nv[0] = 1;
    size_t current = 0;
    int32_t current_curve = pieces.empty() ? 0 : pieces[0].curve, last_first = -1;
    for (const CurvePiece& pc : pieces) {
        if (pc.first == last_first) continue;
        last_first = pc.first;
        if (pc.curve != current_curve) {
            current_curve = pc.curve;
            if (current + 1 < nv.size()) ++current;
            nv[current] = 1;
        }
        nv[current] += 3;
    }
    const vornPacked_array pn{nv.data(), static_cast<int64_t>(nv.size())};
    api->parameter("nvertices", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pn);
    if (!colors.empty()) {
        const vornPacked_array pc{colors.data(), static_cast<int64_t>(colors.size() / 3)};
        api->parameter("pcol", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pc);
    }
    if (!curve_uv.empty()) {
        const vornPacked_array uv{curve_uv.data(), static_cast<int64_t>(curve_uv.size())};
        api->parameter("curve_uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &uv);
    }
    if (!tags.empty()) {
        const vornPacked_array tg{tags.data(), static_cast<int64_t>(tags.size())};
        api->parameter("curve_tag", VORN_TYPE_ARRAY | VORN_TYPE_INT, &tg);
    }
    api->geometry_end();
    return 1;
}

const vornInstaller* vornCurves4::installer() {
    return curves_installer();
}

}  // namespace vorn::geo
