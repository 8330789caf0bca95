#pragma once
// Material shaders that stand in for the renderer's material plug-ins: Lambertian, plastic,
// metal, mirror, thin and window glass, light diffuser, and the texture nodes that feed them.

#include "vorn/scene.h"

namespace vorn::materials {

// Registers the surface materials ("vorn_plastic", "vorn_diffuse", "vorn_metal", "vorn_mirror",
// "vorn_thin_glass", "vorn_window_glass", "vorn_light_diffuser", "vorn_rad_bsdf").
void register_surfaces(vornScene* scene);
// Registers the nodes of material graphs ("vorn_bumpmap", "texmap", "texture_bumpmap_normal",
// "speckle").
void register_nodes(vornScene* scene);

}  // namespace vorn::materials
