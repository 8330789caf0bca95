#pragma once
// The two files of a conversion: the MTL material library and the OBJ file that names it.

#include <functional>
#include <string>
#include <string_view>

#include "sketchup_convert.h"

namespace sketchup_convert {

struct material_library_file {
    std::string name;  // file name alone, for the OBJ's "mtllib" line
    std::string path;  // beside the OBJ file
};

// The OBJ file's name with its extension replaced by ".mtl" (or ".mtl" appended), in its folder.
material_library_file open_material_library(const std::string& output_path);

// Receives a file's text piece by piece.
using text_sink = std::function<void(std::string_view)>;

// The texts of the two files.
void write_material_library(const material_map& material_table, const text_sink& out);
void write_obj(const collected_model& model, const std::string& material_library_name, const text_sink& out);

// Writes the MTL file and the OBJ file aside and renames them into place (the MTL file first) only
// when both are whole: false with `failure` naming the file that could not be written, and the
// earlier pair of files left as it was.
bool write_obj_and_mtl(const collected_model& model, const std::string& output_path, std::string& failure);

}  // namespace sketchup_convert
