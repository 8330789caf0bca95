// The Worley scratches texture: its count tables, its colours and bumps at chosen points, the
// guarded parameters and its GPU form.

#include "patterns/scratches_worley.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "plain_texture.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using texture_test::same;
// Forwards to the shared generator with this file's own defaults, so tests that ask only for n
// points all draw with seed 7 and range 20.
std::vector<vornVectorf> randomPoints(int n, uint32_t seed = 7u, float range = 20.0f) {
    return texture_test::randomPoints(n, seed, range);
}

using vorn::tex::ScratchesWorley;

// Runs of equal values in table order: (value, length).
std::vector<std::pair<int, int>> runs(const int32_t* t, int n) {
    // A value that comes back after another one opens a new run, so a comparison checks the order
    // of the table as well as its counts: 0, 0, 1, 0 gives {0, 2}, {1, 1}, {0, 1}.
    std::vector<std::pair<int, int>> r;
    for (int i = 0; i < n; ++i) {
        if (r.empty() || r.back().first != t[i])
            r.push_back({t[i], 1});
        else
            ++r.back().second;
    }
    return r;
}

TEST(ScratchesWorley, CountTablesOfThePoissonDensities) {
    int32_t t[256];
    ScratchesWorley::buildCountTable(2.5f, t);
    // The share of cells with no scratch is e^-2.5, about 0.082, and 0.082 of 256 slots is the
    // first run of 21.
    EXPECT_EQ(runs(t, 256), (std::vector<std::pair<int, int>>{
                                {0, 21}, {1, 53}, {2, 66}, {3, 55}, {4, 34}, {5, 17}, {6, 7}, {7, 3}}));
    ScratchesWorley::buildCountTable(5.0f, t);
    std::vector<std::pair<int, int>> five;
    const int counts5[] = {2, 9, 22, 36, 45, 45, 37, 27, 17, 9, 5, 2};
    for (int k = 0; k < 12; ++k) five.push_back({k, counts5[k]});
    EXPECT_EQ(runs(t, 256), five);
    ScratchesWorley::buildCountTable(0.5f, t);
    // The four runs 155 + 78 + 19 + 3 fill 255 slots. Over all 256 a fifth run {0, 1} would
    // follow, so the last slot is checked by itself.
    EXPECT_EQ(runs(t, 255), (std::vector<std::pair<int, int>>{{0, 155}, {1, 78}, {2, 19}, {3, 3}}));
    EXPECT_EQ(t[255], 0);  // the last slot copies slot 0
    ScratchesWorley::buildCountTable(0.0f, t);
    // With a mean of zero the first Poisson term is e^0 = 1, which takes the whole table.
    EXPECT_EQ(runs(t, 256), (std::vector<std::pair<int, int>>{{0, 256}}));
}

// Large densities, whose first Poisson term underflows, still give counts about the mean.
TEST(ScratchesWorley, LargeDensitiesKeepTheirMean) {
    int32_t t[256];
    ScratchesWorley::buildCountTable(500.0f, t);
    double mean = 0.0;
    for (int32_t c : t) mean += c / 256.0;
    // The tolerance of 3 is small beside the spread of the counts, whose standard deviation is
    // about sqrt(500) = 22.4; a table left at zero would miss by 500.
    EXPECT_NEAR(mean, 500.0, 3.0);
}

struct Plain : texture_test::PlainTexture<ScratchesWorley> {
    // A lambda without captures converts to this function pointer, so each test can state its
    // parameters in place; null keeps the defaults.
    explicit Plain(void (*set)(ScratchesWorley&) = nullptr)
        : PlainTexture(ScratchesWorley::kScaleFactor, nullptr, set) {}
};

// Coverage decides which colour is expected: 0 must give the outside colour and 1 or more the
// inside colour. Points between the two are blends and are passed over.
TEST(ScratchesWorley, ExactColoursFarFromAndFullyInsideScratches) {
    Plain s;
    const double n[3] = {0, 0, 1};
    int outside = 0, inside = 0;
    for (const vornVectorf& p : randomPoints(40000)) {
        const float u = s.t.coverage(vorn::tex::toHd(p), n, nullptr);
        const vornColor c = s.color(p);
        if (u == 0.0f) {
            EXPECT_TRUE(same(c, s.t.outside_color));
            ++outside;
        } else if (u >= 1.0f) {
            EXPECT_TRUE(same(c, s.t.inside_color));
            ++inside;
        }
    }
    // Both branches must have been taken often enough, or the loop would pass without comparing
    // anything.
    EXPECT_GT(outside, 1000);
    EXPECT_GT(inside, 10);
}

// Two separate ways to have no scratch: a zero density fills the count table with 0, so the cells
// are empty, and zero levels leave nothing to add up. The bump is checked for the second way.
TEST(ScratchesWorley, NoScratchesWithoutDensityOrLevels) {
    Plain none([](ScratchesWorley& t) { t.density = 0.0f; });
    Plain flat([](ScratchesWorley& t) { t.levels = 0; });
    for (const vornVectorf& p : randomPoints(500)) {
        EXPECT_TRUE(same(none.color(p), none.t.outside_color));
        EXPECT_TRUE(same(flat.color(p), flat.t.outside_color));
        const vornVectorf b = flat.bump(p);
        EXPECT_EQ(b.x, 0.0f);
        EXPECT_EQ(b.y, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
    }
}

TEST(ScratchesWorley, FalloffZeroShadesAsOneButGivesNoBump) {
    Plain one, zero([](ScratchesWorley&t) { t.falloff = 0.0f; });
    int bumped = 0;
    for (const vornVectorf& p : randomPoints(2000)) {
        EXPECT_TRUE(same(one.color(p), zero.color(p)));
        const vornVectorf b0 = zero.bump(p), b1 = one.bump(p);
        EXPECT_EQ(b0.x * b0.x + b0.y * b0.y + b0.z * b0.z, 0.0f);
        // Counts the points where the default fall-off does give a bump; without them the zero
        // bumps above would prove nothing about the fall-off.
        if (b1.x != 0.0f || b1.y != 0.0f || b1.z != 0.0f) ++bumped;
    }
    EXPECT_GT(bumped, 100);
}

// Field 5 must match field 0 at each point. The comparison with field 1 shows that the direction
// field matters at these points, so the match is not trivial.
TEST(ScratchesWorley, UnknownDirectionFieldsAreLinear) {
    Plain linear([](ScratchesWorley& t) { t.direction_field = 0; });
    Plain five([](ScratchesWorley& t) { t.direction_field = 5; });
    Plain spherical([](ScratchesWorley& t) { t.direction_field = 1; });
    int differs = 0;
    for (const vornVectorf& p : randomPoints(2000)) {
        EXPECT_TRUE(same(linear.color(p), five.color(p)));
        if (!same(linear.color(p), spherical.color(p))) ++differs;
    }
    EXPECT_GT(differs, 50);
}

// The core zeroes an instance before construct, which writes no direction field: linear.
TEST(ScratchesWorley, ConstructedThroughTheCoreIsLinear) {
    vorn_test::Session s({"vorntextures2.so"});
    ASSERT_TRUE(s.loaded);
    ASSERT_TRUE(s.api().shader_begin(0, "vorn_scratches_worley"));
    // The pointer is taken between begin and end, while the new shader is the current one, and is
    // used after end.
    auto* t = static_cast<ScratchesWorley*>(s.api().shader_current());
    s.api().shader_end();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->direction_field, 0);
    EXPECT_FLOAT_EQ(t->density, 2.5f);
    EXPECT_FLOAT_EQ(t->bump_height, -0.25f);
    EXPECT_TRUE(t->transform_obj_to_uv.is_identity());
    EXPECT_EQ(t->projector, nullptr);
}

// Each level's point is shifted by its number: with level_scale 1 the second level still meets
// other cells, so its coverage is not the first level's again.
TEST(ScratchesWorley, SecondLevelVisitsOtherCells) {
    Plain two([](ScratchesWorley& t) {
        t.levels = 2;
        t.level_scale = 1.0f;
    });
    const double n[3] = {0, 0, 1};
    int differ = 0;
    for (const vornVectorf& p : randomPoints(4000)) {
        const vorn::tex::hd::Vec3 q = vorn::tex::toHd(p);
        const float u0 = two.t.coverage(q, n, nullptr);
        // With level_scale 1 the second level's point is q plus its level number, 1, on each axis,
        // so calling coverage there gives that level's share by itself.
        const float u1 = two.t.coverage(vorn::tex::hd::vec3(q.x + 1, q.y + 1, q.z + 1), n, nullptr);
        if (u0 != u1) ++differ;
        // The levels add up and stop at one: shares of 0.7 and 0.6 give 1, not 1.3.
        EXPECT_FLOAT_EQ(two.t.total(q, n), std::fmin(u0 + u1, 1.0f));
    }
    EXPECT_GT(differ, 100);
}

TEST(ScratchesWorley, InitBoundsDensityAndLevels) {
    // Values that are negative, infinite or not a number become 0, while a finite value that is
    // too large becomes 1000. The bound 1000 itself is accepted without a warning.
    const struct {
        float density;
        float stored;
        bool warned;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f, true},
                 {-1.0f, 0.0f, true},
                 {std::numeric_limits<float>::infinity(), 0.0f, true},
                 {1e6f, 1000.0f, true},
                 {1000.0f, 1000.0f, false},
                 {3.0f, 3.0f, false}};
    for (const auto& c : cases) {
        vorn_test::MessageCapture capture;
        ScratchesWorley t;
        t.density = c.density;
        vornRay ray;
        t.init(ray);
        EXPECT_EQ(t.density, c.stored) << c.density;
        char text[128];
        // The message quotes the density from before init replaced it, so the text is built from
        // c.density; for 1e6 it ends in 1000000.000000 although 1000 is stored.
        std::snprintf(text, sizeof text, "Scratches density should be between 0 and 1000, was %f\n",
                      static_cast<double>(c.density));
        EXPECT_EQ(capture.count(text), c.warned ? 1 : 0) << c.density;
        t.exit(nullptr);
    }
    vorn_test::MessageCapture capture;
    ScratchesWorley t;
    t.levels = 2147483647;
    vornRay ray;
    t.init(ray);
    EXPECT_EQ(t.levels, 64);
    EXPECT_EQ(capture.count("vorn_scratches_worley: levels lowered from 2147483647 to 64\n"), 1);
    // 1e30 lies far outside the range of a 32-bit integer. No colour is compared: what counts is
    // that evaluate returns.
    ray.hit_point = {1e30, -1e30, 3.0};
    vornColor c;
    t.evaluate(c, ray);  // far points and many levels end
    t.exit(nullptr);
}

// A GPU interface that records its uploads.
struct RecordingGpu : vornGPU_api {
    struct Upload {
        const void* data;
        size_t size;
    };
    std::vector<Upload> uploads;
    std::vector<unsigned char> copy;
    int set_material(vornScene*, void*) override { return 0; }
    uint64_t texture_by_name(vornScene*, const char*) override { return 0; }
    uint64_t texture_by_record(vornScene*, const void*) override { return 0; }
    // Keeps the caller's pointer, to show which memory was uploaded, and a copy of the bytes,
    // which stays readable after that memory is gone.
    uint64_t material_record(vornScene*, const void* data, size_t size) override {
        uploads.push_back({data, size});
        copy.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
        // The handle has bits set in both of its 32-bit halves, so a parameter block that held
        // only one half would not compare equal.
        return 0xABCD00001234ull;
    }
    uint64_t texture_by_index(vornScene*, int) override { return 0; }
};

TEST(ScratchesWorley, GpuFormUploadsTheTableAndLaysOutTheBlock) {
    ScratchesWorley t;
    t.scale = 0.25f;
    t.transform_obj_to_uv.translate(1, 2, 3);
    vornRay ray;
    t.init(ray);
    const vornScene& scene = *reinterpret_cast<const vornScene*>(&t);
    vornGPU_shader form;
    EXPECT_EQ(t.gpu_program(&form, scene), 0);  // no GPU interface
    RecordingGpu gpu;
    vorn_set_gpu_api(const_cast<vornScene*>(&scene), &gpu);
    ASSERT_EQ(t.gpu_program(&form, scene), 1);
    // The interface is a local object of this test, so its registration is undone as soon as the
    // call is over.
    vorn_set_gpu_api(const_cast<vornScene*>(&scene), nullptr);
    ASSERT_EQ(gpu.uploads.size(), 1u);
    EXPECT_EQ(gpu.uploads[0].data, static_cast<const void*>(t.poissonCount));
    // The upload is the texture's own table, not a copy: 256 counts of 4 bytes are 1024.
    EXPECT_EQ(gpu.uploads[0].size, 1024u);
    EXPECT_EQ(form.kind, 5);
    // The block is 224 bytes of parameters, the 8-byte address of the uploaded table at 224, and
    // 16 floats of matrix from 232: 224 + 8 + 64 = 296.
    EXPECT_EQ(form.parameters_size, 296u);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    // The parameters are compared as raw bytes from inside_color on, so the order and types of
    // those members are the block's layout. Moving a member there changes what the GPU side reads.
    EXPECT_EQ(std::memcmp(b, &t.inside_color, 224), 0);
    uint64_t address;
    std::memcpy(&address, b + 224, 8);
    EXPECT_EQ(address, 0xABCD00001234ull);
    vornMatrix m = t.transform_obj_to_uv;
    // The expected matrix takes the scale as kScaleFactor / scale, here four times kScaleFactor,
    // and is transposed only after that.
    m.scale(static_cast<double>(ScratchesWorley::kScaleFactor) / 0.25f);
    m.transpose();
    float expected[16];
    m.copy_to_array(expected);
    EXPECT_EQ(std::memcmp(b + 232, expected, 64), 0);
    // The block was allocated for the caller, who has to release it with vorn_free.
    vorn_free(form.parameters);
    t.exit(nullptr);
}

}  // namespace
