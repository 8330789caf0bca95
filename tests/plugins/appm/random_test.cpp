// Generators and the light assignment of the photon chains.

#include "random.h"

#include <gtest/gtest.h>

#include <cmath>

#include "photon_chain.h"

using namespace vorn::appm;

// Pins the random generators to exact integer values, bounds the fast power function, and then
// checks how photon chains are shared among lights. Light powers become a cumulative table, from
// which each chain draws its first light. Chains are seeded by reset_chain, and reassign_lights
// later turns their path and visibility counters into one factor per light and may move chains.
// The reassignment tests fill those counters by hand after the reset, so no scene is traced.
TEST(Random, Xorshift128FollowsMarsaglia) {
    Xorshift128 g;
    EXPECT_EQ(g.next(), 3701687786u);
    EXPECT_EQ(g.next(), 458299110u);
    EXPECT_EQ(g.next(), 2500872618u);
}

TEST(Random, ChainScalarGeneratorStaysBelowOne) {
    uint32_t s = 10000;
    const float first = chain_scalar_next(s);
    // The state is updated in place and masked to 31 bits, so dividing it by 2^31 gives the
    // returned fraction.
    EXPECT_EQ(s, (12345u - 1043968403u * 10000u) & 0x7FFFFFFFu);
    EXPECT_FLOAT_EQ(first, static_cast<float>(s / 2147483648.0));
    for (int i = 0; i < 1000; ++i) {
        const float x = chain_scalar_next(s);
        ASSERT_GE(x, 0.0f);
        ASSERT_LT(x, 1.0f);
    }
}

TEST(Random, VectorGeneratorStepsFourLanes) {
    VectorGenerator g{{1, 2, 3, 4}};
    float out[4];
    g.step(out);
    EXPECT_EQ(g.lane[0], 214013u * 1u + 2531011u);
    EXPECT_EQ(g.lane[3], 69069u * 4u + 1u);
    // Lane 1 goes from 2 to 10430141; the shift drops its lowest bit, and 5215070 / 2^31 is about
    // 0.00243.
    EXPECT_FLOAT_EQ(out[1], static_cast<float>(((17405u * 2u + 10395331u) >> 1) / 2147483648.0));
}

TEST(Random, FastPowApproximatesPow) {
    const float cases[][2] = {{0.5f, 2.0f}, {0.9f, 10.0f}, {0.3f, 5.2f}, {0.75f, 1.0f}, {0.999f, 8.0f}};
    for (auto& c : cases)
        EXPECT_NEAR(fast_pow01(c[0], c[1]), std::pow(c[0], c[1]), 0.01) << c[0] << "^" << c[1];
    EXPECT_EQ(fast_pow01(0.0f, 3.0f), 0.0f);
    EXPECT_LT(fast_pow01(1e-30f, 50.0f), 1e-37f);  // the exponent is clamped at -127
    EXPECT_LE(fast_pow01(1.0f, 1.0f), 1.0f);
}

TEST(LightAssignment, PowersSplitChainsWithAFloor) {
    const std::vector<float> table = initial_light_table({300.0f, 100.0f});
    ASSERT_EQ(table.size(), 2u);
    // The shares 0.75 and 0.25 each raised by 0.05 sum to 1.1, so the first cumulative entry is
    // 0.8 / 1.1, about 0.727.
    EXPECT_NEAR(table[0], 0.8 / 1.1, 1e-6);
    EXPECT_NEAR(table[1], 1.0, 1e-6);
    Xorshift128 g;
    int32_t lights[kChainCount];
    assign_initial_lights(
        table, [&] { return g.next(); }, lights);
    int count[2] = {0, 0};
    for (int l : lights) count[l]++;
    // 256 chains times 0.727 is about 186.2; the two counts sum to 256, so no chain is left
    // without a light.
    EXPECT_EQ(count[0], 186);
    EXPECT_EQ(count[1], 70);
}

TEST(LightAssignment, PickLightNeverPassesTheLastLight) {
    const std::vector<float> table = {0.25f, 0.5f, 0.999f};
    EXPECT_EQ(pick_light(table, 0.0f), 0);
    // A draw equal to an entry still belongs to that light; 1.0 lies beyond the last entry, 0.999,
    // and must not give index 3.
    EXPECT_EQ(pick_light(table, 0.25f), 0);
    EXPECT_EQ(pick_light(table, 0.26f), 1);
    EXPECT_EQ(pick_light(table, 1.0f), 2);
}

TEST(LightAssignment, ResetChainSeedsFromIndexAndPass) {
    PhotonChain c{};
    reset_chain(c, 1, 100000, 3, 1);
    // Integer division gives 390 paths per chain, so the seed is 390 * 259 + 10000 = 111010.
    const uint32_t g = (100000u / 256u) * (3u + 256u) + 10000u;
    EXPECT_EQ(c.scalar, g);
    EXPECT_EQ(c.scalar2, g + 1234567u);
    EXPECT_EQ(c.vector.lane[0], g + 1);
    EXPECT_EQ(c.vector.lane[1], g);
    EXPECT_EQ(c.waiting, 1);
    EXPECT_FLOAT_EQ(c.full_size, 0.2f);
    EXPECT_FLOAT_EQ(c.emission_size, 0.1f);
}

TEST(LightAssignment, FactorsAreVisibleFractionPerPath) {
    std::vector<PhotonChain> chains(kChainCount);
    for (int k = 0; k < kChainCount; ++k) {
        reset_chain(chains[k], k % 2, 25600, k, 1);
        chains[k].path_count = 100;
        chains[k].paths_this_pass = 100;
        chains[k].visible_count = k % 2 ? 25 : 50;
        chains[k].stored_power = 1.0f;
    }
    std::vector<float> factors;
    reassign_lights(chains.data(), 2, factors);
    ASSERT_EQ(factors.size(), 2u);
    // V / (N P): light 0 has 128 chains of 100 paths with half of them visible.
    EXPECT_NEAR(factors[0], 6400.0 / (12800.0 * 12800.0), 1e-12);
    EXPECT_NEAR(factors[1], 3200.0 / (12800.0 * 12800.0), 1e-12);
    // Two lights keep their assignment.
    for (int k = 0; k < kChainCount; ++k) EXPECT_EQ(chains[k].light, k % 2);
}

TEST(LightAssignment, ThreeLightsMoveChainsToTheImportantOne) {
    std::vector<PhotonChain> chains(kChainCount);
    for (int k = 0; k < kChainCount; ++k) {
        reset_chain(chains[k], k % 3, 25600, k, 1);
        // reset_chain leaves a chain waiting, so the flag is cleared here to let the count below
        // show only chains that reassign_lights restarted.
        chains[k].waiting = 0;
        chains[k].path_count = chains[k].paths_this_pass = 100;
        chains[k].visible_count = 50;
        chains[k].stored_power = k % 3 == 2 ? 100.0f : 0.0f;
    }
    std::vector<float> factors;
    reassign_lights(chains.data(), 3, factors);
    int on_light2 = 0, moved_waiting = 0;
    for (auto& c : chains) {
        on_light2 += c.light == 2;
        if (c.waiting) {
            ++moved_waiting;
            EXPECT_EQ(c.path_count, 0u);
        }
    }
    EXPECT_GT(on_light2, 85 + 40);  // about half the chains re-draw, and nearly all of them pick light 2
    EXPECT_GT(moved_waiting, 0);
}
