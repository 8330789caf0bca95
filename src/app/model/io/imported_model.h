#pragma once
// Imported geometry that replaces the drawn house: the triangles of an OBJ file (read directly or
// converted from another format), one material number per triangle and the materials that say how
// each renders. A material either refers to an entry of the built-in material library by kind
// and name, and is refreshed from the library when a project opens, or is user-defined
// ("custom"). Materials whose name begins with "w_" mark zone layers, which are not rendered.

#include <QString>
#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "vorn/vector.h"

class obj_mesh;

enum imported_material_kind : std::int32_t {
    metal = 0,
    plastic = 1,
    glass_surface = 2,
    glass_solid = 3,
    wood = 4,
    stone = 5,
    fabric = 6,
    organic = 7,
    light_diffuser = 8,
    bsdf = 9,
};

struct imported_material {
    std::string name;          // the usemtl name of the OBJ file
    std::string library_name;  // the library entry it was taken from
    std::string display_name;  // translated, shown to the user; not stored in the project
    std::int32_t kind = plastic;
    float color[3] = {0.8f, 0.8f, 0.8f};
    float roughness = 0.0f;
    float specular = 0.0f;
    float ior = 1.5f;
    float transmittance[3] = {0.8f, 0.8f, 0.8f};
    std::uint8_t two_sided = 0;
    std::uint8_t extra_flag = 0;
    std::int32_t glossy_samples = 8;
    std::int32_t pattern = 6;  // plastic-like kinds: 1 wood, 2 tiles, 4 linoleum, 5 carpet, else plain
    std::string texture_path;  // texture image, or the BSDF file of kind 9
    std::string bump_path;
    float texture_scale = 1.0f;
    std::uint8_t custom = 0;  // 1: user-defined values, not refreshed from the library
    std::uint8_t zone = 0;    // 1: zone layer
    // The colour the views paint where it is not the reflectance (an IFC surface style's colour,
    // which is what a viewer paints); kept in a block of the project file of its own, outside the
    // material's record.
    std::uint8_t has_shown_color = 0;
    float shown_color[3] = {0.8f, 0.8f, 0.8f};

    const float* view_color() const { return has_shown_color ? shown_color : color; }
};

// Materials whose reflectance is a design value of their kind of surface (an IFC model's surface
// that states none) carry a library name that says so: "Design value for walls", ...
bool is_design_value(const imported_material& m);

// The triangles of one material, widened to double for the renderer export.
struct material_mesh {
    std::vector<vornVector> triangles;         // three corners per triangle
    std::vector<vornVector> triangle_normals;  // three per triangle whose normals are all set
    std::vector<float> uvs;                    // six per triangle whose texture indices are all set
};

class imported_model {
public:
    using triangle_indices = std::array<std::int32_t, 3>;
    using material_library_map = std::map<std::int32_t, std::vector<imported_material>>;

    imported_model();

    void clear();
    void clear_geometry();

    // Fills the model from an OBJ file; false (model unchanged) when the file cannot be read.
    bool import_obj(const QString& path);
    // The same from the file already read into mesh (obj_mesh::read with generated texture
    // coordinates), whose result `read` is.
    bool import_obj(const QString& path, const obj_mesh& mesh, bool read);
    // Replaces the geometry from a newer version of the file; same-named materials keep their
    // settings. False (model unchanged) when the file cannot be read.
    bool update_from_obj(const QString& path);
    // Why the last of the two refused its file, when the file's text is to blame (else empty).
    const QString& read_problem() const { return read_problem_; }

    // The record of the project file. read takes the file's format version (31 and later) and
    // fails on a short or damaged record; write writes the layout of the version (0: the newest)
    // and refuses a model whose indices do not fit its lists.
    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version = 0) const;
    // The first number of the record that is not finite or beyond `limit` (what a project reads
    // back), said in words for a message; empty when every one fits.
    QString unstorable_number(double limit) const;

    // Stores the factor; with apply, multiplies the positions (and the offset) as they are (so
    // twice is twice).
    void set_scale(float factor, bool apply);
    // Where the model's origin lies in the coordinates of the file it came from, in model units: a
    // model far from the origin (surveyed coordinates) is kept near it, so that floats keep its
    // detail. Zero for a model that stayed where its file put it.
    const double* offset() const { return offset_; }
    // Model units per unit of the file, as the applied scales made them.
    double source_scale() const { return source_scale_; }
    // Whether the model left its file's frame (moved or scaled): only then does its record need
    // the project version that stores the offset.
    bool left_source_frame() const {
        return offset_[0] != 0 || offset_[1] != 0 || offset_[2] != 0 || source_scale_ != 1.0;
    }
    float scale() const { return scale_; }
    void set_units(std::int32_t units) { units_ = units; }
    std::int32_t units() const { return units_; }
    void get_bounds(float out_centre[3], float out_size[3]) const;
    bool has_zone_materials() const;

    std::vector<imported_material>& materials() { return materials_; }
    const std::vector<imported_material>& materials() const { return materials_; }
    material_library_map& material_library() { return library_; }
    const material_library_map& material_library() const { return library_; }
    std::vector<material_mesh>& meshes() { return meshes_; }
    const std::vector<material_mesh>& meshes() const { return meshes_; }

    void build_material_library();
    void update_bounds();
    void rebuild_meshes();
    void take_geometry(const obj_mesh& mesh);
    std::vector<imported_material> materials_from_obj(const QString& path, const obj_mesh& mesh);
    void material_from_obj(const QString& path, const obj_mesh& mesh, const std::string& name,
                           imported_material& out);

    // Geometry, one entry of vertex_indices, texture_indices and triangle_materials per triangle.
    std::vector<triangle_indices> vertex_indices;
    std::vector<triangle_indices> normal_indices;   // -1: none; empty when the file had no normals
    std::vector<triangle_indices> texture_indices;  // negative: none
    std::vector<vornVectorf> vertices;
    std::vector<float> texture_coordinates;  // u, v pairs
    std::vector<vornVectorf> normals;
    std::vector<std::uint16_t> triangle_materials;

    float centre[3] = {0, 0, 0};
    float size[3] = {0, 0, 0};
    imported_material ground_material;

private:
    bool indices_fit() const;
    void refresh_from_library();

    material_library_map library_;
    QString read_problem_;
    // False, with the reason in read_problem_, for a file whose model no project could hold.
    bool fits_a_project(const obj_mesh& mesh);
    std::vector<imported_material> materials_;
    std::vector<material_mesh> meshes_;
    float scale_ = 1.0f;
    std::int32_t units_ = 0;
    double offset_[3] = {0, 0, 0};
    double source_scale_ = 1.0;
};
