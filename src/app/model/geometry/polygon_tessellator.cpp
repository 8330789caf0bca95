#include "geometry/polygon_tessellator.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

static_assert(std::is_standard_layout_v<polygon_tessellator::vertex> &&
                  offsetof(polygon_tessellator::vertex, x) == 0 &&
                  offsetof(polygon_tessellator::vertex, z) == 2 * sizeof(double),
              "GLU reads a vertex record as three doubles");

namespace {
using glu_callback = void (*)();

// The contour's normal by Newell's sum: its length is twice the area, its sense the turn.
vornVector newell_normal(const std::vector<polygon_tessellator::vertex>& c) {
    vornVector n(0, 0, 0);
    for (std::size_t i = 0; i < c.size(); ++i) {
        const polygon_tessellator::vertex& a = c[i];
        const polygon_tessellator::vertex& b = c[(i + 1) % c.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Where the edges a0-a1 and b0-b1 cross, on the first edge, in full precision: GLU's own point is
// interpolated with single-precision weights, off the edges by up to 1e-7 of their length.
// `fallback` where the edges run (nearly) parallel.
vornVector crossing_point(const vornVector& a0, const vornVector& a1, const vornVector& b0,
                          const vornVector& b1, const vornVector& fallback) {
    const vornVector d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
    const double a = d1.dot(d1), e = d2.dot(d2), b = d1.dot(d2), c = d1.dot(r), f = d2.dot(r);
    const double denominator = a * e - b * b;
    if (!(denominator > 1e-12 * a * e)) return fallback;
    const double s = std::clamp((b * f - c * e) / denominator, 0.0, 1.0);
    return a0 + d1 * s;
}

// Whether some three consecutive points of the contour do not lie on one line.
bool spans_a_plane(const std::vector<polygon_tessellator::vertex>& c) {
    const std::size_t n = c.size();
    for (std::size_t j = 0; j < n; ++j) {
        const polygon_tessellator::vertex &p = c[j], &q = c[(j + 1) % n], &r = c[(j + 2) % n];
        const vornVector u(q.x - p.x, q.y - p.y, q.z - p.z), w(r.x - p.x, r.y - p.y, r.z - p.z);
        const vornVector normal = u.cross(w);
        if (normal.dot(normal) > 0.0) return true;
    }
    return false;
}

// GLU gives up on coordinates beyond this (GLU_TESS_MAX_COORD); not-finite ones break its sweep.
bool usable(const polygon_tessellator::vertex& v) {
    constexpr double limit = 1.0e150;
    return std::fabs(v.x) < limit && std::fabs(v.y) < limit && std::fabs(v.z) < limit;
}
}  // namespace

polygon_tessellator::~polygon_tessellator() {
    if (tess_ != nullptr) gluDeleteTess(tess_);
}

bool polygon_tessellator::init() {
    if (tess_ != nullptr) return true;
    tess_ = gluNewTess();
    if (tess_ == nullptr) return false;
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<glu_callback>(&on_begin));
    gluTessCallback(tess_, GLU_TESS_END_DATA, reinterpret_cast<glu_callback>(&on_end));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<glu_callback>(&on_vertex));
    // Without these GLU runs on with a broken mesh where contours cross (and has crashed there).
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, reinterpret_cast<glu_callback>(&on_combine));
    gluTessCallback(tess_, GLU_TESS_ERROR_DATA, reinterpret_cast<glu_callback>(&on_error));
    return true;
}

void polygon_tessellator::begin_polygon() {
    contours_.clear();
    records_.clear();
}

void polygon_tessellator::begin_contour() {
    contours_.emplace_back();
}

void polygon_tessellator::add_vertex(double x, double y, double z, void* data) {
    if (contours_.empty()) contours_.emplace_back();
    contours_.back().push_back({x, y, z, data});
}

void polygon_tessellator::add_points(const std::vector<vornVector>& points) {
    for (const vornVector& p : points) add_vertex(p.x, p.y, p.z, nullptr);
}

void polygon_tessellator::end_contour() {}

void polygon_tessellator::end_polygon() {
    crossings_.clear();
    failed_ = false;
    const std::size_t before = primitives_.size();
    const bool finite = std::all_of(contours_.begin(), contours_.end(), [](const std::vector<vertex>& c) {
        return std::all_of(c.begin(), c.end(), usable);
    });
    if (tess_ != nullptr && !finite) failed_ = true;
    if (tess_ != nullptr && finite) {
        if (!run(false)) {
            primitives_.resize(before);
            failed_ = true;
        } else if (contours_.size() > 1 && !spans_a_plane(contours_.front())) {
            // A straight outline (a wall of no length) encloses nothing, and the odd rule would
            // fill its holes instead.
            primitives_.resize(before);
        } else if (std::any_of(crossings_.begin(), crossings_.end(),
                               [](const crossing& c) { return c.first != c.second; }) ||
                   !odd_fill_is_outline_less_holes(before)) {
            // The odd rule fills a hole's part beyond the outline (and a hole wholly beyond it, or
            // one inside another or given twice): the polygon is tessellated once more with the
            // holes turned against the outline, keeping what only the outline covers.
            primitives_.resize(before);
            if (!run(true)) {
                primitives_.resize(before);
                failed_ = true;
            }
        }
    }
    contours_.clear();
    records_.clear();
}

bool polygon_tessellator::odd_fill_is_outline_less_holes(std::size_t first_primitive) const {
    if (contours_.size() < 2) return true;
    // A contour that crosses itself is filled by the odd rule as it stands (and one that crosses
    // another is tessellated again anyway).
    if (!crossings_.empty()) return true;
    vornVector n = newell_normal(contours_.front());
    const double length = n.length();
    if (!(length > 0.0)) return true;
    n = n * (1.0 / length);
    // Without crossings each hole lies wholly inside or wholly outside each other contour: the
    // odd fill is the outline less its holes exactly when its area is the outline's less theirs.
    const double outline = 0.5 * length;
    double holes = 0.0;
    for (std::size_t c = 1; c < contours_.size(); ++c)
        holes += 0.5 * std::fabs(newell_normal(contours_[c]).dot(n));
    double filled = 0.0;
    for (const triangle& t : triangles_of(primitives_, first_primitive)) {
        const vornVector a(t.v[0].x, t.v[0].y, t.v[0].z), b(t.v[1].x, t.v[1].y, t.v[1].z),
            c(t.v[2].x, t.v[2].y, t.v[2].z);
        filled += 0.5 * std::fabs((b - a).cross(c - a).dot(n));
    }
    return std::fabs(filled - (outline - holes)) <= 1e-6 * (outline + holes);
}

bool polygon_tessellator::run(bool holes_cut_out) {
    glu_error_ = false;
    vornVector n(0, 0, 0);
    if (holes_cut_out && !contours_.empty()) n = newell_normal(contours_.front());
    // A straight outline gives no normal: GLU's odd rule then stands.
    holes_cut_out = holes_cut_out && n.dot(n) > 0.0;
    noting_ = !holes_cut_out;
    gluTessNormal(tess_, n.x, n.y, n.z);
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE,
                    holes_cut_out ? GLU_TESS_WINDING_POSITIVE : GLU_TESS_WINDING_ODD);
    gluTessBeginPolygon(tess_, this);
    for (std::size_t c = 0; c < contours_.size(); ++c) {
        const std::vector<vertex>& points = contours_[c];
        const bool reverse = holes_cut_out && c > 0 && newell_normal(points).dot(n) > 0.0;
        gluTessBeginContour(tess_);
        for (std::size_t i = 0; i < points.size(); ++i) {
            records_.push_back({reverse ? points[points.size() - 1 - i] : points[i], static_cast<int>(c)});
            record& r = records_.back();
            gluTessVertex(tess_, &r.v.x, &r);
        }
        gluTessEndContour(tess_);
    }
    gluTessEndPolygon(tess_);
    gluTessNormal(tess_, 0.0, 0.0, 0.0);
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    return !glu_error_;
}

void polygon_tessellator::note_crossing(int a, int b) {
    if (!noting_) return;
    const crossing c{std::min(a, b), std::max(a, b)};
    auto at =
        std::lower_bound(crossings_.begin(), crossings_.end(), c, [](const crossing& l, const crossing& r) {
            return l.first != r.first ? l.first < r.first : l.second < r.second;
        });
    if (at == crossings_.end() || !(*at == c)) crossings_.insert(at, c);
}

void polygon_tessellator::on_begin(unsigned int type, void* self) {
    static_cast<polygon_tessellator*>(self)->primitives_.push_back({static_cast<std::int32_t>(type), {}});
}

void polygon_tessellator::on_end(void*) {}

void polygon_tessellator::on_vertex(void* data, void* self) {
    auto* t = static_cast<polygon_tessellator*>(self);
    if (data == nullptr || t->primitives_.empty()) return;
    t->primitives_.back().vertices.push_back(static_cast<const record*>(data)->v);
}

void polygon_tessellator::on_combine(const double coords[3], void* data[4], const float*, void** out,
                                     void* self) {
    // Two vertices at one place: GLU keeps the first one's record when given none.
    if (data[2] == nullptr && data[3] == nullptr) {
        *out = nullptr;
        return;
    }
    auto* t = static_cast<polygon_tessellator*>(self);
    const int a = data[0] ? static_cast<const record*>(data[0])->contour : 0;
    const int b = data[2] ? static_cast<const record*>(data[2])->contour : a;
    vornVector p(coords[0], coords[1], coords[2]);
    if (data[1] && data[2] && data[3]) {
        const auto at = [data](int k) {
            const vertex& v = static_cast<const record*>(data[k])->v;
            return vornVector(v.x, v.y, v.z);
        };
        p = crossing_point(at(0), at(1), at(2), at(3), p);
    }
    t->records_.push_back({{p.x, p.y, p.z, nullptr}, a});
    *out = &t->records_.back();
    t->note_crossing(a, b);
}

void polygon_tessellator::on_error(unsigned int, void* self) {
    static_cast<polygon_tessellator*>(self)->glu_error_ = true;
}

std::vector<polygon_tessellator::triangle> polygon_tessellator::triangles() const {
    return triangles_of(primitives_, 0);
}

std::vector<polygon_tessellator::triangle> polygon_tessellator::triangles_of(
    const std::vector<primitive>& primitives, std::size_t first) {
    std::vector<triangle> out;
    for (std::size_t k = first; k < primitives.size(); ++k) {
        const primitive& p = primitives[k];
        const std::vector<vertex>& v = p.vertices;
        const std::size_t n = v.size();
        switch (p.type) {
            case GL_TRIANGLES:
                for (std::size_t k = 0; k + 2 < n; k += 3) out.push_back({{v[k], v[k + 1], v[k + 2]}});
                break;
            case GL_TRIANGLE_STRIP:
                // Odd triangles swap their first two corners to keep the strip's orientation.
                for (std::size_t k = 0; k + 2 < n; ++k) {
                    if (k % 2 == 0)
                        out.push_back({{v[k], v[k + 1], v[k + 2]}});
                    else
                        out.push_back({{v[k + 1], v[k], v[k + 2]}});
                }
                break;
            case GL_TRIANGLE_FAN:
                for (std::size_t m = 1; m + 1 < n; ++m) out.push_back({{v[0], v[m], v[m + 1]}});
                break;
            default:
                break;
        }
    }
    return out;
}

void polygon_tessellator::triangle_points(std::vector<vornVector>& out) const {
    for (const triangle& t : triangles())
        for (const vertex& v : t.v) out.emplace_back(v.x, v.y, v.z);
}
