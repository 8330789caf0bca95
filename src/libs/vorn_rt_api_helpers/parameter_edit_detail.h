#pragma once
// Pieces shared by the makers and the write-back of parameter edits of shaders, nodes and
// animations (parameter_edits.cpp, parameter_edit_nodes.cpp).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "vorn/rt_api.h"

class rt_thread_state;
struct vornNode;

namespace parameter_edit_detail {

bool is_array(int32_t t);
bool is_shader_array(int32_t t);
bool is_shader_value(int32_t t);
// Bytes per element of the arrays an edit copies; 0 for codes it does not copy.
size_t element_bytes(int32_t t);
bool contains(const char* text, const char* part);
// A private vorn_malloc copy of the bytes (none for null data or no bytes).
std::shared_ptr<void> copy_bytes(const void* data, size_t bytes);
// Reads the entry's value from the parameter at `at` (`size` bytes of the entry's type): a matrix
// into a private copy the value points to, anything else into the value bytes.
void take_value(vornParameter_entry& e, const char* at, int size);
// Gives the entry its own copy of its matrix or array (shader arrays keep the block's list).
void duplicate_storage(vornParameter_entry& e);

// The kind-1 edit of a node a parameter holds; null for a null node.
std::shared_ptr<vornParameter_edit> node_sub_edit(rt_thread_state* state, vornNode* node);
// Writes an edit of kind 0 or 1 back into its animation or node.
void write_back_instance(const vornParameter_edit& edit, vornRay* ray);
// The animation's or node's name for the edit's heading ("" when unknown).
const char* parameter_edit_target_name(const vornParameter_edit& edit);

}  // namespace parameter_edit_detail
