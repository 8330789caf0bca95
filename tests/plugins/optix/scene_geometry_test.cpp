// Geometry on the devices: mesh and curve upload into the store, the acceleration structures the
// simulated library builds, over stand-in geometry objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry_fixture.h"
#include "gpu_geometry.h"
#include "optix_functions.h"
#include "optix_sim_library.h"
#include "sim_devices.h"
#include "vorn/geometry.h"
#include "vorn/hierarchy.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using optix_test::Context;
using optix_test::MB;
using optix_test::OptixSim;
using optix_test::SimDevices;

// A mesh of n vertices on a line, n / 2 triangles, with optional normals (own index triplets),
// uvs (sharing the vertex triplets) of a given dimension and per-vertex vectors.
struct Mesh final : public vornObject {
    std::vector<float> v, n, uv, vectors;
    std::vector<uint32_t> t, nt;
    uint32_t dim = 2;
    // In get_trimesh the progress is recorded before this is looked at, so a refused read still
    // leaves an entry in progress.
    bool answers = true;
    vornScene* scene = nullptr;  // when set: the scene's progress at each read, into progress
    std::vector<float> progress;
    // Zero vertices leave every array empty: the loops do not run, so the modulo by vertices is
    // never reached. With 10 vertices there are 5 triangles, the last being (4, 5, 6); the modulo
    // wraps indices that would run past the end.
    Mesh(uint32_t vertices, bool normals, uint32_t uvDim, bool withVectors) : dim(uvDim) {
        // The second coordinate cycles through 0, 1 and 2, so vertex 4 sits at (4, 1, 0) and the
        // triangles are not all flat lines.
        for (uint32_t i = 0; i < vertices; ++i) v.insert(v.end(), {float(i), float(i % 3), 0.0f});
        for (uint32_t i = 0; i < vertices / 2; ++i)
            t.insert(t.end(), {i, (i + 1) % vertices, (i + 2) % vertices});
        if (normals) {
            n.assign(3 * size_t(vertices), 0.0f);
            // A copy of t has the same values at another address, so the normals come with a
            // triplet array of their own. The uvs are handed out with the address of t itself,
            // which is the case the upload test expects to be shared.
            nt = t;
        }
        // A dimension of 0 leaves uv empty, and that is also what keeps get_trimesh from dividing
        // by a dim of 0.
        if (uvDim) uv.assign(size_t(uvDim) * vertices, 0.5f);
        if (withVectors) vectors.assign(3 * size_t(vertices), 1.0f);
        flags |= VORN_OBJECT_TRIMESH;
    }
    bool get_trimesh(vornTrimesh& m) override {
        // The value is sampled inside the callback, so it shows how far the progress had come at
        // the moment the store asked for the arrays.
        if (scene) progress.push_back(vorn_progress_get(scene));
        if (!answers) return false;
        // data() of an empty vector may or may not be null, so the empty mesh is made to hand out
        // a null pointer explicitly.
        m.vertices = v.empty() ? nullptr : v.data();
        m.vertex_count = uint32_t(v.size() / 3);
        m.triangles = t.data();
        m.triangle_count = uint32_t(t.size() / 3);
        // Optional members are left untouched when their array is empty, so the caller has to pass
        // a freshly constructed vornTrimesh, or values from an earlier read would stay in it.
        if (!n.empty()) {
            m.normals = n.data();
            m.normal_count = uint32_t(n.size() / 3);
            m.normal_triangles = nt.data();
        }
        if (!uv.empty()) {
            m.uvs = uv.data();
            m.uv_stride = dim;
            m.uv_count = uint32_t(uv.size() / dim);
            m.uv_triangles = t.data();  // the vertex triplets themselves
        }
        if (!vectors.empty()) m.colors = vectors.data();
        return true;
    }
};

// A curve set of the given counts; box i is (i, 2i, 3i) to (i + 1, 2i + 1, 3i + 1).
struct Curves final : public vornObject {
    // Plain bytes with 32 per point, 8 per segment, 12 per vector and 8 per extra. Each array is
    // filled with a value of its own, 1 to 4, so contents copied from the wrong array would not
    // compare equal.
    std::vector<unsigned char> points, segments, vectors, extras;
    bool answers = true;
    // Only the reported count changes; the points array keeps its real size, so nothing may read
    // as many points as are claimed here.
    int64_t claimedPoints = -1;  // a count to hand out instead of the real one
    vornScene* scene = nullptr;
    std::vector<float> progress;
    Curves(size_t p, size_t s, size_t c, size_t e)
        : points(32 * p, 1), segments(8 * s, 2), vectors(12 * c, 3), extras(8 * e, 4) {
        flags |= VORN_OBJECT_CURVES;
    }
    bool info(vornRay*, int query, void* data) override {
        // The refusal comes before the progress is recorded, so unlike a mesh, a silent curve set
        // leaves no entry in progress.
        if (query != VORN_OBJECT_QUERY_CURVE_MESH || !answers) return false;
        if (scene) progress.push_back(vorn_progress_get(scene));
        auto& m = *static_cast<vornCurveMesh*>(data);
        m.vertices = points.data();
        m.vertex_count = claimedPoints >= 0 ? claimedPoints : int64_t(points.size() / 32);
        m.segments = segments.data();
        m.segment_count = int64_t(segments.size() / 8);
        m.curves = vectors.data();
        m.curve_count = int64_t(vectors.size() / 12);
        m.uvs = extras.empty() ? nullptr : extras.data();
        m.uv_count = int64_t(extras.size() / 8);
        return true;
    }
    // Box 2 runs from (2, 4, 6) to (3, 5, 7). The three axes differ, so swapped axes or a wrong
    // index show in the uploaded floats.
    void get_primitive_bounding_box(double* lo, double* hi, int i) override {
        for (int k = 0; k < 3; ++k) {
            lo[k] = double(i) * (k + 1);
            hi[k] = lo[k] + 1.0;
        }
    }
};

// Reads the copy held in the first buffer slot only. An empty buffer returns before buffers[0] is
// touched, since there may be nothing to point at.
std::vector<unsigned char> readBack(const vornGPU_multi_buffer& b) {
    std::vector<unsigned char> out(b.bytes());
    if (!out.empty()) cudaMemcpy(out.data(), b.buffers[0]->data, out.size(), cudaMemcpyDeviceToHost);
    return out;
}

// The record gets a plain pointer to the geometry, so the caller keeps that object alive for as
// long as the store may read it. Everything else in the record stays at its defaults until the
// test or an upload fills it in.
template <class T>
std::unique_ptr<T> recordFor(vornObject& geometry, uint32_t id) {
    auto r = std::make_unique<T>();
    r->geometry = &geometry;
    r->id = id;
    return r;
}

TEST(OptixMeshUpload, EstimateFollowsTheArrays) {
    // The mesh has 100 vertices and 50 triangles. 12 * 150 covers positions and vertex triplets,
    // 12 * 100 the normals, 12 * 50 their triplets, 8 * 100 the two-dimensional uvs, and the last
    // term the tangents, one 12-byte vector per vertex and uv dimension. The second case gives
    // 1800 + 1200 + 600 + 3600 = 7200.
    struct Case {
        uint32_t uvDim;
        bool vectors;
        uint64_t bytes;
    } cases[] = {
        {2, false, 12 * 150 + 12 * 100 + 12 * 50 + 8 * 100 + 12 * 100 * 2},  // 6800
        {3, false, 12 * 150 + 12 * 100 + 12 * 50 + 12 * 100 * 3},  // uvs not uploaded, tangents counted
        {2, true, 6800 + 12 * 100},
        {0, false, 12 * 150 + 12 * 100 + 12 * 50},
    };
    for (const Case& c : cases) {
        Mesh mesh(100, true, c.uvDim, c.vectors);
        vornTrimesh m;
        ASSERT_TRUE(mesh.get_trimesh(m));
        EXPECT_EQ(vornGPU_geometry::meshEstimate(m), c.bytes) << c.uvDim << " " << c.vectors;
    }
    // A mesh nobody filled in costs nothing; the estimate must cope with null arrays and zero
    // counts.
    EXPECT_EQ(vornGPU_geometry::meshEstimate(vornTrimesh()), 0u);
    // 64 bits throughout.
    EXPECT_EQ(vornGPU_geometry::curveEstimate(uint64_t(1) << 32, 0, 0), uint64_t(32) << 32);
}

TEST(OptixMeshUpload, OneDeviceUploadsEveryArrayOnce) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    // The status starts at 1, the value the build tests still expect after success. The failing
    // tests below find 3 after a failed eviction and 5 after a refused build input.
    vornGPU_status word = 1;
    vornGPU_geometry store(&word, nullptr);
    Context device0(0);
    store.addContext(&device0);
    // Three shapes of input: every array with usable uvs, uvs of dimension 3 with per-vertex
    // vectors, and no vertices at all.
    Mesh big(100, true, 2, false), small(10, false, 3, true), empty(0, false, 0, false);
    store.addTriangle(recordFor<vornGPU_triangle>(small, 1));
    store.addTriangle(recordFor<vornGPU_triangle>(big, 2));
    store.addTriangle(recordFor<vornGPU_triangle>(empty, 3));
    vorn_test::MessageCapture capture;
    // The empty mesh is reported but does not fail the pass, so the other two records must still
    // come out complete.
    ASSERT_TRUE(store.uploadTriangles(nullptr));
    EXPECT_EQ(capture.count("Failed to retrieve triangle information!?\n"), 1);
    vornGPU_triangle& b = *store.findTriangle(2);
    EXPECT_EQ(b.estimate, 6800u);
    ASSERT_TRUE(b.vertices && b.indices && b.normals && b.normalIndices && b.uvs && b.gas);
    EXPECT_FALSE(b.uvIndices);  // the uv triplets are the vertex triplets
    EXPECT_FALSE(b.vertexVectors);
    // 100 uvs of two floats are 800 bytes; the 100 positions of three floats on the next line are
    // 1200.
    EXPECT_EQ(b.uvs->bytes(), 800u);
    EXPECT_EQ(b.vertices->bytes(), 1200u);
    for (vornGPU_multi_buffer* m : {b.vertices.get(), b.indices.get(), b.normals.get(), b.uvs.get()})
        EXPECT_EQ(m->mode, vornGPU_multi_buffer::Single);
    const auto vertices = readBack(*b.vertices);
    EXPECT_EQ(std::memcmp(vertices.data(), big.v.data(), vertices.size()), 0);
    vornGPU_triangle& s = *store.findTriangle(1);
    EXPECT_FALSE(s.uvs);  // dimension 3
    ASSERT_TRUE(s.vertexVectors);
    // 10 vertices of 12 bytes each.
    EXPECT_EQ(s.vertexVectors->bytes(), 120u);
    vornGPU_triangle& e = *store.findTriangle(3);
    // The empty record counts as uploaded although it has no buffers. That is what keeps the
    // second pass from asking the geometry again and printing the message twice.
    EXPECT_TRUE(e.flags & VORN_GPU_GEOMETRY_UPLOADED);
    EXPECT_FALSE(e.vertices);
    for (auto& t : store.triangles) EXPECT_FALSE(t->flags & VORN_GPU_GEOMETRY_BUSY);
    // Uploaded records are not uploaded again.
    const size_t copies = cuda_sim::callCount("cudaMemcpy");
    // The unchanged number of copies shows that no array was sent again, and the unchanged message
    // count shows that the empty mesh was skipped too.
    ASSERT_TRUE(store.uploadTriangles(nullptr));
    EXPECT_EQ(cuda_sim::callCount("cudaMemcpy"), copies);
    EXPECT_EQ(capture.count("Failed to retrieve triangle information!?\n"), 1);
}

// Largest first, each upload after its progress step; the curves go on from the meshes' count.
TEST(OptixMeshUpload, ProgressCountsTheUploadsLargestFirst) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    vorn_test::Session session;
    vornGPU_status word = 1;
    vornGPU_geometry store(&word, nullptr);
    Context device0(0);
    store.addContext(&device0);
    // Added in the order 10, 30, 20 vertices, so neither the order of adding nor its reverse
    // matches the expected order by size.
    Mesh a(10, false, 0, false), b(30, false, 0, false), c(20, false, 0, false);
    Curves curves(2, 2, 2, 0);
    for (Mesh* m : {&a, &b, &c}) m->scene = session.scene();
    curves.scene = session.scene();
    store.addTriangle(recordFor<vornGPU_triangle>(a, 1));
    store.addTriangle(recordFor<vornGPU_triangle>(b, 2));
    store.addTriangle(recordFor<vornGPU_triangle>(c, 3));
    store.addCurve(recordFor<vornGPU_curve>(curves, 4));
    ASSERT_TRUE(store.uploadTriangles(session.scene()));
    ASSERT_TRUE(store.uploadCurves(session.scene()));
    // Each upload moves the progress by 0.125: b with 30 vertices reads 0.125, c with 20 reads
    // 0.25 and a with 10 reads 0.375.
    for (auto [mesh, expected] : {std::pair{&b, 0.125f}, {&c, 0.25f}, {&a, 0.375f}}) {
        // The store reads each mesh twice. Only the second read is checked, as that one falls
        // after the progress step of its own upload.
        ASSERT_EQ(mesh->progress.size(), 2u);
        EXPECT_FLOAT_EQ(mesh->progress[1], expected);
    }
    ASSERT_EQ(curves.progress.size(), 2u);
    // The fourth upload gives 4 * 0.125 = 0.5. A curve pass that started counting afresh would
    // read 0.125 here.
    EXPECT_FLOAT_EQ(curves.progress[1], 0.5f);
}

TEST(OptixMeshUpload, NoRoomAfterEvictionEndsTheUpload) {
    SimDevices devices({{"Sim A", 1 * MB}, {"Sim B", 1 * MB}});
    vornGPU_status word = 1;
    vornGPU_geometry store(&word, nullptr);
    Context device0(0), device1(1);
    store.addContext(&device0);
    store.addContext(&device1);
    store.multiDevice = 1;
    // 100000 positions take 1,200,000 bytes and 50000 triplets 600,000. Neither device can hold
    // that, so moving the mesh to the other one cannot help.
    Mesh huge(100000, false, 0, false);  // 1.8 MB
    store.addTriangle(recordFor<vornGPU_triangle>(huge, 7));
    vorn_test::MessageCapture capture;
    EXPECT_FALSE(store.uploadTriangles(nullptr));
    EXPECT_EQ(capture.count("Failed to evict part!?\n"), 1);
    EXPECT_EQ(word, 3u);
    // The failure path has to clear the busy mark as well, or the record would look as if an
    // upload were still under way.
    EXPECT_FALSE(store.findTriangle(7)->flags & VORN_GPU_GEOMETRY_BUSY);
    EXPECT_FALSE(store.findTriangle(7)->vertices);
}

TEST(OptixMeshUpload, TangentsOfAnEvictedGeometryLiveOnItsDevice) {
    SimDevices devices({{"Sim A", 1000 * MB}, {"Sim B", 1000 * MB}});
    vornGPU_status word = 1;
    vornGPU_geometry store(&word, nullptr);
    Context device0(0), device1(1);
    store.addContext(&device0);
    store.addContext(&device1);
    store.multiDevice = 1;
    Mesh mesh(30, false, 2, false);
    // The constant uvs of the constructor would give triangles without any extent in uv space and
    // so no tangent direction. Here the values vary: entry 9 becomes 2 * 0.1 + 1 = 1.2.
    for (size_t i = 0; i < mesh.uv.size(); ++i) mesh.uv[i] = float(i % 7) * 0.1f + float(i % 2);
    store.addTriangle(recordFor<vornGPU_triangle>(mesh, 4));
    ASSERT_TRUE(store.uploadTriangles(nullptr));
    vornGPU_triangle& t = *store.findTriangle(4);
    // Moves the geometry to device 1 before any tangents exist, so they have to be made from
    // arrays that live there.
    t.evict(1);
    const size_t before0 = cuda_sim::liveBytes(0);
    // Device 0 is made current on purpose: tangents allocated on whichever device is current would
    // land there, and the live bytes of device 0 would grow.
    cudaSetDevice(0);
    void* p = store.tangentsFor(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cuda_sim::deviceOf(p), 1);
    EXPECT_EQ(cuda_sim::liveBytes(0), before0);
    // Two vectors of 12 bytes for each of the 30 vertices, 720 bytes, the same term the estimate
    // counts for two-dimensional uvs.
    EXPECT_EQ(t.tangents->bytes(), 12u * 2 * 30);
    EXPECT_EQ(store.tangentsFor(99), nullptr);
    EXPECT_EQ(store.tangentsFor(4), p);  // made once
}

TEST(OptixCurveUpload, CountsBeyondThirtyTwoBitsAreRefused) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    vornGPU_status word = 1;
    vornGPU_geometry store(&word, nullptr);
    Context device0(0);
    store.addContext(&device0);
    Curves huge(1, 1, 1, 0);
    huge.name = "yarn";
    // One more than the largest unsigned 32-bit number; cut to 32 bits it would become 0. The
    // array behind it holds a single point.
    huge.claimedPoints = int64_t(1) << 32;
    store.addCurve(recordFor<vornGPU_curve>(huge, 1));
    vorn_test::MessageCapture capture;
    // A refused curve set is skipped with a message and does not fail the pass.
    EXPECT_TRUE(store.uploadCurves(nullptr));
    EXPECT_EQ(
        capture.count("Curve geometry \"yarn\" has more points, segments or vectors than the GPU can take\n"),
        1);
    // One vector adds 12 bytes and one segment 8 to the 2^37 bytes of the claimed points. The
    // estimate is made although the set is then refused.
    EXPECT_EQ(store.findCurve(1)->estimate, (uint64_t(32) << 32) + 12 + 8);  // computed in 64 bits
    EXPECT_FALSE(store.findCurve(1)->segments);
    EXPECT_EQ(store.findCurve(1)->pointCount, 0u);
}

TEST(OptixCurveUpload, BoxesAndOptionalExtras) {
    SimDevices devices({{"Sim A", 1000 * MB}});
    vornGPU_status word = 1;
    vornGPU_geometry store(&word, nullptr);
    Context device0(0);
    store.addContext(&device0);
    // The arguments are points, segments, vectors and extras: an ordinary set, one with extras,
    // one without segments, and one that will refuse the query.
    Curves plain(10, 4, 3, 0), extras(2, 1, 1, 5), none(3, 0, 1, 0), silent(1, 1, 1, 0);
    silent.answers = false;
    store.addCurve(recordFor<vornGPU_curve>(plain, 1));
    store.addCurve(recordFor<vornGPU_curve>(extras, 2));
    store.addCurve(recordFor<vornGPU_curve>(none, 3));
    store.addCurve(recordFor<vornGPU_curve>(silent, 4));
    vorn_test::MessageCapture capture;
    ASSERT_TRUE(store.uploadCurves(nullptr));
    // A set that does not answer is passed over without a word, unlike a mesh without vertices,
    // which is reported.
    EXPECT_TRUE(capture.messages().empty());
    vornGPU_curve& p = *store.findCurve(1);
    // 36 bytes of vectors, 320 of points and 32 of segments, 388 in all.
    EXPECT_EQ(p.estimate, 12u * 3 + 32u * 10 + 8u * 4);
    EXPECT_FALSE(p.extras);
    EXPECT_EQ(p.segmentCount, 4u);
    EXPECT_EQ(p.pointCount, 10u);
    EXPECT_EQ(p.vectorCount, 3u);
    ASSERT_TRUE(p.bounds && p.gas && p.points && p.vectors);
    const auto boxes = readBack(*p.bounds);
    // There is one box of six floats for each segment, not for each of the 10 points.
    ASSERT_EQ(boxes.size(), 4u * 24);
    float b[6];
    // Box 2 starts at byte 48. Its first three floats are the lower corner (2, 4, 6), the other
    // three the upper corner (3, 5, 7).
    std::memcpy(b, boxes.data() + 2 * 24, sizeof b);
    EXPECT_FLOAT_EQ(b[0], 2.0f);
    EXPECT_FLOAT_EQ(b[1], 4.0f);
    EXPECT_FLOAT_EQ(b[2], 6.0f);
    EXPECT_FLOAT_EQ(b[3], 3.0f);
    EXPECT_FLOAT_EQ(b[5], 7.0f);
    EXPECT_EQ(readBack(*p.points), plain.points);
    ASSERT_TRUE(store.findCurve(2)->extras);
    EXPECT_EQ(store.findCurve(2)->extras->bytes(), 40u);
    EXPECT_EQ(store.findCurve(2)->estimate, 12u + 64u + 8u);  // extras not counted
    vornGPU_curve& n = *store.findCurve(3);
    // Without segments the buffers still exist, only with no bytes in them, so code that tests the
    // pointers must look at the size as well.
    ASSERT_TRUE(n.segments && n.bounds);
    EXPECT_EQ(n.segments->bytes(), 0u);
    EXPECT_EQ(n.bounds->bytes(), 0u);
    EXPECT_FALSE(store.findCurve(4)->segments);
    // The silent set is not marked as uploaded, in contrast to the empty mesh, which is.
    EXPECT_FALSE(store.findCurve(4)->flags & VORN_GPU_GEOMETRY_UPLOADED);
}

// A store of one device whose context builds through the simulated library.
using OptixGeometryBuild = optix_test::OptixStoreFixture;

TEST_F(OptixGeometryBuild, OneCompactedStructurePerGeometryAndDevice) {
    Mesh mesh(20, false, 0, false);
    Curves curves(4, 3, 2, 0);
    store.addTriangle(recordFor<vornGPU_triangle>(mesh, 1));
    // A mesh upload does not overwrite these counts, so the test sets them before the build reads
    // them. The counts of a curve set are filled in by its upload.
    store.findTriangle(1)->vertexCount = 20;
    store.findTriangle(1)->triangleCount = 10;
    store.addCurve(recordFor<vornGPU_curve>(curves, 2));
    ASSERT_TRUE(store.uploadTriangles(nullptr));
    ASSERT_TRUE(store.uploadCurves(nullptr));
    vorn_test::MessageCapture capture;
    store.buildTriangles(nullptr, false);
    EXPECT_TRUE(capture.messages().empty());  // triangle builds print nothing
    store.buildCurves(nullptr, false);
    ASSERT_EQ(word, 1u);
    EXPECT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.count("Build acceleration structure (0 MB) (GPU 0 MB / 1000 MB)\n"), 1);
    EXPECT_EQ(library.count("optixAccelBuild:triangles"), 1u);
    EXPECT_EQ(library.count("optixAccelBuild:custom"), 1u);
    EXPECT_EQ(library.count("optixAccelCompact"), 2u);
    // Looks up a query function of the simulated library by name; it tells for a handle which kind
    // of input it was built from, how many primitives it has and whether it was compacted.
    auto info = library.get<optixSimAccelInfo_t>("optixSimAccelInfo");
    const uint64_t th = store.handleFor(1), ch = store.handleFor(2);
    int type = 0;
    size_t primitives = 0;
    bool compacted = false;
    ASSERT_TRUE(info(th, &type, &primitives, &compacted));
    EXPECT_EQ(type, OPTIX_BUILD_INPUT_TYPE_TRIANGLES);
    EXPECT_EQ(primitives, 10u);
    EXPECT_TRUE(compacted);
    ASSERT_TRUE(info(ch, &type, &primitives, &compacted));
    EXPECT_EQ(type, OPTIX_BUILD_INPUT_TYPE_CUSTOM_PRIMITIVES);
    // One custom primitive for each of the 3 segments; the 4 points do not matter for the count.
    EXPECT_EQ(primitives, 3u);
    EXPECT_NE(th, ch);
    EXPECT_GT(store.findTriangle(1)->gas->bytes(), 0u);
    EXPECT_TRUE(store.findTriangle(1)->flags & VORN_GPU_GEOMETRY_BUILT);
    EXPECT_TRUE(store.findCurve(2)->flags & VORN_GPU_GEOMETRY_BUILT);
    // The working buffers are gone; a second pass builds nothing.
    const size_t live = cuda_sim::liveAllocations();
    store.buildTriangles(nullptr, false);
    store.buildCurves(nullptr, false);
    EXPECT_EQ(library.count("optixAccelBuild"), 2u);
    EXPECT_EQ(cuda_sim::liveAllocations(), live);
    EXPECT_EQ(store.handleFor(1), th);
}

// The library takes the triangle input as the store fills it and refuses each deviation.
TEST_F(OptixGeometryBuild, LibraryChecksTheTriangleInput) {
    // Room for exactly 4 vertices and 2 index triplets, 64 KB each for the working memory and the
    // result, and 8 bytes for the compacted size the build reports.
    void *vertices = nullptr, *indices = nullptr, *temp = nullptr, *output = nullptr, *word8 = nullptr;
    cudaMalloc(&vertices, 12 * 4);
    cudaMalloc(&indices, 12 * 2);
    cudaMalloc(&temp, 1 << 16);
    cudaMalloc(&output, 1 << 16);
    cudaMalloc(&word8, 8);
    // The build input stores the addresses of vb and flag rather than their values, so both have
    // to outlive every call in the loop.
    const CUdeviceptr vb = reinterpret_cast<CUdeviceptr>(vertices);
    const unsigned flag = OPTIX_GEOMETRY_FLAG_DISABLE_ANYHIT;
    // Makes a fresh input each time, so a case differs from the accepted one in a single respect
    // and a refusal can only come from that.
    auto valid = [&] {
        OptixBuildInput in{};
        in.type = OPTIX_BUILD_INPUT_TYPE_TRIANGLES;
        auto& a = in.triangleArray;
        a.vertexBuffers = &vb;
        a.numVertices = 4;
        a.vertexFormat = OPTIX_VERTEX_FORMAT_FLOAT3;
        a.vertexStrideInBytes = 12;
        a.indexBuffer = reinterpret_cast<CUdeviceptr>(indices);
        a.numIndexTriplets = 2;
        a.indexFormat = OPTIX_INDICES_FORMAT_UNSIGNED_INT3;
        a.indexStrideInBytes = 12;
        a.flags = &flag;
        a.numSbtRecords = 1;
        return in;
    };
    // Each entry changes either the input or the options. Five vertices, for instance, need 60
    // bytes where the buffer has 48.
    struct Case {
        const char* what;
        void (*spoil)(OptixBuildInput&, OptixAccelBuildOptions&);
    } cases[] = {
        {"as built", [](OptixBuildInput&, OptixAccelBuildOptions&) {}},
        {"vertex format",
         [](OptixBuildInput& i, OptixAccelBuildOptions&) {
             i.triangleArray.vertexFormat = OPTIX_VERTEX_FORMAT_FLOAT2;
         }},
        {"vertex stride",
         [](OptixBuildInput& i, OptixAccelBuildOptions&) { i.triangleArray.vertexStrideInBytes = 16; }},
        {"index format",
         [](OptixBuildInput& i, OptixAccelBuildOptions&) {
             i.triangleArray.indexFormat = OPTIX_INDICES_FORMAT_UNSIGNED_SHORT3;
         }},
        {"index stride",
         [](OptixBuildInput& i, OptixAccelBuildOptions&) { i.triangleArray.indexStrideInBytes = 6; }},
        {"vertices beyond the buffer",
         [](OptixBuildInput& i, OptixAccelBuildOptions&) { i.triangleArray.numVertices = 5; }},
        {"no flags", [](OptixBuildInput& i, OptixAccelBuildOptions&) { i.triangleArray.flags = nullptr; }},
        {"records", [](OptixBuildInput& i, OptixAccelBuildOptions&) { i.triangleArray.numSbtRecords = 2; }},
        {"type", [](OptixBuildInput& i, OptixAccelBuildOptions&) { i.type = OPTIX_BUILD_INPUT_TYPE_CURVES; }},
        {"operation",
         [](OptixBuildInput&, OptixAccelBuildOptions& o) { o.operation = OPTIX_BUILD_OPERATION_UPDATE; }},
        {"compaction not allowed", [](OptixBuildInput&, OptixAccelBuildOptions& o) { o.buildFlags = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back for each case, so a refusal in one cannot carry over into the next.
        word = 1;
        OptixBuildInput in = valid();
        OptixAccelBuildOptions options{OPTIX_BUILD_FLAG_ALLOW_COMPACTION, OPTIX_BUILD_OPERATION_BUILD, {}};
        c.spoil(in, options);
        OptixAccelEmitDesc emitted{reinterpret_cast<CUdeviceptr>(word8), OPTIX_PROPERTY_TYPE_COMPACTED_SIZE};
        OptixTraversableHandle handle = 0;
        vorn_test::MessageCapture capture;
        const bool ok =
            optix.accelBuild(context, nullptr, &options, &in, 1, reinterpret_cast<CUdeviceptr>(temp), 1 << 16,
                             reinterpret_cast<CUdeviceptr>(output), 1 << 16, &handle, &emitted, 1);
        // The one accepted case is recognised by its text, so renaming that table entry would turn
        // its expectations round.
        const bool asBuilt = std::string(c.what) == "as built";
        EXPECT_EQ(ok, asBuilt);
        EXPECT_EQ(handle != 0, asBuilt);
        if (asBuilt) {
            uint64_t compacted = 0;
            // The build writes the size into device memory, so it has to be copied back before it
            // can be compared.
            cudaMemcpy(&compacted, word8, 8, cudaMemcpyDeviceToHost);
            EXPECT_GT(compacted, 0u);
            EXPECT_LE(compacted, uint64_t(1) << 16);
        }
    }
    for (void* p : {vertices, indices, temp, output, word8}) cudaFree(p);
}

TEST_F(OptixGeometryBuild, UnusedGeometryIsReleasedOnlyWhenMemoryIsLow) {
    Mesh mesh(20, false, 0, false);
    store.addTriangle(recordFor<vornGPU_triangle>(mesh, 1));
    store.findTriangle(1)->vertexCount = 20;
    store.findTriangle(1)->triangleCount = 10;
    ASSERT_TRUE(store.uploadTriangles(nullptr));
    store.buildTriangles(nullptr, false);
    vornGPU_triangle& t = *store.findTriangle(1);
    // With no references left the geometry is unused, yet the next pass, called with false, must
    // keep its structure. Only the pass called with true gives it up.
    t.refCount = 0;
    store.buildTriangles(nullptr, false);
    EXPECT_NE(store.handleFor(1), 0u);
    store.buildTriangles(nullptr, true);
    EXPECT_EQ(store.handleFor(1), 0u);
    // Both the uploaded and the built mark are gone along with the buffers, so the record does not
    // claim data it no longer has.
    EXPECT_EQ(t.flags, 0u);
    EXPECT_FALSE(t.vertices);
}

TEST_F(OptixGeometryBuild, RefusedInputEndsThePass) {
    Mesh mesh(20, false, 0, false);
    store.addTriangle(recordFor<vornGPU_triangle>(mesh, 1));
    // 200 vertices need 2400 bytes, while the 20 that are uploaded fill 240. The upload itself
    // still succeeds; it is the build that is refused.
    store.findTriangle(1)->vertexCount = 200;  // more vertices than the buffer holds
    store.findTriangle(1)->triangleCount = 10;
    ASSERT_TRUE(store.uploadTriangles(nullptr));
    vorn_test::MessageCapture capture;
    store.buildTriangles(nullptr, false);
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(store.handleFor(1), 0u);
    EXPECT_FALSE(store.findTriangle(1)->flags & VORN_GPU_GEOMETRY_BUILT);
}

// Two devices sharing one store: the first device has no room for the big mesh next to the small
// one, so the big mesh moves to the device with more free memory, is built only there, and both
// devices trace it through its one handle.
TEST(OptixGeometryGroup, EvictedMeshIsBuiltOnceOnItsDevice) {
    // The first device has 6,656,000 bytes. The arrays of the big mesh take 5,400,000 and those of
    // the small one 900,000, which leaves 356,000 for everything else.
    SimDevices devices({{"Sim A", 6500 * 1024}, {"Sim B", 40 * MB}});
    OptixSim library;
    vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
    vornGPU_status word = 1;
    vornOptix_functions optix(&word);
    ASSERT_TRUE(optix.init());
    vornGPU_geometry store(&word, &optix);
    Context device0(0), device1(1);
    OptixDeviceContext contexts[2] = {};
    // A null CUDA context stands for the current one, so the device is chosen before its OptiX
    // context is made. Freeing a null pointer releases nothing but makes the runtime set up its
    // context for the device.
    for (int d = 0; d < 2; ++d) {
        cudaSetDevice(d);
        cudaFree(nullptr);
        ASSERT_TRUE(optix.deviceContextCreate(nullptr, nullptr, &contexts[d]));
    }
    device0.optix = contexts[0];
    device1.optix = contexts[1];
    store.addContext(&device0);
    store.addContext(&device1);
    store.multiDevice = 1;
    library.reset();
    Mesh big(300000, false, 0, false), small(50000, false, 0, false);
    store.addTriangle(recordFor<vornGPU_triangle>(small, 1));
    store.addTriangle(recordFor<vornGPU_triangle>(big, 2));
    // Mesh uploads leave these counts alone, so they are taken from the geometry itself before the
    // build needs them.
    for (auto& t : store.triangles) {
        vornTrimesh m;
        t->geometry->get_trimesh(m);
        t->vertexCount = m.vertex_count;
        t->triangleCount = m.triangle_count;
    }
    // The loop above left device 1 current.
    cudaSetDevice(0);
    ASSERT_TRUE(store.uploadTriangles(nullptr));
    vornGPU_triangle& b = *store.findTriangle(2);
    // A value of 0 marks the single copy on device 1. The small mesh has 1 here, as each device
    // holds a copy of its own.
    EXPECT_EQ(b.replicated, 0u);
    EXPECT_EQ(b.vertices->device, 1);
    EXPECT_EQ(cuda_sim::deviceOf(b.vertices->pointer()), 1);
    EXPECT_TRUE(store.evicted);
    EXPECT_EQ(store.findTriangle(1)->replicated, 1u);
    store.buildTriangles(nullptr, false);
    ASSERT_EQ(word, 1u);
    EXPECT_EQ(library.count("optixAccelBuild:triangles"), 3u);  // big once, small on both devices
    uint64_t handles[2][2] = {};
    // handleFor answers for the current device, so the device is set before each pair of reads.
    // The first index is the device, the second the mesh.
    for (int d = 0; d < 2; ++d) {
        cudaSetDevice(d);
        handles[d][0] = store.handleFor(1);
        handles[d][1] = store.handleFor(2);
    }
    EXPECT_NE(handles[0][1], 0u);
    EXPECT_EQ(handles[0][1], handles[1][1]);
    EXPECT_NE(handles[0][0], handles[1][0]);  // the small mesh has one structure per device
    EXPECT_EQ(cuda_sim::deviceOf(b.gas->pointer()), 1);
    cudaSetDevice(0);
    // The store gives up its structures and buffers while the contexts they were built with still
    // exist; the contexts go next, and the library setting last.
    store.clear();
    for (OptixDeviceContext c : contexts) optix.deviceContextDestroy(c);
    vorn_optix_test::setLibrary(nullptr);
}

}  // namespace
