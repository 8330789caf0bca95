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

// Writes the MTL file, then the OBJ file, each aside and renamed into place. false with `failure`
// naming the file that could not be written; the OBJ file is written even when the MTL file
// failed, so that the pair is always as complete as the disk allows.
bool write_obj_and_mtl(const collected_model& model, const std::string& output_path, std::string& failure);

}  // namespace sketchup_convert
