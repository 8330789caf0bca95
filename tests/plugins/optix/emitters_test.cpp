// Emitter records and emission samples: probabilities, table offsets, launch-block fields and
// sample weights, over the real core's lights and over scripted ones.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "emitter_scene.h"

namespace {

using namespace optix_test;
using F = vorn_optix::EmitterFieldOffsets;

// The fields lie in a row: an int32 count, five 8-byte addresses, then an int32 sample count. From
// 532 the next is 536, and steps of 8 lead to 576. With another ABI value the whole row sits 8
// bytes higher. The tests below read the block through these same offsets.
TEST(GpuEmitters, LaunchBlockFieldsAtTheirOffsets) {
#if VORN_OPTIX_ABI == 36
    const size_t expected[7] = {532, 536, 544, 552, 560, 568, 576};
#else
    const size_t expected[7] = {540, 544, 552, 560, 568, 576, 584};
#endif
    const size_t got[7] = {F::count, F::ies, F::mesh, F::records, F::samples, F::selected, F::sample_count};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(GpuEmitters, RealPointLightsGetCumulativeProbabilities) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    vorn_test::Session s({"vornbsdf.so"});
    ASSERT_TRUE(s.loaded);
    // Point lights of powers 3 and 1 (power = 4 pi x intensity), each on an object of its own.
    int k = 0;
    for (float power : {3.0f, 1.0f}) {
        s.api().shader_begin(0, "vorn_point_light");
        // Turns the power formula around: power 3 needs an intensity of 3 / (4 pi) = 0.2387.
        const float intensity = power / (4.0f * 3.14159265358979f);
        const vornVector at{0, 0, 2};
        s.api().parameter("position", VORN_TYPE_VECTOR, &at);
        s.api().parameter("intensity", VORN_TYPE_FLOAT, &intensity);
        vornShader* lamp = s.api().shader_current();
        s.api().shader_end();
        const std::string name = "lamp" + std::to_string(k++);
        s.api().object_begin(name.c_str(), true);
        s.api().geometry_begin("sphere");
        s.api().geometry_end();
        s.api().material_begin((name + "_mat").c_str(), true);
        s.api().material_shader(1, lamp);
        s.api().material_end();
        s.api().object_end();
    }
    vorn_test::grey_plane(s.api());
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));

    EmitterBuffers out;
    vornGPU_scene params{};
    vornOptix_emitters set(0);
    set.convert(s.scene(), nullptr, nullptr, out.list, params, 0);
    ASSERT_EQ(set.light_count(), 2u);
    // The host copy of device 0's records, in the order the lights were gathered.
    const vornGPU_emitter* r = set.records(0);
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r[0].power, 3.0f, 1e-5);
    // The probabilities are cumulative and not strictly proportional to power. The expected values
    // add 0.2 to each light: (3 + 0.2) / (3.2 + 1.2) = 0.727 for the first, and the last ends at
    // 1. Purely proportional shares would give 0.75.
    EXPECT_NEAR(r[0].probability, 3.2 / 4.4, 1e-6);
    EXPECT_NEAR(r[1].probability, 1.0, 1e-6);
    for (int i = 0; i < 2; ++i) {
        // -1 marks an absent table entry, since 0 is a valid offset. The object index is -1
        // because no instance list is passed to convert().
        EXPECT_EQ(r[i].ies_offset, -1);
        EXPECT_EQ(r[i].mesh_offset, -1);
        EXPECT_EQ(r[i].object_index, -1);
        EXPECT_EQ(r[i].medium, 0u);
        EXPECT_EQ(r[i].power3[2], r[i].power);
    }
    int32_t count = 0;
    std::memcpy(&count, reinterpret_cast<unsigned char*>(&params) + F::count, 4);
    EXPECT_EQ(count, 2);
    // Two records of 192 bytes each.
    EXPECT_EQ(out.b[0].size, 384u);
    EXPECT_EQ(out.status, 0u);
}

// An emitting quad of the core: a mesh emitter with its sampling block (two triangles, 40
// bytes) and power pi x intensity x area.
TEST(GpuEmitters, RealMeshLightHasItsSamplingBlock) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    vorn_test::Session s({"vornbsdf.so"});
    vorn_test::emitter(s.api(), "glow", 2.0f);
    // The panel is 2 x 0.5, so its area is 1 and its centre is at (1, 0.25, 1). With intensity 2
    // the power is pi x 2 x 1 = 6.283.
    vorn_test::quad(s.api(), "panel", "glow", {{0, 0, 1}, {2, 0, 1}, {2, 0.5f, 1}, {0, 0.5f, 1}});
    vorn_test::grey_plane(s.api());
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));

    EmitterBuffers out;
    vornGPU_scene params{};
    vornOptix_emitters set(0);
    vorn_test::MessageCapture capture;
    set.convert(s.scene(), nullptr, nullptr, out.list, params, 0);
    ASSERT_EQ(set.light_count(), 1u);
    const vornGPU_emitter& r = set.records(0)[0];
    EXPECT_EQ(r.flags, static_cast<uint32_t>(VORN_OPTIX_EMITTER_MESH));
    // Offset 0 is the start of the mesh table and so a real block, unlike the -1 of an emitter
    // without one.
    EXPECT_EQ(r.mesh_offset, 0);
    EXPECT_EQ(out.b[2].size, 40u);
    EXPECT_NEAR(r.power, 3.14159265 * 2.0, 1e-4);
    EXPECT_NEAR(r.center[0], 1.0f, 1e-6);
    EXPECT_NEAR(r.center[2], 1.0f, 1e-6);
    std::vector<unsigned char> block(40);
    // Reads the block back from the device, so the check covers the uploaded bytes and not just a
    // host copy.
    ASSERT_EQ(cudaMemcpy(block.data(), out.b[2].data, 40, cudaMemcpyDeviceToHost), cudaSuccess);
    int32_t n = 0;
    float area = 0, last = 0;
    std::memcpy(&n, block.data(), 4);
    std::memcpy(&area, block.data() + 4, 4);
    // A 16-byte head, one whole 12-byte entry and two floats come first: byte 36 is the third
    // float of the second triangle's entry, the last four bytes of the block.
    std::memcpy(&last, block.data() + 16 + 12 + 8, 4);
    EXPECT_EQ(n, 2);
    EXPECT_FLOAT_EQ(area, 1.0f);
    EXPECT_FLOAT_EQ(last, 1.0f);
    EXPECT_EQ(capture.count_containing("Cannot get mesh sampler"), 0);

    // Its emission starts photons on the panel, leaving its emitting side.
    set.draw_samples(s.scene(), 1);
    // 32 samples are drawn even for a single emitter. All of them hit it, so each weighs 1 / 32.
    ASSERT_EQ(set.samples().size(), 32u);
    for (const auto& sample : set.samples()) {
        EXPECT_NEAR(sample.position[2], 1.0f, 1e-5);
        EXPECT_GE(sample.position[0], 0.0f);
        EXPECT_LE(sample.position[0], 2.0f);
        const float cosine = sample.direction[0] * sample.normal[0] + sample.direction[1] * sample.normal[1] +
                             sample.direction[2] * sample.normal[2];
        EXPECT_GE(cosine, 0.0f);  // into the emitting side
        // The sign of the normal depends on the winding of the quad, so only its axis is checked
        // here; the cosine above ties the direction to that normal.
        EXPECT_NEAR(std::fabs(sample.normal[2]), 1.0f, 1e-6);
        EXPECT_NEAR(sample.weight, 1.0f / 32, 1e-7);
    }
}

// The camera's environment is an emitter at infinity: its photons carry 4 pi x its radiance
// once the disc's pi r^2 is divided out.
TEST(GpuEmitters, RealEnvironmentIsAnEmitterAtInfinity) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    vorn_test::Session s({"vornbsdf.so"});
    vorn_test::sky_and_camera_above(s.api());
    vorn_test::grey_plane(s.api());
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    EmitterBuffers out;
    vornGPU_scene params{};
    vornOptix_emitters set(0);
    set.convert(s.scene(), nullptr, nullptr, out.list, params, 0);
    ASSERT_EQ(set.light_count(), 1u);
    const vornGPU_emitter& r = set.records(0)[0];
    EXPECT_EQ(r.flags, static_cast<uint32_t>(VORN_OPTIX_EMITTER_AT_INFINITY));
    EXPECT_EQ(r.material, 0u);
    EXPECT_EQ(r.object_index, -1);
    set.draw_samples(s.scene(), 2);
    ASSERT_EQ(set.samples().size(), 32u);
    // Query 3 fills in a sphere around the scene: the centre in the first three values and the
    // radius in the fourth.
    double sphere[4] = {};
    vorn_query(s.scene(), 3, sphere);
    for (const auto& sample : set.samples()) {
        // With one emitter the weight is 1 / 32, so the green channel should be 12.566 / 32 =
        // 0.393.
        EXPECT_NEAR(sample.color[1], 4 * 3.14159265 * sample.weight, 1e-4);
        const double dx = sample.position[0] - sphere[0], dy = sample.position[1] - sphere[1],
                     dz = sample.position[2] - sphere[2];
        // A start point on a disc of radius r that lies r from the centre is at most sqrt(r^2 +
        // r^2) = 1.4142 r away; 1.415 leaves a little room for rounding.
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), sphere[3] * 1.415);
    }
}

TEST(GpuEmitters, SceneWithoutEmittersUploadsNothing) {
    EmitterScene e;
    ASSERT_NE(e.diffuse, nullptr);
    ScriptedEmitters set(e.diffuse);
    // Fills the block with ones, so a field that reads 0 afterwards must have been written.
    // Without this, a step that skipped its writes for an empty scene would pass.
    std::memset(&e.params, 0xff, sizeof(e.params));
    set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 0);
    set.draw_samples(e.scene(), 1);
    set.upload_samples(e.scene(), nullptr, &e.samples, &e.selected, e.params);
    EXPECT_EQ(e.at<int32_t>(F::count), 0);
    EXPECT_EQ(e.at<uint64_t>(F::ies), 0u);
    EXPECT_EQ(e.at<uint64_t>(F::mesh), 0u);
    EXPECT_EQ(e.at<uint64_t>(F::selected), 0u);
    EXPECT_EQ(e.at<int32_t>(F::sample_count), 0);
    // No emitter was selected; 0 would name the first one.
    EXPECT_EQ(set.selected().emitter, -1);
}

// Sample weights: share / hits of the sample's emitter, the share 1 up to 32 emitters and
// n / 32 above.
TEST(GpuEmitters, SampleWeightsFollowHitsAndEmitterCount) {
    struct Case {
        size_t emitters;
        float share;
    };
    // 40 emitters cannot all be hit by 32 samples, so the share grows to 40 / 32 = 1.25. At
    // exactly 32 both rules give 1.
    for (const Case c : {Case{1, 1.0f}, Case{3, 1.0f}, Case{40, 1.25f}}) {
        EmitterScene e;
        ScriptedEmitters set(e.diffuse);
        set.lights.resize(c.emitters);
        set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 0);
        set.draw_samples(e.scene(), 3);
        set.upload_samples(e.scene(), nullptr, &e.samples, &e.selected, e.params);
        const auto& samples = set.samples();
        ASSERT_EQ(samples.size(), 32u) << c.emitters;
        // Which emitters are drawn is not fixed, so the hits are counted from the samples
        // themselves; an emitter that was not drawn has no entry.
        std::map<int, int> hits;
        for (const auto& s : samples) ++hits[s.emitter];
        for (const auto& s : samples) {
            // The samples of one emitter together add up to its share: with 3 emitters, one that
            // is hit 8 times gets 1 / 8 per sample.
            EXPECT_NEAR(s.weight, c.share / hits[s.emitter], 1e-6);
            EXPECT_NEAR(s.color[0], s.weight, 1e-6);  // colour 1 x scale 1 x weight
            // The y of the scripted origin (1, 2, 3), which must arrive unchanged.
            EXPECT_EQ(s.position[1], 2.0f);
            EXPECT_EQ(s.sample0, 0.5f);
        }
        EXPECT_EQ(e.at<int32_t>(F::sample_count), 32);
        EXPECT_EQ(e.at<uint64_t>(F::samples), reinterpret_cast<uint64_t>(e.samples.data));
        if (c.emitters == 1) {
            EXPECT_EQ(set.selected().emitter, 0);
            // With a single emitter the selection is known on the host, but its address in the
            // launch block stays 0. With several, the block holds the address of the selected
            // buffer.
            EXPECT_EQ(e.at<uint64_t>(F::selected), 0u);
        } else {
            EXPECT_GT(set.selected().emitter, 0);
            EXPECT_EQ(e.at<uint64_t>(F::selected), reinterpret_cast<uint64_t>(e.selected.data));
            EXPECT_EQ(set.selected().color[0], 1.0f);  // unscaled
        }
    }
}

TEST(GpuEmitters, IesAndMeshBlocksAreConcatenated) {
    EmitterScene e;
    ScriptedEmitters set(e.diffuse);
    set.lights.resize(4);
    // Builds an IES block whose first four bytes hold its total size, as query_ies() expects; the
    // rest is filler.
    auto block = [](int32_t bytes) {
        std::vector<unsigned char> b(static_cast<size_t>(bytes), 7);
        std::memcpy(b.data(), &bytes, 4);
        return b;
    };
    set.lights[0].ies = block(40);
    set.lights[1].ies = block(24);
    set.lights[2].flags = VORN_OPTIX_EMITTER_MESH;
    set.lights[2].mesh_entries = 5;
    set.lights[3].flags = VORN_OPTIX_EMITTER_MESH;
    set.lights[3].mesh_entries = 1;
    set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 0);
    const vornGPU_emitter* r = set.records(0);
    EXPECT_EQ(r[0].ies_offset, 0);
    // Each offset is the sum of the sizes before it: 0, then 40, with 40 + 24 = 64 bytes in all.
    // Lights without IES data take no space and keep -1.
    EXPECT_EQ(r[1].ies_offset, 40);
    EXPECT_EQ(r[2].ies_offset, -1);
    EXPECT_EQ(e.buffers[1].size, 64u);
    EXPECT_EQ(r[2].mesh_offset, 0);
    // The first mesh block takes 16 + 5 x 12 = 76 bytes and the second 16 + 12 = 28. The mesh
    // table counts from 0 by itself, whatever the IES table holds.
    EXPECT_EQ(r[3].mesh_offset, 76);
    EXPECT_EQ(e.buffers[2].size, 76u + 28u);
    EXPECT_EQ(e.at<uint64_t>(F::ies), reinterpret_cast<uint64_t>(e.buffers[1].data));
    EXPECT_EQ(e.at<uint64_t>(F::mesh), reinterpret_cast<uint64_t>(e.buffers[2].data));
    EXPECT_EQ(r[3].flags, static_cast<uint32_t>(VORN_OPTIX_EMITTER_MESH));
}

TEST(GpuEmitters, MeshEmitterWithoutBlockIsReported) {
    EmitterScene e;
    ScriptedEmitters set(e.diffuse);
    set.lights.resize(1);
    // The mesh flag is set but mesh_entries stays at -1, so query_mesh() returns null. The emitter
    // is kept: it is reported once, its offset is -1 and no mesh table address is published.
    set.lights[0].flags = VORN_OPTIX_EMITTER_MESH;
    vorn_test::MessageCapture capture;
    set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 0);
    EXPECT_EQ(capture.count("Cannot get mesh sampler for light source material \"\"\n"), 1);
    EXPECT_EQ(set.records(0)[0].mesh_offset, -1);
    EXPECT_EQ(e.at<uint64_t>(F::mesh), 0u);
}

TEST(GpuEmitters, EmitterAtInfinityHasNoPlacementAndScaledSamples) {
    EmitterScene e;
    ScriptedEmitters set(e.diffuse);
    set.lights.resize(1);
    set.lights[0].flags = VORN_OPTIX_EMITTER_AT_INFINITY;
    set.lights[0].object = vorn_object_find(e.scene(), "floor");  // ignored at infinity
    ASSERT_NE(set.lights[0].object, nullptr);
    set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 0);
    const vornGPU_emitter& r = set.records(0)[0];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&r);
    // The first 136 bytes of the record stay zero although an object was given; an emitter on an
    // object has its placement filled in, as the next test shows.
    for (size_t i = 0; i < 136; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(r.object_index, -1);
    EXPECT_EQ(r.center[0], 0.0f);
    set.draw_samples(e.scene(), 1);
    double sphere[4] = {};
    vorn_query(e.scene(), 3, sphere);
    const float radius = static_cast<float>(sphere[3]);
    // One over the area of the disc with the scene's radius; a radius of 2 would give 1 / 12.566 =
    // 0.0796. The scripted colour is 1, so this factor times the weight is the whole expected
    // colour.
    const float scale = static_cast<float>(1.0 / (3.14159265358979 * radius * radius));
    ASSERT_FALSE(set.samples().empty());
    for (const auto& s : set.samples()) EXPECT_NEAR(s.color[0], scale * s.weight, 1e-6 * scale);
}

TEST(GpuEmitters, ObjectEmitterGetsItsPlacement) {
    EmitterScene e;
    ScriptedEmitters set(e.diffuse);
    set.lights.resize(1);
    set.lights[0].object = vorn_object_find(e.scene(), "floor");
    set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 0);
    const vornGPU_emitter& r = set.records(0)[0];
    // Elements 0, 5 and 15 lie on the diagonal of a 4 x 4 matrix, so they are 1 in an identity
    // whether it is stored by rows or by columns.
    EXPECT_EQ(r.transform[0], 1.0f);  // identity placement
    EXPECT_EQ(r.transform[15], 1.0f);
    EXPECT_EQ(r.inverse[5], 1.0f);
    EXPECT_EQ(r.object_index, -1);  // no instance list given
}

TEST(GpuEmitters, ClearFreesEveryDevice) {
    EmitterScene e;
    ScriptedEmitters set(e.diffuse);
    // The set starts with device 0 only; device 1 must be added before convert() is called for it.
    set.add_device(1);
    set.lights.resize(2);
    set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 0);
    set.convert(e.scene(), nullptr, nullptr, e.buffer_list(), e.params, 1);
    EXPECT_NE(set.records(1), nullptr);
    // Both devices get the same distribution, so a random number picks the same emitter on either.
    EXPECT_EQ(set.records(1)[1].probability, set.records(0)[1].probability);
    set.clear();
    EXPECT_EQ(set.records(0), nullptr);
    EXPECT_EQ(set.light_count(), 0u);
}

}  // namespace
