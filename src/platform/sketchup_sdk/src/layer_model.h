#pragma once
// The model behind the SDK handles: what a layer-format model file holds, resolved into objects
// that the handles point at. Objects live in deques so that their addresses stay fixed while the
// model is built.

#include <SketchUpAPI/sketchup.h>

#include <deque>
#include <string>
#include <vector>

namespace sketchup_sdk {

// Calls a model file can ask to fail for one object, so that callers' fallbacks can be tested.
enum fail_call : unsigned {
    fail_layer_visibility = 1u << 0,
    fail_front_material = 1u << 1,
    fail_back_material = 1u << 2,
    fail_material_name = 1u << 3,
    fail_material_color = 1u << 4,
    fail_use_opacity = 1u << 5,
    fail_opacity = 1u << 6,
};

struct layer {
    std::string name;
    bool visible = true;
    unsigned fail = 0;
};

struct material {
    std::string name;
    bool has_color = false;
    SUColor color{204, 204, 204, 255};
    bool use_opacity = false;
    double opacity = 1.0;
    unsigned fail = 0;
};

// What faces, groups and instances share: the drawing element.
struct element {
    bool hidden = false;
    const layer* on_layer = nullptr;
};

struct entities;

struct face : element {
    std::vector<SUPoint3D> outer_loop;  // inches
    const material* front = nullptr;
    const material* back = nullptr;
    unsigned fail = 0;
};

struct group : element {
    SUTransformation transform{};
    entities* children = nullptr;
};

struct definition {
    std::string name;
    entities* children = nullptr;
};

struct instance : element {
    SUTransformation transform{};
    definition* of = nullptr;
};

struct entities {
    std::vector<instance*> instances;
    std::vector<group*> groups;
    std::vector<face*> faces;
};

struct model {
    std::deque<layer> layers;
    std::deque<material> materials;
    std::deque<face> faces;
    std::deque<group> groups;
    std::deque<instance> instances;
    std::deque<definition> definitions;
    std::deque<entities> lists;
    entities* root = nullptr;
};

// Limits on what a model file may ask for, so that a damaged or hostile file fails the load
// instead of exhausting memory or the stack.
inline constexpr std::size_t max_file_bytes = 256u << 20;
inline constexpr std::size_t max_loop_points = 4096;
inline constexpr double max_coordinate = 1e9;       // inches
inline constexpr int max_nesting = 64;              // groups and instances inside each other
inline constexpr double max_expanded_points = 1e7;  // loop points with every instance placed

// Reads a model file. false with `error` set when it cannot be used; `code` then says how the
// load call answers.
bool read_model_file(const char* path, model& out, SUResult& code, std::string& error);

}  // namespace sketchup_sdk
