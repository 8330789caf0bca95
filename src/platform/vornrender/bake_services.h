#pragma once
// The core's side of baking, inside the core: per-scene bake state and the traced geometry.

#include "vorn/types.h"

namespace vorn::core {

// The geometry an object is traced with: its own mesh, an instance's source, or what
// vorn_object_set_traced_geometry gave it (null: left out).
const vornObject* traced_geometry(const vornObject& object);
// The scene ends: its baker is released and its bake state forgotten.
void bake_scene_ended(vornScene* scene);

}  // namespace vorn::core
