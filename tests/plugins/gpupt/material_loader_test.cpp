// The path tracer's material loading on a simulated device: its own blocks, progress, the upload
// context's callbacks, the time-dependent materials, the cut-away, releases, and the scene
// updates of the single-device renderer.
#include "material_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gpu_api.h"
#include "gpu_geometry.h"
#include "gpu_records_support.h"
#include "gpu_texture_cache.h"
#include "optix_functions.h"
#include "optix_sim_library.h"
#include "scene_update.h"
#include "single_device_renderer.h"
#include "vorn/image.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using namespace optix_test;
using vorn::gpupt::MaterialLoader;

// Every conversion of a probe shader, with the progress value the scene had at that moment.
struct Conversion {
    const vornShader* shader;
    float progress;
};
std::vector<Conversion>& conversions() {
    static std::vector<Conversion> c;
    return c;
}

class ProbeShader final : public TestShader {
public:
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override {
        conversions().push_back({this, vorn_progress_get(const_cast<vornScene*>(&scene))});
        return TestShader::gpu_program(out, scene);
    }
};

void registerProbe(vornScene* scene) {
    static const TestInstaller<ProbeShader> probe(kTestTable, VORN_TYPE_COLOR);
    registerTestShaders(scene);
    vorn_register_shader(scene, "gpu_probe", &probe);
}

std::multiset<const vornShader*> converted() {
    std::multiset<const vornShader*> s;
    for (const Conversion& c : conversions()) s.insert(c.shader);
    return s;
}

// A loader over a store of test programs and a real texture cache on one simulated device, with
// the upload context wired as a context of this build wires it.
struct Loader {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    vorn_test::Session session;
    vornGPU_status status = VORN_GPU_READY;
    Context device{0};
    vornGPU_geometry memory{&status, nullptr};
    std::unique_ptr<vorn::optix::GpuTextureCache> cache;
    Programs programs;
    Marks marks;
    std::unique_ptr<vornGPU_resources> store;
    vornOptix_gpu_api api;
    MaterialLoader loader;

    Loader() {
        registerProbe(scene());
        memory.addContext(&device);
        cache = std::make_unique<vorn::optix::GpuTextureCache>(&status, &memory);
        cache->addDevice(0);
        store = std::make_unique<vornGPU_resources>(&status, &memory, &marks, &programs, cache.get());
        programs.add("empty", 0);
        programs.add("empty_texture", 1);
        api.attach(scene(), &memory, &status);
        api.set_textures(cache.get());
        api.set_raw_data(&loader);
        loader.init(scene(), 5, &api, store.get());
        conversions().clear();
    }
    ~Loader() {
        loader.clear(scene());
        api.clear();
        cache.reset();
        answers().clear();
        conversions().clear();
    }
    vornScene* scene() { return session.scene(); }
    vornScene_api& sceneApi() { return session.api(); }
    vornShader* shader(const char* type, std::function<void(vornScene_api&)> values = {}) {
        const int id = sceneApi().shader_new(type);
        if (values) values(sceneApi());
        vornShader* s = sceneApi().shader_current();
        sceneApi().shader_end();
        return s ? s : vorn_shader_from_id(scene(), id);
    }
    uint32_t material(const char* name, vornShader* surface, uint32_t flags = 0) {
        sceneApi().material_begin(name, false);
        sceneApi().material_shader(1, surface);
        sceneApi().material_end();
        vornMaterial* m = vorn_material_find(scene(), name);
        EXPECT_NE(m, nullptr);
        if (!m) return 0;
        m->flags |= flags;
        loader.add(static_cast<uint32_t>(m->id), -1);
        return static_cast<uint32_t>(m->id);
    }
    // A material whose surface refers to a shader of its own through "link" (a further block).
    uint32_t linkedMaterial(const char* name, uint32_t flags = 0) {
        if (programs.of("gpu_probe") < 0) programs.add("gpu_probe", 0);
        if (programs.of("gpu_other") < 0) programs.add("gpu_other", 1);
        vornShader* linked = shader("gpu_other");
        vornShader* s = shader("gpu_probe",
                               [&](vornScene_api& a) { a.parameter("link", VORN_TYPE_SHADER_REF, &linked); });
        answers()[s].block.assign(16, 0);
        return material(name, s, flags);
    }
    void loadTexture(const char* name, float value) {
        float pixel[4] = {value, value, value, 1.0f};
        vornImage image;
        image.kind = VORN_IMAGE_FLOAT;
        image.width = image.height = 1;
        image.channels = 4;
        image.data = pixel;
        ASSERT_TRUE(cache->loadImage(nullptr, name, &image));
        image.data = nullptr;
    }
    const std::unordered_set<int>& usersOf(const char* name) {
        static const std::unordered_set<int> none;
        auto* t = cache->find(name);
        return t ? t->users() : none;
    }
};

TEST(GpuptMaterials, FullLoadReportsItsModeAndProgressAfterEachMaterial) {
    Loader f;
    std::vector<vornShader*> surfaces;
    for (const char* name : {"a", "b", "c"}) {
        surfaces.push_back(f.shader("gpu_probe"));
        f.material(name, surfaces.back());
    }
    vorn_progress_set(f.scene(), 0.9f);
    vorn_test::MessageCapture capture;
    vorn_set_verbosity(VORN_MSG_NOTE);  // the mode text is a note
    f.loader.load(f.scene());
    EXPECT_EQ(capture.count("Load GPU materials\n"), 1);
    // Each material sees the progress its predecessor left: 0, 1/3, then 2/3 after the last.
    ASSERT_EQ(conversions().size(), 3u);
    const float seen[3] = {0.9f, 0.0f, 1.0f / 3.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(conversions()[i].shader, surfaces[i]) << i;
        EXPECT_FLOAT_EQ(conversions()[i].progress, seen[i]) << i;
    }
    EXPECT_FLOAT_EQ(vorn_progress_get(f.scene()), 2.0f / 3.0f);
    // Each material's record (the empty material here) lies in its own block, none in the store.
    ASSERT_EQ(f.loader.blocks().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const uint64_t record = f.loader.recordOf(f.loader.entries()[i].id);
        EXPECT_EQ(record, reinterpret_cast<uint64_t>(f.loader.blocks()[i].buffer.address)) << i;
        EXPECT_EQ(at<int32_t>(readBack(record), 0), f.programs.of("empty")) << i;
    }
    EXPECT_EQ(f.store->materialCount(), 0u);
}

TEST(GpuptMaterials, RawDataGoesIntoANewExtraBlock) {
    Loader f;
    const unsigned char bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const uint64_t address = f.api.material_record(f.scene(), bytes, sizeof bytes);
    ASSERT_NE(address, 0u);
    ASSERT_EQ(f.loader.extraBlocks().size(), 1u);
    EXPECT_EQ(reinterpret_cast<uint64_t>(f.loader.extraBlocks()[0].buffer.address), address);
    const std::vector<unsigned char> back = readBack(address);
    ASSERT_EQ(back.size(), sizeof bytes);
    EXPECT_EQ(std::memcmp(back.data(), bytes, sizeof bytes), 0);
    EXPECT_EQ(f.api.material_record(f.scene(), nullptr, 8), 0u);
    EXPECT_EQ(f.loader.extraBlocks().size(), 1u);
    EXPECT_EQ(f.api.record_count(-1), 0u);  // the upload context keeps none itself
}

TEST(GpuptMaterials, TextureCallbacksLoadCountTheMaterialAndAnswerTheObject) {
    Loader f;
    f.loadTexture("wood", 0.5f);
    int32_t material = 7;
    f.api.set_material(f.scene(), &material);
    const uint64_t wood = f.api.texture_by_name(f.scene(), "wood");
    EXPECT_NE(wood, 0u);
    EXPECT_EQ(wood, f.cache->find("wood")->textureObject());
    EXPECT_EQ(f.usersOf("wood").count(7), 1u);

    const float ramp[4] = {0, 1, 2, 3};
    vorn::optix::GpuArrayRecord record;
    record.name = "ramp";
    record.data = ramp;
    record.width = 4;
    ASSERT_EQ(f.cache->find("ramp"), nullptr);
    const uint64_t object = f.api.texture_by_record(f.scene(), &record);
    ASSERT_NE(f.cache->find("ramp"), nullptr);
    EXPECT_NE(object, 0u);
    EXPECT_EQ(object, f.cache->find("ramp")->textureObject());
    EXPECT_EQ(f.usersOf("ramp"), (std::unordered_set<int>{7}));
    EXPECT_EQ(f.api.texture_by_name(f.scene(), nullptr), 0u);
    EXPECT_EQ(f.api.texture_by_record(f.scene(), nullptr), 0u);
}

TEST(GpuptMaterials, AMaterialThatLosesFlag40IsNoLongerReloadedWithTheTime) {
    Loader f;
    vornShader* moving = f.shader("gpu_probe");
    const uint32_t id = f.material("moving", moving, 0x40);
    f.material("still", f.shader("gpu_probe"));
    f.loader.load(f.scene());
    EXPECT_EQ(f.loader.flagged(), (std::unordered_set<uint32_t>{id}));
    conversions().clear();
    f.loader.reloadFlagged(f.scene());
    EXPECT_EQ(converted(), (std::multiset<const vornShader*>{moving}));

    vorn_material_from_id(*f.scene(), id)->flags &= ~0x40u;
    f.loader.reloadMaterial(f.scene(), id);
    EXPECT_TRUE(f.loader.flagged().empty());
    conversions().clear();
    f.loader.reloadFlagged(f.scene());
    EXPECT_TRUE(conversions().empty());
}

TEST(GpuptMaterials, ACutawayMaterialGetsTheGenericBlock) {
    Loader f;
    const int32_t program = f.programs.add("vorn_cutaway", 0);
    vornShader* s = f.shader("vorn_cutaway");
    std::vector<unsigned char> block(48);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i + 1);
    answers()[s].block = block;
    const uint32_t id = f.material("cut", s);
    f.marks.ids = {7};
    f.loader.load(f.scene());
    // The generic layout: header and the block as the shader gave it (the renderer's own record
    // of the cut-away is 68 bytes and marks its objects).
    const std::vector<unsigned char> r = readBack(f.loader.recordOf(id));
    ASSERT_EQ(r.size(), 16u + 48u);
    EXPECT_EQ(at<int32_t>(r, 0), program);
    EXPECT_EQ(at<uint32_t>(r, 4), 0u);
    EXPECT_EQ(std::memcmp(r.data() + 16, block.data(), block.size()), 0);
    EXPECT_EQ(f.marks.clears, 0);
    EXPECT_EQ(f.marks.ids, std::vector<int32_t>{7});
}

TEST(GpuptMaterials, ReloadingAMaterialTakesItsIdOffEveryTexturesUsers) {
    Loader f;
    const uint32_t id = f.material("m", f.shader("gpu_probe"));
    f.loader.load(f.scene());
    f.loadTexture("a", 0.25f);
    f.loadTexture("b", 0.75f);
    for (const char* name : {"a", "b"}) {
        f.cache->find(name)->addUser(static_cast<int>(id));
        f.cache->find(name)->addUser(999);
    }
    f.loader.reloadMaterial(f.scene(), id);
    for (const char* name : {"a", "b"}) EXPECT_EQ(f.usersOf(name), (std::unordered_set<int>{999})) << name;
    EXPECT_NE(f.loader.recordOf(id), 0u);
}

// A material reloaded again and again (each time the scene time moves) keeps one set of blocks.
TEST(GpuptMaterials, ReloadsReplaceTheMaterialsBlocks) {
    Loader f;
    const uint32_t id = f.linkedMaterial("moving", 0x40);
    f.loader.load(f.scene());
    ASSERT_EQ(f.loader.extraBlocks().size(), 1u);  // the linked shader's record
    const size_t live = cuda_sim::liveAllocations();
    const std::function<void()> reloads[] = {[&] { f.loader.reloadMaterial(f.scene(), id); },
                                             [&] { f.loader.reloadFlagged(f.scene()); }};
    for (const auto& reload : reloads)
        for (int i = 0; i < 3; ++i) {
            reload();
            EXPECT_EQ(f.loader.extraBlocks().size(), 1u);
            EXPECT_EQ(cuda_sim::liveAllocations(), live);
            const std::vector<unsigned char> r = readBack(f.loader.recordOf(id));
            EXPECT_EQ(at<uint64_t>(r, 16),
                      reinterpret_cast<uint64_t>(f.loader.extraBlocks()[0].buffer.address));
        }
}

TEST(GpuptMaterials, ClearFreesTheDeviceMemoryAndEmptiesTheTable) {
    Loader f;
    const uint32_t id = f.linkedMaterial("m", 0x40);
    f.material("n", f.shader("gpu_probe"));
    f.loader.load(f.scene());
    const unsigned char bytes[4] = {1, 2, 3, 4};
    f.api.material_record(f.scene(), bytes, sizeof bytes);
    ASSERT_GT(cuda_sim::liveAllocations(), 0u);
    f.loader.clear(f.scene());
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
    EXPECT_TRUE(f.loader.blocks().empty());
    EXPECT_TRUE(f.loader.extraBlocks().empty());
    EXPECT_TRUE(f.loader.entries().empty());
    EXPECT_TRUE(f.loader.flagged().empty());
    EXPECT_EQ(f.loader.slotOf(id), -1);
}

// The single-device renderer of this build on a simulated device: its context's table is the
// path tracer's loader, and the sampler's record drives what it loads again.
struct Renderer {
    SimDevices devices{{{"Sim A", 1000 * MB}}};
    OptixSim library;
    vorn_test::Session session;
    std::vector<vornShader*> surfaces;  // of materials "a" (time dependent), "b", "c"
    std::unique_ptr<vorn::gpupt::SingleDeviceRenderer> renderer;

    Renderer() {
        vorn_optix_test::setLibrary(simLibraryPath().c_str());
        vornScene* s = scene();
        s->options.width = 4;
        s->options.height = 3;
        registerProbe(s);
        vornScene_api& api = session.api();
        const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            const float z = static_cast<float>(i);
            vorn_test::material(api, names[i], "gpu_probe", nullptr, {});
            vorn_test::quad(api, (std::string("o") + names[i]).c_str(), names[i], {0, 0, z}, {1, 0, z},
                            {1, 1, z}, {0, 1, z});
        }
        api.end_scene();
        for (const char* name : names) surfaces.push_back(vorn_material_find(s, name)->surface());
        vorn_material_find(s, "a")->flags |= 0x40;
        renderer = std::make_unique<vorn::gpupt::SingleDeviceRenderer>(0);
    }
    ~Renderer() {
        if (renderer) renderer->exit(scene());
        renderer.reset();
        vorn_optix_test::setLibrary(nullptr);
        answers().clear();
        conversions().clear();
    }
    vornScene* scene() { return session.scene(); }
    uint32_t id(int i) {
        return static_cast<uint32_t>(vorn_material_find(scene(), i == 0 ? "a" : i == 1 ? "b" : "c")->id);
    }
};

TEST(GpuptMaterials, SceneUpdatesReloadThroughTheSingleDeviceRenderer) {
    Renderer f;
    vorn::gpupt::SceneUpdate update;
    f.renderer->set_scene_changes(&update);
    f.renderer->init(f.scene());
    ASSERT_EQ(f.renderer->status(), 1u);
    auto* loader = dynamic_cast<MaterialLoader*>(f.renderer->context().materials());
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(loader->material_count(), 3u);
    EXPECT_EQ(converted(), (std::multiset<const vornShader*>(f.surfaces.begin(), f.surfaces.end())));

    struct Case {
        const char* name;
        std::function<void(vorn::gpupt::SceneUpdate&)> mark;
        std::vector<int> reloaded;  // indices of the materials converted again
    };
    const uint32_t b = f.id(1);
    const Case cases[] = {
        {"material change", [&](vorn::gpupt::SceneUpdate& u) { u.material_changed(b, 0); }, {1}},
        {"time change", [](vorn::gpupt::SceneUpdate& u) { u.mark_time_changed(); }, {0}},
        {"full refresh", [](vorn::gpupt::SceneUpdate& u) { u.mark_full_refresh(); }, {0, 1, 2}},
    };
    int pass = 1;
    for (const Case& c : cases) {
        conversions().clear();
        c.mark(update);
        ASSERT_TRUE(update.changed()) << c.name;
        f.renderer->render(f.scene(), pass++, 0, -1);
        f.renderer->wait_frame();
        std::multiset<const vornShader*> expected;
        for (int i : c.reloaded) expected.insert(f.surfaces[size_t(i)]);
        EXPECT_EQ(converted(), expected) << c.name;
        EXPECT_FALSE(update.changed()) << c.name;
        EXPECT_TRUE(update.changed_materials().empty()) << c.name;
        EXPECT_FALSE(update.time_changed_flag() || update.full_refresh()) << c.name;
        EXPECT_EQ(f.renderer->status(), 1u) << c.name;
        for (int i = 0; i < 3; ++i) EXPECT_NE(loader->recordOf(f.id(i)), 0u) << c.name << " " << i;
    }
    f.renderer->exit(f.scene());
    f.renderer.reset();
    EXPECT_EQ(cuda_sim::liveAllocations(), 0u);
}

}  // namespace
