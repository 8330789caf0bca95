// Fitting a catalogue product's model to the opening it is set into.

#include <algorithm>
#include <cmath>

#include "product_model.h"

namespace {

constexpr double deg = 3.14159265358979323846 / 180.0;

// Turns the stretched height h and depth d by the angle about the model's origin.
void rotate(float angle, float& h, float& d) {
    const double a = angle * deg;
    const double nh = std::sin(a) * d + std::cos(a) * h;
    const double nd = std::cos(a) * d - std::sin(a) * h;
    h = static_cast<float>(nh);
    d = static_cast<float>(nd);
}

}  // namespace

float product_model::stretched_x(float x, float width) const {
    // A model without a lining box has no nominal width: it keeps its own.
    if (!(lining_size.x > 0.0f)) return x;
    if (stretch_x.empty()) return x * (width / lining_size.x);
    const float dx = (width - lining_size.x) / static_cast<float>(stretch_x.size());
    const auto planes = std::count_if(stretch_x.begin(), stretch_x.end(), [x](float p) { return p < x; });
    return x + dx * static_cast<float>(planes);
}

vornVectorf* product_model::lining_vertex(std::int32_t i) {
    if (i < 0 || i >= 6) return nullptr;
    const std::int32_t v = lining_vertices[i];
    return v >= 0 && static_cast<std::size_t>(v) < fitted_vertices.size() ? &fitted_vertices[v] : nullptr;
}

vornVectorf* product_model::lining_partner(std::int32_t i) {
    if (i < 0 || i >= 6) return nullptr;
    const std::int32_t v = lining_partners[i];
    return v >= 0 && static_cast<std::size_t>(v) < fitted_vertices.size() ? &fitted_vertices[v] : nullptr;
}

void product_model::fit_facade(vornVector& offset, float width, float height, float depth, float angle,
                               float split, bool rotate_above_zero) {
    compute_bounds();
    const std::size_t nz = stretch_z.size();
    const bool scalable = lining_size.z > 0.0f;
    const float sz = scalable ? height / lining_size.z : 1.0f;
    const float dz = nz ? (height - lining_size.z) / static_cast<float>(nz) : 0.0f;
    float t = 0.0f, r = 0.0f;
    if (split != 0.0f && nz == 2) {
        const float half = lining_size.z / 2.0f;
        t = split - half;
        r = (height - split) - half;
        if (stretch_z[0] > stretch_z[1]) std::swap(t, r);
    }
    fitted_vertices.clear();
    fitted_vertices.reserve(vertices.size());
    for (const vornVectorf& v : vertices) {
        float h = v.z;
        if (nz == 0) {
            h = v.z * sz;
        } else {
            for (std::size_t j = 0; j < nz; ++j) {
                if (!(stretch_z[j] < v.z)) continue;
                h += split > 0.0f ? (j == 0 ? t : r) : dz;
            }
        }
        float d = v.y;
        if ((rotate_above_zero && h > 0.0f) || (!rotate_above_zero && angle > 0.0f)) rotate(angle, h, d);
        fitted_vertices.emplace_back(stretched_x(v.x, width), h, d);
    }
    for (std::int32_t i = 0; i < std::min(lining_count, 6); ++i)
        if (vornVectorf* p = lining_vertex(i)) p->z = -depth;
    offset = vornVector(0, 0, -depth);
}

void product_model::fit_roof(vornVector& offset, float width, float height, float depth, float angle,
                             float split, float pair_depth) {
    compute_bounds();
    const float lo = std::fabs(lining_min.z);
    const float hi = std::fabs(lining_min.z + lining_size.z);
    const float below = lo > 0.0f ? split / lo : 1.0f;
    const float above = hi > 0.0f ? (height - split) / hi : 1.0f;
    float lower = 0.0f, upper = 0.0f, down = 0.0f, up = 0.0f;
    if (split != 0.0f && stretch_z.size() == 2) {
        lower = std::min(stretch_z[0], stretch_z[1]);
        upper = std::max(stretch_z[0], stretch_z[1]);
        down = split - lo;
        up = (height - split) - hi;
    }
    // Lining depths are set in model axes first (y is the depth there).
    fitted_vertices = vertices;
    for (std::int32_t i = 0; i < std::min(lining_count, 6); ++i)
        if (vornVectorf* p = lining_vertex(i)) p->y = -depth;
    if (lining_adjustable()) {
        for (std::int32_t i : {high_pair, high_pair + 1, mid_pair, mid_pair + 1})
            if (vornVectorf* p = lining_vertex(i)) p->y = -pair_depth;
    }
    for (vornVectorf& v : fitted_vertices) {
        float h = v.z;
        if (stretch_z.empty())
            h = v.z < 0.0f ? v.z * below : v.z * above;
        else if (stretch_z.size() == 2)
            h = v.z < lower ? v.z - down : (v.z > upper ? v.z + up : v.z);
        float d = v.y;
        if (h > 0.0f) rotate(angle, h, d);
        v = vornVectorf(stretched_x(v.x, width), h, d);
    }
    offset = vornVector(0, -split, -depth);
}

float product_model::splay_lining(float angle) {
    if (!lining_adjustable()) return 0.0f;
    const float t = std::tan(static_cast<float>(angle * deg));
    vornVectorf* a = lining_vertex(high_pair);
    vornVectorf* b = lining_vertex(high_pair + 1);
    vornVectorf* p = lining_partner(high_pair);
    if (a && b && p) {
        const float amount = std::fabs(a->z - p->z) * t;
        a->y += amount;
        b->y += amount;
        a->x -= amount;
        b->x += amount;
    }
    vornVectorf* u = lining_vertex(low_pair);
    vornVectorf* w = lining_vertex(low_pair + 1);
    vornVectorf* q = lining_partner(low_pair);
    if (!u || !w || !q) return 0.0f;
    const float amount = std::fabs(u->z - q->z) * t;
    u->y -= amount;
    w->y -= amount;
    u->x -= amount;
    w->x += amount;
    return amount;
}

float product_model::splay_low_pair(float angle) {
    if (!lining_adjustable()) return 0.0f;
    vornVectorf* u = lining_vertex(low_pair);
    vornVectorf* w = lining_vertex(low_pair + 1);
    vornVectorf* q = lining_partner(low_pair);
    if (!u || !w || !q) return 0.0f;
    const float amount = std::fabs(u->z - q->z) * std::tan(static_cast<float>(angle * deg));
    u->y -= amount;
    w->y -= amount;
    return amount;
}

float product_model::splay_high_pair(float angle) {
    if (!lining_adjustable()) return 0.0f;
    vornVectorf* a = lining_vertex(high_pair);
    vornVectorf* b = lining_vertex(high_pair + 1);
    vornVectorf* p = lining_partner(high_pair);
    if (!a || !b || !p) return 0.0f;
    const float amount = std::fabs(a->z - p->z) * std::tan(static_cast<float>(angle * deg));
    a->y += amount;
    b->y += amount;
    return amount;
}

float product_model::tilt_high_pair(float angle, float length) {
    if (!lining_adjustable()) return 0.0f;
    const double a = angle * deg;
    const double t = std::tan(a);
    // A level tilt has no run towards the room.
    if (std::fabs(t) < 1e-9) return 0.0f;
    const float rise = static_cast<float>(std::cos(a) * length);
    const float run = static_cast<float>(std::cos(a) * length / t);
    for (std::int32_t i : {high_pair, high_pair + 1})
        if (vornVectorf* p = lining_vertex(i)) {
            p->y += rise;
            p->z -= run;
        }
    return static_cast<float>(length / t);
}

void product_model::tilt_mid_pair(float angle, float a, float b) {
    if (!lining_adjustable()) return;
    const double r = angle * deg;
    const double k = a - std::sin(r) * b;
    for (std::int32_t i : {mid_pair, mid_pair + 1})
        if (vornVectorf* p = lining_vertex(i)) {
            p->y += static_cast<float>(std::tan(r) * k);
            p->z -= static_cast<float>(k);
        }
}
