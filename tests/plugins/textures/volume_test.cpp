// The volume texture on files written by OpenVDB itself: where the volume lands in texture space,
// which grid is chosen, the samplers of the threads, the dense export, the GPU block, the shared
// data of repeated set-ups, the failures, and the texture rendered through the real core.

#include "volume/volume.h"

#include <gtest/gtest.h>
#include <openvdb/openvdb.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "texture_harness.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using vorn::tex::VolumeExport;
using vorn::tex::VolumeNode;

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn_volume_test_XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string write(const Folder& folder, const std::string& name, const openvdb::GridPtrVec& grids) {
    openvdb::initialize();
    const std::string path = folder.file(name);
    openvdb::io::File file(path);
    file.write(grids);
    file.close();
    return path;
}

// A float grid of voxel size 0.1 with the voxels of the box (x0..x1, y0..y1, z0..z1) active and
// valued f(i, j, k).
template <typename GridT = openvdb::FloatGrid>
typename GridT::Ptr box(const std::string& name, openvdb::Coord lo, openvdb::Coord hi,
                        const std::function<double(int, int, int)>& f) {
    auto grid = GridT::create(0);
    grid->setName(name);
    grid->setTransform(openvdb::math::Transform::createLinearTransform(0.1));
    auto acc = grid->getAccessor();
    for (int k = lo.z(); k <= hi.z(); ++k)
        for (int j = lo.y(); j <= hi.y(); ++j)
            for (int i = lo.x(); i <= hi.x(); ++i)
                acc.setValue(openvdb::Coord(i, j, k), typename GridT::ValueType(f(i, j, k)));
    return grid;
}

double linear(int i, int j, int k) {
    return 1.0 + i + 2.0 * j + 1000.0 * k;
}

// The 2 x 4 x 1 volume of voxel size 0.1 (active x 0-19, y 0-39, z 0-9).
openvdb::FloatGrid::Ptr standard(const std::string& name = "density") {
    return box(name, {0, 0, 0}, {19, 39, 9}, linear);
}

// A node set up (init) in a scene of its own; shading at texture-space points with no object.
struct Volume {
    vorn_test::Session session;
    VolumeNode node;
    vornRay ray;
    std::string name;

    explicit Volume(const std::string& file, const std::function<void(VolumeNode&)>& set = {}) : name(file) {
        node.texture = name.empty() ? nullptr : name.c_str();
        if (set) set(node);
        ray.scene = session.scene();
        node.init(ray);
    }
    ~Volume() { node.exit(&ray); }
    float at(float x, float y, float z) {
        ray.hit_object = nullptr;
        ray.hit_point = {x, y, z};
        vornColor c{7.0f, 7.0f, 7.0f};
        node.evaluate(c, ray);
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.r, c.b);
        return c.r;
    }
    bool dense(VolumeExport& out) { return node.info(&ray, VORN_QUERY_DENSE_VOLUME_EXPORT, &out); }
};

TEST(VolumeTexture, VolumeLandsAtItsOriginAndHalfItsHeight) {
    Folder folder;
    const std::string path = write(folder, "v.vdb", {standard()});
    for (float scale : {1.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(scale);
        Volume v(path, [scale](VolumeNode& n) { n.scale = scale; });
        ASSERT_TRUE(v.node.prepared());
        const vornVectorf e = v.node.gridData->extent();
        EXPECT_NEAR(e.x, 2.0f, 1e-6);
        EXPECT_NEAR(e.y, 4.0f, 1e-6);
        EXPECT_NEAR(e.z, 1.0f, 1e-6);
        vornVector p;
        v.node.textureMatrix().transform_pos(vornVector{0, -0.5, 0}, p);
        EXPECT_NEAR(p.x, 0.0, 1e-9);
        EXPECT_NEAR(p.y, 0.0, 1e-9);
        v.node.textureMatrix().transform_pos(vornVector{0, 0, 0}, p);
        EXPECT_NEAR(p.y, 2.0, 1e-9);
        // Voxel centres at integer index positions: the values there are exact.
        EXPECT_FLOAT_EQ(v.at(0, -0.5f, 0), float(linear(0, 0, 0)));
        EXPECT_FLOAT_EQ(v.at(0, 0, 0), float(linear(0, 20, 0)));
        // Linear values interpolate exactly between the centres.
        EXPECT_NEAR(v.at(0.0125f, 0.0f, 0.05f), 1.0 + 0.5 + 40.0 + 2000.0, 1e-2);
    }
}

TEST(VolumeTexture, ScaleShrinksTheVolume) {
    Folder folder;
    Volume v(write(folder, "v.vdb", {standard()}), [](VolumeNode& n) { n.scale = 2.0f; });
    // One texture unit spans 4 / 2 = 2 volume units: (0.25, 0, 0) lands on index x 5.
    EXPECT_FLOAT_EQ(v.at(0.25f, 0, 0), float(linear(5, 20, 0)));
}

TEST(VolumeTexture, GridChoice) {
    Folder folder;
    auto vectors = openvdb::Vec3SGrid::create();
    vectors->setName("density");
    vectors->tree().setValue(openvdb::Coord(0, 0, 0), openvdb::Vec3s(9, 9, 9));
    const std::string path =
        write(folder, "v.vdb",
              {vectors, box("b", {0, 0, 0}, {3, 3, 3}, [](int, int, int) { return 2.0; }),
               box("a", {0, 0, 0}, {3, 3, 3}, [](int, int, int) { return 1.0; })});
    Volume v(path);
    ASSERT_TRUE(v.node.prepared());
    EXPECT_EQ(v.node.gridData->grid()->getName(), "a");
    EXPECT_FLOAT_EQ(v.at(0, -0.5f, 0), 1.0f);
}

TEST(VolumeTexture, DoubleGridShadesAndExportsRoundedToFloat) {
    Folder folder;
    const double value = 0.1234567890123;
    const std::string path = write(
        folder, "v.vdb",
        {box<openvdb::DoubleGrid>("density", {0, 0, 0}, {3, 3, 3}, [&](int, int, int) { return value; })});
    Volume v(path);
    ASSERT_TRUE(v.node.prepared());
    EXPECT_EQ(v.at(0, -0.5f, 0), static_cast<float>(value));
    VolumeExport e;
    ASSERT_TRUE(v.dense(e));
    EXPECT_EQ(e.nx * e.ny * e.nz, 64);
    EXPECT_EQ(e.data[0], static_cast<float>(value));
    vorn_free(e.data);
}

TEST(VolumeTexture, DenseExportRowsTilesAndInactiveVoxels) {
    Folder folder;
    auto grid = openvdb::FloatGrid::create(5.0f);  // the background is not exported
    grid->setName("density");
    auto acc = grid->getAccessor();
    acc.setValue(openvdb::Coord(-2, 0, 0), 1.0f);
    acc.setValue(openvdb::Coord(1, 0, 0), 2.0f);
    // An active tile of the first internal level: the 8^3 voxels from (8, 8, 8).
    grid->tree().addTile(1, openvdb::Coord(8, 8, 8), 3.0f, true);
    Volume v(write(folder, "v.vdb", {grid}));
    ASSERT_TRUE(v.node.prepared());
    VolumeExport e;
    ASSERT_TRUE(v.dense(e));
    ASSERT_NE(e.data, nullptr);
    EXPECT_EQ(e.nx, 18);  // x -2 .. 15
    EXPECT_EQ(e.ny, 16);  // y 0 .. 15
    EXPECT_EQ(e.nz, 16);
    auto at = [&](int x, int y, int z) { return e.data[(x + 2) + e.nx * (y + e.ny * z)]; };
    EXPECT_EQ(e.data[0], 1.0f);  // voxel x = -2 is element 0
    EXPECT_EQ(at(1, 0, 0), 2.0f);
    EXPECT_EQ(at(-1, 0, 0), 0.0f);
    EXPECT_EQ(at(0, 0, 0), 0.0f);
    int tile = 0;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = -2; x < 16; ++x)
                if (at(x, y, z) == 3.0f) {
                    ++tile;
                    EXPECT_TRUE(x >= 8 && y >= 8 && z >= 8);
                }
    EXPECT_EQ(tile, 512);
    vorn_free(e.data);

    // Only the active x range -2 .. 1.
    Volume w(
        write(folder, "w.vdb", {box("density", {-2, 0, 0}, {1, 0, 0}, [](int i, int, int) { return i; })}));
    ASSERT_TRUE(w.dense(e));
    EXPECT_EQ(e.nx, 4);
    EXPECT_EQ(e.data[0], -2.0f);
    EXPECT_EQ(e.data[3], 1.0f);
    vorn_free(e.data);
}

TEST(VolumeTexture, TooLargeAnExportIsRefused) {
    Folder folder;
    auto grid = openvdb::FloatGrid::create(0.0f);
    grid->setName("density");
    grid->tree().setValue(openvdb::Coord(0, 0, 0), 1.0f);
    grid->tree().setValue(openvdb::Coord(1999, 1999, 999), 1.0f);  // 4e9 voxels
    Volume v(write(folder, "big.vdb", {grid}));
    ASSERT_TRUE(v.node.prepared());
    vorn_test::MessageCapture messages;
    VolumeExport e;
    EXPECT_FALSE(v.dense(e));
    EXPECT_EQ(e.data, nullptr);
    EXPECT_EQ(messages.count("Volume '" + v.name + "' is too large to export (2000 x 2000 x 1000 voxels)\n",
                             VORN_MSG_CRITICAL),
              1);
}

TEST(VolumeTexture, GpuBlock) {
    Folder folder;
    Volume v(write(folder, "v.vdb", {standard()}), [](VolumeNode& n) { n.texture_space = 3; });
    ASSERT_TRUE(v.node.prepared());
    vornGPU_shader g;
    g.program_length = 77;
    ASSERT_EQ(v.node.gpu_program(&g, *v.session.scene()), 1);
    EXPECT_EQ(g.program, nullptr);
    EXPECT_EQ(g.program_length, 77u);  // not written
    EXPECT_EQ(g.parameters_size, 80u);
    EXPECT_EQ(g.kind, VORN_GPU_BLOCK_COPY);
    const auto* b = static_cast<const unsigned char*>(g.parameters);
    float m[16];
    uint64_t handle = 1;
    int32_t space = 0;
    std::memcpy(m, b, 64);
    std::memcpy(&handle, b + 64, 8);
    std::memcpy(&space, b + 72, 4);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(space, 3);
    // Column vectors: the texture-space origin goes to the translation column.
    EXPECT_NEAR(m[3], 0.025f, 1e-6);
    EXPECT_NEAR(m[7], 0.5125f, 1e-6);
    EXPECT_NEAR(m[11], 0.05f, 1e-6);
    // The texture point (0.1, 0.1, 0.1) is the world point (0.4, 2.4, 0.4), voxel (4, 24, 4).
    const float p[3] = {0.1f, 0.1f, 0.1f};
    const float expect[3] = {4.5f / 20, 24.5f / 40, 4.5f / 10};
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3], expect[r],
                    1e-5);
    vorn_free(g.parameters);
}

TEST(VolumeTexture, ThreadsHaveSamplersOfTheirOwn) {
    Folder folder;
    Volume v(write(folder, "v.vdb", {standard()}));
    ASSERT_TRUE(v.node.prepared());
    std::vector<std::thread> threads;
    std::vector<float> got(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            vornRay r;
            r.scene = v.session.scene();
            r.thread_id = t * 64 + 3;  // all in one list
            r.hit_point = {0, 0, 0};
            vornColor c;
            for (int k = 0; k < 100; ++k) v.node.evaluate(c, r);
            got[size_t(t)] = c.r;
        });
    for (auto& t : threads) t.join();
    for (float g : got) EXPECT_FLOAT_EQ(g, float(linear(0, 20, 0)));
    EXPECT_EQ(v.node.samplers->slots(), 8);
}

TEST(VolumeTexture, RepeatedSetUpSharesTheVolume) {
    Folder folder;
    Volume v(write(folder, "v.vdb", {standard()}));
    ASSERT_TRUE(v.node.prepared());
    const vorn::vdbData* first = v.node.volume.get();
    v.node.exit(&v.ray);
    EXPECT_FALSE(v.node.prepared());
    EXPECT_EQ(v.at(0, 0, 0), 0.0f);
    vorn_test::MessageCapture messages;
    v.node.init(v.ray);
    EXPECT_EQ(v.node.volume.get(), first);
    EXPECT_EQ(messages.count("Return cached vdb file '" + v.name + "'\n", VORN_MSG_INFO), 1);
    EXPECT_FLOAT_EQ(v.at(0, 0, 0), float(linear(0, 20, 0)));
    // A second set-up without exit replaces the first.
    v.node.init(v.ray);
    EXPECT_TRUE(v.node.prepared());
}

TEST(VolumeTexture, UnusableFilesShadeBlack) {
    Folder folder;
    auto vectors = openvdb::Vec3SGrid::create();
    vectors->setName("density");
    vectors->tree().setValue(openvdb::Coord(0, 0, 0), openvdb::Vec3s(9, 9, 9));
    const std::string onlyVectors = write(folder, "vectors.vdb", {vectors});
    vorn_test::MessageCapture messages;
    for (const std::string& file : {std::string(), folder.file("missing.vdb"), onlyVectors}) {
        SCOPED_TRACE(file);
        Volume v(file);
        EXPECT_FALSE(v.node.prepared());
        EXPECT_EQ(v.at(0, 0, 0), 0.0f);
        VolumeExport e;
        EXPECT_FALSE(v.dense(e));
        vornGPU_shader g;
        EXPECT_EQ(v.node.gpu_program(&g, *v.session.scene()), 0);
        EXPECT_EQ(g.parameters, nullptr);
        int32_t count = 7;
        EXPECT_EQ(v.node.info(&v.ray, VORN_QUERY_TEXTURE_COUNT, &count), !file.empty());
        EXPECT_EQ(count, file.empty() ? 0 : 1);
        const char* names[1] = {nullptr};
        EXPECT_EQ(v.node.info(&v.ray, VORN_QUERY_TEXTURE_NAMES, names), !file.empty());
        if (!file.empty()) {
            EXPECT_STREQ(names[0], file.c_str());
        }
    }
}

TEST(VolumeTexture, OtherGridTypesGiveNoSampler) {
    auto vectors = openvdb::Vec3SGrid::create();
    Folder folder;
    const std::string path = write(folder, "v.vdb", {vectors});
    vorn_test::Session session;
    auto data = vorn::vdbLoad(session.scene(), path.c_str());
    ASSERT_TRUE(data);
    vorn_test::MessageCapture messages;
    EXPECT_EQ(vorn::tex::makeVolumeSampler(data->grids().begin()->second.get()), nullptr);
    EXPECT_EQ(messages.count("Invalid grid type found vec3s\n", VORN_MSG_CRITICAL), 1);
    EXPECT_EQ(vorn::tex::makeVolumeSampler(nullptr), nullptr);
}

// Through the real core: the density k + 10 of voxel (i, j, k) on a quad inside the volume, in the
// texture planes z = 0.1 (voxel layer 4) and z = 0.1125 (halfway to layer 5).
TEST(VolumeTextureEndToEnd, DensityOnAQuadInsideTheVolume) {
    Folder folder;
    const std::string path =
        write(folder, "layers.vdb",
              {box("density", {0, 0, 0}, {19, 39, 9}, [](int, int, int k) { return k + 10; })});
    for (const auto& [z, value] : {std::pair{0.1, 14.0f}, std::pair{0.1125, 14.5f}}) {
        SCOPED_TRACE(z);
        vorn_test::TextureHarness h;
        ASSERT_TRUE(h.loaded());
        vornShader* node = h.node("vorn_volume", [&](vornScene_api& api) {
            const char* name = path.c_str();
            const int space = 1;
            const float scale = 1.0f;
            api.parameter("texture", VORN_TYPE_STRING, &name);
            api.parameter("texture_space", VORN_TYPE_INT, &space);
            api.parameter("scale", VORN_TYPE_FLOAT, &scale);
            // The projector centres the quad on its middle: the placement moves it back to its
            // texture-space rectangle, in the plane z.
            vornMatrix place;
            place.translate(0.225, 0.0, z);
            api.parameter("transform_obj_to_uv", VORN_TYPE_MATRIX, &place);
        });
        ASSERT_NE(node, nullptr);
        // Texture x 0.05 .. 0.4 is index x 2 .. 16, y -0.4 .. 0.4 index y 4 .. 36.
        vorn_test::HarnessQuad quad;
        quad.x0 = 0.05, quad.x1 = 0.4, quad.y0 = -0.4, quad.y1 = 0.4;
        vorn_test::HarnessView view;
        view.x0 = quad.x0, view.x1 = quad.x1, view.y0 = quad.y0, view.y1 = quad.y1;
        view.samples = 4;
        vorn_test::Picture p;
        ASSERT_TRUE(h.render(node, quad, view, p)) << h.error();
        for (const vornColor& c : p.pixels) {
            EXPECT_NEAR(c.r, value, 1e-4);
            EXPECT_NEAR(c.g, value, 1e-4);
            EXPECT_NEAR(c.b, value, 1e-4);
        }
    }
}

TEST(VolumeTextureEndToEnd, Installer) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    const vornInstaller* in = vorn_find_shader_installer(s.scene(), "vorn_volume");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->return_type(), 1);
    EXPECT_EQ(in->flags(), 0x800u);
    EXPECT_EQ(in->availability(), 0x800);
    EXPECT_EQ(in->instance_size(), sizeof(VolumeNode));
    EXPECT_EQ(vorn_parameter_count(in->parameter_info()), 4);
}

}  // namespace
