#pragma once
// Brush nodes of the 3D painter: a brush is a tree of scene nodes (the brush node, its colour
// and basic nodes, and small value nodes below them) defined through the scene API's node
// statements. The node types and their parameter tables are the core's; clients reach the values
// through parameter edits of the nodes (vornRT_api slots 83 to 85).
//
// Type names:
//   "vorn.painter.stamp.float.solid01"        value (0..1)
//   "vorn.painter.stamp.float.solid01jitter"  value (0..1), jitter
//   "vorn.painter.stamp.float.solidjitter"    value, jitter
//   "vorn.painter.stamp.stencil.image"        filepath
//   "vorn.painter.stamp.color.image"          filepath
//   "vorn.painter.stamp.color.shader"         color, texture (node), shader, selection
//   "vorn.painter.stamp.basic.default"        rotation, rotation_jitter, size_px (node),
//       size_world (node), spacing_px, spacing_world, spacing_percent, flow (node), alpha (node),
//       hardness, opacity, directional, stencil (node), stencil_use_alpha, camera_projection,
//       draw_on_plane, adaptive_spacing, space, mode
//   "vorn.painter.stamp.brush"                color (node), basic (node)

#include <cstdint>

#include "vorn/node.h"
#include "vorn/types.h"

namespace vorn::painter {

// Base of the brush node classes: the values follow the base in table order. A switch takes
// the four bytes of the core's boolean parameters (its first byte holds the value).
struct VORN_API vornStamp_node : public vornNode {
    explicit vornStamp_node(const vornNode_type* type = nullptr) : vornNode(type) {}
    void assign_type(const vornNode_type* type) { type_ = type; }
};

struct VORN_API vornStamp_float_solid01 : public vornStamp_node {
    float value = 1.0f;
};

struct VORN_API vornStamp_float_jitter : public vornStamp_node {
    float value = 1.0f;
    float jitter = 0.0f;
};

struct VORN_API vornStamp_image : public vornStamp_node {
    const char* filepath = nullptr;  // scene memory; null for none
};

struct VORN_API vornStamp_color_shader : public vornStamp_node {
    float color[3] = {1.0f, 1.0f, 1.0f};
    vornNode* texture = nullptr;
    vornShader* shader = nullptr;
    int32_t selection = 0;  // 0 solid colour, 1 texture, 2 shader
};

struct VORN_API vornStamp_basic : public vornStamp_node {
    float rotation = 0.0f;
    float rotation_jitter = 0.0f;
    vornNode* size_px = nullptr;
    vornNode* size_world = nullptr;
    float spacing_px = 1.0f;
    float spacing_world = 0.01f;
    float spacing_percent = 10.0f;
    vornNode* flow = nullptr;
    vornNode* alpha = nullptr;
    float hardness = 0.6f;
    float opacity = 1.0f;
    alignas(4) bool directional = false;
    vornNode* stencil = nullptr;
    alignas(4) bool stencil_use_alpha = false;
    alignas(4) bool camera_projection = false;
    alignas(4) bool draw_on_plane = false;
    alignas(4) bool adaptive_spacing = false;
    int32_t space = 0;  // 0 scene units, 1 pixels
    int32_t mode = 0;   // 0 stroke, 1 stamp
};

// The root of a brush.
class VORN_API vornBrush_node : public vornStamp_node {
public:
    vornNode* color = nullptr;
    vornNode* basic = nullptr;
};

}  // namespace vorn::painter

// The registered node type of that name; null for an unknown name.
VORN_API const vornNode_type* vorn_node_type_find(const char* name);

// The scene's definition interface for node statements (node_begin, parameter, node_end); it
// belongs to the scene. Nodes defined through it live as long as the scene.
VORN_API vornScene_api* vorn_get_scene_api(const vornScene& scene);
