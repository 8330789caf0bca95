#pragma once
// Animations of a scene: the registry of animation types, the evaluation that places items and
// cameras at a time, and the scene statements of an animation.
//
// An animation is defined inside the object, group or camera block it animates:
//     animation_begin(type, name); parameter(...)...; animation_end();
// and is attached to that item as the last entry of its animation list (an object's list, a
// group's child list, a camera's list). In scene text the block reads
//     animation "translation" "lift" {
//       parameter "start_time" float 0
//       parameter "translation" color 0 1 0
//     }
// An animation inside a shader block (a node animation) belongs to that shader.
// vorn_output_animation writes an animation in that form again, with its type and every
// parameter of its table (null strings are left out).

#include "vorn/matrix.h"
#include "vorn/node.h"
#include "vorn/types.h"

// Registers an animation type under a name; a later registration of the name replaces it. The
// installer is kept by address.
VORN_API bool vorn_register_animation(vornScene* scene, const char* name, const vornInstaller* installer);
VORN_API const vornInstaller* vorn_find_animation_installer(vornScene* scene, const char* name);

// Builds an animation of a registered type in scene memory (construct, no parameters yet); null
// for an unknown type. attach_to (may be null) gets it as the last entry of its animation list.
// The scene destroys it.
VORN_API vornAnimation* vorn_animation_new(vornScene* scene, const char* type, const char* name,
                                           vornGroup_item* attach_to);
// Writes a parameter into the animation as a scene statement would; false after a warning when
// the name is unknown or the value does not fit.
VORN_API bool vorn_animation_parameter_set(vornScene* scene, vornAnimation* animation, const char* name,
                                           int type, const void* value);

// The first entry of an item's animation list (an object's or instance's list, a group's
// children, a camera's list); entries of other kinds in a group's list are to be skipped.
VORN_API vornGroup_item* vorn_item_animation_list(const vornGroup_item* item);
VORN_API bool vorn_item_is_animation_entry(const vornGroup_item* item);

// Places the items (mask bit 1) and cameras (mask bit 2) where their animations put them at the
// time, and (mask bit 4; 255 = all) writes the values of the animations given inside shader
// blocks into the parameters they name, setting such a shader up again when it was set up. An
// item's fade and a deformation's progress are kept on the items (vornGroup_item). Every evaluation starts
// from the base placements, so two evaluations at one time give the same placements. False without a scene.
VORN_API bool vorn_animation_eval(vornScene* scene, double time, int mask);

// The world transform of the item at the time, composed from its parents' and its own
// animations (the entries before `asking`'s own entry only, when asking sits in the item's
// list). Cycles end at the animation being evaluated; chains deeper than 256 items stop with
// a warning.
VORN_API vornMatrix vorn_animation_item_transform(vornScene* scene, vornGroup_item* item, double time,
                                                  const vornAnimation* asking);

// Writes the animation as scene statements (animation_begin ... animation_end).
VORN_API void vorn_output_animation(const vornAnimation* animation, vornScene_api* writer);
