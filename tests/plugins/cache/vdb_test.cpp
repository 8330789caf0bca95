// VDB volumes written by OpenVDB itself and read back through the plug-in: grids by name, value
// types, sampling, extent, dense copies and bounds, the file reading through the core's file
// access, and the volume cache. All OpenVDB use of the tests is in this file.

#include <gtest/gtest.h>
#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "vdb_data.h"
#include "vdb_files.h"
#include "vorn/archive.h"
#include "vorn/memory.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn;
using cache_test::TempDir;
using vorn_test::MessageCapture;
using vorn_test::Session;

template <typename GridT>
typename GridT::Ptr named(const std::string& name, typename GridT::ValueType background = {}) {
    // The default background is the zero of the value type. An empty name is not set at all, which
    // gives the unnamed grid some tests need.
    auto grid = GridT::create(background);
    if (!name.empty()) grid->setName(name);
    return grid;
}

void writeVdb(const std::string& path, const openvdb::GridPtrVec& grids) {
    // Registers OpenVDB's grid types, needed before any file is written or read; repeated calls do
    // nothing more.
    openvdb::initialize();
    openvdb::io::File file(path);
    file.write(grids);
    file.close();
}

// A float grid "density" of the given voxels and values.
openvdb::FloatGrid::Ptr voxels(std::initializer_list<std::pair<openvdb::Coord, float>> values,
                               const std::string& name = "density") {
    auto grid = named<openvdb::FloatGrid>(name);
    auto acc = grid->getAccessor();
    // Setting a value through the accessor also makes the voxel active, so the listed voxels
    // define the grid's active box.
    for (const auto& [c, v] : values) acc.setValue(c, v);
    return grid;
}

// Gives each test a folder and a session of its own. Grids are written by OpenVDB and read by the
// code under test, so the two sides check each other.
class Vdb : public ::testing::Test {
protected:
    void SetUp() override { openvdb::initialize(); }

    // Goes straight to vdbData::load and so past the cache of vdbLoad. A second call with the same
    // file name overwrites the first file.
    std::shared_ptr<const vdbData> load(const openvdb::GridPtrVec& grids, const std::string& name = "v.vdb") {
        const std::string path = dir.file(name);
        writeVdb(path, grids);
        return vdbData::load(session.scene(), path);
    }

    // Declared before the session and so destroyed after it: the files remain until the session
    // has ended.
    TempDir dir;
    Session session;
};

TEST_F(Vdb, GridsAreFoundByTheirExactNames) {
    auto data = load({voxels({{{0, 0, 0}, 1.0f}}, "density"), voxels({{{0, 0, 0}, 2.0f}}, "temperature")});
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->densityGrid());
    EXPECT_EQ(data->densityGrid()->grid()->getName(), "density");
    ASSERT_TRUE(data->grid("temperature"));
    EXPECT_EQ(data->grid("temperature")->grid()->getName(), "temperature");
    // The lookup distinguishes upper and lower case, and a name that isn't there gives an empty
    // pointer.
    EXPECT_FALSE(data->grid("Density"));
    EXPECT_EQ(data->grids().size(), 2u);
}

TEST_F(Vdb, OfTwoGridsNamedAlikeTheLaterIsKeptAndLoadFullFetchesTheFirst) {
    auto data =
        load({voxels({{{0, 0, 0}, 1.0f}}), voxels({{{0, 0, 0}, 2.0f}}), voxels({{{0, 0, 0}, 3.0f}}, "")});
    ASSERT_TRUE(data);
    // Three grids were written, but the two called "density" share one entry; the unnamed one is
    // the second.
    ASSERT_EQ(data->grids().size(), 2u);
    ASSERT_TRUE(data->grid(""));  // the unnamed grid
    auto density = data->densityGrid();
    // Fetches the grid again at each call, because loadFull() may put another grid behind the same
    // density object.
    auto value = [&] {
        return openvdb::gridConstPtrCast<openvdb::FloatGrid>(density->grid())->tree().getValue({0, 0, 0});
    };
    EXPECT_EQ(value(), 2.0f);
    EXPECT_TRUE(density->loadFull());
    // The value changes from 2 to 1: the full load asks for the grid by name and gets the first
    // one stored under it.
    EXPECT_EQ(value(), 1.0f);
    EXPECT_TRUE(density->loadFull());  // final
}

TEST_F(Vdb, ValueTypesAndSamplers) {
    auto vec = named<openvdb::Vec3SGrid>("velocity");
    vec->tree().setValue({1, 1, 1}, openvdb::Vec3s(1, 2, 3));
    auto dbl = named<openvdb::DoubleGrid>("heat");
    dbl->tree().setValue({0, 0, 0}, 0.25);
    auto data = load({vec, dbl, voxels({{{0, 0, 0}, 1.0f}}), named<openvdb::Int32Grid>("ids")});
    ASSERT_TRUE(data);
    EXPECT_EQ(data->grid("velocity")->gridType(), int(vdbGridType::Vec3s));
    EXPECT_EQ(data->grid("heat")->gridType(), int(vdbGridType::Double));
    EXPECT_EQ(data->grid("density")->gridType(), int(vdbGridType::Float));
    // A grid of a type without its own enumerator is still loaded and listed, as Other, rather
    // than making the whole file fail.
    EXPECT_EQ(data->grid("ids")->gridType(), int(vdbGridType::Other));

    MessageCapture messages;
    // A vector grid has no scalar to interpolate: the sampler is refused with a critical message,
    // while the grid itself stays usable.
    EXPECT_FALSE(data->grid("velocity")->createSampler());
    EXPECT_EQ(messages.count("Invalid grid type found vec3s", VORN_MSG_CRITICAL), 1);
    auto sampler = data->grid("heat")->createSampler();
    ASSERT_TRUE(sampler);
    // The default transform has voxels of size 1 centred on whole coordinates, so this point lies
    // exactly on voxel (0, 0, 0) and no neighbour takes part.
    const float v = sampler->sample({0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(v, 0.25f);
    // Halfway to an inactive neighbour (background 0) along x: the linear mean.
    EXPECT_FLOAT_EQ(sampler->sample({0.5f, 0.0f, 0.0f}), 0.125f);
}

TEST_F(Vdb, TrilinearSamplingReproducesALinearField) {
    // A linear field is reproduced exactly by trilinear interpolation at any point inside.
    auto grid = named<openvdb::FloatGrid>("density");
    // With voxels of size 0.5 the index position is twice the world position, which shows whether
    // the sampler applies the grid's transform.
    grid->setTransform(openvdb::math::Transform::createLinearTransform(0.5));
    auto acc = grid->getAccessor();
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) acc.setValue({x, y, z}, float(x + 2 * y + 3 * z));
    auto data = load({grid});
    auto sampler = data->densityGrid()->createSampler();
    ASSERT_TRUE(sampler);
    // The points must stay within index 0 to 3 on each axis, or inactive neighbours would bend the
    // linear field. The largest, 1.49, becomes index 2.98.
    const vornVectorf points[] = {{0.3f, 0.7f, 1.1f}, {0.25f, 0.25f, 0.25f}, {1.49f, 0.01f, 0.99f}};
    for (const auto& p : points) {
        // The factor 2 turns world into index units. For (0.3, 0.7, 1.1) the index position is
        // (0.6, 1.4, 2.2), and 0.6 + 2.8 + 6.6 = 10, the same as 2 * (0.3 + 1.4 + 3.3).
        const double expected = 2.0 * (p.x + 2.0 * p.y + 3.0 * p.z);
        EXPECT_NEAR(sampler->sample(p), expected, 1e-5) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(Vdb, ExtentIsTheStoredBoxWithItsOuterHalfVoxels) {
    auto grid = voxels({{{0, 0, 0}, 1.0f}, {{9, 9, 9}, 1.0f}});
    grid->setTransform(openvdb::math::Transform::createLinearTransform(0.1));
    auto data = load({grid});
    const vornVectorf e = data->densityGrid()->extent();
    // Voxels 0 to 9 are ten voxels of 0.1, hence 1.0; measured between the centres of the outer
    // voxels it would be 0.9.
    EXPECT_NEAR(e.x, 1.0f, 1e-6);
    EXPECT_NEAR(e.y, 1.0f, 1e-6);
    EXPECT_NEAR(e.z, 1.0f, 1e-6);
}

TEST_F(Vdb, WithoutStoredBoxTheExtentComesFromTheActiveValues) {
    auto grid = voxels({{{0, 0, 0}, 1.0f}, {{9, 4, 1}, 1.0f}});
    grid->setTransform(openvdb::math::Transform::createLinearTransform(0.1));
    const std::string path = dir.file("bare.vdb");
    openvdb::io::File file(path);
    // Keeps OpenVDB from storing the bounding box with the grid, so that extent() has to look at
    // the active values.
    file.setGridStatsMetadataEnabled(false);
    file.write({grid});
    file.close();
    auto data = vdbData::load(session.scene(), path);
    ASSERT_TRUE(data);
    // Checks the premise of the test: with a stored box present, the values below would pass
    // without the fallback being used.
    ASSERT_FALSE(data->densityGrid()->grid()->getMetadata<openvdb::Vec3IMetadata>("file_bbox_min"));
    const vornVectorf e = data->densityGrid()->extent();
    // The active box runs from (0, 0, 0) to (9, 4, 1), which is 10 by 5 by 2 voxels of 0.1.
    EXPECT_NEAR(e.x, 1.0f, 1e-6);
    EXPECT_NEAR(e.y, 0.5f, 1e-6);
    EXPECT_NEAR(e.z, 0.2f, 1e-6);
}

TEST_F(Vdb, AFrustumTransformAnswersTheIdentity) {
    auto grid = voxels({{{1, 1, 1}, 1.0f}});
    grid->setTransform(openvdb::math::Transform::createFrustumTransform(
        openvdb::BBoxd(openvdb::Vec3d(0, 0, 0), openvdb::Vec3d(10, 10, 10)), 0.5, 2.0, 1.0));
    auto data = load({grid});
    ASSERT_TRUE(data);
    // Captures from here on, so the count below covers the matrix request and not the loading
    // before it.
    MessageCapture messages;
    const std::array<double, 16> m = data->densityGrid()->worldToIndex();
    // A frustum map is not linear and has no 4x4 matrix, so the identity stands in. Indices 0, 5,
    // 10 and 15, those divisible by 5, are its diagonal.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[size_t(i)], i % 5 == 0 ? 1.0 : 0.0) << i;
    EXPECT_EQ(messages.count_containing("has no inverse transform"), 1);
}

TEST_F(Vdb, DenseCopies) {
    // The background of 7 is deliberate here and in "two": if it leaked into a copy, it would
    // differ from the 0 that inactive voxels must read.
    auto empty = named<openvdb::FloatGrid>("empty", 7.0f);
    auto one = voxels({{{5, -2, 7}, 4.5f}}, "one");
    auto two = named<openvdb::FloatGrid>("two", 7.0f);
    two->tree().setValue({0, 0, 0}, 1.0f);
    two->tree().setValue({2, 1, 0}, 5.0f);
    auto tile = named<openvdb::FloatGrid>("tile");
    // A tile at level 2 spans 128 voxels along each axis, so one stored value has to be spread
    // over 128^3 places.
    tile->tree().addTile(2, openvdb::Coord(128, 0, 0), 3.0f, true);
    auto small = named<openvdb::FloatGrid>("small");
    small->tree().addTile(1, openvdb::Coord(-8, 16, 0), 3.0f, true);
    auto root = named<openvdb::FloatGrid>("root");
    // A tile at level 3 spans 4096 voxels along each axis. The file stays tiny, but a dense copy
    // would need 2^36 floats.
    root->tree().addTile(3, openvdb::Coord(0, 0, 0), 1.0f, true);
    auto dbl = named<openvdb::DoubleGrid>("double");
    dbl->tree().setValue({0, 0, 0}, 1.0);
    auto data = load({empty, one, two, tile, small, root, dbl});
    ASSERT_TRUE(data);

    struct Case {
        const char* grid;
        int nx, ny, nz;
    };
    for (const Case& c :
         {Case{"empty", 0, 0, 0}, Case{"one", 1, 1, 1}, Case{"two", 3, 2, 1}, Case{"tile", 128, 128, 128}}) {
        vdbDenseGrid dense;
        // An empty grid succeeds too, with dimensions 0; it is not treated as an error.
        ASSERT_TRUE(data->grid(c.grid)->copyToDense(dense)) << c.grid;
        EXPECT_EQ(dense.nx, c.nx) << c.grid;
        EXPECT_EQ(dense.ny, c.ny) << c.grid;
        EXPECT_EQ(dense.nz, c.nz) << c.grid;
        if (std::string(c.grid) == "one") {
            // The voxel lies at (5, -2, 7) but lands at index 0, because the copy starts at the
            // corner of the active box and not at the origin.
            EXPECT_EQ(dense.data[0], 4.5f);
        }
        if (std::string(c.grid) == "two") {
            EXPECT_EQ(dense.data[0], 1.0f);
            // x runs fastest: voxel (2, 1, 0) in a box 3 wide is at 2 + 3 * 1 = 5.
            EXPECT_EQ(dense.data[2 + 3 * 1], 5.0f);
            EXPECT_EQ(dense.data[1], 0.0f);  // inactive voxels read 0, not the background
        }
        if (c.nx >= 8) {
            // The cast comes first so that the whole product is computed in size_t; for "tile" it
            // is 2,097,152.
            const size_t count = size_t(c.nx) * c.ny * c.nz;
            size_t filled = 0;
            for (size_t i = 0; i < count; ++i) filled += dense.data[i] == 3.0f;
            EXPECT_EQ(filled, count) << c.grid;
        }
        // The buffer belongs to the caller after a successful copy and goes back through the
        // core's allocator.
        vorn_free(dense.data);
    }

    MessageCapture messages;
    // A fresh record, so that the null checks below show that a refused copy leaves no buffer
    // behind.
    vdbDenseGrid dense;
    EXPECT_FALSE(data->grid("root")->copyToDense(dense));  // 4096^3 voxels
    EXPECT_EQ(dense.data, nullptr);
    EXPECT_EQ(messages.count_containing("'root'"), 1);
    // Dense copies take float grids and refuse this double one, although createSampler() accepts
    // doubles.
    EXPECT_FALSE(data->grid("double")->copyToDense(dense));
    EXPECT_EQ(dense.data, nullptr);
}

TEST_F(Vdb, ActiveBoundsAndWorldToIndex) {
    auto empty = named<openvdb::FloatGrid>("empty");
    auto grid = voxels({{{-1, 2, 3}, 1.0f}, {{4, 2, 8}, 1.0f}});
    auto transform = openvdb::math::Transform::createLinearTransform(0.5);
    // Applied after the scaling, so world = 0.5 * index + (1, -2, 3).
    transform->postTranslate(openvdb::Vec3d(1.0, -2.0, 3.0));
    grid->setTransform(transform);
    auto data = load({empty, grid});

    const vdbBounds none = data->grid("empty")->activeBounds();
    // An empty grid must answer with dimensions of 0, since callers may use them as a size.
    EXPECT_EQ(none.dim[0], 0);
    EXPECT_EQ(none.dim[1], 0);
    EXPECT_EQ(none.dim[2], 0);
    const vdbBounds b = data->densityGrid()->activeBounds();
    EXPECT_EQ(b.min[0], -1);
    EXPECT_EQ(b.max[2], 8);
    // Both ends count: from -1 to 4 is 4 + 1 + 1 = 6 voxels, and from 3 to 8 is 6 as well.
    EXPECT_EQ(b.dim[0], 6);
    EXPECT_EQ(b.dim[1], 1);
    EXPECT_EQ(b.dim[2], 6);

    const std::array<double, 16> m = data->densityGrid()->worldToIndex();
    for (const openvdb::Vec3d p : {openvdb::Vec3d(0, 0, 0), openvdb::Vec3d(1.5, -0.5, 7.25)}) {
        const openvdb::Vec3d expected = transform->worldToIndex(p);
        for (int c = 0; c < 3; ++c) {
            // The point is a row vector, multiplied from the left, so the translation sits in
            // elements 12 to 14. For the world origin just these remain, and they must be (-2, 4,
            // -6).
            const double got = p[0] * m[0 + c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
            EXPECT_NEAR(got, expected[c], 1e-12);
        }
    }
}

TEST_F(Vdb, ReadingFailuresAreReported) {
    MessageCapture messages;
    const std::string missing = dir.file("missing.vdb");
    EXPECT_FALSE(vdbData::load(session.scene(), missing));
    EXPECT_EQ(messages.count("Error opening file " + missing, VORN_MSG_CRITICAL), 1);

    const std::string empty = dir.file("empty.vdb");
    // A well-formed file without a grid: reading it works, yet a volume with nothing in it counts
    // as a failure.
    writeVdb(empty, {});
    EXPECT_FALSE(vdbData::load(session.scene(), empty));
    EXPECT_EQ(messages.count("No grids found in file " + empty, VORN_MSG_CRITICAL), 1);

    const std::string text = dir.write("text.vdb", "this is not a volume\n");
    // The capture already holds the messages of the two earlier failures, so the check is for
    // exactly one more.
    const size_t before = cache_test::at(messages, VORN_MSG_CRITICAL).size();
    EXPECT_FALSE(vdbData::load(session.scene(), text));
    const auto critical = cache_test::at(messages, VORN_MSG_CRITICAL);
    ASSERT_EQ(critical.size(), before + 1);
    EXPECT_NE(critical.back().find("VDB"), std::string::npos) << critical.back();
}

TEST_F(Vdb, LoadsAreIndependentAndGridsOutliveTheirVolume) {
    const std::string path = dir.file("v.vdb");
    writeVdb(path, {voxels({{{1, 2, 3}, 2.0f}})});
    auto first = vdbData::load(session.scene(), path);
    auto second = vdbData::load(session.scene(), path);
    ASSERT_TRUE(first && second);
    // vdbData::load reads the file anew at each call; sharing is left to vdbLoad.
    EXPECT_NE(first, second);
    EXPECT_NE(first->densityGrid()->grid(), second->densityGrid()->grid());

    MessageCapture messages;
    // The release note is issued at this level and would not be captured at a lower verbosity.
    vorn_set_verbosity(VORN_MSG_VNOTE);
    // A second owner of the grid, taken before the volume goes, so that the pointer in the map is
    // not the last one.
    std::shared_ptr<vdbGridData> grid = first->grids().at("density");
    first.reset();
    EXPECT_EQ(messages.count("Releasing '" + path + "'\n", VORN_MSG_VNOTE), 1);
    // Even the full load, which goes back to the file's content, must work once the volume is
    // released.
    EXPECT_TRUE(grid->loadFull());
    auto sampler = grid->createSampler();
    ASSERT_TRUE(sampler);
    EXPECT_FLOAT_EQ(sampler->sample({1.0f, 2.0f, 3.0f}), 2.0f);
}

TEST_F(Vdb, TheCacheSharesLiveVolumesAndReloadsReleasedOnes) {
    MessageCapture messages;
    const std::string path = dir.file("cached.vdb");
    writeVdb(path, {voxels({{{0, 0, 0}, 1.0f}})});
    const std::string loading = "Loading vdb file '" + path + "'\n";
    const std::string cached = "Return cached vdb file '" + path + "'\n";

    auto a = vdbLoad(session.scene(), path.c_str());
    // The first volume is still held, so this call returns the same object and logs the cached
    // message instead of a second load.
    auto b = vdbLoad(session.scene(), path.c_str());
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(messages.count(loading, VORN_MSG_INFO), 1);
    EXPECT_EQ(messages.count(cached, VORN_MSG_INFO), 1);

    // A second name of the same path: through the scene's search path.
    vorn_add_path(session.scene(), dir.path().c_str(), 0);
    // The entry is found by the resolved path and not by the name as given, or the short name
    // would load a second copy.
    EXPECT_EQ(vdbLoad(session.scene(), "cached.vdb"), a);

    const vdbData* old = a.get();
    a.reset();
    // With the last owner gone the volume is released: the cache keeps no volume alive, and the
    // next call has to load again.
    b.reset();
    auto c = vdbLoad(session.scene(), path.c_str());
    ASSERT_TRUE(c);
    EXPECT_EQ(messages.count(loading), 2);

    // Flushing forgets the entry while c still owns its volume, so the next call loads a new
    // object instead of finding c.
    vdbFlush();
    auto d = vdbLoad(session.scene(), path.c_str());
    EXPECT_NE(c, d);
    EXPECT_EQ(messages.count(loading), 3);
    EXPECT_TRUE(c->densityGrid()->createSampler());  // the flushed volume keeps working
    (void)old;
}

TEST_F(Vdb, AFailedLoadLeavesNoEntry) {
    MessageCapture messages;
    // The path exists but holds no volume at first, so the failure comes from reading and not from
    // the search for the file.
    const std::string path = dir.write("late.vdb", "not yet");
    EXPECT_FALSE(vdbLoad(session.scene(), path.c_str()));
    writeVdb(path, {voxels({{{0, 0, 0}, 1.0f}})});
    // A remembered failure would return null here although the file has become valid.
    EXPECT_TRUE(vdbLoad(session.scene(), path.c_str()));
    // Two messages show that both calls really tried to read the file.
    EXPECT_EQ(messages.count("Loading vdb file '" + path + "'\n"), 2);
    EXPECT_FALSE(vdbLoad(session.scene(), "no-such-volume.vdb"));
}

TEST_F(Vdb, EightThreadsLoadingOneNameGetOneVolume) {
    MessageCapture messages;
    const std::string path = dir.file("shared.vdb");
    writeVdb(path, {voxels({{{0, 0, 0}, 1.0f}})});
    // Sized before the threads start: each thread writes its own element, and the vector never
    // moves, so no lock is needed.
    std::vector<std::shared_ptr<const vdbData>> got(8);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            // A simple barrier: no thread goes on until all eight have started, which makes their
            // calls overlap instead of running one after another.
            ++ready;
            while (ready.load() < 8) std::this_thread::yield();
            got[size_t(i)] = vdbLoad(session.scene(), path.c_str());
        });
    for (auto& t : threads) t.join();
    for (const auto& g : got) EXPECT_EQ(g, got[0]);
    ASSERT_TRUE(got[0]);
    // One loading message proves that the other threads received the first one's result, rather
    // than loading a copy and discarding it.
    EXPECT_EQ(messages.count("Loading vdb file '" + path + "'\n"), 1);
}

TEST_F(Vdb, VolumesInsideScenePackagesAndSystemFolders) {
    const std::string volume = dir.file("inner.vdb");
    writeVdb(volume, {voxels({{{0, 0, 0}, 6.0f}})});
    const std::string package =
        dir.write("scene.nsp", cache_test::storedZip({{"inner.vdb", cache_test::readAll(volume)}}));
    // Removes the loose file, so that the package is the one place left to hold the volume.
    std::filesystem::remove(volume);
    ASSERT_EQ(vorn_archive_use(session.scene(), package.c_str(), nullptr), 1);
    auto packed = vdbLoad(session.scene(), "inner.vdb");
    ASSERT_TRUE(packed);
    EXPECT_FLOAT_EQ(packed->densityGrid()->createSampler()->sample({0, 0, 0}), 6.0f);

    // Only the system folders hold the file; the folder is given without its separator.
    TempDir system;
    writeVdb(system.file("system.vdb"), {voxels({{{0, 0, 0}, 2.0f}})});
    // Plain pointers into the path of system, which has to stay alive while the folders are in
    // use.
    const char* folders[] = {system.path().c_str()};
    vorn_set_system_paths(folders, 1);
    auto found = vdbLoad(session.scene(), "system.vdb");
    // The folders are not tied to a scene, so they are cleared before the assertion: a failing
    // ASSERT returns at once and would leave them set for later tests.
    vorn_set_system_paths(nullptr, 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(vdbLoad(session.scene(), "elsewhere.vdb"), nullptr);
}

// --- damaged and hostile files

// The bytes of a file OpenVDB writes with the given compression.
std::string vdbBytes(const TempDir& dir, const openvdb::GridPtrVec& grids,
                     uint32_t compression = openvdb::io::COMPRESS_BLOSC | openvdb::io::COMPRESS_ACTIVE_MASK) {
    openvdb::initialize();
    const std::string path = dir.file("source.vdb");
    openvdb::io::File file(path);
    // Fixed explicitly because the tests below compute byte offsets, which must not depend on the
    // library's default.
    file.setCompression(compression);
    file.write(grids);
    file.close();
    return cache_test::readAll(path);
}

template <typename T>
T peek(const std::string& bytes, size_t at) {
    // Copied byte by byte because the offsets are arbitrary and a direct read could be misaligned.
    // The caller makes sure that the whole value lies inside the string.
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}
template <typename T>
void poke(std::string& bytes, size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// The offset of the size field of the file's last value block (the last leaf's values).
size_t lastBlock(const std::string& bytes) {
    // The last block reaches to the end of the file, so its size field must equal the bytes after
    // it. In a file of 1,000 bytes a field at 970 has to hold 1000 - 970 - 8 = 22. Plain blocks
    // have a negative size and don't match.
    for (size_t i = bytes.size() - 16; i > 0; --i)
        if (peek<int64_t>(bytes, i) == int64_t(bytes.size() - i - 8)) return i;
    // Offset 0 belongs to the file header, so it can serve as "not found".
    return 0;
}

// The offset of the 32-bit length in front of a text the file holds.
size_t lengthOf(const std::string& bytes, const std::string& text) {
    const size_t at = bytes.find(text);
    // Also 0 when the text is missing; tests that go on to write there check for it first.
    return at == std::string::npos ? 0 : at - 4;
}

class DamagedVdb : public Vdb {
protected:
    // Loading the bytes fails with one critical message that names the file and contains part.
    void expectRefused(const std::string& bytes, const std::string& part, const std::string& label) {
        const std::string path = dir.write("damaged.vdb", bytes);
        MessageCapture messages;
        EXPECT_FALSE(vdbData::load(session.scene(), path)) << label;
        const auto critical = cache_test::at(messages, VORN_MSG_CRITICAL);
        // Exactly one message is required, so a failure reported at two levels of the reader fails
        // too. It must be an ASSERT because critical[0] is read next.
        ASSERT_EQ(critical.size(), 1u) << label;
        EXPECT_NE(critical[0].find("Cannot read VDB file " + path + ": "), std::string::npos) << critical[0];
        EXPECT_NE(critical[0].find(part), std::string::npos) << label << ": " << critical[0];
    }
};

TEST_F(DamagedVdb, ABloscLeafWhoseSizesLieIsRefused) {
    const std::string good = vdbBytes(dir, {voxels({{{1, 2, 3}, 1.5f}})});
    const size_t at = lastBlock(good);
    ASSERT_GT(at, 0u);
    const int64_t n = peek<int64_t>(good, at);  // the block of the leaf's one active value
    ASSERT_EQ(good[size_t(at) + 8], 2);         // a blosc header follows
    struct Case {
        const char* label;
        std::function<void(std::string&)> damage;
        const char* part;
    };
    // A positive size announces compressed bytes, a negative one plain bytes. The one active float
    // takes 4 bytes, so 4 + 1023 overruns it. Blosc repeats both sizes in its own header, which
    // has to be checked separately. The smallest int64 has no positive counterpart, so negating it
    // before the check would overflow.
    const Case cases[] = {
        // Plain values 1,023 bytes longer than the leaf's buffer: OpenVDB read them into it.
        {"plain size", [&](std::string& b) { poke<int64_t>(b, at, -int64_t(4 + 1023)); }, "plain bytes"},
        {"compressed size beyond the file", [&](std::string& b) { poke<int64_t>(b, at, n + 100000); },
         "more than the file holds"},
        {"blosc's own plain size", [&](std::string& b) { poke<uint32_t>(b, at + 8 + 4, 4 + 1023); },
         "damaged blosc block"},
        {"blosc's own compressed size",
         [&](std::string& b) { poke<uint32_t>(b, at + 8 + 12, uint32_t(n) + 1023); }, "damaged blosc block"},
        {"smallest int64", [&](std::string& b) { poke<int64_t>(b, at, std::numeric_limits<int64_t>::min()); },
         "plain bytes"},
    };
    for (const Case& c : cases) {
        // Each case starts from the good bytes, so that one damage doesn't hide another.
        std::string bytes = good;
        c.damage(bytes);
        expectRefused(bytes, c.part, c.label);
    }
}

TEST_F(DamagedVdb, AHeaderClaimingHugeSizesIsRefusedBeforeAnythingIsAllocated) {
    auto grid = voxels({{{1, 2, 3}, 1.5f}, {{100, 2, 3}, 2.5f}});
    const std::string good = vdbBytes(dir, {grid});
    const size_t gridCount = 8 + 4 + 8 + 1 + 36 + 4;  // header, the file's empty metadata
    // The offsets add up to 61; finding the single grid's count there confirms them before
    // anything is overwritten.
    ASSERT_EQ(peek<int32_t>(good, gridCount), 1);
    const size_t metaName = lengthOf(good, "file_compression");
    const size_t mapName = lengthOf(good, "UniformScaleMap");
    ASSERT_GT(metaName, 0u);
    ASSERT_GT(mapName, 0u);
    // The map's name, its 15 doubles, the buffer count and the background: then tiles, children.
    const size_t tiles = mapName + 4 + 15 + 15 * 8 + 4 + 4;
    // Both voxels lie in the same block of 4096^3, so the root has one child. Reading that 1
    // confirms the offset computed above.
    ASSERT_EQ(peek<uint32_t>(good, tiles + 4), 1u);
    struct Case {
        const char* label;
        size_t at;
        uint32_t value;
        const char* part;
    };
    // Each case replaces one 32-bit count or length. 0x80000000 is the smallest number when read
    // as signed, so a check against an upper limit alone would let it through.
    const Case cases[] = {
        {"grid count", gridCount, 0x7fffffff, "grids"},
        {"negative grid count", gridCount, 0x80000000u, "grids"},
        {"metadata name length", metaName, 0xffffffffu, "runs past the end"},
        {"tile count", tiles, 0xfffffff0u, "tiles"},
        {"child count", tiles + 4, 0xfffffff0u, "nodes"},
        {"metadata count", lengthOf(good, "Tree_float_5_4_3") + 4 + 16 + 4 + 24 + 4, 0x40000000u, "metadata"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        poke<uint32_t>(bytes, c.at, c.value);
        expectRefused(bytes, c.part, c.label);
    }
}

TEST_F(DamagedVdb, EveryTruncationAndEveryFlippedByteFailsCleanlyOrReadsBack) {
    // Three voxels in different leaves, one of them under a second root child because of its
    // negative x, so that the cuts and flips meet more of the tree's structure.
    auto grid = voxels({{{1, 2, 3}, 1.5f}, {{100, 2, 3}, 2.5f}, {{-9, 40, 7}, 0.5f}});
    const std::string good = vdbBytes(dir, {grid});
    // Goes through every seventh length, beginning with an empty file. The empty part matches any
    // text, but expectRefused still demands one critical message with the file's path.
    for (size_t n = 0; n < good.size(); n += 7)
        expectRefused(good.substr(0, n), "", "cut at " + std::to_string(n));
    // Flipping any byte gives a volume or a message naming the file, never a crash.
    const std::string path = dir.file("flipped.vdb");
    for (size_t i = 0; i < good.size(); i += 3) {
        std::string bytes = good;
        // The mask is not zero, so the byte really changes; every third byte has its turn.
        bytes[i] = char(bytes[i] ^ 0x5a);
        dir.write("flipped.vdb", bytes);
        MessageCapture messages;
        // A flipped voxel value may still be a valid number, so success is allowed; what is
        // checked is that a failure is reported once.
        if (!vdbData::load(session.scene(), path)) {
            EXPECT_EQ(messages.count_containing(path), 1) << "byte " << i;
        }
    }
}

TEST_F(DamagedVdb, TransformsOpenVdbCannotReadAreRefused) {
    auto rotated = voxels({{{1, 2, 3}, 1.5f}});
    auto m = openvdb::math::Mat4d::identity();
    // The rotation makes OpenVDB store a full matrix as AffineMap; the other two grids give
    // NonlinearFrustumMap and UniformScaleMap.
    m.preRotate(openvdb::math::X_AXIS, 0.3);
    rotated->setTransform(openvdb::math::Transform::createLinearTransform(m));
    auto frustum = voxels({{{1, 1, 1}, 1.0f}});
    frustum->setTransform(openvdb::math::Transform::createFrustumTransform(
        openvdb::BBoxd(openvdb::Vec3d(0, 0, 0), openvdb::Vec3d(10, 10, 10)), 0.5, 2.0, 1.0));
    const std::string affine = vdbBytes(dir, {rotated});
    const std::string flat = vdbBytes(dir, {frustum});
    const std::string scaled = vdbBytes(dir, {voxels({{{1, 2, 3}, 1.5f}})});
    // The first number after a map's type name.
    const auto numbers = [](const std::string& bytes, const std::string& type) {
        return bytes.find(type) + type.size();
    };
    struct Case {
        const char* label;
        std::string bytes;
        const char* part;
    };
    std::vector<Case> cases;
    std::string b = affine;
    // Zeroes the first four of the matrix's numbers, a whole row, which makes the determinant 0.
    for (int i = 0; i < 4; ++i) poke<double>(b, numbers(b, "AffineMap") + 8 * size_t(i), 0.0);
    cases.push_back({"singular matrix", b, "is singular"});
    b = flat;
    // 24 bytes skip the three numbers of the lower corner. The box then runs from 0 to 0 along x.
    poke<double>(b, numbers(b, "NonlinearFrustumMap") + 24, 0.0);  // the box's largest x: its smallest
    cases.push_back({"flat frustum box", b, "empty frustum box"});
    b = scaled;
    poke<double>(b, numbers(b, "UniformScaleMap"), std::numeric_limits<double>::quiet_NaN());
    cases.push_back({"a scale that is not a number", b, "not finite"});
    b = scaled;
    // Changes the last letter and keeps the length, so the rest of the file stays where it was and
    // the name alone is wrong.
    b[b.find("UniformScaleMap") + 14] = 'q';
    cases.push_back({"unknown map", b, "unknown type 'UniformScaleMaq'"});
    for (const Case& c : cases) expectRefused(c.bytes, c.part, c.label);
}

// A leaf of truth values repeats its origin in its buffer, and OpenVDB takes it: one that claims
// another place than where the tree has it, or a truth value other than 0 and 1, is refused.
TEST_F(DamagedVdb, TruthValueLeavesMustLieWhereTheTreeHasThem) {
    auto flags = named<openvdb::BoolGrid>("flags");
    // x = 17 falls into the leaf that begins at 16, which gives an origin other than zero to look
    // for.
    flags->tree().setValue({17, 2, 3}, true);
    const std::string good = vdbBytes(dir, {flags});
    // The leaf buffer at the end: value mask, origin (16, 0, 0), the mask of values.
    const size_t origin = good.size() - 64 - 12;
    // Confirms the offset counted back from the end: 64 bytes for the mask of 512 values, and
    // before them 12 bytes for three 32-bit coordinates.
    ASSERT_EQ(peek<int32_t>(good, origin), 16);
    std::string moved = good;
    // A multiple of 8 like any leaf origin, so it is refused for being in the wrong place and not
    // for its alignment.
    poke<int32_t>(moved, origin, 2147483640);
    expectRefused(moved, "claims the origin 2147483640 0 0 where it lies at 16 0 0", "moved leaf");
    std::string truth = good;
    // The background of a bool grid is a single byte right after the map and the buffer count; the
    // check below finds false there.
    const size_t background = lengthOf(good, "UniformScaleMap") + 4 + 15 + 15 * 8 + 4;
    ASSERT_EQ(good[background], 0);
    truth[background] = 2;
    expectRefused(truth, "is not a value of its type", "background 2");
}

// Whether a grid's values are half floats is told by its metadata, not by its type name: a file
// whose metadata denies what the type name says is read the metadata's way.
TEST_F(DamagedVdb, TheHalfFloatFlagIsTakenFromTheGridsMetadata) {
    auto grid = voxels({{{1, 2, 3}, 1.5f}});
    grid->setSaveFloatAsHalf(true);
    std::string bytes = vdbBytes(dir, {grid});
    const size_t at = bytes.find("is_saved_as_half_float");
    ASSERT_NE(at, std::string::npos);
    // Four letters replace four, so all offsets stay valid and the reader simply no longer finds
    // the flag.
    bytes.replace(at, 4, "name");  // the grid no longer says it holds half floats
    // The values take 2 bytes each in the file but are now expected to take 4, so the sizes of the
    // value block contradict each other.
    expectRefused(bytes, "value block", "half floats read as floats");
}

TEST_F(DamagedVdb, AFileLargerThanItsCeilingIsRefused) {
    auto grid = named<openvdb::FloatGrid>("density");
    grid->tree().addTile(2, openvdb::Coord(0, 0, 0), 1.0f, true);
    // Turns the tile into 16^3 leaves of 512 floats, whose values alone need 4,096 * 512 * 4 =
    // 8,388,608 bytes.
    grid->tree().voxelizeActiveTiles();  // 4,096 leaves
    const std::string bytes = vdbBytes(dir, {grid});
    MessageCapture messages;
    EXPECT_TRUE(vdbData::fromBytes(bytes, "big.vdb"));
    // The same bytes were accepted just above, so the refusal comes from the ceiling of 4,194,304
    // bytes alone.
    EXPECT_FALSE(vdbData::fromBytes(bytes, "big.vdb", uint64_t(4) << 20));
    EXPECT_EQ(messages.count_containing("Cannot read VDB file big.vdb: reading it would take more than 4 MB"),
              1);
}

TEST_F(DamagedVdb, ValuesThatAreNotNumbersAreRefused) {
    const std::string bytes = vdbBytes(dir, {voxels({{{1, 2, 3}, std::numeric_limits<float>::quiet_NaN()}})},
                                       openvdb::io::COMPRESS_NONE);
    expectRefused(bytes, "not a finite number", "NaN voxel");
}

// Everything OpenVDB writes in the forms it offers reads back, value for value.
TEST_F(Vdb, EveryWrittenFormReadsBack) {
    // A fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    auto dense = named<openvdb::FloatGrid>("density", 0.25f);
    auto vec = named<openvdb::Vec3DGrid>("velocity");
    auto ids = named<openvdb::Int64Grid>("ids");
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                if ((x * 7 + y * 3 + z) % 5 == 0) continue;  // some inactive voxels in every leaf
                dense->tree().setValue({x, y, z}, uniform(random));
                vec->tree().setValue({x * 3, y, z}, openvdb::Vec3d(x, y, uniform(random)));
                // Shifted by 40 bits, values from x = 1 on don't fit into 32 bits, and a reader
                // that narrows them is caught.
                ids->tree().setValue({x, y * 5, -z}, int64_t(x) << 40);
            }
    // One tile inside the tree and, below, one directly at the root. Both lie far from the voxels,
    // so they overwrite none of them.
    dense->tree().addTile(2, openvdb::Coord(4096, 0, 0), 3.0f, true);
    dense->tree().addTile(3, openvdb::Coord(-8192, 0, 0), -3.0f, true);
    auto shared = dense->copyGrid();  // the same tree: written as an instance
    shared->setName("shared");
    auto flags = named<openvdb::BoolGrid>("flags");
    flags->tree().setValue({1, 2, 3}, true);
    // Active but false: the active state and the value are stored separately, and both must
    // survive.
    flags->tree().setValueOn({-40, 7, 1}, false);
    flags->tree().addTile(1, openvdb::Coord(4096, 8, 0), true, true);
    auto marks = named<openvdb::MaskGrid>("marks");
    marks->tree().setValueOn({5, 5, 5});
    marks->tree().setValueOn({-5000, 0, 9});
    auto frustum = voxels({{{1, 1, 1}, 1.0f}}, "frustum");
    frustum->setTransform(openvdb::math::Transform::createFrustumTransform(
        openvdb::BBoxd(openvdb::Vec3d(0, 0, 0), openvdb::Vec3d(10, 10, 10)), 0.5, 2.0, 1.0));
    const uint32_t mask = openvdb::io::COMPRESS_ACTIVE_MASK, zip = openvdb::io::COMPRESS_ZIP,
                   blosc = openvdb::io::COMPRESS_BLOSC;
    // Six compressions, each with full and half floats, make twelve files from the same grids.
    for (const uint32_t compression : {0u, mask, zip | mask, zip, blosc | mask, blosc})
        for (const bool half : {false, true}) {
            dense->setSaveFloatAsHalf(half);
            shared->setSaveFloatAsHalf(half);
            vec->setSaveFloatAsHalf(half);
            const std::string bytes =
                vdbBytes(dir, {dense, shared, vec, ids, flags, marks, frustum}, compression);
            MessageCapture messages;
            auto data = vdbData::fromBytes(bytes, "forms.vdb");
            ASSERT_TRUE(data) << compression << " " << half << " "
                              << (messages.messages().empty() ? "" : messages.messages().back().second);
            auto read = openvdb::gridConstPtrCast<openvdb::FloatGrid>(data->grid("density")->grid());
            auto again = openvdb::gridConstPtrCast<openvdb::FloatGrid>(data->grid("shared")->grid());
            ASSERT_TRUE(read && again);
            EXPECT_EQ(read->activeVoxelCount(), dense->activeVoxelCount());
            // The addresses must match: an instance shares the tree of its original instead of
            // getting an equal copy.
            EXPECT_EQ(&read->tree(), &again->tree());
            for (auto it = dense->tree().cbeginValueOn(); it; ++it) {
                // Storing as half rounds, so the expected value takes the same way through half,
                // and the comparison can stay exact.
                const float expected = half ? float(openvdb::math::half(*it)) : *it;
                ASSERT_EQ(read->tree().getValue(it.getCoord()), expected) << it.getCoord();
            }
            auto ints = openvdb::gridConstPtrCast<openvdb::Int64Grid>(data->grid("ids")->grid());
            // y = 10 was written from loop index 2 and z = -2 from 2. The voxel was not skipped,
            // since 3 * 7 + 2 * 3 + 2 = 29 is not divisible by 5.
            EXPECT_EQ(ints->tree().getValue({3, 10, -2}), int64_t(3) << 40);
            EXPECT_EQ(data->grid("velocity")->grid()->activeVoxelCount(), vec->activeVoxelCount());
            auto bools = openvdb::gridConstPtrCast<openvdb::BoolGrid>(data->grid("flags")->grid());
            EXPECT_TRUE(bools->tree().getValue({1, 2, 3}));
            EXPECT_TRUE(bools->tree().isValueOn({-40, 7, 1}));
            EXPECT_FALSE(bools->tree().getValue({-40, 7, 1}));
            EXPECT_EQ(bools->activeVoxelCount(), flags->activeVoxelCount());
            EXPECT_EQ(data->grid("marks")->grid()->activeVoxelCount(), 2u);
        }
}

TEST_F(Vdb, SamplingFarOutsideOrAtNoPositionGivesTheBackground) {
    auto grid = named<openvdb::FloatGrid>("density", 0.5f);
    grid->tree().setValue({0, 0, 0}, 2.0f);
    // Voxels this small enlarge the index position a thousandfold: -1e12 becomes -1e15, far
    // outside the 32-bit range of voxel coordinates, so the position has to be tested before it is
    // converted.
    grid->setTransform(openvdb::math::Transform::createLinearTransform(1e-3));
    auto data = load({grid});
    auto sampler = data->densityGrid()->createSampler();
    ASSERT_TRUE(sampler);
    const float inf = std::numeric_limits<float>::infinity();
    for (const vornVectorf p : {vornVectorf{1e30f, 0, 0}, vornVectorf{0, -1e12f, 0}, vornVectorf{inf, 0, 0},
                                vornVectorf{0, 0, std::numeric_limits<float>::quiet_NaN()}})
        EXPECT_EQ(sampler->sample(p), 0.5f) << p.x << " " << p.y << " " << p.z;
    // The range test must not reject ordinary points: the stored voxel still gives its own value.
    EXPECT_FLOAT_EQ(sampler->sample({0, 0, 0}), 2.0f);
}

}  // namespace
