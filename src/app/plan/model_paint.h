#pragma once
// OpenGL drawing of product models and imported geometry, for the plan and the 3D preview. All of
// it needs a current GL context and does nothing without one.

#include <cstdint>

class product_model;
class imported_model;

// The model's groups as GL triangles through one display list per slot (0..2), compiled on the
// slot's first paint. With material colours each part takes its material's diffuse colour (a
// missing material is added with the default one); the colour choice of the first paint is kept
// in the list. No normals or texture coordinates are sent.
void paint_product_model(product_model& model, int slot, bool material_colours);

// The imported triangles with their normals, in their material colours or all black; glass
// surfaces (kind 2) are left out.
void paint_imported_triangles(const imported_model& model, bool black);

// Lines where the horizontal plane at `height` cuts the imported triangles, in the current colour.
void draw_section_cut(const imported_model& model, float height);

class furniture_item;

// One placed piece of furniture in the current plan or 3D projection: turned and moved to its
// place, in its own colour, the selection colour or the dimmed grey; the selected piece in the
// plan (part 0) also gets its direction marker. A model reaching below the floor first raises
// the piece's z so that its bottom rests on the floor.
void draw_furniture_item(furniture_item& piece, bool dimmed, bool selected, bool colour_by_material, int part,
                         bool wireframe);
