// The spots texture and its bump: count tables, the density guard, the seed, the cell types, spot
// centres and rims, the levels and the GPU block.

#include "patterns/spots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "patterns/worley_cellular.h"
#include "plain_texture.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn_test_support.h"

namespace {

using texture_test::same;
// The same shared generator as the other texture tests use, with seed 5 as the default here.
std::vector<vornVectorf> randomPoints(int n, uint32_t seed = 5u, float range = 20.0f) {
    return texture_test::randomPoints(n, seed, range);
}

using vorn::tex::Spots;
using vorn::tex::hd::Vec3;
using vorn::tex::hd::vec3;

// Counts how often each value occurs and ignores where, so a permuted table has the same histogram
// as the ordered one.
std::map<uint32_t, int> histogram(const uint32_t* t) {
    std::map<uint32_t, int> h;
    for (int i = 0; i < 256; ++i) ++h[t[i]];
    return h;
}

TEST(Spots, CountTablesOfTheDensities) {
    uint32_t t[256];
    Spots::buildCountTable(1.0f, 0, t);
    // The counts follow a Poisson distribution whose mean is about 0.4 times the density: at
    // density 1 the share of empty cells is e^-0.4, about 0.67, and 0.67 of 256 slots is 172.
    EXPECT_EQ(histogram(t), (std::map<uint32_t, int>{{0, 172}, {1, 68}, {2, 14}, {3, 2}}));
    EXPECT_TRUE(std::is_sorted(t, t + 256));
    Spots::buildCountTable(10.0f, 0, t);
    const int counts[] = {7, 19, 38, 50, 50, 40, 26, 15, 7, 3, 1};
    std::map<uint32_t, int> expected;
    for (uint32_t k = 0; k < 11; ++k) expected[k] = counts[k];
    EXPECT_EQ(histogram(t), expected);
    EXPECT_EQ(t[255], 0u);  // the tail copies the first entry
    Spots::buildCountTable(0.0f, 0, t);
    EXPECT_EQ(histogram(t), (std::map<uint32_t, int>{{0, 256}}));
}

// The seed changes which hash meets which count but not how many cells hold each count, so the
// overall density of spots stays the same. Negative seeds work too.
TEST(Spots, ASeedPermutesTheTableAndKeepsItsCounts) {
    uint32_t plain[256], seeded[256], other[256];
    Spots::buildCountTable(4.0f, 0, plain);
    Spots::buildCountTable(4.0f, 17, seeded);
    Spots::buildCountTable(4.0f, -3, other);
    EXPECT_EQ(histogram(plain), histogram(seeded));
    EXPECT_EQ(histogram(plain), histogram(other));
    EXPECT_FALSE(std::is_sorted(seeded, seeded + 256));
    EXPECT_NE(std::memcmp(seeded, other, sizeof seeded), 0);
}

TEST(Spots, DensityTwelveWarnsAndRendersAsTen) {
    vorn_test::MessageCapture capture;
    Spots t, ten;
    t.density = 12.0f;
    ten.density = 10.0f;
    t.scale = 0.5f;
    t.transform_obj_to_uv.translate(1, 2, 3);
    vornRay ray;
    t.init(ray);
    ten.init(ray);
    EXPECT_EQ(capture.count("Spots density should be between 0 and 10, was 12.000000\n"), 1);
    EXPECT_EQ(t.density, 10.0f);
    // init lowers the density before it builds the table, so the result is the table of density 10
    // to the byte.
    EXPECT_EQ(std::memcmp(t.table, ten.table, sizeof t.table), 0);
    vornGPU_shader form;
    ASSERT_EQ(t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&t)), 1);
    EXPECT_EQ(form.kind, 5);
    // The block is the texture's bytes from inside_color on, 1252 of them with the 1024-byte table
    // at offset 216, then 16 floats of matrix from the next multiple of 8: 1256 + 64 = 1320.
    ASSERT_EQ(form.parameters_size, 1320u);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    float density;
    std::memcpy(&density, b + 36, 4);
    // The block carries the density as init corrected it, so init has to run before gpu_program.
    EXPECT_EQ(density, 10.0f);
    EXPECT_EQ(std::memcmp(b + 216, t.table, 1024), 0);
    EXPECT_EQ(std::memcmp(b, &t.inside_color, 1252), 0);
    vornMatrix m = t.transform_obj_to_uv;
    // The matrix is scaled by 1 / scale, and 1 / 0.5 is 2.
    m.scale(2.0);
    m.transpose();
    float expected[16];
    m.copy_to_array(expected);
    EXPECT_EQ(std::memcmp(b + 1256, expected, 64), 0);
    vorn_free(form.parameters);
    t.exit(nullptr);
    ten.exit(nullptr);
}

TEST(Spots, NotANumberDensityBecomesZero) {
    vorn_test::MessageCapture capture;
    Spots t;
    t.density = std::nanf("");
    vornRay ray;
    t.init(ray);
    EXPECT_EQ(t.density, 0.0f);
    // How a value that is not a number is printed differs between platforms, so only the fixed
    // start of the message is looked for. Such a density becomes 0, while one that is too large
    // becomes 10.
    EXPECT_EQ(capture.count_containing("Spots density should be between 0 and 10, was"), 1);
    t.exit(nullptr);
}

struct Plain : texture_test::PlainTexture<Spots> {
    explicit Plain(void (*set)(Spots&) = nullptr) : PlainTexture(1.0f, nullptr, set) {}
};

bool zero(const vornVectorf& a) {
    // Compares exactly, without a tolerance; a negative zero also counts as zero.
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}

// An unknown cell type falls back to the circular one, which is also the default that the first
// texture keeps.
TEST(Spots, CellTypeThreeIsCircular) {
    Plain circular([](Spots& t) { t.density = 3.0f; });
    Plain three([](Spots& t) {
        t.density = 3.0f;
        t.cell_type = 3;
    });
    for (const vornVectorf& p : randomPoints(1000)) {
        EXPECT_TRUE(same(circular.color(p), three.color(p)));
        EXPECT_TRUE(same(circular.bump(p), three.bump(p)));
    }
}

// A feature point of the scheme with its spot radius.
struct Feature {
    Vec3 F;
    float r;
};

// Repeats the texture's own generation of points for one cell, so that tests know where the spots
// are. The cell's hash gives both the number of points and the start of the random sequence. The
// draws must follow the same order as in the texture, or the points will not match its spots.
std::vector<Feature> features(const Spots& t, int32_t x, int32_t y, int32_t z) {
    std::vector<Feature> out;
    const uint32_t h = vorn::tex::worleyCellHash(x, y, z);
    uint32_t id = vorn::tex::worleyNext(h);
    // The top 8 bits of the hash are 0 to 255, one index for each slot of the table.
    for (uint32_t j = 0; j < t.table[h >> 24]; ++j) {
        const uint32_t s1 = vorn::tex::worleyNext(id), s2 = vorn::tex::worleyNext(s1),
                       s3 = vorn::tex::worleyNext(s2);
        // The radius comes from the point's id and the seed, while the position uses the id alone.
        // The arithmetic is unsigned and wraps, so a negative seed is well defined.
        const uint32_t a = 1030353375u - 1985982991u * id - 636118919u * static_cast<uint32_t>(t.seed);
        out.push_back({vec3(x + vorn::tex::worleyUnit(s1), y + vorn::tex::worleyUnit(s2),
                            z + vorn::tex::worleyUnit(s3)),
                       vorn::tex::worleyUnit(a) * t.radius});
        // Three draws went into the position, so the next point continues after the third.
        id = vorn::tex::worleyNext(s3);
    }
    return out;
}

// Feature points of cells along x with one point per cell, spot radius at least 0.6 radius, and
// every other point of the 5 x 5 x 5 cells about farther than 2 sqrt(3) radius (no other spot of
// any type reaches within a radius of it).
std::vector<Feature> isolated(const Spots& t, int wanted) {
    // Walks along one row of up to 4000 cells and may return fewer points than wanted, so callers
    // check the size.
    std::vector<Feature> out;
    for (int32_t x = 0; x < 4000 && static_cast<int>(out.size()) < wanted; ++x) {
        const std::vector<Feature> own = features(t, x, 3, -2);
        if (own.size() != 1 || own[0].r < 0.6f * t.radius) continue;
        bool alone = true;
        for (int dx = -2; dx <= 2 && alone; ++dx)
            for (int dy = -2; dy <= 2 && alone; ++dy)
                for (int dz = -2; dz <= 2 && alone; ++dz) {
                    // The cell itself was already found to hold a single point.
                    if (!dx && !dy && !dz) continue;
                    for (const Feature& f : features(t, x + dx, 3 + dy, -2 + dz)) {
                        const Vec3 d = vorn::tex::hd::sub(f.F, own[0].F);
                        // The factor sqrt(3) covers the corners of a square spot, which reach that
                        // much farther than its faces. At radius 0.2 the limit is about 0.69, and
                        // a point outside the 5 x 5 x 5 block is at least 2 away, so the block is
                        // wide enough.
                        if (std::sqrt(vorn::tex::dot(d, d)) <= 2.0f * 1.7320508f * t.radius) alone = false;
                    }
                }
        if (alone) out.push_back(own[0]);
    }
    return out;
}

void onePointPerCell(Spots& t) {
    // A density of 0.5 gives a mean of about 0.2 points per cell, so most cells that are not empty
    // hold just one. This is likely, not certain, and isolated still checks it.
    t.density = 0.5f;
    t.radius = 0.2f;
}

vornVectorf at(const Vec3& F, float dx, float dy, float dz) {
    return {F.x + dx, F.y + dy, F.z + dz};
}

TEST(Spots, CentresAndRims) {
    Plain plain(onePointPerCell), inverted([](Spots&t) {
        onePointPerCell(t);
        t.invert = 1;
    });
    // The points found for the plain texture also hold for the inverted one, since both have the
    // same density, radius and seed and invert plays no part in placing spots.
    const std::vector<Feature> spots = isolated(plain.t, 5);
    ASSERT_EQ(spots.size(), 5u);
    for (const Feature& f : spots) {
        EXPECT_TRUE(same(plain.color(at(f.F, 0, 0, 0)), plain.t.inside_color));
        EXPECT_TRUE(same(inverted.color(at(f.F, 0, 0, 0)), inverted.t.outside_color));
        // Just inside the rim the spot has almost faded, so the inverted texture is near its
        // inside colour but need not equal it. Just outside, at 1.01 of the radius, the plain
        // texture must show the outside colour exactly.
        const vornColor rim = inverted.color(at(f.F, 0.999f * f.r, 0, 0));
        EXPECT_NEAR(rim.r, inverted.t.inside_color.r, 1e-3);
        EXPECT_TRUE(same(plain.color(at(f.F, 1.01f * f.r, 0, 0)), plain.t.outside_color));
    }
}

TEST(Spots, LevelsScaleTheirPointsAndWeights) {
    Plain s([](Spots& t) {
        t.levels = 3;
        t.level_scale = 1.9f;
        t.intensity_multiplier = 2.0f;
        t.density = 2.0f;
    });
    const float phi = s.t.levelPhi();
    EXPECT_FLOAT_EQ(phi, 1.0f / static_cast<float>(vorn::tex::worleyCellHash(3, 0, 1)));
    int checked = 0;
    for (const vornVectorf& p : randomPoints(3000)) {
        const Vec3 P0 = vorn::tex::toHd(p);
        const Vec3 P1 = vorn::tex::hd::mul(P0, 1.9f);
        // The first two levels have no shift; the third adds one to the second level's point
        // before scaling it by 1.9 again. One of its components comes from levelPhi.
        const Vec3 P2 =
            vorn::tex::hd::mul(vorn::tex::hd::add(P1, vec3(10 * phi, 5.0f, 10 * 0.33333334f)), 1.9f);
        const float g0 = s.t.spotSum(P0, nullptr), g1 = s.t.spotSum(P1, nullptr),
                    g2 = s.t.spotSum(P2, nullptr);
        // Each level is weighted by the one before it divided by intensity_multiplier, so 2 gives
        // 1, 0.5 and 0.25. Sums of 0.2, 0.4 and 0.4 make 0.2 + 0.2 + 0.1 = 0.5.
        const float expected = g0 + g1 * 0.5f + g2 * 0.25f;
        // Sums near or above one are left out, because the texture's total is limited there and no
        // longer equals the plain sum.
        if (!(expected < 0.99f)) continue;
        EXPECT_NEAR(s.t.total(P0), expected, 1e-6f);
        // Counts just the points where an upper level adds something; at the others the weights
        // would not be tested.
        if (g1 > 0.0f || g2 > 0.0f) ++checked;
        // The bump runs every level, whatever the colour sum.
        Vec3 e0, e1, e2;
        s.t.spotSum(P0, &e0), s.t.spotSum(P1, &e1), s.t.spotSum(P2, &e2);
        const Vec3 g = s.t.bumpGradient(P0);
        EXPECT_NEAR(g.x, (e0.x + e1.x * 0.5f + e2.x * 0.25f) * s.t.bump_height, 1e-5f);
        EXPECT_NEAR(g.y, (e0.y + e1.y * 0.5f + e2.y * 0.25f) * s.t.bump_height, 1e-5f);
    }
    EXPECT_GT(checked, 20);
    int saturated = 0;
    for (const vornVectorf& p : randomPoints(3000, 9u)) {
        const Vec3 P0 = vorn::tex::toHd(p);
        // Keeps the points where the first level alone already fills the colour. The upper levels
        // must still add to the bump there, which a loop that stopped at a full sum would miss.
        if (s.t.spotSum(P0, nullptr) < 1.0f) continue;
        Vec3 e0, e1, e2;
        s.t.spotSum(P0, &e0);
        s.t.spotSum(vorn::tex::hd::mul(P0, 1.9f), &e1);
        const Vec3 P1 = vorn::tex::hd::mul(P0, 1.9f);
        s.t.spotSum(vorn::tex::hd::mul(vorn::tex::hd::add(P1, vec3(10 * phi, 5.0f, 10 * 0.33333334f)), 1.9f),
                    &e2);
        EXPECT_NEAR(s.t.bumpGradient(P0).z, (e0.z + e1.z * 0.5f + e2.z * 0.25f) * s.t.bump_height, 1e-5f);
        ++saturated;
    }
    EXPECT_GT(saturated, 20);
}

// Square spots: a corner neighbour is searched only when the sum of its face distances, not
// their largest, is below the radius.
TEST(Spots, SquareCornerNeighboursBySummedFaceDistances) {
    Plain s([](Spots& t) {
        t.cell_type = 1;
        t.density = 0.5f;
        t.radius = 0.3f;
    });
    // One point in each cell, so that features returns exactly one entry and taking its first is
    // valid. The table is changed after init, which would otherwise have built it from the
    // density.
    for (uint32_t& c : s.t.table) c = 1;
    int found = 0;
    for (int32_t x = 0; x < 60 && found < 3; ++x)
        for (int32_t y = 0; y < 60 && found < 3; ++y)
            for (int32_t z = 0; z < 60 && found < 3; ++z) {
                const Feature f = features(s.t, x, y, z)[0];
                const float ux = f.F.x - x, uy = f.F.y - y, uz = f.F.z - z;
                // Wants a point within 0.08 of its cell's lower corner on each axis, with a spot
                // wide enough to reach across that corner.
                if (std::max({ux, uy, uz}) > 0.08f || f.r < 0.2f) continue;
                // Just inside the lower corner cell: face distances e each, Chebyshev distance
                // to the feature below its spot radius either way.
                const float below = 0.1f - 0.002f, above = 0.1f + 0.002f;
                // The two points lie 0.098 and 0.102 beyond the corner on each axis. Three face
                // distances add up to 0.294 or 0.306, on either side of the radius 0.3. The
                // feature is at most 0.08 + 0.102 = 0.182 away in the largest axis, below its spot
                // radius of at least 0.2, so only the search rule separates the two.
                const Vec3 pb = vec3(x - below, y - below, z - below),
                           pa = vec3(x - above, y - above, z - above);
                const float sb = s.t.spotSum(pb, nullptr), sa = s.t.spotSum(pa, nullptr);
                if (sa != 0.0f) continue;  // another spot covers the point
                EXPECT_LT(std::max({ux, uy, uz}) + above, f.r);
                EXPECT_GT(sb, 0.99f);
                ++found;
            }
    // A search by the largest face distance would find this spot from the second point as well, so
    // each candidate would be skipped above and the count would stay at 0.
    EXPECT_EQ(found, 3);
}

TEST(Spots, BumpZeroWithoutSpotsAndReversedByANegativeHeight) {
    Plain s([](Spots& t) {
        t.density = 2.0f;
        t.falloff = 0.5f;
    });
    Plain flat([](Spots& t) {
        t.density = 2.0f;
        t.falloff = 0.5f;
        t.bump_height = 0.0f;
    });
    Plain down([](Spots& t) {
        t.density = 2.0f;
        t.falloff = 0.5f;
        t.bump_height = -0.1f;
    });
    int uncovered = 0, bumped = 0;
    for (const vornVectorf& p : randomPoints(3000)) {
        const vornVectorf b = s.bump(p);
        EXPECT_TRUE(zero(flat.bump(p)));
        const vornVectorf r = down.bump(p);
        // The height enters as a plain factor, so changing its sign turns the bump around without
        // changing its size.
        EXPECT_FLOAT_EQ(r.x, -b.x);
        EXPECT_FLOAT_EQ(r.y, -b.y);
        EXPECT_FLOAT_EQ(r.z, -b.z);
        if (s.t.spotSum(vorn::tex::toHd(p), nullptr) == 0.0f) {
            EXPECT_TRUE(zero(b));
            ++uncovered;
        } else if (!zero(b)) {
            ++bumped;
        }
    }
    EXPECT_GT(uncovered, 100);
    EXPECT_GT(bumped, 20);
}

// A lone spot: no slope on its flat inner part; along one axis for Square, +-m on all three axes
// for Diamond, towards the centre for Circular.
TEST(Spots, SlopesOfALoneSpot) {
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        Spots t;
        onePointPerCell(t);
        t.cell_type = type;
        vornRay ray;
        t.init(ray);
        // Reads the count table and the radius, so init must have run first.
        const std::vector<Feature> spots = isolated(t, 3);
        ASSERT_EQ(spots.size(), 3u);
        for (const Feature& f : spots) {
            Vec3 g;
            // The offset is about 0.32 of the spot's radius for Circular, 0.3 for Square and 0.4
            // for Diamond, which is within the flat part for each type.
            t.spotSum(vorn::tex::hd::add(f.F, vec3(0.3f * f.r, 0.1f * f.r, 0)), &g);
            EXPECT_EQ(g.x, 0.0f);
            EXPECT_EQ(g.y, 0.0f);
            EXPECT_EQ(g.z, 0.0f);
            // On the rim band, at 0.95 of the radius in the type's metric.
            const float len =
                type == 1 ? 0.75f : (type == 2 ? 0.95f : std::sqrt(0.2f * 0.2f + 0.75f * 0.75f));
            // len is the length of (0.2, -0.75, 0) in the type's own metric: the largest part 0.75
            // for Square, the sum 0.95 for Diamond, about 0.776 for Circular. Dividing by it puts
            // the point at 0.95 of the radius for each type.
            const float k = 0.95f * f.r / len;
            t.spotSum(vorn::tex::hd::add(f.F, vec3(0.2f * k, -0.75f * k, 0.0f)), &g);
            const float m = std::max({std::fabs(g.x), std::fabs(g.y), std::fabs(g.z)});
            EXPECT_GT(m, 0.0f);
            if (type == 1) {
                EXPECT_EQ(g.x, 0.0f);
                EXPECT_EQ(g.z, 0.0f);
                EXPECT_GT(g.y, 0.0f);  // towards the centre along the dominant axis
            } else if (type == 2) {
                EXPECT_FLOAT_EQ(g.x, -m);
                EXPECT_FLOAT_EQ(g.y, m);
                EXPECT_FLOAT_EQ(g.z, -m);  // a zero offset counts as negative
            } else {
                EXPECT_LT(g.x, 0.0f);
                EXPECT_GT(g.y, 0.0f);
                // This is the two-dimensional cross product of the slope with the offset (0.2,
                // -0.75); it is zero when the two are parallel, so the slope points straight at
                // the centre.
                EXPECT_NEAR(g.x * -0.75f - g.y * 0.2f, 0.0f, 1e-4f * m);
            }
        }
        // A point exactly on a feature point takes no direction from it.
        Vec3 g;
        // Here the offset has no length, and normalising it would divide zero by zero.
        t.spotSum(spots[0].F, &g);
        EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z));
        t.exit(nullptr);
    }
}

// Far points and points that are not numbers give valid cells (the floors are clamped before
// they become integers).
TEST(Spots, FarPointsStayInRange) {
    Plain s([](Spots& t) { t.density = 4.0f; });
    // Even 3e9 is above the largest 32-bit integer, 2147483647, and converting such a float to an
    // integer is undefined in C++.
    for (const vornVectorf& p : {vornVectorf{1e30f, -1e30f, 3.0f}, vornVectorf{std::nanf(""), 0.0f, 0.0f},
                                 vornVectorf{3e9f, 2.5e9f, -4e9f}}) {
        const vornColor c = s.color(p);
        EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
        // The bump only has to return for these points; its value is not compared.
        s.bump(p);
    }
}

TEST(Spots, LevelsAreBoundedAtInit) {
    vorn_test::MessageCapture capture;
    Spots t;
    t.levels = 1 << 30;
    vornRay ray;
    t.init(ray);
    EXPECT_EQ(t.levels, 64);
    // The message quotes the value that was asked for, 1 << 30, although levels holds 64 by then.
    EXPECT_EQ(capture.count("vorn_spots: levels lowered from 1073741824 to 64\n"), 1);
    t.exit(nullptr);
}

}  // namespace
