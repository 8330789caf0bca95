#pragma once
// "node_float" and "node_color": the value for the time of one parameter of a scene node (a
// material or light setting); the core writes it into the parameter get_node_parameter names.

#include "animation_type.h"

namespace vornanim {

class NodeFloat final : public AnimationType {
public:
    NodeFloat() { duration = 5.0f; }
    float from = 0.0f;
    float to = 1.0f;
    char* parameter = nullptr;
    VORNANIM_TYPE_STATE
    int32_t ease = 0;  // not in the table: the value runs linearly
    vornArray<float> keys_p;
    char* keys_t = nullptr;

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 6; }
    const char* get_node_parameter() const override { return parameter; }
    void build_step() {}
};

class NodeColor final : public AnimationType {
public:
    NodeColor() { duration = 5.0f; }
    float from[3] = {0.0f, 0.0f, 0.0f};
    float to[3] = {1.0f, 1.0f, 1.0f};
    char* parameter = nullptr;
    VORNANIM_TYPE_STATE
    int32_t ease = 0;
    vornArray<float> keys_p;
    char* keys_t = nullptr;

    bool evaluate(vornScene* scene, vornAnimation_parameters* params, const void* context) override;
    int kind() const override { return 6; }
    const char* get_node_parameter() const override { return parameter; }
    void build_step() {}
};

const vornInstaller* node_float_installer();
const vornInstaller* node_color_installer();

}  // namespace vornanim
