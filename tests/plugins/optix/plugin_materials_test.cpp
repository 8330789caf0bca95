// The material table and the scene instances of the plug-in's back end through the real core: a
// scene text whose materials use the core's own shaders and shaders of a test plug-in that hand
// over GPU programs, on objects, a copy, a hidden object and a group.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gpu_geometry.h"
#include "gpu_instances.h"
#include "optix_context.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "solmere_cuda/cuda_sim.h"
#include "solmere_test_paths.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/plugin.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

namespace {

namespace fs = std::filesystem;
using optix_test::MB;

// The program manager as far as these shaders need it: supplied programs become known under
// the shader's name with their kind; the media and the empty programs are known from the start.
class Programs final : public vornGPU_program_source {
public:
    Programs() {
        for (const char* n : {"glass_medium", "glass_solid_medium", "homogeneous_medium"}) add(n, 2);
        add("empty", 0);
        add("empty_texture", 1);
    }
    int32_t add(const std::string& name, int32_t kind) {
        const int32_t i = static_cast<int32_t>(kinds.size());
        index[name] = i;
        kinds.push_back(kind);
        return i;
    }
    int32_t findProgram(const char* name) override {
        auto it = index.find(name);
        return it == index.end() ? -1 : it->second;
    }
    bool compileProgram(vornScene*, const char* name, const void* code, uint32_t size,
                        int32_t kind) override {
        texts[name] = std::string(static_cast<const char*>(code), size);
        add(name, kind);
        return true;
    }
    int32_t programKind(int32_t i) const override {
        return i >= 0 && static_cast<size_t>(i) < kinds.size() ? kinds[static_cast<size_t>(i)] : 1;
    }
    bool isTextureProgram(const char* name) const override {
        auto it = index.find(name);
        return it != index.end() && kinds[static_cast<size_t>(it->second)] == 1;
    }
    std::map<std::string, int32_t> index;
    std::vector<int32_t> kinds;
    std::map<std::string, std::string> texts;
};

std::vector<unsigned char> readBack(uint64_t pointer) {
    auto* p = reinterpret_cast<const void*>(pointer);
    std::vector<unsigned char> bytes(cuda_sim::bytesAfter(p));
    if (!bytes.empty()) cudaMemcpy(bytes.data(), p, bytes.size(), cudaMemcpyDeviceToHost);
    return bytes;
}
template <class T>
T at(const std::vector<unsigned char>& b, size_t offset) {
    T v{};
    if (offset + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + offset, sizeof(T));
    return v;
}

// Writes the scene as text: materials of the core's own shaders ("vorn_mesh_light", and
// "vorn_fade" feeding a generic shader's colour) and of the test plug-in's shaders.
void writeScene(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    vornScene_api* w = vorn_scene_api_file2(f, true, nullptr);
    ASSERT_NE(w, nullptr);
    auto material = [&](const char* name, int shader) {
        w->material_begin(name, false);
        w->material_shader_id(1, shader);
        w->material_end();
    };
    const int fade = w->shader_new("vorn_fade");
    w->shader_end();
    const int generic = w->shader_new("gpu_generic");
    w->parameter("diffuse", VORN_TYPE_SHADER_ID, &fade);
    w->shader_end();
    material("generic", generic);
    const int lamp = w->shader_new("vorn_mesh_light");
    w->shader_end();
    material("lamp", lamp);
    const int glass = w->shader_new("gpu_glass");
    w->shader_end();
    material("glass", glass);
    const int plain = w->shader_new("gpu_generic");
    w->shader_end();
    const int composite = w->shader_new("vorn_composite");
    w->parameter("first", VORN_TYPE_SHADER_ID, &plain);
    w->parameter("second", VORN_TYPE_SHADER_ID, &glass);
    w->shader_end();
    material("mix", composite);
    // One object per material, in table order, a copy of the first, a hidden one and a group.
    vorn_test::quad(*w, "box", "generic", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    vorn_test::quad(*w, "lamp_panel", "lamp", {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2});
    w->group_begin("parts", true);
    vorn_test::quad(*w, "pane", "glass", {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
    w->group_end();
    vorn_test::quad(*w, "blend", "mix", {0, 0, 3}, {1, 0, 3}, {1, 1, 3}, {0, 1, 3});
    w->object_begin("copy", true);
    w->geometry_begin("instance");
    const char* source = "box";
    w->parameter("source", VORN_TYPE_STRING, &source);
    w->geometry_end();
    w->material_use("generic");
    w->translate(4, 0, 0);
    w->object_end();
    vorn_test::quad(*w, "unseen", "generic", {0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5});
    w->end_scene();
    delete w;
    std::fclose(f);
}

TEST(OptixPluginMaterials, TableLoadsTheScenesMaterials) {
    optix_test::SimDevices devices({{"Sim A", 1000 * MB}});
    optix_test::OptixSim library;
    vorn_test::Session session({"vornbsdf.so"});
    ASSERT_TRUE(session.loaded);
    const std::string folder = std::string(SOLMERE_BIN_DIR) + "/../test_bin/optix_plugin";
    vorn_set_program_folder(folder.c_str());
    ASSERT_TRUE(session.render->load_plugin("vornoptix.so"));
    vorn_set_program_folder((std::string(SOLMERE_BIN_DIR) + "/../test_bin").c_str());
    ASSERT_TRUE(session.render->load_plugin("vornoptix_test_shaders.so"));
    vorn_set_program_folder(nullptr);
    void* handle = dlopen((folder + "/vornoptix.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto setLibrary = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "vorn_optix_test_set_library"));
    dlclose(handle);
    ASSERT_NE(setLibrary, nullptr);
    setLibrary(optix_test::simLibraryPath().c_str());

    const fs::path path =
        fs::temp_directory_path() / ("vorn_gpu_materials_" + std::to_string(::getpid()) + ".mzl");
    writeScene(path);
    ASSERT_TRUE(session.render->parse(path.c_str(), 0, false, nullptr)) << session.render->last_error();
    fs::remove(path);
    vornScene* scene = session.scene();
    // Hidden by its flags: neither collected nor its material's user.
    vorn_object_find(scene, "unseen")->flags |= VORN_OBJECT_HIDDEN;

    std::vector<uint32_t> ids;
    for (const char* name : {"generic", "lamp", "glass", "mix"}) {
        vornMaterial* m = vorn_material_find(scene, name);
        ASSERT_NE(m, nullptr) << name;
        ids.push_back(static_cast<uint32_t>(m->id));
    }
    vornGPU_render* backend = vorn_get_gpu_render_factory(scene)->create(scene, "optix");
    ASSERT_NE(backend, nullptr);
    auto* context = static_cast<vornOptix*>(backend);
    Programs programs;
    context->set_store_sources(&programs, nullptr);
    // The camera carries the generic material: the block names its record and its program.
    vornCamera_state& camera = *vorn_camera_state(scene);
    camera.material_flag = 1;
    camera.material = vorn_material_find(scene, "generic");
    backend->init(scene);
    ASSERT_EQ(backend->status(), 1u);
    EXPECT_EQ(context->params().camera_record, context->store()->recordPointer(ids[0]));
    EXPECT_EQ(context->params().camera_program, programs.index.at("gpu_generic"));
    EXPECT_EQ(programs.texts.at("gpu_generic"), "generic test program");

    // Every material's main record in its slot, with the header as built.
    struct Expected {
        const char* program;
        uint32_t layout;
        size_t size;
    } expected[] = {{"gpu_generic", 1u | (48u << 16), 16 + 16 + 48},
                    {"empty", 0, 36},
                    {"gpu_glass", 0, 16 + 96},
                    {"vorn_composite", 0, 52}};
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::vector<unsigned char> r = readBack(context->store()->recordPointer(ids[i]));
        ASSERT_EQ(r.size(), expected[i].size) << i;
        EXPECT_EQ(at<int32_t>(r, 0), programs.index.at(expected[i].program)) << i;
        EXPECT_EQ(at<uint32_t>(r, 4), expected[i].layout) << i;
        EXPECT_EQ(at<uint32_t>(r, 8), 0x10u) << i;  // material programs all
        EXPECT_EQ(at<int32_t>(r, 12), static_cast<int32_t>(i)) << i;
    }
    // The glass has its medium in its entry and in its block; inside the composite (slot -1) it
    // notes none in the composite's entry.
    const auto& entries = context->materials()->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].medium_name, "glass_medium");
    const std::vector<unsigned char> glass = readBack(context->store()->recordPointer(ids[2]));
    EXPECT_EQ(at<uint64_t>(glass, 16 + 56), entries[2].medium);
    EXPECT_EQ(at<uint64_t>(glass, 16 + 64), 0u);  // clear second colour and ratio 1: one medium
    EXPECT_EQ(entries[0].medium, 0u);
    EXPECT_EQ(entries[3].medium, 0u);
    // The generic shader's sub-shader table holds the record of the core's fade: the empty one.
    const std::vector<unsigned char> generic = readBack(context->store()->recordPointer(ids[0]));
    EXPECT_EQ(at<int32_t>(readBack(at<uint64_t>(generic, 16)), 0), programs.index.at("empty"));

    // The core's own shaders have no GPU programs: each reported once.
    const auto& reported = vorn_get_error_info(scene)->shaders_without_program;
    std::set<std::string> names;
    for (const auto& [material, shader] : reported) names.insert(vorn_shader_name(shader));
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(names, (std::set<std::string>{"vorn_fade", "vorn_mesh_light"}));

    // The scene's instances, read back from the device: the copy shares the box's one record.
    vornGPU_instances& instances = *context->instances();
    ASSERT_EQ(instances.object_count(), 5u);
    vornGPU_geometry& store = *context->memory();
    EXPECT_EQ(store.triangles.size(), 4u);
    // (The back end's code lives in the plug-in: only its inline members are reached from here.)
    auto meshOf = [&](vornObject* o) -> const vornGPU_triangle* {
        auto it = store.triangleIndex.find(static_cast<uint32_t>(o->source(1)->id));
        return it == store.triangleIndex.end() ? nullptr : store.triangles[it->second].get();
    };
    auto slotOf = [&](const vornObject* o) {
        const auto& entries = context->materials()->entries();
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].id == static_cast<uint32_t>(o->material->id)) return static_cast<uint32_t>(k);
        return ~0u;
    };
    vornObject* box = vorn_object_find(scene, "box");
    const vornGPU_triangle* boxMesh = meshOf(box);
    ASSERT_NE(boxMesh, nullptr);
    EXPECT_EQ(boxMesh->refCount, 2u);
    const vornGPU_scene& params = context->params();
    EXPECT_NE(params.top_handle, 0u);
    EXPECT_EQ(params.object_count, 5u);
    const std::vector<unsigned char> raw =
        readBack(reinterpret_cast<uint64_t>(instances.instanceBuffer()->data));
    ASSERT_EQ(raw.size(), 5u * 80);
    const char* order[5] = {"box", "lamp_panel", "pane", "blend", "copy"};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(order[i]);
        vornObject* o = vorn_object_find(scene, order[i]);
        EXPECT_EQ(instances.objects()[i], o);
        const OptixInstance inst = at<OptixInstance>(raw, 80 * i);
        EXPECT_EQ(inst.instanceId, i);
        EXPECT_EQ(inst.visibilityMask, 1u);
        EXPECT_EQ(inst.flags, 5u);
        EXPECT_EQ(inst.sbtOffset, 5u * slotOf(o));
        ASSERT_NE(meshOf(o), nullptr);
        EXPECT_EQ(inst.traversableHandle, meshOf(o)->handles->handles[0]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(inst.transform[4 * r + c], float(o->transform.e[4 * c + r]));
    }
    EXPECT_EQ(at<OptixInstance>(raw, 0).traversableHandle, at<OptixInstance>(raw, 4 * 80).traversableHandle);
    // Object records: the device's pointers, the material records and the panel's world area.
    const std::vector<unsigned char> records = readBack(params.objects);
    ASSERT_EQ(records.size(), 5u * sizeof(vornGPU_object));
    const vornGPU_object r0 = at<vornGPU_object>(records, 0);
    EXPECT_EQ(r0.vertices, reinterpret_cast<uint64_t>(boxMesh->vertices->buffers[0]->data));
    EXPECT_EQ(r0.material, context->store()->recordPointer(ids[0]));
    EXPECT_FLOAT_EQ(at<vornGPU_object>(records, sizeof(vornGPU_object)).light, 4.0f);
    EXPECT_EQ(at<vornGPU_object>(records, 4 * sizeof(vornGPU_object)).vertices, r0.vertices);

    backend->exit(scene);
    vorn_get_gpu_render_factory(scene)->destroy(backend);
}

}  // namespace
