#pragma once
// Shared by the simulation tests: a recording scene-definition interface, stand-in shader and
// output installers for types the daylight plug-ins define, a hand-made model, message capture
// and a core session.

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "export_model.h"
#include "product_model.h"
#include "scene.h"
#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace sim_test {

// One recorded parameter or array.
struct Param {
    std::string block;  // e.g. "shader cie2003_sky", "options", "camera inside", "image"
    std::string name;
    int type = 0;
    std::vector<double> values;  // numbers of the value (all elements for arrays)
    std::string text;            // string values
    int shader = -1;             // fake shader number for shader references
    long count = 0;              // elements of an array
};

// Records statements as lines and parameters as records. shader_current() hands out fake
// shader addresses that are only compared, never used.
class Recorder : public vornScene_api {
public:
    std::vector<std::string> lines;
    std::vector<Param> params;

    const Param* find(const std::string& block, const std::string& name) const;
    std::vector<const Param*> all(const std::string& block, const std::string& name) const;
    int count(const std::string& line) const;
    int count_prefix(const std::string& prefix) const;
    int index_of(const std::string& line, int from = 0) const;  // -1 when absent
    int fake_number(const vornShader* s) const;
    std::string joined_text() const;  // all text() lines in order

    void end_scene() override { lines.push_back("end_scene"); }
    void group_begin(const char* n, bool) override { open("group " + std::string(n)); }
    void group_end() override { close("group_end"); }
    void object_begin(const char* n, bool) override { open("object " + std::string(n)); }
    void object_end() override { close("object_end"); }
    void geometry_begin(const char* t) override { open("geometry " + std::string(t)); }
    void geometry_end() override { close("geometry_end"); }
    void module_begin(const char* f) override { open("module " + std::string(f)); }
    void module_end() override { close("module_end"); }
    void options_begin() override { open("options"); }
    void options_end() override { close("options_end"); }
    void camera_begin(const char* n) override { open("camera " + std::string(n)); }
    void camera_end() override { close("camera_end"); }
    void image_begin() override { open("image"); }
    void image_end() override { close("image_end"); }
    bool output_begin(const char* n, const char* d, const char* c) override {
        open("output " + std::string(n) + " " + d + " " + c);
        return true;
    }
    void output_end() override { close("output_end"); }
    void accel_begin(const char* t) override { open("accel " + std::string(t)); }
    void accel_end() override { close("accel_end"); }
    void rotate(double x, double y, double z) override;
    void translate(double x, double y, double z) override;
    void transform(const vornMatrix& m) override;
    void material_begin(const char* n, bool) override { open("material " + std::string(n)); }
    void material_end() override { close("material_end"); }
    void material_use(const char* n) override { lines.push_back("material_use " + std::string(n)); }
    void material_shader(int kind, vornShader* s) override;
    void material_shader_id(int kind, int id) override;
    bool shader_begin(int, const char* type) override;
    bool shader_define(const char* type, int id) override;
    vornShader* shader_current() override;
    void shader_end() override { close("shader_end"); }
    void parameter(const char* name, int type, const void* value) override;
    void array_begin(const char* name) override;
    void array_element(int type, const void* value) override;
    void array_end() override;
    void attribute(const char* k, const char* v) override {
        lines.push_back("attribute " + std::string(k) + "=" + v);
    }
    void text(const char* line) override { lines.push_back("text " + std::string(line)); }

    std::vector<vornMatrix> transforms;

private:
    void open(const std::string& label) {
        lines.push_back(label);
        stack_.push_back(label);
    }
    void close(const std::string& label) {
        lines.push_back(label);
        if (!stack_.empty()) stack_.pop_back();
    }
    std::string block() const;
    std::vector<std::string> stack_;
    std::deque<long> fakes_;
    int current_fake_ = -1;
    Param array_;
};

using vorn_test::MessageCapture;
using vorn_test::Session;

// Registers stand-ins for the shader types the daylight and material plug-ins provide, with their
// parameter tables, the program's own shaders and an output driver "glgui".
void register_stand_ins(vornScene* scene);
// A "discretized_uniform_sky" stand-in without the "use_custom_ground_patch_illum" parameter.
void register_incomplete_uniform_sky(vornScene* scene);

// A hand-made model: triangle lists, furniture and imported materials set by the test.
class TestGeometry : public render::ModelGeometrySource {
public:
    render::TriangleList floor, ceiling, outer_walls, inner_walls, roof, overhang;
    render::TriangleList roof_windows_glass, outer_wall_windows, door_frames;
    std::vector<render::TriangleList> custom_objects;
    struct Furniture {
        render::FurnitureView view;
        std::unique_ptr<product_model> model;
    };
    std::vector<Furniture> furniture_items;
    struct Imported {
        std::string name;
        bool zone = false;
        render::TriangleList triangles;
    };
    std::vector<Imported> imported;
    int unit = 0;
    float ground[3] = {0.2f, 0.3f, 0.4f};
    // Grey diffuse reflectance per house surface; a negative entry keeps 0.1 x (surface + 1).
    float reflectance[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float glass_transmittance = 0.8f;
    int builds = 0;

    void build_house_mesh() override { ++builds; }
    render::HouseMeshView house_mesh() const override;
    int define_surface_material(vornScene_api& api, render::HouseSurface surface) override;
    int define_glass(vornScene_api& api, render::HouseGlass glass) override;
    std::size_t furniture_count() const override { return furniture_items.size(); }
    render::FurnitureView furniture(std::size_t i) override { return furniture_items[i].view; }
    int imported_length_unit() const override { return unit; }
    std::size_t imported_material_count() const override { return imported.size(); }
    std::string imported_material_name(std::size_t i) const override { return imported[i].name; }
    bool imported_material_is_zone(std::size_t i) const override { return imported[i].zone; }
    const render::TriangleList& imported_triangles(std::size_t i) const override {
        return imported[i].triangles;
    }
    int define_imported_material(vornScene_api& api, std::size_t i) override;
    void exterior_ground_colour(float out[3]) const override {
        for (int k = 0; k < 3; ++k) out[k] = ground[k];
    }

    // A furniture item whose product has one group with the given sub-mesh materials, each one
    // triangle.
    void add_furniture(const std::vector<std::string>& materials, float x, float y, float z, float rotation);
};

// Two triangles of an axis-aligned rectangle at height z.
render::TriangleList rectangle(double x0, double y0, double x1, double y1, double z);

// A small house: a 4 m x 3 m floor, four walls 2.5 m high, a window, a flat roof and a ceiling.
void fill_small_house(TestGeometry& g);

// Whether a thread other than the caller could take the house geometry lock now.
bool house_lock_free_elsewhere();

}  // namespace sim_test
