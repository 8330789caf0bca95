// The mapping nodes: the check pattern of "mapping2d" and its answers to the coordinate and size
// queries, the warp of "vorn_mapping_warp", the rings of "vorn_test_mapping" and the displaced
// record of "vorn_warp2d".

#include "images/mapping_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;

// A mapping node answering query 8 with fixed coordinates (and a failure when asked).
class FixedMapping : public vornShader {
public:
    FixedMapping(float u, float v, bool fail = false) : u_(u), v_(v), fail_(fail) {}
    // Answers one query only and refuses the rest with false. A failing mapping still returns true
    // and tells the failure through the flag in the record, so a caller that looked only at the
    // return value would take 0.3 and 0.6 for good coordinates.
    bool info(vornRay*, int query, void* answer) override {
        if (query != VORN_QUERY_MAPPING) return false;
        ++calls;
        auto* a = static_cast<vornTex_area*>(answer);
        a->u = u_, a->v = v_;
        // A marker that callers compare later: 0.125 is exact in binary, so it arrives unchanged
        // if the caller leaves the rest of the record alone.
        a->dudx = 0.125f;
        if (fail_) a->flags |= VORN_TEX_AREA_FAILED;
        return true;
    }
    int calls = 0;

private:
    float u_, v_;
    bool fail_;
};

// A node whose result is a fixed texture-coordinate record.
class FixedRecord : public vornShader {
public:
    // The colour reference stands for whatever storage the caller's result type needs. Here that
    // must be a whole vornTex_area, so this node fits only where a texture-mapping result is asked
    // for.
    int evaluate(vornColor& out, vornRay&) override {
        std::memcpy(static_cast<void*>(&out), &record, sizeof record);
        return 1;
    }
    vornTex_area record;
};

// Compares within a few units in the last place, so rounding in a colour computation passes while
// a wrong cell or line colour does not.
void expectColor(const vornColor& c, float r, float g, float b) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
}

// The parity of the two rounded-down coordinates picks the cell colour: (2.5, 3.5) gives 2 + 3 =
// 5, odd and white; (1.5, 3.5) gives 4, even and black. At (-0.5, 0.5) the sum is -1, so white;
// rounding towards zero would give 0 and black. Points within 0.03 of a whole number show a line,
// and (0.97, 0.02), near both, shows that the U line wins.
TEST(Mapping2d, CheckPatternShowsCellsAndBothLines) {
    const struct {
        float u, v, r, g, b;
    } cases[] = {{2.5f, 3.5f, 1, 1, 1},          {1.5f, 3.5f, 0, 0, 0},  {2.02f, 0.5f, 1, 0.25f, 0.25f},
                 {0.5f, 0.97f, 0.25f, 0.25f, 1}, {-0.5f, 0.5f, 1, 1, 1}, {0.97f, 0.02f, 1, 0.25f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        expectColor(Mapping2d::checkColor(c.u, c.v), c.r, c.g, c.b);
    }
}

TEST(Mapping2d, AFailedMappingShowsTheULineColour) {
    Mapping2d m;
    m.mapping.type = kMappingShader;  // linked to nothing: the mapping fails
    vornRay ray;
    // Starts as mid grey, so the expected colour can only come from evaluate writing it.
    vornColor out(0.5f);
    m.evaluate(out, ray);
    expectColor(out, 1.0f, 0.25f, 0.25f);
}

TEST(Mapping2d, QueryEightFillsTheCallersRecordThroughItsOwnMapping) {
    FixedMapping source(2.5f, 3.5f);
    Mapping2d m;
    m.mapping.type = kMappingShader;
    m.mapping.shader = &source;
    // The node's own transform is applied after the linked mapping has answered: 2.5 + 1 = 3.5 and
    // 3.5 - 2 = 1.5.
    m.mapping.transform.translate(1.0f, -2.0f);
    vornRay ray;
    vornTex_area area;
    EXPECT_TRUE(m.info(&ray, VORN_QUERY_MAPPING, &area));
    EXPECT_FLOAT_EQ(area.u, 3.5f);
    EXPECT_FLOAT_EQ(area.v, 1.5f);
    // The shade sees the same coordinates: (3.5, 1.5) lies in an even cell.
    vornColor out;
    m.evaluate(out, ray);
    expectColor(out, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(m.info(&ray, 4097, &area));
}

// Checks the delegation, not particular numbers: the same start values go once straight to the
// parameters and once through the query. Both the returned answer and the array must agree, also
// when sizeRange declines and leaves the array as it was.
TEST(Mapping2d, QuerySizeRangeAnswersTheParametersSizeRange) {
    Mapping2d m;
    m.map.uv_scale_u = 3.0f;
    m.map.uv_scale_v = 0.5f;
    float expected[2] = {0.25f, 0.5f}, got[2] = {0.25f, 0.5f};
    const bool answered = m.map.sizeRange(expected);
    vornRay ray;
    EXPECT_EQ(m.info(&ray, VORN_QUERY_SIZE_RANGE, got), answered);
    EXPECT_EQ(got[0], expected[0]);
    EXPECT_EQ(got[1], expected[1]);
}

// The block is laid out as 48 bytes of parameters from texture_space on, 64 bytes of transposed
// matrix at 48, 64 more bytes of the transform at 112 and the mapping reference at 176: 48 + 64 +
// 64 + 8 = 184. Moving a member inside the first 48 bytes changes the block as well.
TEST(Mapping2d, GpuBlockHoldsParametersMatrixAndMappingReference) {
    Mapping2d m;
    m.map.uv_scale_u = 2.0f;
    m.map.uv_flags = 0x1C;
    m.map.transform_obj_to_uv.translate(1.0, 2.0, 3.0);
    FixedMapping source(0, 0);
    m.map.uv_shader = &source;
    vornGPU_shader form;
    ASSERT_EQ(m.gpu_program(&form, *reinterpret_cast<const vornScene*>(&m)), 1);
    ASSERT_EQ(form.parameters_size, 184u);
    EXPECT_EQ(form.kind, VORN_GPU_BLOCK_COPY);
    const auto* b = static_cast<const unsigned char*>(form.parameters);
    EXPECT_EQ(std::memcmp(b, &m.map.texture_space, 48), 0);
    // Transposes a copy; the node's own matrix must stay as it is, because its second 64 bytes are
    // compared below.
    vornMatrix t = m.map.transform_obj_to_uv;
    t.transpose();
    float f[16];
    t.copy_to_array(f);
    EXPECT_EQ(std::memcmp(b + 48, f, 64), 0);
    // The second half of the transform object goes into the block untransposed, byte for byte.
    EXPECT_EQ(
        std::memcmp(b + 112, reinterpret_cast<const unsigned char*>(&m.map.transform_obj_to_uv) + 64, 64), 0);
    vornShader* reference = nullptr;
    std::memcpy(&reference, b + 176, 8);
    EXPECT_EQ(reference, &source);
    // The block was allocated for the caller, who releases it with the library's own function.
    vorn_free(form.parameters);
}

// Two separate ways to switch the warp off. In both the coordinates must come back bit for bit,
// hence the exact comparisons.
TEST(MappingWarp, NoOctavesOrNoScaleLeaveTheCoordinatesAlone) {
    FixedMapping source(0.3f, 0.6f);
    vornRay ray;
    for (int which = 0; which < 2; ++which) {
        MappingWarp w;
        if (which == 0) w.levels = 0;
        if (which == 1) w.scale = 0.0f, w.levels = 4;
        w.init(ray);
        w.mapping = &source;
        // For a zero scale init settles on frequency 1 and amplitude 0, both finite, so the four
        // octaves asked for have nothing to add.
        if (which == 1) {
            EXPECT_EQ(w.frequency, 1.0f);
            EXPECT_EQ(w.amplitude, 0.0f);
        }
        vornTex_area area;
        ASSERT_TRUE(w.info(&ray, VORN_QUERY_MAPPING, &area));
        EXPECT_EQ(area.u, 0.3f) << which;
        EXPECT_EQ(area.v, 0.6f) << which;
        EXPECT_EQ(area.dudx, 0.125f) << which;  // the rest of the record as the mapping made it
    }
}

TEST(MappingWarp, DefaultsMoveTheCoordinatesAndAnswerOnlyQueryEight) {
    FixedMapping source(0.3f, 0.6f);
    MappingWarp w;
    vornRay ray;
    w.init(ray);  // before the link: the stand-in mapping is no core instance to initialise
    w.mapping = &source;
    EXPECT_EQ(w.frequency, 10.0f);
    EXPECT_FLOAT_EQ(w.amplitude, 0.1f);
    vornTex_area area;
    ASSERT_TRUE(w.info(&ray, VORN_QUERY_MAPPING, &area));
    // Only bounds are checked: the warp must move the point, but by less than 1 in total over both
    // coordinates. The noise values themselves are not pinned here.
    EXPECT_GT(std::fabs(area.u - 0.3f) + std::fabs(area.v - 0.6f), 0.0f);
    EXPECT_LT(std::fabs(area.u - 0.3f) + std::fabs(area.v - 0.6f), 1.0f);
    EXPECT_FALSE(w.info(&ray, 4115, &area));
}

TEST(MappingWarp, GreyPreviewOfTheMappedCoordinates) {
    FixedMapping source(0.3f, 0.6f);
    MappingWarp w;
    vornRay ray;
    w.init(ray);  // before the link: the stand-in mapping is no core instance to initialise
    w.mapping = &source;
    vornColor out;
    w.evaluate(out, ray);
    // This value is pinned, so a change to the noise or to the defaults shows up here even when
    // the loose bounds of the previous test still hold.
    EXPECT_NEAR(out.r, 0.341996074f, 1e-6);
    EXPECT_EQ(out.g, out.r);
    EXPECT_EQ(out.b, out.r);
    // Without a mapping, or with a failed one: black.
    MappingWarp alone;
    alone.init(ray);
    // White beforehand, so black proves that evaluate wrote the result instead of returning early
    // with the old colour.
    out = vornColor(1.0f);
    alone.evaluate(out, ray);
    expectColor(out, 0, 0, 0);
    // This mapping returns true with the failed flag set, so the preview has to read the flag to
    // turn black.
    FixedMapping failing(0.3f, 0.6f, true);
    w.mapping = &failing;
    out = vornColor(1.0f);
    w.evaluate(out, ray);
    expectColor(out, 0, 0, 0);
}

TEST(MappingWarp, ManyOctavesCostNoMoreThanThirtyTwo) {
    FixedMapping source(0.3f, 0.6f);
    MappingWarp w;
    w.levels = 2000000000;  // would take minutes per hit if every octave ran
    vornRay ray;
    w.init(ray);
    w.mapping = &source;
    vornTex_area area;
    // Nothing measures the time: a loop over all the levels would show as a test that does not
    // end. The result must also stay finite.
    ASSERT_TRUE(w.info(&ray, VORN_QUERY_MAPPING, &area));
    EXPECT_TRUE(std::isfinite(area.u) && std::isfinite(area.v));
}

TEST(Simplex, ACornerAtTheEdgeOfItsReachContributesNothing) {
    // 0.25 + 0.25 is exact in float, so the falloff 0.5 - r^2 is exactly 0 and the results can be
    // compared with zero without tolerance. The outputs start at 1 to show that the function
    // assigns them.
    const SimplexCorner edge{0.5f, 0.5f, 3, -7};  // x^2 + y^2 exactly 0.5
    float wx = 1.0f, wy = 1.0f;
    simplexCornerVector(edge, 12345, wx, wy);
    EXPECT_EQ(wx, 0.0f);
    EXPECT_EQ(wy, 0.0f);
    EXPECT_EQ(simplexCornerValue(edge, 1), 0.0f);
    // Here r^2 is 0.36 + 0.25 = 0.61, past the reach. The falloff would be negative, and an even
    // power, as simplex noise commonly uses, would turn it positive again, so it has to be cut off
    // at zero first.
    const SimplexCorner outside{0.6f, 0.5f, 0, 0};
    simplexCornerVector(outside, 1, wx, wy);
    EXPECT_EQ(wx, 0.0f);
    EXPECT_EQ(wy, 0.0f);
}

TEST(Simplex, TheCellsCornersSurroundThePoint) {
    SimplexCorner c[3];
    simplexCell(3.0f, 6.0f, c);
    // The second corner differs from the first by one lattice step, the third by both.
    EXPECT_EQ(c[2].i, c[0].i + 1);
    EXPECT_EQ(c[2].j, c[0].j + 1);
    // The step to the second corner goes along i or along j, depending on which triangle of the
    // skewed cell holds the point; the test accepts either.
    EXPECT_EQ((c[1].i - c[0].i) + (c[1].j - c[0].j), 1);
    for (const auto& k : c) EXPECT_LT(k.x * k.x + k.y * k.y, 1.0f);
}

TEST(TestMapping, AScaledMatrixWarnsOncePerInit) {
    vorn_test::Session s;
    vornRay ray;
    ray.scene = s.scene();
    TestMapping t;
    t.transform_obj_to_uv.scale(2.0);
    vorn_test::MessageCapture capture;
    t.init(ray);
    EXPECT_EQ(capture.count("Removing undesired scaling on uv transform\n"), 1);
    t.init(ray);
    // The second init meets the scaling again, so removing it does not alter the matrix parameter
    // that the user set.
    EXPECT_EQ(capture.count("Removing undesired scaling on uv transform\n"), 2);
    EXPECT_NE(t.projector, nullptr);
    t.exit(&ray);
    EXPECT_EQ(t.projector, nullptr);
    TestMapping plain;
    plain.init(ray);
    // An unscaled matrix adds no message: the count stays at 2.
    EXPECT_EQ(capture.count("Removing undesired scaling on uv transform\n"), 2);
}

TEST(TestMapping, RingsAroundTheAxes) {
    TestMapping t;
    // 0.1 from the X axis with spacing 0.2 and width 0.5: not below 0.1, so X does not colour
    // it; the point lies on the Y axis, which does.
    expectColor(t.ringColor(0.0f, 0.1f, 0.0f), 0.3f, 1.0f, 0.3f);
    expectColor(t.ringColor(0.0f, 0.0f, 0.01f), 1.0f, 1.0f, 1.0f);   // the origin marker
    // The rings repeat every 0.2. This point is about 0.413 from the X axis, 0.013 past a ring and
    // so below 0.1. Its distance from the Y axis, 0.41, would qualify too; red shows that X is
    // tried first.
    expectColor(t.ringColor(0.0f, 0.05f, 0.41f), 1.0f, 0.3f, 0.3f);  // near the X axis
    // With no width no distance is below the limit, not even the 0 of a point on the Y axis, so
    // everything is grey except the origin marker, which does not depend on the width.
    t.ring_width = 0.0f;
    for (float y : {0.07f, 0.1f, 0.33f, 1.9f}) expectColor(t.ringColor(0.0f, y, 0.0f), 0.3f, 0.3f, 0.3f);
    expectColor(t.ringColor(0.0f, 0.0f, 0.01f), 1.0f, 1.0f, 1.0f);
}

TEST(Warp2d, NoDistortionPassesTheInputRecordOn) {
    FixedRecord input;
    input.record.u = 0.7f, input.record.v = -1.25f;
    input.record.flags = 0x300;
    input.record.dudy = 0.5f;
    input.record.T = {0.0f, 1.0f, 0.0f};
    Warp2d w;
    w.uvmap = &input;
    w.distortion = 0.0f;
    vornRay ray;
    vornTex_area out;
    // Fills the record with a pattern so that any byte the node fails to write shows in the
    // comparison of the whole record.
    std::memset(static_cast<void*>(&out), 0xAB, sizeof out);
    vorn_call_shader_result(&out, VORN_TYPE_TEXTURE_MAPPING, ray, &w);
    EXPECT_EQ(std::memcmp(&out, &input.record, sizeof out), 0);
}

TEST(Warp2d, WithoutInputItDisplacesAFreshRecordAtTheOrigin) {
    Warp2d w;
    vornRay ray;
    vornTex_area out;
    std::memset(static_cast<void*>(&out), 0xAB, sizeof out);
    vorn_call_shader_result(&out, VORN_TYPE_TEXTURE_MAPPING, ray, &w);
    // The fresh record starts at u = v = 0, so the result is the bare noise vector's x and y,
    // taken at this fixed position.
    const vornVectorf n = vorn_noise3(vornVectorf{0.0f, 0.70710677f, 0.0f});
    EXPECT_EQ(out.u, n.x);
    EXPECT_EQ(out.v, n.y);
    // The remaining fields must hold the defaults of a new record, not the 0xAB pattern: the node
    // has to build the record itself when nothing is linked.
    EXPECT_EQ(out.flags, 0u);
    EXPECT_EQ(out.bias, 0.0f);
    EXPECT_EQ(out.sampler_scale, 1.0f);
    EXPECT_EQ(out.sampler_settings[0], 1);
    EXPECT_EQ(out.dudx, 0.0f);
    EXPECT_EQ(out.T.x, 0.0f);
}

}  // namespace
