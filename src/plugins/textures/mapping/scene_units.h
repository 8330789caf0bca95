#pragma once
// Lengths of a texture given in metres, in the units of the scene when the material asks for it.

#include "mapping/texture_space.h"
#include "vorn/material.h"
#include "vorn/ray.h"

namespace vorn::tex {

// The length times the scene's unit (a unit that is not positive counts as 1) when the material
// the ray carries has its scene-units flag; otherwise the length unchanged.
inline float sceneUnitScale(float length, const vornRay& ray) {
    if (!ray.hit_material || !(ray.hit_material->flags & VORN_MATERIAL_SCENE_UNITS)) return length;
    return static_cast<float>(length * sceneUnit(ray.scene));
}

}  // namespace vorn::tex
