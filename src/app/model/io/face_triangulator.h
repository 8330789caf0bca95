#pragma once
// Triangulation of one planar OBJ face of more than three corners through the GLU polygon
// tessellator (no OpenGL context needed). No new vertices are made here: a face that could only
// be triangulated by adding points (a self-intersecting outline) yields no triangles, as does one
// with a corner that is not finite.

#include <deque>
#include <vector>

#include "vorn/vector.h"

struct GLUtesselator;

class face_triangulator {
public:
    face_triangulator();
    ~face_triangulator();
    face_triangulator(const face_triangulator&) = delete;
    face_triangulator& operator=(const face_triangulator&) = delete;

    // False when GLU could not make a tessellator.
    bool valid() const { return tess_ != nullptr; }

    // Appends three corner numbers (positions in the corner list) per triangle to out.
    void triangulate(const std::vector<vornVector>& corners, std::vector<int>& out);

private:
    struct record {
        double xyz[3];
        int corner;
    };
    static void begin_cb(unsigned type, void* self);
    static void vertex_cb(void* vertex, void* self);
    static void end_cb(void* self);
    static void error_cb(unsigned error, void* self);
    static void combine_cb(const double coords[3], void* data[4], const float weights[4], void** out,
                           void* self);
    void flush_primitive();

    GLUtesselator* tess_ = nullptr;
    std::vector<record> records_;
    std::deque<record> made_;     // where the outline crosses itself; a deque never moves them
    std::vector<int> primitive_;  // corner numbers of the primitive GLU is sending
    unsigned primitive_type_ = 0;
    std::vector<int> result_;
    bool failed_ = false;
};
