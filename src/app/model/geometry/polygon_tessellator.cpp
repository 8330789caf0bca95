#include "model/geometry/polygon_tessellator.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <type_traits>

static_assert(std::is_standard_layout_v<polygon_tessellator::vertex> &&
                  offsetof(polygon_tessellator::vertex, x) == 0 &&
                  offsetof(polygon_tessellator::vertex, z) == 2 * sizeof(double),
              "GLU reads a vertex record as three doubles");

namespace {
using glu_callback = void (*)();
}

polygon_tessellator::~polygon_tessellator() {
    if (tess_ != nullptr) gluDeleteTess(tess_);
}

bool polygon_tessellator::init() {
    if (tess_ != nullptr) return true;
    tess_ = gluNewTess();
    if (tess_ == nullptr) return false;
    // No combine or error callback: callers pass simple outlines with simple holes, and GLU
    // emits nothing for a polygon it could only triangulate with new vertices.
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<glu_callback>(&on_begin));
    gluTessCallback(tess_, GLU_TESS_END_DATA, reinterpret_cast<glu_callback>(&on_end));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, reinterpret_cast<glu_callback>(&on_vertex));
    return true;
}

void polygon_tessellator::begin_polygon() {
    store_.clear();
    if (tess_ != nullptr) gluTessBeginPolygon(tess_, this);
}

void polygon_tessellator::begin_contour() {
    if (tess_ != nullptr) gluTessBeginContour(tess_);
}

void polygon_tessellator::add_vertex(double x, double y, double z, void* data) {
    if (store_.empty() || store_.back().size() == chunk_size) {
        store_.emplace_back();
        store_.back().reserve(chunk_size);
    }
    store_.back().push_back({x, y, z, data});
    vertex& v = store_.back().back();
    if (tess_ != nullptr) gluTessVertex(tess_, &v.x, &v);
}

void polygon_tessellator::add_points(const std::vector<vornVector>& points) {
    for (const vornVector& p : points) add_vertex(p.x, p.y, p.z, nullptr);
}

void polygon_tessellator::end_contour() {
    if (tess_ != nullptr) gluTessEndContour(tess_);
}

void polygon_tessellator::end_polygon() {
    if (tess_ != nullptr) gluTessEndPolygon(tess_);
}

void polygon_tessellator::on_begin(unsigned int type, void* self) {
    static_cast<polygon_tessellator*>(self)->primitives_.push_back({static_cast<std::int32_t>(type), {}});
}

void polygon_tessellator::on_end(void*) {}

void polygon_tessellator::on_vertex(void* record, void* self) {
    auto* t = static_cast<polygon_tessellator*>(self);
    if (record == nullptr || t->primitives_.empty()) return;
    t->primitives_.back().vertices.push_back(*static_cast<const vertex*>(record));
}

std::vector<polygon_tessellator::triangle> polygon_tessellator::triangles() const {
    std::vector<triangle> out;
    for (const primitive& p : primitives_) {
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
