#pragma once
// The content of one Wavefront OBJ file and the MTL files it names, read into flat lists.
// The reader is tolerant: bad indices are reported and replaced or dropped, unknown statements are
// skipped; only a file that cannot be opened or that is plainly not OBJ text fails.

#include <QString>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class face_triangulator;

// One newmtl block of an MTL file.
struct mtl_material {
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float transparency[3] = {0, 0, 0};  // per channel; 0 is opaque
    // Tf: the light the material lets through, where the file gives it.
    float transmission_filter[3] = {1, 1, 1};
    bool has_transmission_filter = false;
    float shininess = 0;
    float illum = 10;
    float ior = 1.5f;
    std::string ambient_map;  // empty: none
    std::string diffuse_map;
    std::string bump_map;
    // The absolute folder of the MTL file that defines it, where its pictures' names start.
    std::string folder;
    // False for the stand-ins the reader makes for usemtl names that no MTL file defines.
    bool defined_in_mtl = true;
    // What the IFC converter says of an opaque material: the colour a viewer paints ("colour"),
    // and where the reflectance of Kd came from ("reflectance stated" or "reflectance design
    // wall"): "stated" or "design wall" here, empty where the file does not say.
    float shown_colour[3] = {0, 0, 0};
    bool has_shown_colour = false;
    std::string reflectance_source;
};

// A run of triangles between g and usemtl lines.
struct obj_part {
    std::string name;
    std::int32_t first_triangle = 0;
    std::int32_t end_triangle = 0;  // one past the last
    std::int32_t has_normals = 0;
    std::int32_t has_texture_coordinates = 0;
};

struct obj_material_name {
    std::string name;
    std::uint16_t number = 0;
};

class obj_mesh {
public:
    // Texture indices of corners without texture coordinates.
    static constexpr std::int32_t no_texture_index = INT32_MIN;
    // Material numbers are 16-bit.
    static constexpr std::int32_t max_materials = 65536;

    obj_mesh();
    ~obj_mesh();
    obj_mesh(const obj_mesh&) = delete;
    obj_mesh& operator=(const obj_mesh&) = delete;

    // Reads the file (the exact path "-" reads standard input). False when it cannot be opened or
    // is rejected as not OBJ text, or as written with decimal commas; what was read up to a
    // rejection stays in the object, and `problem` says why when the file itself is to blame.
    bool read(const QString& path, bool generate_texture_coordinates);
    QString problem;

    std::vector<float> vertices;  // x, y, z per v line, relative to origin
    // The point of the file's coordinates that the vertices are relative to: zero, except for a
    // model that lies far from the origin for its size (surveyed coordinates), whose vertices then
    // start near zero, so that floats keep their detail. Whole units of the file.
    double origin[3] = {0, 0, 0};
    std::vector<float> vertex_colors;           // r, g, b of the v lines that carry a colour
    std::vector<float> texture_coordinates;     // u, v of the vt lines, then the generated ones
    std::vector<float> normals;                 // the vn lines as written, then the computed ones
    std::vector<std::int32_t> texture_indices;  // three per triangle; no_texture_index for none
    std::vector<std::int32_t> vertex_indices;   // three per triangle
    std::vector<std::int32_t> normal_indices;   // three per triangle; -1 for none
    std::vector<std::uint16_t> triangle_materials;
    std::deque<obj_material_name> material_names;  // newest first
    std::vector<std::string> names_by_number;

    std::int32_t group_count = 0;
    std::int32_t triangle_count = 0;
    std::int32_t vertex_count = 0;
    std::int32_t texture_coordinate_count = 0;
    std::int32_t normal_count = 0;
    std::int32_t material_count = 0;
    std::uint16_t current_material = 0;
    std::int32_t max_material_number = 0;

    std::vector<mtl_material> mtl_materials;
    std::deque<obj_part> parts;  // newest first
    obj_part current_part;

    bool file_has_texture_coordinates = false;
    bool file_has_normals = false;
    bool part_has_texture_coordinates = false;
    bool part_has_normals = false;
    bool texture_coordinates_incomplete = false;
    // The file says it was written by the IFC converter (its comment line at the top).
    bool from_ifc_converter = false;

    QString path;

private:
    void reset();
    void parse_line(std::string_view line, const QString& folder, std::int64_t line_number);
    void parse_face(std::string_view line, std::int64_t line_number);
    // Names the first v, vn or vt line with a comma inside a number (an exporter's decimal commas)
    // as the file's problem.
    void note_decimal_comma(std::string_view line, std::int64_t line_number);
    void use_material(std::string_view name);
    void change_part(std::string_view name);
    void close_part();
    void read_mtllib(std::string_view name, const QString& folder);
    bool read_mtl(const QString& mtl_path);
    void finish_vertices();
    void finish_normals();
    void generate_texture_coordinates(bool requested);
    void sort_materials();

    struct string_hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::uint16_t, string_hash, std::equal_to<>> numbers_by_name_;
    face_triangulator* triangulator_ = nullptr;  // made for the first face of more than three corners
    std::vector<double> wide_vertices_;          // the v lines while the file is read
    bool warned_material_limit_ = false;
    std::int64_t dropped_faces_ = 0;  // faces with a corner that is not a finite number
};

// Reads up to three numbers; three set the three channels, one or two set all three to the
// first, none leaves them unchanged. Returns how many numbers were read.
int read_color_triple(std::string_view text, float out[3]);

// The file name in the values of an MTL picture statement (what follows map_Kd, bump, ...): after
// the format's options (-s 1 1 1, -bm 0.5, -clamp on, ...), without the blanks around it; a view
// into values, empty when it names none.
std::string_view mtl_picture_name(std::string_view values);
