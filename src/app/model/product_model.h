#pragma once
// The 3D model of a catalogue product: triangles in named groups, each split into parts by
// material, with the product's material table. Parts whose material begins with "stretch" mark
// the planes at which the product may be stretched; the "win_lining" parts form the window
// lining, whose inner vertices are moved to the wall's depth when the product is fitted.

#include <QString>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "vorn/vector.h"

struct product_face {
    std::int32_t vertex[3] = {0, 0, 0};  // 1-based; 0 = none
    std::int32_t normal[3] = {0, 0, 0};
    std::int32_t texture[3] = {0, 0, 0};
};
static_assert(sizeof(product_face) == 36, "a face is nine int32 in the project record");

struct product_part {
    std::string material;
    std::vector<product_face> faces;
};

struct product_group {
    std::string name;
    std::vector<product_part> parts;
};

struct product_material {
    std::string name = "default";
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float specular[3] = {1.0f, 1.0f, 1.0f};
    float dissolve = 1.0f;
    float reserved = 0.0f;
    std::int32_t illum = 1;
    std::string texture;
    std::string second_texture;
};

struct product_tex_coord {
    float u = 0.0f, v = 0.0f;
};

class product_model {
public:
    product_model();
    product_model(const product_model& other);  // display lists are never shared
    product_model& operator=(const product_model& other);
    ~product_model();

    // Loads a built-in product from a Qt resource (":/....obj").
    bool load_resource(const QString& path);
    bool read_obj(std::istream& in, const QString& path);
    void read_mtl(std::istream& in);
    void read_mtl_resource(const QString& obj_path);
    void read_mtl_file(const std::string& mtl_name, const std::string& obj_path);

    void split_stretch_parts();
    void find_lining_vertices();
    void compute_bounds();

    // Fitting to an opening (width, height and depth in metres, angles in degrees): stretched at
    // the stretch planes (scaled without them), turned by the angle, the lining's inner vertices
    // moved to the depth. Fitted vertices are (across, height, depth); the offset is what the
    // caller subtracts before placing the model.
    void fit_facade(vornVector& offset, float width, float height, float depth, float angle,
                    float split_height, bool rotate_above_zero);
    void fit_roof(vornVector& offset, float width, float height, float depth, float angle, float split_height,
                  float pair_depth);
    // Adjustments of the fitted lining, made after a fit; each returns the amount it moved by (0
    // and no change without a four- or six-vertex lining).
    float splay_lining(float angle);
    float splay_low_pair(float angle);
    float splay_high_pair(float angle);
    float tilt_high_pair(float angle, float length);
    void tilt_mid_pair(float angle, float a, float b);

    std::ostream& write(std::ostream& out) const;
    bool read(std::istream& in, std::int32_t version);

    // The vertex a face corner names (1-based index), or null for 0 or an index out of range.
    const vornVectorf* vertex_at(std::int32_t index) const;

    std::int32_t display_lists[3] = {0, 0, 0};  // per paint slot; compiled by the plan drawing
    std::vector<vornVectorf> vertices;
    std::vector<vornVectorf> fitted_vertices;
    std::vector<vornVectorf> normals;
    std::vector<product_tex_coord> tex_coords;
    std::vector<product_group> groups;
    std::map<std::string, product_material> materials;
    vornVectorf size;
    vornVectorf lining_size;
    vornVectorf lining_min;
    vornVectorf centre;
    std::int32_t lining_count = 0;
    std::int32_t lining_vertices[6] = {0, 0, 0, 0, 0, 0};
    std::int32_t lining_partners[6] = {-1, -1, -1, -1, -1, -1};
    std::int32_t low_pair = 0, high_pair = 0, mid_pair = 0;
    std::vector<product_part> stretch_parts;
    std::vector<float> stretch_x;
    std::vector<float> stretch_z;
    QString resource_path;

private:
    float stretched_x(float x, float width) const;
    // The fitted vertex of lining entry i (a position in lining_vertices), or null.
    vornVectorf* lining_vertex(std::int32_t i);
    vornVectorf* lining_partner(std::int32_t i);
    bool lining_adjustable() const { return lining_count == 4 || lining_count == 6; }
    void copy_geometry(const product_model& other);
};
