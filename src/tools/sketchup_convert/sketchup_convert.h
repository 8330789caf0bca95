#pragma once
// Reading a SketchUp model into triangles per material, and the conversion run that writes them
// as an OBJ file with its MTL library. Written against the SketchUp SDK's calls only.

#include <SketchUpAPI/sketchup.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sketchup_convert {

struct material_color {
    float red = 0.8f;
    float green = 0.8f;
    float blue = 0.8f;
    float opacity = 1.0f;
    bool uses_opacity = false;
};

using vec3 = std::array<double, 3>;
using triangle = std::array<std::uint32_t, 3>;  // 0-based; a vertex and its normal share the index
// Column-major 4x4: element 4c + r is row r of column c.
using transform = std::array<double, 16>;

// Ordered by byte-wise comparison of the names.
using face_group_map = std::map<std::string, std::vector<triangle>>;
using material_map = std::map<std::string, material_color>;

// The faces of one conversion, in model space (inches).
struct collected_model {
    std::vector<vec3> vertices;
    std::vector<vec3> normals;  // one per vertex
    face_group_map face_groups;
    material_map material_table;
};

inline constexpr transform identity_transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The composite placement p x t of something placed by t inside p.
transform compose(const transform& p, const transform& t);

// The SDK string as UTF-8 text.
std::string utf8_from_su_string(SUStringRef sdk_string);

// Adds the faces of one entity list, and of everything below it, that lie on the named layer.
void collect_entities(SUEntitiesRef entities, std::vector<vec3>& vertices, std::vector<vec3>& normals,
                      face_group_map& face_groups, material_map& material_table, const transform& placement,
                      const std::string& layer_name);

// Reads the model at input_path and writes the OBJ file at output_path and its MTL file beside it.
// false with `failure` set (one line naming the file and the reason) when the model cannot be read
// or a file cannot be written completely.
bool convert_model(const std::string& input_path, const std::string& output_path, std::string& failure);

}  // namespace sketchup_convert
