// The records of a scene that GPU back ends read: settings, camera state and basis, the change
// record and the painter's current data.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vorn/camera.h"
#include "vorn/gpu.h"
#include "vorn/painter.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

using vorn_test::Session;

namespace {

TEST(GpuRecords, SceneHoldsOneRecordOfEachWithEmptyDefaults) {
    EXPECT_EQ(vorn_gpu_settings(nullptr), nullptr);
    EXPECT_EQ(vorn_camera_state(nullptr), nullptr);
    EXPECT_EQ(vorn_gpu_changes(nullptr), nullptr);
    Session s;
    vornGPU_settings* settings = vorn_gpu_settings(s.scene());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings, vorn_gpu_settings(s.scene()));  // the scene's own, not a copy
    EXPECT_EQ(settings->scale, 0.0f);
    EXPECT_EQ(settings->photon_mapping, 0);
    EXPECT_EQ(settings->output_channels, 4);
    settings->thin_film_distance = 2.5f;
    EXPECT_EQ(vorn_gpu_settings(s.scene())->thin_film_distance, 2.5f);

    vornCamera_state* state = vorn_camera_state(s.scene());
    ASSERT_NE(state, nullptr);
    for (const auto& v : state->vectors)
        for (float f : v) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(state->material_flag, 0);
    EXPECT_EQ(state->material, nullptr);

    vornGPU_changes* changes = vorn_gpu_changes(s.scene());
    ASSERT_NE(changes, nullptr);
    EXPECT_EQ(changes->changed, 0);
    EXPECT_TRUE(changes->items.empty());
}

TEST(GpuRecords, ChangeItemsKeepIdAndFlagsAndResetClearsAll) {
    vornGPU_changes c;
    c.add_item(-7, VORN_GPU_ITEM_MATERIALS | VORN_GPU_ITEM_INSTANCES);
    c.add_item(42, VORN_GPU_ITEM_TRANSFORM);
    c.add_material(VORN_GPU_ENVIRONMENT_MATERIAL);
    c.add_texture("wood.png");
    EXPECT_EQ(c.changed, 1);
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(vornGPU_changes::item_id(c.items[0]), -7);
    EXPECT_EQ(c.items[0] >> 32, 0xau);  // bits 33 and 35
    EXPECT_EQ(vornGPU_changes::item_id(c.items[1]), 42);
    EXPECT_EQ(c.items[1] >> 32, 1u);
    EXPECT_EQ(c.material_ids.count(-2), 1u);

    c.geometry = c.settings_a = c.settings_b = c.materials_all = c.region = c.transforms = c.instances =
        c.lights = 1;
    c.environment = 3;
    c.reset();
    EXPECT_EQ(c.changed + c.geometry + c.settings_a + c.settings_b + c.materials_all + c.region +
                  c.transforms + c.instances + c.lights,
              0);
    EXPECT_EQ(c.environment, 0u);
    EXPECT_TRUE(c.items.empty());
    EXPECT_TRUE(c.material_ids.empty());
    EXPECT_TRUE(c.texture_names.empty());
}

void expect_vector(const vornVector& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}

TEST(GpuRecords, CameraBasisIsTheOrthonormalFrameOfTheView) {
    Session s;
    vornVector basis[3];
    if (!vorn_camera_get(s.scene())) {
        EXPECT_FALSE(vorn_camera_basis(s.scene(), basis));
    }

    struct Case {
        vornVector direction, up, right, image_up;
    };
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {0, 0, 1}},   // up leaning into the view
        {{1, 0, 0}, {0, 0, 2}, {0, -1, 0}, {0, 0, 1}},  // up not of unit length
        {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  // up along the view: one across it
        {{1, 1, 0}, {0, 0, 1}, {h, -h, 0}, {0, 0, 1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        vornCamera cam;
        cam.direction = c.direction;
        cam.up = c.up;
        cam.name = "gpu_basis";
        ASSERT_NE(vorn_camera_add(s.scene(), &cam, true), nullptr);
        ASSERT_TRUE(vorn_camera_basis(s.scene(), basis));
        vornVector forward = c.direction;
        forward.normalize();
        expect_vector(basis[0], c.right.x, c.right.y, c.right.z);
        expect_vector(basis[1], c.image_up.x, c.image_up.y, c.image_up.z);
        expect_vector(basis[2], forward.x, forward.y, forward.z);
        EXPECT_NEAR(basis[0].dot(basis[1]), 0.0, 1e-12);
        EXPECT_NEAR(basis[1].dot(basis[2]), 0.0, 1e-12);
    }
}

TEST(GpuRecords, CameraBasisFollowsTheCameraTransform) {
    Session s;
    vornCamera cam;
    cam.name = "turned";
    cam.transform.rotate_deg(0, 0, 90);  // the view (0, 1, 0) turns to (-1, 0, 0)
    ASSERT_NE(vorn_camera_add(s.scene(), &cam, true), nullptr);
    vornVector basis[3];
    ASSERT_TRUE(vorn_camera_basis(s.scene(), basis));
    expect_vector(basis[2], -1, 0, 0);
    expect_vector(basis[0], 0, 1, 0);
    expect_vector(basis[1], 0, 0, 1);
}

TEST(GpuRecords, PainterDataIsNoneUntilSetAndIsCopied) {
    Session s;
    vornPainter_factory* factory = vorn_painter_factory(s.scene());
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->current_data(), nullptr);

    std::vector<unsigned char> nodes(2 * VORN_PAINTER_NODE_BYTES);
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = static_cast<unsigned char>(i * 7);
    std::vector<uint32_t> indices = {3, 1, 4};
    factory->set_data(5, nodes.data(), 2, indices.data(), 3);
    nodes.assign(nodes.size(), 0);  // the factory keeps its own copy
    indices.assign(3, 0);
    const vornPainter_data* d = factory->current_data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->version, 5);
    ASSERT_EQ(d->node_count, 2u);
    ASSERT_EQ(d->index_count, 3u);
    const auto* stored = static_cast<const unsigned char*>(d->nodes);
    EXPECT_EQ(stored[VORN_PAINTER_NODE_BYTES + 1],
              static_cast<unsigned char>((VORN_PAINTER_NODE_BYTES + 1) * 7));
    EXPECT_EQ(d->indices[0], 3u);
    EXPECT_EQ(d->indices[2], 4u);

    factory->set_data(6, nullptr, 0, nullptr, 0);  // an empty painting is data all the same
    ASSERT_NE(factory->current_data(), nullptr);
    EXPECT_EQ(factory->current_data()->node_count, 0u);
    EXPECT_EQ(factory->current_data()->nodes, nullptr);
    factory->clear_data();
    EXPECT_EQ(factory->current_data(), nullptr);
}

}  // namespace
