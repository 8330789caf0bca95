#pragma once
// Making and applying parameter edits (vornParameter_edit) of the real-time session.

#include "vorn/rt_api.h"

class rt_thread_state;

// True when the code is one whose parameters an edit carries (shader edits also take any code
// with the shader bit).
bool parameter_edit_type_editable(int32_t type, bool shader_edit);

// A new edit of kind 2 over the shader's parameters and sub-shaders; null for a null shader.
vornParameter_edit* parameter_edit_for_shader(rt_thread_state* state, vornMaterial* material,
                                              vornShader* shader);

bool is_light_shader(const vornShader* shader);
bool is_cutaway_shader(const vornShader* shader);

// Applies a shader edit to its material on the render thread: shader kind 1 replaces the surface
// shader, 6 the geometry shader, others only write back. Returns whether the rendering must
// restart (or changed is set); changed tells that the material's character changed (light or
// cut-away).
bool apply_material_edit(rt_thread_state* state, vornRay* ray, vornParameter_edit* edit, int shader_kind,
                         bool& changed);

class vornAnimation;
struct vornNode;

// A new edit of kind 0 over the animation's parameters, as its type object (operation 5)
// describes them; null without an animation or a type object.
vornParameter_edit* parameter_edit_for_animation(rt_thread_state* state, vornAnimation* animation);

// A new edit of kind 1 over the parameters of the node's type; null without a node, a type or an
// installer. A shader handed in as a node gets a shader edit (kind 2, no material).
vornParameter_edit* parameter_edit_for_node(rt_thread_state* state, vornNode* node);
