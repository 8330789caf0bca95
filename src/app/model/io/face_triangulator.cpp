#include "io/face_triangulator.h"

#include <GL/glu.h>

#include <cmath>

face_triangulator::face_triangulator() {
    tess_ = gluNewTess();
    if (!tess_) return;
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&face_triangulator::begin_cb));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA,
                    reinterpret_cast<_GLUfuncptr>(&face_triangulator::vertex_cb));
    gluTessCallback(tess_, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&face_triangulator::end_cb));
    gluTessCallback(tess_, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&face_triangulator::error_cb));
    // Without it GLU runs on with a broken mesh where the outline crosses itself.
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA,
                    reinterpret_cast<_GLUfuncptr>(&face_triangulator::combine_cb));
}

face_triangulator::~face_triangulator() {
    if (tess_) gluDeleteTess(tess_);
}

void face_triangulator::triangulate(const std::vector<vornVector>& corners, std::vector<int>& out) {
    if (!tess_ || corners.size() < 3) return;
    // GLU gives up on coordinates beyond 1e150 and its sweep breaks on ones that are not finite.
    for (const vornVector& c : corners)
        if (!(std::fabs(c.x) < 1e150 && std::fabs(c.y) < 1e150 && std::fabs(c.z) < 1e150)) return;
    // GLU keeps pointers to the records until the polygon ends: the list must not move.
    records_.clear();
    records_.reserve(corners.size());
    made_.clear();
    result_.clear();
    failed_ = false;
    // The outline's own mean plane (Newell): GLU picks its plane from a few extreme corners, which
    // for a face that is far from planar can lie across it, and the face then comes out folded
    // onto itself and yields nothing. Zero (corners on one line) leaves the choice to GLU.
    double normal[3] = {0, 0, 0};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const vornVector& a = corners[i];
        const vornVector& b = corners[(i + 1) % corners.size()];
        normal[0] += (a.y - b.y) * (a.z + b.z);
        normal[1] += (a.z - b.z) * (a.x + b.x);
        normal[2] += (a.x - b.x) * (a.y + b.y);
    }
    if (!(std::isfinite(normal[0]) && std::isfinite(normal[1]) && std::isfinite(normal[2])))
        normal[0] = normal[1] = normal[2] = 0;
    gluTessNormal(tess_, normal[0], normal[1], normal[2]);
    gluTessBeginPolygon(tess_, this);
    gluTessBeginContour(tess_);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        records_.push_back({{corners[i].x, corners[i].y, corners[i].z}, static_cast<int>(i)});
        record& r = records_.back();
        gluTessVertex(tess_, r.xyz, &r);
    }
    gluTessEndContour(tess_);
    gluTessEndPolygon(tess_);
    if (!failed_) out.insert(out.end(), result_.begin(), result_.end());
}

void face_triangulator::begin_cb(unsigned type, void* self) {
    auto* t = static_cast<face_triangulator*>(self);
    t->primitive_type_ = type;
    t->primitive_.clear();
}

void face_triangulator::vertex_cb(void* vertex, void* self) {
    auto* t = static_cast<face_triangulator*>(self);
    if (!vertex) {
        t->failed_ = true;
        return;
    }
    const int corner = static_cast<record*>(vertex)->corner;
    if (corner < 0) t->failed_ = true;
    t->primitive_.push_back(corner);
}

void face_triangulator::combine_cb(const double coords[3], void* data[4], const float*, void** out,
                                   void* self) {
    // Two corners at one place: GLU keeps the first one's record when given none.
    if (!data[2] && !data[3]) {
        *out = nullptr;
        return;
    }
    // A crossing needs a corner the face does not have: the face yields no triangles.
    auto* t = static_cast<face_triangulator*>(self);
    t->failed_ = true;
    t->made_.push_back({{coords[0], coords[1], coords[2]}, -1});
    *out = &t->made_.back();
}

void face_triangulator::end_cb(void* self) {
    static_cast<face_triangulator*>(self)->flush_primitive();
}

void face_triangulator::error_cb(unsigned, void* self) {
    static_cast<face_triangulator*>(self)->failed_ = true;
}

void face_triangulator::flush_primitive() {
    const std::vector<int>& v = primitive_;
    const std::size_t n = v.size();
    switch (primitive_type_) {
        case GL_TRIANGLES:
            for (std::size_t k = 0; k + 2 < n; k += 3)
                result_.insert(result_.end(), {v[k], v[k + 1], v[k + 2]});
            break;
        case GL_TRIANGLE_STRIP:
            // Every other triangle of a strip is turned so that all keep the strip's orientation.
            for (std::size_t k = 0; k + 2 < n; ++k) {
                if (k % 2 == 0)
                    result_.insert(result_.end(), {v[k], v[k + 1], v[k + 2]});
                else
                    result_.insert(result_.end(), {v[k + 1], v[k], v[k + 2]});
            }
            break;
        case GL_TRIANGLE_FAN:
            for (std::size_t m = 1; m + 1 < n; ++m) result_.insert(result_.end(), {v[0], v[m], v[m + 1]});
            break;
        default:
            break;
    }
    primitive_.clear();
}
