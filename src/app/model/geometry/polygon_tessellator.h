#pragma once
// Triangulation of planar polygons with holes through GLU's tessellator (no GL context needed).
// Usage per polygon: init() once, begin_polygon(), for the outline and then each hole
// begin_contour(), the vertices, end_contour(); end_polygon(); then triangles() or
// triangle_points(). GLU's odd winding rule makes every contour after the first a hole.
// Triangles collect over all polygons tessellated by one object, in order.

#include <cstdint>
#include <vector>

#include "vorn/vector.h"

struct GLUtesselator;

class polygon_tessellator {
public:
    // x, y, z first: GLU reads the record's address as its coordinate array.
    struct vertex {
        double x, y, z;
        void* data;  // the caller's own, returned untouched with the triangles
    };
    struct triangle {
        vertex v[3];
    };

    polygon_tessellator() = default;
    ~polygon_tessellator();
    polygon_tessellator(const polygon_tessellator&) = delete;
    polygon_tessellator& operator=(const polygon_tessellator&) = delete;

    // Creates the GLU tessellator; false when GLU cannot create one.
    bool init();
    void begin_polygon();
    void begin_contour();
    void add_vertex(double x, double y, double z, void* data);
    void add_vertex(const vornVector& p) { add_vertex(p.x, p.y, p.z, nullptr); }
    void add_points(const std::vector<vornVector>& points);
    void end_contour();
    // GLU tessellates here and hands back the primitives.
    void end_polygon();

    std::vector<triangle> triangles() const;
    // Appends three points per triangle, in triangle order.
    void triangle_points(std::vector<vornVector>& out) const;

private:
    struct primitive {
        std::int32_t type;
        std::vector<vertex> vertices;
    };
    static constexpr std::size_t chunk_size = 32;

    static void on_begin(unsigned int type, void* self);
    static void on_end(void* self);
    static void on_vertex(void* record, void* self);

    GLUtesselator* tess_ = nullptr;
    // Chunks are reserved once and never grown, so GLU's pointers into them stay valid.
    std::vector<std::vector<vertex>> store_;
    std::vector<primitive> primitives_;
};
