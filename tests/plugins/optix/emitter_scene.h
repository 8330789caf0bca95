/*
 * Feeds emitter conversion with input whose results can be worked out by hand. ScriptedEmitters
 * builds its gathered entries from the lights vector and then answers the base class's shader
 * queries from that same vector, at the index last given to next_emitter(). The queries therefore
 * depend on next_emitter() being called before those of each emitter. EmitterScene bundles
 * devices, session, launch block and buffers, while EmitterBuffers offers only the buffers to
 * tests that build a scene of their own. Both tie their buffers to a status word and free them in
 * the destructor body, before the members go.
 */
#pragma once
// A started core with a small scene, and an emitter set whose entries and shader answers a test
// scripts (the scene's diffuse shader stands in for every light shader).

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "gpu_emitters.h"
#include "sim_devices.h"
#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace optix_test {

// Gives the same photon on every call and reads neither ray, so differences between samples come
// from the code that scales and weights them.
class ScriptedEmission final : public vornOptix_emission {
public:
    explicit ScriptedEmission(uint32_t f, float colour = 1.0f) : colour_(colour) { flags = f; }
    int emit(vornColor& colour, vornRay&, vornRay& child) override {
        colour = vornColor(colour_);
        child.origin = vornVector(1, 2, 3);
        child.direction = vornVector(0, 0, 1);
        child.normal = vornVector(0, 0, 1);
        child.bsdf_pdf = 0.5f;
        child.emission_pdf = 0.25f;
        return 1;
    }

private:
    float colour_;
};

struct ScriptedLight {
    float power = 1;
    uint32_t flags = 0;
    std::vector<unsigned char> ies;  // starts with its int32 size
    int32_t mesh_entries = -1;       // -1: no mesh block
    vornObject* object = nullptr;
};

class ScriptedEmitters final : public vornOptix_emitters {
public:
    explicit ScriptedEmitters(vornShader* shader) : vornOptix_emitters(0), shader_(shader) {
        // The lights are read when the gather runs, so a test may fill them after construction.
        // The lambda captures this, so the set must stay at the address where it was built.
        set_gather([this](vornRay&, std::vector<vornOptix_emitter_info>& out) {
            for (size_t i = 0; i < lights.size(); ++i) {
                vornOptix_emitter_info e;
                // All entries share one shader, so the shader passed to a query cannot tell the
                // emitters apart; only asked_ can.
                e.shader = shader_;
                e.object = lights[i].object;
                e.emission = std::make_shared<ScriptedEmission>(lights[i].flags);
                out.push_back(e);
            }
            return static_cast<int>(lights.size());
        });
    }
    std::vector<ScriptedLight> lights;
    size_t asked_ = 0;

protected:
    bool query_power(vornRay&, vornShader*, float* power) override {
        *power = lights[asked_].power;
        return true;
    }
    bool is_ies(vornShader*) const override { return !lights[asked_].ies.empty(); }
    const void* query_ies(vornRay&, vornShader*, int32_t* bytes) override {
        // The block carries its own size in its first four bytes. The returned pointer is into the
        // light's vector and holds until that vector changes.
        std::memcpy(bytes, lights[asked_].ies.data(), 4);
        return lights[asked_].ies.data();
    }
    const void* query_mesh(vornRay&, vornShader*, int32_t* bytes) override {
        const ScriptedLight& l = lights[asked_];
        // Null stands for a mesh shader without a sampling block; the byte count is left
        // untouched.
        if (l.mesh_entries < 0) return nullptr;
        // A 16-byte head plus 12 bytes per entry: 5 entries give 76 bytes, 1 entry gives 28. The
        // vector is reused, so the next query overwrites the block and a caller must copy it
        // before then.
        mesh_.resize(static_cast<size_t>(12 * l.mesh_entries + 16));
        std::memcpy(mesh_.data(), &l.mesh_entries, 4);
        *bytes = 12 * l.mesh_entries + 16;
        return mesh_.data();
    }
    void next_emitter(size_t index) override { asked_ = index; }

private:
    vornShader* shader_;
    std::vector<unsigned char> mesh_;
};

// The three device buffers of a conversion (records, IES table, mesh table) on one status word.
struct EmitterBuffers {
    vornGPU_status status = 0;
    vornGPU_buffer b[3];
    // Points into this object's own array, so a copied EmitterBuffers would still refer to the
    // buffers of the original.
    vornGPU_buffer* list[3] = {&b[0], &b[1], &b[2]};
    EmitterBuffers() {
        for (auto& x : b) x.status = &status;
    }
    ~EmitterBuffers() {
        for (auto& x : b) x.free();
    }
};

// A grey quad under a diffuse shader, set up.
struct EmitterScene {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    vorn_test::Session session{"vornbsdf.so"};
    vornShader* diffuse = nullptr;
    vornGPU_status status = 0;
    vornGPU_buffer buffers[3], samples, selected;
    vornGPU_scene params{};

    EmitterScene() {
        vornScene_api& api = session.api();
        api.shader_begin(1, "vorn_diffuse");
        const vornColor c(0.5f);
        api.parameter("diffuse", VORN_TYPE_COLOR, &c);
        // Taken between begin and end, while the shader is still the current one; the material and
        // the scripted emitters both use it.
        diffuse = api.shader_current();
        api.shader_end();
        api.material_begin("grey", false);
        api.material_shader(1, diffuse);
        api.material_end();
        vorn_test::quad(api, "floor", "grey", {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
        api.end_scene();
        session.render->setup(VORN_SETUP_ALL);
        for (vornGPU_buffer* b : {&buffers[0], &buffers[1], &buffers[2], &samples, &selected})
            b->status = &status;
        // Room for 32 samples of 72 bytes, and below for the single selected one.
        samples.resize(2304);
        selected.resize(72);
    }
    ~EmitterScene() {
        for (vornGPU_buffer* b : {&buffers[0], &buffers[1], &buffers[2], &samples, &selected}) b->free();
    }
    vornScene* scene() { return session.scene(); }
    vornGPU_buffer** buffer_list() {
        // Shared by all scenes on a thread and refilled on each call, so a result is good only
        // until another scene asks for its list.
        static thread_local vornGPU_buffer* list[3];
        for (int i = 0; i < 3; ++i) list[i] = &buffers[i];
        return list;
    }
    // Reads a launch-block field by byte offset. Copying avoids alignment and aliasing trouble;
    // offset + sizeof(T) must lie within the block.
    template <class T>
    T at(size_t offset) const {
        T v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(&params) + offset, sizeof(T));
        return v;
    }
};

}  // namespace optix_test
