#pragma once
// The renderer's shader graphs for the materials of the model: a surface shader fed by texture
// shaders and wrapped in a bump-map shader where the material has maps. Every shader is defined
// through the core's scene-definition interface with an id from vornScene_api::shader_new; each
// operation returns the id of the outermost shader, which the caller uses as the material.
//
// A parameter that takes its value from a texture shader is sent as a shader-id parameter
// (type code 23) on that parameter: the core connects the parameter to the shader. Shader
// parameters of the bump-map shader are sent the same way.

struct imported_material;
class surface_material;
class vornScene_api;

namespace model_export {

// Parameter type codes of the scene-definition interface used here.
enum parameter_type : int {
    colour_type = 1,
    float_type = 3,
    int_type = 6,
    switch_type = 7,
    text_type = 10,
    shader_type = 23,
};

int add_surface_material(vornScene_api& api, const surface_material& material);
// glossy: the render export passes true, the material preview false.
int add_imported_material(vornScene_api& api, const imported_material& material, bool glossy);
// pane_law: the shader's "pane law", 0 (the absorbing slab, the shader's default and not written)
// or 1 (the faces' reflection alone).
int add_thin_glass(vornScene_api& api, const float transmittance[3], int pane_law = 0);

// Steps of add_imported_material.
int add_glass(vornScene_api& api, const imported_material& material);
int add_wood_pattern(vornScene_api& api, const imported_material& material);
int add_tile_pattern(vornScene_api& api, const imported_material& material);
int add_linoleum_pattern(vornScene_api& api, const imported_material& material);
int add_carpet_pattern(vornScene_api& api, const imported_material& material);

}  // namespace model_export
