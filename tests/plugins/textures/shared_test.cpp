/*
 * Checks the small helpers that textures share, with inputs built by hand and no session or scene.
 * The first tests cover colour blending, the basis around a normal and the bounds on derivatives.
 * Then come the edit records, whose copies must own their lists. The last two follow a ray into
 * instance space and back, and an array as it grows and shrinks.
 */
#include "mapping/shared.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vorn::tex;

TEST(SharedFunctions, Lerp3) {
    const vornColor a{0, 1, 2}, b{2, 3, 6};
    const vornColor mid = lerp3(0.5f, a, b);
    EXPECT_FLOAT_EQ(mid.r, 1);
    EXPECT_FLOAT_EQ(mid.b, 4);
    // Weights are held to 0 to 1, and one that is not a number counts as 0. Unclamped, -1 would
    // give a green of 1 - 2 = -1 and 2 would give a blue of 2 + 8 = 10.
    EXPECT_EQ(lerp3(-1.0f, a, b).g, 1);
    EXPECT_EQ(lerp3(NAN, a, b).b, 2);
    EXPECT_EQ(lerp3(2.0f, a, b).b, 6);
}

// The tangent stays on +x at both poles and the second vector changes sign, so their cross product
// equals the normal each time: (1, 0, 0) x (0, -1, 0) = (0, 0, -1).
TEST(SharedFunctions, OrthonormalBasisAtThePoles) {
    vornVectorf t, b;
    orthonormalBasis({0, 0, -1}, t, b);
    EXPECT_EQ(t, (vornVectorf{1, 0, 0}));
    EXPECT_EQ(b, (vornVectorf{0, -1, 0}));
    orthonormalBasis({0, 0, 1}, t, b);
    EXPECT_EQ(t, (vornVectorf{1, 0, 0}));
    EXPECT_EQ(b, (vornVectorf{0, 1, 0}));
}

TEST(SharedFunctions, ClampDerivatives) {
    struct {
        float dudx, dvdx, dudy, dvdy;
    } area{-3.0f, NAN, 25.0f, 0.5f};
    // The function accepts this local type, so it works on any type with these four members. They
    // are held to 1e-5 to 10, and a value that is negative or not a number takes the lower bound.
    clampDerivatives(area);
    EXPECT_FLOAT_EQ(area.dudx, 1e-5f);
    EXPECT_FLOAT_EQ(area.dvdx, 1e-5f);
    EXPECT_FLOAT_EQ(area.dudy, 10.0f);
    EXPECT_FLOAT_EQ(area.dvdy, 0.5f);
}

}  // namespace

#include "vorn/edit.h"

namespace {

// Sets fields to values that differ from one another, so one that is dropped or swapped in a copy
// shows up.
vornParameter_edit editWithList() {
    vornParameter_edit e;
    e.first = 3;
    e.handle = 77;
    e.list = {1, 2, 3};
    e.flags[2] = 9;
    return e;
}

TEST(EditRecords, SelfAssignmentKeepsEveryField) {
    vornShader_edit s;
    s.header[0] = 1, s.header[2] = 3;
    s.trailer[1] = 5;
    s.edits = {editWithList(), editWithList()};
    vornShader_edit& alias = s;
    // A copy that cleared its target before reading the source would leave both empty here.
    s = alias;
    EXPECT_EQ(s.header[2], 3u);
    EXPECT_EQ(s.trailer[1], 5);
    ASSERT_EQ(s.edits.size(), 2u);
    EXPECT_EQ(s.edits[1].list, (std::vector<uint64_t>{1, 2, 3}));
    vornAnimation_edit a;
    a.header = 4;
    a.trailer = 6;
    a.edits = {editWithList()};
    vornAnimation_edit& aalias = a;
    a = aalias;
    EXPECT_EQ(a.header, 4u);
    EXPECT_EQ(a.trailer, 6);
    EXPECT_EQ(a.edits.at(0).handle, 77u);
}

// Tries both directions: after copy construction the copy is changed and the source checked, after
// copy assignment the source is changed and the copy checked.
TEST(EditRecords, CopiesOwnTheirLists) {
    vornShader_edit s;
    s.edits = {editWithList()};
    vornShader_edit copy(s);
    copy.edits[0].list.push_back(4);
    EXPECT_EQ(s.edits[0].list.size(), 3u);
    vornAnimation_edit a;
    a.edits = {editWithList()};
    vornAnimation_edit b;
    b = a;
    a.edits[0].list[0] = 100;
    EXPECT_EQ(b.edits[0].list[0], 1u);
}

}  // namespace

#include "mapping/instance_space.h"

namespace {

TEST(SharedFunctions, EnterInstanceSpaceMovesOnlyShadowRays) {
    vornMatrix m;
    m.scale(2.0);
    m.translate(1, 0, 0);
    vornRay ray;
    ray.type = VORN_RAY_VISIBILITY;
    ray.origin = {1, 1, 1};
    ray.direction = {0, 0, 1};
    ray.max_distance = 5.0;
    vorn::tex::SavedRay saved;
    vorn::tex::enterInstanceSpace(saved, ray, &m);
    // The matrix scales first and then translates, so x becomes 2 * 1 + 1 = 3. The direction
    // becomes (0, 0, 2) and is normalised again, and its length 2 multiplies the distance: 5 * 2 =
    // 10.
    EXPECT_EQ(ray.origin, (vornVector{3, 2, 2}));
    EXPECT_EQ(ray.direction, (vornVector{0, 0, 1}));
    EXPECT_DOUBLE_EQ(ray.max_distance, 10.0);
    vorn::tex::restoreRay(saved, ray);
    EXPECT_EQ(ray.origin, (vornVector{1, 1, 1}));
    EXPECT_DOUBLE_EQ(ray.max_distance, 5.0);
    ray.type = VORN_RAY_CAMERA;
    vorn::tex::enterInstanceSpace(saved, ray, &m);
    EXPECT_EQ(ray.origin, (vornVector{1, 1, 1}));
}

}  // namespace

namespace {

TEST(SharedFunctions, ResizeArrayGrowsIntoANewBlockAndOnlySetsTheCountWhenShrinking) {
    auto* start = static_cast<float*>(vorn_malloc(2 * sizeof(float)));
    start[0] = 1.5f, start[1] = -2.0f;
    vornArray_storage array{start, 2};
    ASSERT_TRUE(vorn::tex::resizeArray(array, 5));
    ASSERT_EQ(array.count, 5);
    const auto* grown = static_cast<const float*>(array.data);
    EXPECT_EQ(grown[0], 1.5f);
    EXPECT_EQ(grown[1], -2.0f);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(grown[i], 0.0f);
    ASSERT_TRUE(vorn::tex::resizeArray(array, 3));
    // Shrinking keeps the block, so the pointer taken after growing is still valid.
    EXPECT_EQ(array.data, grown);
    EXPECT_EQ(array.count, 3);
    vornArray_storage empty{nullptr, 0};
    ASSERT_TRUE(vorn::tex::resizeArray(empty, 0));
    EXPECT_EQ(empty.data, nullptr);
    vorn_free(array.data);
}

}  // namespace
