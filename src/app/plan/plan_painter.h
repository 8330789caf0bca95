#pragma once
// The floor plan of the drawn house in fixed-function OpenGL: outer walls with their openings,
// inner walls with their holes, the roof, the roof's openings and light shafts, custom objects and
// furniture, with their dimension labels. Everything is drawn in plan coordinates (metres, y up)
// inside a 2D orthographic projection that the caller has set up, with a current GL context.
// The canvas calls the painters in the order of paint_canvas; later ones draw over earlier ones.

#include <QImage>
#include <array>
#include <string>
#include <vector>

#include "plan_gl.h"

class opening;
class scene;
class wall;
class imported_model;
struct plan_rect;

// What the plan reads from its host besides the scene: the style sheet's colours for selected and
// rejected items and the device pixel ratio, which picks the label font.
struct plan_style {
    float selected[3] = {0x33 / 255.0f, 0x8C / 255.0f, 0x33 / 255.0f};
    float error[3] = {0xE6 / 255.0f, 0x1A / 255.0f, 0x1A / 255.0f};
    double pixel_ratio = 1.0;
};

// The colour of sensor points on the plan: an orange that no wall, opening or label uses.
constexpr float sensor_point_colour[3] = {1.0f, 0.45f, 0.0f};

class plan_painter {
public:
    explicit plan_painter(scene& s, plan_style style = {});

    // Furniture, outer walls, inner walls, roof, roof openings, custom objects (canvas style).
    void paint_canvas();

    void paint_outer_walls(bool image_style);
    void paint_inner_walls(bool image_style);
    void paint_roof();
    void paint_openings();
    void paint_custom_objects();
    void paint_furniture();
    // The sensor points of the project's sensor-point file (position and facing direction each):
    // a filled dot a few pixels wide in sensor_point_colour at the position and a short stroke
    // towards the plan part of the direction. Drawn over everything else.
    void paint_sensor_points(const std::vector<std::array<double, 6>>& points) const;

    // The side of an outer wall on which its body lies: +1 towards larger coordinates, -1 else.
    float outward_sign(const wall& w) const;
    // Along-wall span [a, b] of a wall opening in plan coordinates.
    void opening_span(const wall& w, const opening& o, float& a, float& b) const;

private:
    void paint_wall(const wall& w, bool image_style);
    void paint_wall_openings(wall& w, bool image_style);
    void paint_wall_opening(const wall& w, const opening& o, bool image_style);
    void paint_wall_lengths();
    void paint_opening_offset();
    void paint_hole_offset();
    void paint_opening_dimensions(const opening& o);
    void paint_shaft_outline(const opening& o);
    void paint_shaft_dimensions(const opening& o);
    // "%d mm" at a plan position (its lower-left corner, or its lower-right with ends_at_x), kept
    // off the section lines and inside the visible plan.
    void label(float x, float y, float metres, bool ends_at_x = false) const;
    void colour(const float rgb[3]) const;
    void settings_colour(int number) const;  // plan settings colour 1..14

    scene& s_;
    plan_style style_;
};

// Fills the axis-aligned bounds of four corners (two triangles) in the current colour; bordered:
// black with a white inner rectangle 5 mm inside.
void paint_filled_bounds(const float corners[4][2], bool bordered);
// The closed outline of a rectangle, black, 1 pixel, stippled 0x00FF.
void paint_dotted_rect(float x0, float y0, float x1, float y1);

// Text at a plan position in the GL bitmap font (Helvetica 12, or 18 above a pixel ratio of 1).
// Nothing is drawn while the GL utility layer is not initialised (it would end the process).
void plan_text(float x, float y, const std::string& text, double pixel_ratio);
// Moves a label box (lower-left corner x, y; width w and height h) off the plan's section lines
// at line_x (vertical) and line_y (horizontal), with a gap to each, so that no line covers it.
void keep_label_off_lines(float& x, float& y, float w, float h, float line_x, float line_y, float gap);
// "%d mm" of a length in metres, rounded to the nearest millimetre (halves down).
std::string millimetre_label(float metres);

// The plan of the house (walls with their openings, inner walls) as an image of the given size,
// drawn off screen with the plan-view camera's extent: transparent white where nothing is drawn.
// A null image without a current GL context.
QImage render_plan_image(scene& s, int width, int height, plan_style style = {});
// The horizontal cut of an imported model at a height, black lines on transparent white.
QImage render_section_image(const imported_model& m, scene& s, float section_height, const plan_extent& r,
                            int width, int height);
