#pragma once
// Doubles for the material conversion tests: a program manager and a texture manager that know
// the names a test gives them, test shaders whose GPU answer a test sets, and device read-back.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gpu_material_table.h"
#include "gpu_resources.h"
#include "sim_devices.h"
#include "solmere_cuda/cuda_sim.h"
#include "vorn/gpu.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace optix_test {

class Programs final : public vornGPU_program_source {
public:
    // Knows the name as a program of the kind (texture names also answer isTextureProgram).
    int32_t add(const std::string& name, int32_t kind) {
        const int32_t i = static_cast<int32_t>(index.size()) + 10;
        index[name] = i;
        kinds[i] = kind;
        return i;
    }
    int32_t of(const std::string& name) const {
        auto it = index.find(name);
        return it == index.end() ? -1 : it->second;
    }
    int32_t findProgram(const char* name) override { return of(name); }
    bool compileProgram(vornScene*, const char* name, const void*, uint32_t, int32_t kind) override {
        compiled.push_back(name);
        if (!compileSucceeds) return false;
        add(name, kind);
        return true;
    }
    int32_t programKind(int32_t i) const override {
        auto it = kinds.find(i);
        return it == kinds.end() ? 1 : it->second;
    }
    bool isTextureProgram(const char* name) const override {
        if (textureNames.count(name)) return true;
        auto it = index.find(name);
        return it != index.end() && kinds.at(it->second) == 1;
    }
    std::map<std::string, int32_t> index;
    std::map<int32_t, int32_t> kinds;
    std::vector<std::string> compiled;
    std::set<std::string> textureNames;  // texture programs that cannot be found
    bool compileSucceeds = true;
};

class Texture final : public vornGPU_texture_record {
public:
    explicit Texture(uint64_t h) : handle_(h) {}
    void useBy(uint32_t material) override { users.insert(material); }
    uint64_t handle() override { return handle_; }
    std::set<uint32_t> users;

private:
    uint64_t handle_;
};

class Textures final : public vornGPU_texture_source {
public:
    // Textures that loading finds.
    std::map<std::string, uint64_t> files;
    std::map<std::string, Texture> loaded;
    std::vector<uint32_t> dropped;
    std::vector<std::string> volumes;
    bool loadTexture(vornScene*, const char* name) override {
        if (loaded.count(name)) return true;
        auto it = files.find(name);
        if (it == files.end()) return false;
        loaded.emplace(name, Texture(it->second));
        return true;
    }
    bool createVolumeTexture(vornScene*, const char* name, const float*, int w, int h, int d) override {
        volumes.push_back(std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                          std::to_string(d));
        loaded.emplace(name, Texture(0x7000 + volumes.size()));
        return true;
    }
    void dropTextureUses(uint32_t material) override { dropped.push_back(material); }
    vornGPU_texture_record* findTexture(const char* name) override {
        auto it = loaded.find(name);
        return it == loaded.end() ? nullptr : &it->second;
    }
};

class Marks final : public vornGPU_object_marks {
public:
    void clearMarkedObjects() override { ids.clear(), ++clears; }
    void markObject(int32_t id) override { ids.push_back(id); }
    std::vector<int32_t> ids;
    int clears = 0;
};

// What a test shader answers when asked for its GPU form.
struct Answer {
    bool answers = true;
    std::vector<unsigned char> block;
    int32_t flags = 0;
    std::string code;            // program text; empty: no program
    vornShader* data = nullptr;  // an answer whose data is a shader (the label)
};
inline Answer blockAnswer(std::vector<unsigned char> block, int32_t flags, std::string code = {}) {
    Answer a;
    a.block = std::move(block);
    a.flags = flags;
    a.code = std::move(code);
    return a;
}
inline std::map<const vornShader*, Answer>& answers() {
    static std::map<const vornShader*, Answer> a;
    return a;
}

// A shader of many names: its values are read by reflection, its GPU answer comes from answers().
class TestShader : public vornShader {
public:
    unsigned char values[512] = {};
    int gpu_program(vornGPU_shader* out, const vornScene&) override {
        auto it = answers().find(this);
        if (it == answers().end() || !it->second.answers) return 0;
        const Answer& a = it->second;
        if (a.data) {
            out->parameters = a.data;
            out->kind = a.flags;
        } else {
            void* block = a.block.empty() ? nullptr : vorn_malloc(a.block.size());
            if (block) std::memcpy(block, a.block.data(), a.block.size());
            out->parameters = block;
            out->parameters_size = static_cast<uint32_t>(a.block.size());
            out->kind = a.flags | (block ? 1 : 0);
        }
        out->program = a.code.empty() ? nullptr : a.code.data();
        out->program_length = static_cast<uint32_t>(a.code.size());
        return 1;
    }
    // Kind 0: the value of "color" (animations).
    bool info(vornRay*, int query, void* answer) override {
        if (query != 0) return false;
        const int i = vorn_shader_parameter_find(this, "color");
        const void* v = i < 0 ? nullptr : vorn_shader_parameter_value(this, i, VORN_TYPE_COLOR);
        if (!v) return false;
        std::memcpy(answer, v, 12);
        return true;
    }
};

template <class T>
class TestInstaller final : public vornInstaller {
public:
    TestInstaller(const vornParameter_info* table, int result) : table_(table), result_(result) {}
    size_t instance_size() const override { return sizeof(T); }
    void* construct(vornScene*, void* memory) const override { return new (memory) T(); }
    const vornParameter_info* parameter_info() const override { return table_; }
    int return_type() const override { return result_; }

private:
    const vornParameter_info* table_;
    int result_;
};

// "link" comes first, so a converted link lands at block offset 0.
inline const vornParameter_info kTestTable[] = {{VORN_TYPE_SHADER, "link"},
                                                {VORN_TYPE_COLOR, "diffuse"},
                                                {VORN_TYPE_COLOR, "color"},
                                                {VORN_TYPE_STRING, "texture"},
                                                {VORN_TYPE_STRING, "texture2"},
                                                {VORN_TYPE_STRING, "matcap"},
                                                {VORN_TYPE_INT, "project"},
                                                {VORN_TYPE_FLOAT, "contrast"},
                                                {VORN_TYPE_FLOAT, "color_scale"},
                                                {VORN_TYPE_FLOAT, "color_density"},
                                                {VORN_TYPE_SHADER, "bump_1"},
                                                {VORN_TYPE_SHADER, "bump_2"},
                                                {VORN_TYPE_FLOAT, "roughness"},
                                                {VORN_TYPE_SHADER, "density_multiplier"},
                                                {}};
inline const vornParameter_info kTiledTable[] = {{VORN_TYPE_ARRAY | VORN_TYPE_STRING, "textures"},
                                                 {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "tileu"},
                                                 {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "tilev"},
                                                 {}};

inline void registerTestShaders(vornScene* scene) {
    static const TestInstaller<TestShader> plain(kTestTable, VORN_TYPE_COLOR);
    static const TestInstaller<TestShader> rgba(kTestTable, VORN_TYPE_COLOR_ALPHA);
    static const TestInstaller<TestShader> tiled(kTiledTable, VORN_TYPE_COLOR);
    for (const char* name : {"gpu_test", "gpu_other", "texture_rgb", "vorn_composite", "vorn_mesh_light",
                             "vorn_volume", "animation_float", "animation_color", "vorn_multilayer_thinfilm",
                             "edgeshader_disabled", "no_program", "vorn_label", "vorn_cutaway",
                             "vorn_bumpmap_add", "matcap", "vorn_real_cloth", "bsdf_axf_volumetric"})
        vorn_register_shader(scene, name, &plain);
    vorn_register_shader(scene, "gpu_rgba", &rgba);
    vorn_register_shader(scene, "vorn_tiled_texturemap", &tiled);
}

// Reads device memory back: the whole allocation the pointer starts.
inline std::vector<unsigned char> readBack(uint64_t pointer) {
    auto* p = reinterpret_cast<const void*>(pointer);
    std::vector<unsigned char> bytes(cuda_sim::bytesAfter(p));
    if (!bytes.empty()) cudaMemcpy(bytes.data(), p, bytes.size(), cudaMemcpyDeviceToHost);
    return bytes;
}
template <class T>
void put(std::vector<unsigned char>& block, size_t offset, const T& v) {
    std::memcpy(block.data() + offset, &v, sizeof v);
}
template <class T>
T at(const std::vector<unsigned char>& bytes, size_t offset) {
    T v{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}
inline std::vector<unsigned char> blockOf(std::initializer_list<std::pair<size_t, float>> floats,
                                          size_t size) {
    std::vector<unsigned char> b(size, 0);
    for (const auto& [offset, value] : floats) std::memcpy(b.data() + offset, &value, 4);
    return b;
}

// A scene with the test shaders, one device, a store over the doubles and a table over it.
struct Conversion {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    vorn_test::Session session;
    vornGPU_status status = VORN_GPU_READY;
    Programs programs;
    Textures textures;
    Marks marks;
    vornGPU_resources store{&status, nullptr, &marks, &programs, &textures};
    vornGPU_materials table;

    Conversion() {
        registerTestShaders(session.scene());
        for (const char* name : {"matcap", "glass_medium", "glass_solid_medium", "homogeneous_medium",
                                 "heterogeneous_medium", "homogeneous_mc_medium"})
            programs.add(name, name == std::string("matcap") ? 1 : 2);
        programs.add("empty", 0);
        programs.add("empty_texture", 1);
        table.init(session.scene(), 5, nullptr, &store);
    }
    ~Conversion() { answers().clear(); }
    vornScene* scene() { return session.scene(); }
    vornScene_api& api() { return session.api(); }

    // A shader of the type; `values` sets its parameters before it ends.
    template <class F>
    vornShader* shader(const char* type, F values) {
        const int id = api().shader_new(type);
        values(api());
        vornShader* s = api().shader_current();
        api().shader_end();
        return s ? s : vorn_shader_from_id(scene(), id);
    }
    vornShader* shader(const char* type) {
        return shader(type, [](vornScene_api&) {});
    }
    // A material of the surface shader, added to the table; its id.
    uint32_t material(const char* name, vornShader* surface, uint32_t flags = 0) {
        api().material_begin(name, false);
        api().material_shader(1, surface);
        api().material_end();
        vornMaterial* m = vorn_material_find(scene(), name);
        EXPECT_NE(m, nullptr);
        if (!m) return 0;
        m->flags |= flags;
        table.add(static_cast<uint32_t>(m->id), -1);
        return static_cast<uint32_t>(m->id);
    }
};

}  // namespace optix_test
