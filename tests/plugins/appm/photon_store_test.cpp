// Photon store: slots, logs, power scaling, the octree and the density estimates.

#include "photon_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "test_support.h"

using namespace vorn::appm;
using appm_test::MessageCapture;

namespace {

constexpr double kPi = 3.14159265358979323846;
const vornVector kUp(0, 0, 1);
const vornVector kDown(0, 0, -1);

PhotonThreadBlock fresh_block() {
    PhotonThreadBlock b{};
    return b;
}

SurfaceQuery query_at(double x, double y, float footprint, float radius_factor_unused = 0) {
    (void)radius_factor_unused;
    SurfaceQuery q;
    q.position = vornVector(x, y, 0);
    q.geometric_normal = q.shading_normal = kUp;
    q.footprint = footprint;
    q.path_flags = 1;
    return q;
}

// Photons of total power `flux` spread uniformly over the unit square, arriving straight down.
void fill_uniform_square(PhotonStore& s, int n, float flux, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    PhotonThreadBlock b = fresh_block();
    for (int i = 0; i < n; ++i)
        ASSERT_NE(s.store(b, vornVector(u(rng), u(rng), 0), kDown, kUp, vornColor(flux / n)), nullptr);
    s.release_reserved(b);
}

}  // namespace

// A leaf full at the deepest level takes no more photons, but their power stays: a chain whose
// mutation left its sample as it was stores the same path again and again, and a map of many
// passes read several per cent low when the photons beyond 32 at one point were dropped.
TEST(PhotonStore, ThirtyThreePhotonsAtOnePointKeepThirtyTwoAndAllTheirPower) {
    PhotonStore s;
    s.create(100, false, PhotonStore::kMainKey, -1);
    PhotonThreadBlock b = fresh_block();
    for (int i = 0; i < 33; ++i)
        ASSERT_NE(s.store(b, vornVector(1, 2, 3), kDown, kUp, vornColor(1.0f)), nullptr);
    // From the other side of a surface at the same point: nothing there to give its power to.
    ASSERT_NE(s.store(b, vornVector(1, 2, 3), kUp, kDown, vornColor(5.0f)), nullptr);
    s.release_reserved(b);
    EXPECT_EQ(s.stored_count(), 64u);  // two reservations of 32
    s.build(0.0f);
    EXPECT_TRUE(s.built());
    EXPECT_EQ(s.built_count(), 32u);
    // Everything left is still found at that point, with the power of all 33.
    float p[3] = {1, 2, 3}, r2 = 1.0f;
    int idx[64];
    float d2[64];
    ASSERT_EQ(s.nearest(p, nullptr, r2, 64, idx, d2), 32);
    double power = 0.0;
    for (int i = 0; i < 32; ++i) power += s.photons()[idx[i]].power[1];
    EXPECT_FLOAT_EQ(power, 33.0);
}

TEST(PhotonStore, EmptyPassGivesZeroEstimates) {
    PhotonStore s;
    s.create(1000, false, PhotonStore::kMainKey, -1);
    s.build(1.0f);
    EXPECT_TRUE(s.built());
    EXPECT_EQ(s.root(), nullptr);
    const Estimate e = s.radiance_estimate(query_at(0, 0, 0.1f));
    EXPECT_TRUE(e.value.is_black());
    EXPECT_EQ(e.found, 0);
    VolumeQuery v;
    v.footprint = 1.0f;
    vornColor out(1.0f);
    EXPECT_FALSE(s.volume_estimate(v, out));
    EXPECT_TRUE(out.is_black());
}

TEST(PhotonStore, OutOfMemoryIsReportedExactlyAndRefusesPhotons) {
    MessageCapture capture;
    PhotonStore s;
    s.create(4000000000u, false, PhotonStore::kMainKey, -1);
    EXPECT_EQ(capture.count("Out of memory initializing photon map with 4000000000 photons\n"), 1);
    EXPECT_EQ(capture.messages().at(0).first, VORN_MSG_CRITICAL);
    PhotonThreadBlock b = fresh_block();
    b.log_count = 3;
    EXPECT_EQ(s.store(b, vornVector(), kDown, kUp, vornColor(1.0f)), nullptr);
    EXPECT_EQ(b.log_count, 0);
}

TEST(PhotonStore, CapacityIsReportedExactly) {
    MessageCapture capture;
    PhotonStore s;
    s.create(0, false, PhotonStore::kMainKey, -1);  // capacity 100
    ASSERT_EQ(s.capacity(), 100u);
    PhotonThreadBlock a = fresh_block(), b = fresh_block();
    int stored = 0;
    while (s.store(a, vornVector(), kDown, kUp, vornColor(1.0f))) ++stored;
    EXPECT_EQ(stored, 97);  // three reservations of 32 and one slot of the fourth
    EXPECT_EQ(capture.messages().size(), 0u);
    // A reservation past the handed-out slots is refused with the store's warning.
    EXPECT_FALSE(s.reserve(b));
    EXPECT_EQ(capture.count("Photon map capacity reached 128\n"), 1);
    EXPECT_EQ(s.stored_count(), 128u);
    // Negative power is never stored.
    PhotonStore t;
    t.create(10, false, PhotonStore::kMainKey, -1);
    EXPECT_EQ(t.store(b, vornVector(), kDown, kUp, vornColor(1.0f, -0.1f, 1.0f)), nullptr);
}

TEST(PhotonStore, UnusedReservationsAreSkipped) {
    PhotonStore s;
    s.create(1000, false, PhotonStore::kMainKey, -1);
    PhotonThreadBlock b = fresh_block();
    for (int i = 0; i < 5; ++i) s.store(b, vornVector(i, 0, 0), kDown, kUp, vornColor(1.0f));
    EXPECT_EQ(b.slots_left, 27);
    EXPECT_EQ(b.path_photons, 5);
    s.release_reserved(b);
    EXPECT_EQ(b.slots_left, 0);
    int empty = 0;
    for (uint32_t i = 0; i < s.stored_count(); ++i) empty += s.photons()[i].state == kPhotonEmpty;
    EXPECT_EQ(empty, 27);
    const float factors[] = {2.0f};
    s.scale_powers(factors, 1);
    s.build(0.0f);
    float p[3] = {2, 0, 0}, r2 = 1e6f;
    int idx[64];
    float d2[64];
    const int n = s.nearest(p, nullptr, r2, 64, idx, d2);
    EXPECT_EQ(n, 5);
    for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(s.photons()[idx[i]].power[0], 2.0f);
}

TEST(PhotonStore, LoggedPowerIsAddedAgainAndBadSlotsStopTheWalk) {
    MessageCapture capture;
    PhotonStore s;
    s.create(1000, false, PhotonStore::kMainKey, -1);
    PhotonThreadBlock b = fresh_block();
    s.store(b, vornVector(), kDown, kUp, vornColor(1.0f, 2.0f, 3.0f));
    s.store(b, vornVector(), kDown, kUp, vornColor(1.0f));
    ASSERT_EQ(b.log_count, 2);
    s.add_logged_power(b, PhotonStore::kMainKey, 7);
    EXPECT_FLOAT_EQ(s.photons()[0].power[2], 6.0f);
    EXPECT_FLOAT_EQ(s.photons()[1].power[0], 2.0f);
    s.add_logged_power(b, PhotonStore::kMediaKey, 7);  // other key: nothing
    EXPECT_FLOAT_EQ(s.photons()[0].power[2], 6.0f);
    b.log[0].slot = 5000;
    s.add_logged_power(b, PhotonStore::kMainKey, 7);
    char expected[160];
    std::snprintf(expected, sizeof expected, "Thread = 7, tls = %p, invalid photon #5000 (0 of 2 photons)\n",
                  static_cast<void*>(&b));
    EXPECT_EQ(capture.count(expected), 1);
    EXPECT_FLOAT_EQ(s.photons()[1].power[0], 2.0f);  // the walk ended at the bad entry
}

TEST(PhotonStore, NoPhotonCarriesMoreThanAHundredTimesTheMean) {
    PhotonStore s;
    s.create(2000, false, PhotonStore::kMainKey, -1);
    PhotonThreadBlock b = fresh_block();
    const int n = 1000;
    for (int i = 0; i < n - 1; ++i) s.store(b, vornVector(i, 0, 0), kDown, kUp, vornColor(1.0f));
    const float big = 1000.0f * 3.0f;  // channel sum 9000 against sums of 3
    s.store(b, vornVector(), kDown, kUp, vornColor(big));
    s.release_reserved(b);
    const float one[] = {1.0f};
    s.scale_powers(one, 1);
    const double mean = (3.0 * (n - 1) + 3.0 * big) / n;
    const Photon& p = s.photons()[n - 1];
    EXPECT_NEAR(p.power[0] + p.power[1] + p.power[2], 100.0 * mean, 1e-3 * mean);
    EXPECT_FLOAT_EQ(s.photons()[0].power[0], 1.0f);
}

TEST(PhotonStore, NearestPhotonsMatchABruteForceSearch) {
    PhotonStore s;
    s.create(20000, false, PhotonStore::kMainKey, -1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    PhotonThreadBlock b = fresh_block();
    for (int i = 0; i < 20000; ++i) {
        const vornVector n = i % 3 == 0 ? kDown : kUp;
        // Clusters and spread: half the photons in a small blob.
        const double scale = i % 2 ? 1.0 : 0.05;
        s.store(b, vornVector(u(rng) * scale, u(rng) * scale, u(rng) * scale * 0.2), kDown, n,
                vornColor(1.0f));
    }
    s.release_reserved(b);
    s.build(0.0f);
    const float normal[3] = {0, 0, 1};
    for (int trial = 0; trial < 50; ++trial) {
        const float p[3] = {float(u(rng) * 0.5), float(u(rng) * 0.5), float(u(rng) * 0.05)};
        const float r = trial % 2 ? 0.02f : 0.3f;
        float r2 = r * r;
        const int k = 40;
        int idx[k];
        float d2[k];
        const int n = s.nearest(p, normal, r2, k, idx, d2);
        std::vector<std::pair<float, int>> all;
        for (uint32_t i = 0; i < s.built_count(); ++i) {
            const Photon& ph = s.photons()[i];
            if (ph.state == kPhotonEmpty || ph.normal[2] < 0) continue;
            const float dx = ph.position[0] - p[0], dy = ph.position[1] - p[1], dz = ph.position[2] - p[2];
            const float f = dx * dx + dy * dy + dz * dz;
            if (f < r * r) all.emplace_back(f, int(i));
        }
        std::sort(all.begin(), all.end());
        ASSERT_EQ(n, std::min<int>(k, int(all.size()))) << "trial " << trial;
        std::vector<float> got(d2, d2 + n);
        std::sort(got.begin(), got.end());
        for (int i = 0; i < n; ++i) ASSERT_FLOAT_EQ(got[i], all[i].first) << "trial " << trial;
    }
}

TEST(PhotonStore, SurfaceEstimateGivesTheIrradiance) {
    PhotonStore s;
    s.create(200000, false, PhotonStore::kMainKey, -1);
    s.k = 200;
    s.radius_factor = 1.0f;
    fill_uniform_square(s, 200000, 50.0f, 3);  // 50 W on 1 m2
    const float f[] = {1.0f};
    s.scale_powers(f, 1);
    s.build(0.0f);
    double sum = 0.0;
    const int n = 400;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0.1, 0.9);
    for (int i = 0; i < n; ++i) {
        SurfaceQuery q = query_at(u(rng), u(rng), 0.05f);
        const Estimate e = s.radiance_estimate(q);
        EXPECT_EQ(e.found, 200);
        sum += e.value.r;
    }
    // k nearest photons within the k-th distance: the estimate runs high by k / (k - 1).
    EXPECT_NEAR(sum / n, 50.0 * 200.0 / 199.0, 0.6);
}

// Photons in clusters of eight at one point each (as neighbouring chain paths leave them), 50 W
// on the unit square: the measured estimate takes every photon of a disc of fixed size over the
// disc's area and meets the irradiance in the mean; a k-nearest estimate (k = 8) whose disc ends
// at a cluster reads it several times over.
TEST(PhotonStore, MeasuredEstimateIsNotLiftedByClusteredPhotons) {
    PhotonStore s;
    const int clusters = 4000, size = 8;
    s.create(clusters * size, false, PhotonStore::kMainKey, -1);
    s.radius_factor = 1.0f;
    s.k = size;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    PhotonThreadBlock b = fresh_block();
    for (int c = 0; c < clusters; ++c) {
        const vornVector at(u(rng), u(rng), 0);
        for (int i = 0; i < size; ++i)
            ASSERT_NE(s.store(b, at, kDown, kUp, vornColor(50.0f / (clusters * size))), nullptr);
    }
    s.release_reserved(b);
    const float f[] = {1.0f};
    s.scale_powers(f, 1);
    s.build(0.0f);
    double measured = 0.0, nearest = 0.0;
    const int n = 4000;
    std::uniform_real_distribution<double> inner(0.1, 0.9);
    for (int i = 0; i < n; ++i) {
        SurfaceQuery q = query_at(inner(rng), inner(rng), 0.05f);
        q.path_weight = 0.0f;  // k = 8 for the k-nearest estimate
        measured += s.measured_estimate(q, 0.05f).value.r;
        nearest += s.radiance_estimate(q).value.r;
    }
    // About 31 clusters a disc: 1 / sqrt(31) a lookup, 1.5 % over the mean of 4000.
    EXPECT_NEAR(measured / n, 50.0, 2.5);
    EXPECT_GT(nearest / n, 100.0);
    // A disc without photons is zero, not undefined.
    const Estimate none = s.measured_estimate(query_at(5, 5, 0.05f), 0.05f);
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.value.r, 0.0f);
}

TEST(PhotonStore, SparsePhotonsAreSpreadOverTheWholeSearchDisc) {
    PhotonStore s;
    s.create(100, false, PhotonStore::kMainKey, -1);
    s.radius_factor = 1.0f;
    s.k = 40;
    PhotonThreadBlock b = fresh_block();
    // Four photons close to the query, none else within the search radius of 1.
    const double d = 0.1;
    const vornVector at[4] = {{d, 0, 0}, {-d, 0, 0}, {0, d, 0}, {0, -d, 0}};
    for (const vornVector& p : at) s.store(b, p, kDown, kUp, vornColor(1.0f));
    s.release_reserved(b);
    s.build(0.0f);
    const Estimate e = s.radiance_estimate(query_at(0, 0, 1.0f));
    EXPECT_EQ(e.found, 4);
    EXPECT_NEAR(e.value.r, 4.0 / kPi, 1e-4);
}

TEST(PhotonStore, PhotonsFromBehindContributeNothing) {
    PhotonStore s;
    s.create(1000, false, PhotonStore::kMainKey, -1);
    s.radius_factor = 1.0f;
    PhotonThreadBlock b = fresh_block();
    // Arriving from below the surface (travelling up) with a normal on the query's side.
    for (int i = 0; i < 50; ++i) s.store(b, vornVector(0.001 * i, 0, 0), kUp, kUp, vornColor(1.0f));
    s.release_reserved(b);
    s.build(0.0f);
    const Estimate e = s.radiance_estimate(query_at(0.02, 0, 1.0f));
    EXPECT_GT(e.found, 0);
    EXPECT_TRUE(e.value.is_black());
}

TEST(PhotonStore, EdgeCorrectionLeansOnTheInnerDisc) {
    // Photons only on the +x side: a query just beyond that edge finds them all on one side.
    PhotonStore s;
    s.create(5000, false, PhotonStore::kMainKey, -1);
    s.radius_factor = 1.0f;
    s.k = 200;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    PhotonThreadBlock b = fresh_block();
    for (int i = 0; i < 4000; ++i)
        s.store(b, vornVector(u(rng), u(rng) * 2 - 1, 0), kDown, kUp, vornColor(1e-3f));
    s.release_reserved(b);
    s.build(0.0f);
    SurfaceQuery camera = query_at(-0.1, 0.0, 0.4f);
    SurfaceQuery deeper = camera;
    deeper.path_flags = 1 | 8;  // after a diffuse bounce: no correction
    const float plain = s.radiance_estimate(deeper).value.r;
    const float corrected = s.radiance_estimate(camera).value.r;
    EXPECT_GT(plain, 0.1f);
    EXPECT_LT(corrected, 0.5f * plain);
    // Well inside, the photons surround the query and nothing changes.
    SurfaceQuery inside = query_at(0.5, 0.0, 0.2f), inside_deeper = inside;
    inside_deeper.path_flags = 9;
    EXPECT_FLOAT_EQ(s.radiance_estimate(inside).value.r, s.radiance_estimate(inside_deeper).value.r);
}

TEST(PhotonStore, VolumeEstimateGivesPowerPerVolume) {
    PhotonStore s;
    s.create(100000, false, PhotonStore::kMediaKey, -1);
    s.radius_factor = 1.0f;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    PhotonThreadBlock b = fresh_block();
    for (int i = 0; i < 100000; ++i)
        ASSERT_NE(s.store(b, vornVector(u(rng), u(rng), u(rng)), kDown, kUp, vornColor(1e-5f)), nullptr);
    s.build(0.0f);
    VolumeQuery q;
    q.position = vornVector(0.5, 0.5, 0.5);
    q.footprint = 0.2f;
    q.u = 0.5f;
    q.phase = [](const vornVector&) { return vornColor(1.0f); };
    vornColor out;
    ASSERT_TRUE(s.volume_estimate(q, out));
    // 1 W in 1 m3; 32 photons give a rough estimate.
    EXPECT_NEAR(out.r, 1.0f, 0.35f);
}
