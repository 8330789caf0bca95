// First-bounce gather cache: records, interpolation, brightness guard, re-hashing.

#include "gather_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace vorn::appm;

namespace {

const vornVector kEye(0, 0, 5);

class GatherCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cache.create(kEye, 0.1f, 0.1f)); }

    // A gather sample on the floor z = 0 looking up, after a camera ray (approximate mode) or at a
    // deeper vertex.
    static GatherSample at(double x, double y, double distance = 1e20, bool camera_level = false) {
        GatherSample s;
        s.position = vornVector(x, y, 0);
        s.geometric_normal = s.shading_normal = vornVector(0, 0, 1);
        s.direction = vornVector(0.6, 0, 0.8);
        s.distance = distance;
        s.depth = camera_level ? 1 : 2;
        s.path_flags = camera_level ? 1u : 9u;
        s.direct_footprint = 0.01f;
        s.approximate_footprint = 0.01f;
        s.u = 0.5f;
        return s;
    }
    const GatherRecord* record_at(const vornVector& p) {
        const GatherCell& c = cache.cells()[cache.cell_of(p)];
        return c.count ? c.first : nullptr;
    }

    GatherCache cache;
};

}  // namespace

TEST_F(GatherCacheTest, FirstSampleBecomesARecordAndATenthComesBack) {
    vornColor v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(cache.smooth(v, at(0, 0), 0), 0);
    EXPECT_EQ(cache.record_count(), 1);
    // Right after a reset the running brightness mean is 0: the caller gets a tenth back, the
    // record keeps the whole value.
    EXPECT_FLOAT_EQ(v.r, 0.1f);
    EXPECT_FLOAT_EQ(v.b, 0.3f);
    const GatherRecord* r = record_at(vornVector(0, 0, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->mean[2], 3.0f);
    EXPECT_FLOAT_EQ(cache.mean_brightness(), 6.0f);
}

TEST_F(GatherCacheTest, BrightNewRecordsAreDampedDimOnesAreNot) {
    vornColor first(1.0f);
    cache.smooth(first, at(0, 0), 0);  // mean brightness 3
    vornColor dim(1.2f);
    cache.smooth(dim, at(3, 3), 0);  // sum 3.6 is not above twice the mean
    EXPECT_FLOAT_EQ(dim.r, 1.2f);
    vornColor bright(5.0f);
    cache.smooth(bright, at(-3, 3), 0);  // sum 15 against a mean of 3.3
    EXPECT_FLOAT_EQ(bright.r, 0.5f);
    const GatherRecord* r = record_at(vornVector(-3, 3, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->mean[0], 5.0f);
}

TEST_F(GatherCacheTest, EscapedGatherUpdatesThePlainMeanWhateverItsBrightness) {
    vornColor v(1.0f);
    cache.smooth(v, at(0, 0), 0);
    // A brighter sample from a gather that hit something enters the mean one update later ...
    vornColor hit(3.0f);
    EXPECT_EQ(cache.smooth(hit, at(0, 0, 0.5), 0), 1);
    const GatherRecord* r = record_at(vornVector(0, 0, 0));
    EXPECT_FLOAT_EQ(r->mean[0], 1.0f);
    EXPECT_FLOAT_EQ(r->last[0], 3.0f);
    // ... while an escaped one (distance 1e20) goes in at once.
    vornColor sky(5.0f);
    EXPECT_EQ(cache.smooth(sky, at(0, 0), 0), 1);
    EXPECT_FLOAT_EQ(r->mean[0], 1.0f + (5.0f - 1.0f) / 3.0f);
    EXPECT_FLOAT_EQ(sky.r, r->mean[0]);
}

TEST_F(GatherCacheTest, ConstantFieldIsReproduced) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Noisy samples of mean 2 over a patch of floor.
    for (int i = 0; i < 20000; ++i) {
        vornColor v(float(4.0 * u(rng)));
        GatherSample s = at(u(rng) * 0.5, u(rng) * 0.5, 1e20, true);
        s.u = float(u(rng));
        cache.smooth(v, s, 2);
    }
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < 200; ++i) {
        vornColor v(float(4.0 * u(rng)));
        GatherSample s = at(0.1 + u(rng) * 0.3, 0.1 + u(rng) * 0.3, 1e20, true);
        s.u = float(u(rng));
        if (cache.smooth(v, s, 2)) {
            sum += v.r;
            ++n;
        }
    }
    ASSERT_GT(n, 150);
    EXPECT_NEAR(sum / n, 2.0, 0.1);
}

TEST_F(GatherCacheTest, KeepingResetRecyclesRecordsWithFewSamples) {
    vornColor v(1.0f);
    cache.smooth(v, at(0, 0), 0);
    for (int i = 0; i < 9; ++i) {
        vornColor w(1.0f);
        cache.smooth(w, at(0, 0), 0);
    }
    vornColor lone(1.0f);
    cache.smooth(lone, at(4, 4), 0);
    ASSERT_EQ(cache.record_count(), 2);
    // A camera move: the well-sampled record is found again from the new eye point.
    cache.set_view(vornVector(1, 2, 6), 0.1f, 0.1f);
    cache.reset(true);
    EXPECT_EQ(cache.record_count(), 1);
    const GatherRecord* r = record_at(vornVector(0, 0, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->plain_count, 9u);
    EXPECT_EQ(cache.mean_brightness(), 0.0f);
    // A full reset forgets everything.
    cache.reset(false);
    EXPECT_EQ(cache.record_count(), 0);
}

TEST_F(GatherCacheTest, ThreadsSmoothingAtOneRecordLoseNoUpdate) {
    vornColor first(1.0f);
    cache.smooth(first, at(0, 0), 0);
    ASSERT_EQ(cache.record_count(), 1);
    // Render threads gather at the same spot: every sample is smoothed by the one record and
    // counted in it; the value stays the constant it is fed.
    constexpr int kThreads = 4, kSamples = 20000;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSamples; ++i) {
                vornColor v(1.0f);
                if (cache.smooth(v, at(0, 0), 0) != 1 || v.r != 1.0f) ++wrong[t];
            }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(cache.record_count(), 1);
    EXPECT_EQ(record_at(vornVector(0, 0, 0))->plain_count, 1u + kThreads * kSamples);
}

TEST(GatherSmoothing, LaterPassesBlendBackTowardsTheSample) {
    GatherCache cache;
    ASSERT_TRUE(cache.create(kEye, 0.1f, 0.1f));
    GatherSample s;
    s.position = vornVector(0, 0, 0);
    s.geometric_normal = s.shading_normal = vornVector(0, 0, 1);
    s.direction = vornVector(0, 0, 1);
    s.depth = 2;
    s.direct_footprint = s.approximate_footprint = 0.01f;
    vornColor first(2.0f);
    smooth_first_bounce(cache, first, s, 4000, 9);  // becomes the record
    vornColor v(4.0f);
    smooth_first_bounce(cache, v, s, 4000, 8);  // frame 8: smoothed only
    const float smoothed = v.r;
    vornColor w(4.0f);
    smooth_first_bounce(cache, w, s, 4000, 9);  // frame 9, pass 4000: half and half
    const GatherRecord* r = cache.cells()[cache.cell_of(s.position)].first;
    EXPECT_NEAR(w.r, 0.5f * r->mean[0] + 0.5f * 4.0f, 1e-5);
    EXPECT_LT(smoothed, 4.0f);
    vornColor huge(2e10f, 0.0f, 0.0f);
    smooth_first_bounce(cache, huge, s, 10, 10);
    EXPECT_TRUE(huge.is_black());
}
