#pragma once
// Triangulation of planar polygons with holes through GLU's tessellator (no GL context needed).
// Usage per polygon: init() once, begin_polygon(), for the outline and then each hole
// begin_contour(), the vertices, end_contour(); end_polygon(); then triangles() or
// triangle_points(). Every contour after the first is a hole. Triangles collect over all
// polygons tessellated by one object, in order.
//
// Contours that cross (a hole reaching over the outline, an outline crossing itself) are
// triangulated all the same, with new vertices where they cross: the polygon is what lies inside
// the outline and outside every hole (a self-crossing outline is filled by the odd rule), and
// crossings() names the contours that crossed. So is a polygon whose holes cross nothing but lie
// beyond the outline, inside one another or twice over, which the odd rule alone would fill; a
// straight outline (points on one line) with holes emits nothing. A polygon with a
// coordinate that is not finite emits nothing and is failed().

#include <cstdint>
#include <deque>
#include <vector>

#include "vorn/vector.h"

struct GLUtesselator;

class polygon_tessellator {
public:
    // x, y, z first: GLU reads the record's address as its coordinate array.
    struct vertex {
        double x, y, z;
        void* data;  // the caller's own, returned untouched with the triangles; null where contours cross
    };
    struct triangle {
        vertex v[3];
    };
    // Two contours of the last polygon that cross, by their number in the order given (0 the
    // outline, first <= second; equal for a contour that crosses itself).
    struct crossing {
        int first, second;
        bool operator==(const crossing& o) const { return first == o.first && second == o.second; }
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

    // Of the last polygon: the pairs of contours that cross, each once, in the order of their
    // numbers; and whether it emitted nothing because it could not be tessellated.
    const std::vector<crossing>& crossings() const { return crossings_; }
    bool failed() const { return failed_; }

private:
    struct primitive {
        std::int32_t type;
        std::vector<vertex> vertices;
    };
    // What GLU holds a pointer to: the caller's vertex and the contour it belongs to.
    struct record {
        vertex v;
        int contour;
    };

    // One pass of GLU over the buffered contours; false when GLU reported an error.
    bool run(bool holes_cut_out);
    // Whether the odd rule's fill of the polygon, from the given primitive on, is what lies inside
    // the outline and outside every hole (true where that cannot be told: no holes, an outline
    // crossing itself or without area).
    bool odd_fill_is_outline_less_holes(std::size_t first_primitive) const;
    static std::vector<triangle> triangles_of(const std::vector<primitive>& primitives, std::size_t first);
    void note_crossing(int a, int b);

    static void on_begin(unsigned int type, void* self);
    static void on_end(void* self);
    static void on_vertex(void* record, void* self);
    static void on_combine(const double coords[3], void* data[4], const float weights[4], void** out,
                           void* self);
    static void on_error(unsigned int error, void* self);

    GLUtesselator* tess_ = nullptr;
    // The polygon's contours as given, fed to GLU when it ends.
    std::vector<std::vector<vertex>> contours_;
    // Records GLU points at, and the vertices it makes where contours cross: a deque never moves
    // what it holds.
    std::deque<record> records_;
    std::vector<primitive> primitives_;
    std::vector<crossing> crossings_;
    bool failed_ = false;
    bool glu_error_ = false;
    bool noting_ = true;  // off for the second pass, which meets the same crossings
};
