// Output layers: the layer table, object colours, render-layer slices and the write-out into the
// caller's buffer with one and two devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gpu_output_layers.h"
#include "sim_devices.h"
#include "test_rt_api.h"
#include "vorn/hierarchy.h"
#include "vorn/output_driver.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene_api.h"
#include "vorn_test_support.h"

namespace {

using namespace optix_test;

class OptionsApi final : public vorn_test::NullRtApi {
public:
    bool render_options_get(vornRT_render_options& o) override {
        o.render_clown_labels = labels;
        o.render_normals_camera_space = camera_normals;
        return true;
    }
    uint8_t labels = 0, camera_normals = 0;
};

struct LayerScene {
    SimDevices devices{{{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}}};
    vorn_test::Session session{"vornbsdf.so"};
    OptionsApi api;
    vornGPU_status status = 0;
    vornGPU_scene params{};
    vornGPU_buffer table;
    vornOptix_output_layers layers;

    explicit LayerScene(int objects) {
        vorn_test::grey(session.api(), "grey", 0.5f);
        for (int i = 0; i < objects; ++i) {
            const float x = static_cast<float>(i);
            vorn_test::quad(session.api(), ("o" + std::to_string(i)).c_str(), "grey",
                            {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
        }
        session.api().end_scene();
        vorn_set_rt_api(scene(), &api);
        layers.attach(nullptr, &status);
        table.status = &status;
    }
    ~LayerScene() {
        vorn_set_rt_api(scene(), nullptr);
        layers.release(params);
        table.free();
    }
    vornScene* scene() { return session.scene(); }
    void request(const char* name, int type, int offset, int channels) {
        vornOutput_layer l{};
        std::strncpy(l.name, name, sizeof(l.name) - 1);
        l.first_channel = offset;
        l.channel_count = channels;
        l.kind = type;
        vorn_output_layers_add(scene(), l);
    }
    // Fills a layer buffer: pixel p, channel k holds base + 4 p + k.
    void fill(const vornGPU_buffer& b, float base) {
        std::vector<float> v(b.size / 4);
        for (size_t i = 0; i < v.size(); ++i) v[i] = base + static_cast<float>(i);
        ASSERT_EQ(cudaMemcpy(b.data, v.data(), b.size, cudaMemcpyHostToDevice), cudaSuccess);
    }
};

TEST(GpuOutputLayers, TableHoldsTheRequestedLayers) {
    LayerScene s(2);
    s.api.camera_normals = 1;
    struct Case {
        const char* name;
        int type, slot;
    } cases[] = {{"depth", 3, 6},   {"normals", 4, 4},   {"diffuse", 6, 5},      {"lighting", 7, 2},
                 {"gi", 8, 7},      {"ao", 9, 3},        {"reflection", 11, 10}, {"refraction", 12, 9},
                 {"shadow", 13, 1}, {"caustics", 14, 0}, {"label", 15, 8},       {"clown", 5, 11}};
    for (const Case& c : cases) s.request(c.name, c.type, 4, 3);
    s.request("rgb", 1, 0, 3);
    s.layers.setup_layers(s.scene(), 4, 3, &s.table, s.params);
    const vornGPU_layer_table& t = s.layers.table();
    const uint64_t* slots = &t.caustics;
    for (const Case& c : cases) {
        EXPECT_NE(slots[c.slot], 0u) << c.name;
        EXPECT_EQ(s.layers.layer_buffer(c.slot).size, 4u * 3u * 16u) << c.name;
    }
    EXPECT_EQ(t.normals_camera, 1);
    EXPECT_EQ(t.clown_labels, 0);
    EXPECT_EQ(t.palette_size, 2);
    EXPECT_EQ(t.render_layers, 0u);
    EXPECT_EQ(t.render_layer_map, 0u);
    ASSERT_EQ(s.params.output_layers, reinterpret_cast<uint64_t>(s.table.data));
    vornGPU_layer_table device{};
    ASSERT_EQ(cudaMemcpy(&device, s.table.data, sizeof(device), cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(std::memcmp(&device, &t, sizeof(t)), 0);

    s.layers.free_layer_buffers(s.params);
    EXPECT_EQ(s.params.output_layers, 0u);
    for (int slot = 0; slot < vornOptix_output_layers::kLayerSlots; ++slot)
        EXPECT_EQ(s.layers.layer_buffer(slot).data, nullptr) << slot;
}

TEST(GpuOutputLayers, FixedAndGeneratedColours) {
    const std::vector<float> p = vornOptix_output_layers::make_palette(13);
    ASSERT_EQ(p.size(), 39u);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[3 * 6 + 2], 0.15f);
    EXPECT_FLOAT_EQ(p[36], 1.0f);  // M = 1: v = 6, t = 0.33
    EXPECT_FLOAT_EQ(p[37], 0.33f);
    EXPECT_FLOAT_EQ(p[38], 0.0f);
    // Many colours: every generated one is a colour of the bands, none black.
    const std::vector<float> many = vornOptix_output_layers::make_palette(200);
    for (size_t k = 12; k < 200; ++k) EXPECT_GT(many[3 * k] + many[3 * k + 1] + many[3 * k + 2], 0.0f) << k;
}

TEST(GpuOutputLayers, ObjectNumberingAndLabels) {
    {
        LayerScene s(5);
        s.api.labels = 1;
        s.request("clown", 5, 4, 3);
        s.layers.setup_layers(s.scene(), 2, 2, &s.table, s.params);
        EXPECT_EQ(s.layers.table().palette_size, 8);
        ASSERT_EQ(s.layers.palette().size(), 24u);
        EXPECT_EQ(s.layers.palette()[3 * 7], 0.5f);
        EXPECT_EQ(s.layers.colour_index(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    }
    {
        LayerScene s(13);
        vorn_object_find(s.scene(), "o2")->flags |= VORN_OBJECT_HIDDEN;
        s.request("clown_object", 16, 4, 3);
        s.layers.setup_layers(s.scene(), 2, 2, &s.table, s.params);
        const auto& index = s.layers.colour_index();
        ASSERT_EQ(index.size(), 13u);
        EXPECT_EQ(index[2], -1);
        EXPECT_EQ(index[3], 2);
        EXPECT_EQ(s.layers.table().palette_size, 12);
        EXPECT_NE(s.layers.table().colour_index, 0u);
        EXPECT_NE(s.layers.table().palette, 0u);
    }
}

TEST(GpuOutputLayers, RenderLayerSlices) {
    LayerScene s(3);
    for (int i = 0; i < 3; ++i)
        vorn_object_render_layer_set(s.scene(),
                                     vorn_object_find(s.scene(), ("o" + std::to_string(i)).c_str())->id, i);
    vorn_object_render_layer_active(s.scene(), 0, false);
    s.request(vornOptix_output_layers::render_layer_name(nullptr, 1).c_str(), 10, 4, 4);
    s.request(vornOptix_output_layers::render_layer_name("a rather long render layer name", 2).c_str(), 10, 8,
              4);
    s.layers.setup_layers(s.scene(), 3, 2, &s.table, s.params);
    EXPECT_EQ(s.layers.render_layer_map(), (std::vector<int32_t>{-1, 0, 1}));
    EXPECT_EQ(s.layers.table().render_layer_count, 2);
    EXPECT_EQ(s.layers.table().pixel_count, 6u);
    EXPECT_NE(s.layers.table().render_layer_map, 0u);
    EXPECT_EQ(vornOptix_output_layers::render_layer_name(nullptr, 1), "layer1");
    EXPECT_EQ(vornOptix_output_layers::render_layer_name("a rather long render layer name", 2).size(), 23u);
}

// "depth" of one channel at offset 4 in pixels of 5 floats: the depth buffer's first float in
// channel 4, rows reversed; "gi" adds the second device's values, "depth" is the primary's.
TEST(GpuOutputLayers, WriteOutWithOneAndTwoDevices) {
    LayerScene s(1);
    s.request("rgb", 1, 0, 3);
    s.request("depth", 3, 4, 1);
    s.request("gi", 8, 1, 3);
    const int columns = 3, rows = 2, stride = 5;
    s.layers.setup_layers(s.scene(), columns, rows, &s.table, s.params);
    s.fill(s.layers.layer_buffer(6), 0.0f);     // depth
    s.fill(s.layers.layer_buffer(7), 1000.0f);  // gi

    // The second device's layers.
    vornOptix_output_layers other;
    other.attach(nullptr, &s.status);
    vornGPU_buffer otherTable;
    otherTable.status = &s.status;
    vornGPU_scene otherParams{};
    cudaSetDevice(1);
    other.setup_layers(s.scene(), columns, rows, &otherTable, otherParams);
    s.fill(other.layer_buffer(6), 5000.0f);
    s.fill(other.layer_buffer(7), 2000.0f);
    cudaSetDevice(0);

    std::vector<float> out(4 + columns * rows * stride, -1.0f), scratch(columns * rows * 4);
    s.layers.set_mode(true, true);
    s.layers.write_layers_to_buffer(s.scene(), out.data(), columns, rows, stride, scratch.data());
    other.set_mode(true, false);
    other.write_layers_to_buffer(s.scene(), out.data(), columns, rows, stride, scratch.data());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float* px = out.data() + 4 + (r * columns + c) * stride;
            const int frame = (rows - 1 - r) * columns + c;
            EXPECT_EQ(px[0], -1.0f);  // the colour is the caller's
            EXPECT_EQ(px[4], static_cast<float>(4 * frame)) << r << c;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(px[1 + k], 3000.0f + 2 * (4 * frame + k)) << r << c << k;
        }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], -1.0f);  // the header is the caller's
    cudaSetDevice(1);
    other.release(otherParams);
    otherTable.free();
    cudaSetDevice(0);
}

// An image block of 5 floats per pixel and rows of 4 pixels (the header's third word): "depth"
// with its one channel, a render layer with all four floats of its pixels.
TEST(GpuOutputLayers, WriteOutIntoAnImageBlock) {
    LayerScene s(1);
    s.request("depth", 3, 0, 1);
    s.request("layer1", 10, 1, 3);
    const int columns = 3, rows = 2, channels = 5, L = 4;
    s.layers.setup_layers(s.scene(), columns, rows, &s.table, s.params);
    s.fill(s.layers.layer_buffer(6), 0.0f);
    std::vector<float> layer(columns * rows * 4);
    for (size_t i = 0; i < layer.size(); ++i) layer[i] = 100.0f + static_cast<float>(i);
    ASSERT_EQ(cudaMemcpy(reinterpret_cast<void*>(s.layers.table().render_layers), layer.data(),
                         layer.size() * 4, cudaMemcpyHostToDevice),
              cudaSuccess);
    std::vector<float> image(4 + L * rows * channels, -1.0f), scratch(columns * rows * 4);
    std::memcpy(&image[2], &L, 4);
    s.layers.write_layers_to_image(s.scene(), image.data(), channels, columns, rows, scratch.data());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const float* px = image.data() + 4 + (r * L + c) * channels;
            const int frame = (rows - 1 - r) * columns + c;
            EXPECT_EQ(px[0], static_cast<float>(4 * frame));
            for (int k = 0; k < 4; ++k) EXPECT_EQ(px[1 + k], 100.0f + 4 * frame + k) << r << c << k;
        }
        const float* spare = image.data() + 4 + (r * L + columns) * channels;  // beyond the columns
        for (int k = 0; k < channels; ++k) EXPECT_EQ(spare[k], -1.0f);
    }
}

TEST(GpuOutputLayers, FailedWordCopiesNothing) {
    LayerScene s(1);
    s.request("depth", 3, 0, 1);
    s.layers.setup_layers(s.scene(), 2, 2, &s.table, s.params);
    s.status = 5;
    std::vector<float> out(4 + 4, -1.0f), scratch(16);
    s.layers.write_layers_to_buffer(s.scene(), out.data(), 2, 2, 1, scratch.data());
    for (float v : out) EXPECT_EQ(v, -1.0f);
    s.status = 0;
}

}  // namespace
