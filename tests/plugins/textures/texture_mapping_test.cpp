// The 2D transform, the mapping set-up and the evaluation of each mapping type.

#include "mapping/texture_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

#include "vorn/hierarchy.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;

// A unit quad in the plane z = 0 (UVs 0-1 over it) or, without UVs, its bare triangles.
struct Quad {
    // The sides are 2 long while the UVs run from 0 to 1, so a position on the quad is twice its
    // UV. A test that mixed the two up would get different numbers.
    vornVectorf vertices[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // The object refers to the arrays above by pointer, so the Quad must outlive its use, and a
    // copy of a Quad would still refer to the arrays of the one it came from.
    vornObject object;
    explicit Quad(bool withUv = true) {
        object.id = 7;
        object.name = "wall";
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        object.vertices = vertices;
        object.vertex_count = 4;
        object.indices = indices;
        object.index_count = 6;
        // Without this assignment the object keeps its default of no UVs, which is what the
        // missing-UV test relies on.
        if (withUv) object.uvs = uvs, object.uv_count = 4;
    }
    // A ray hitting triangle 0 at barycentrics (b1, b2).
    vornRay hit(float b1, float b2) {
        vornRay ray;
        ray.hit = true;
        ray.hit_object = &object;
        ray.primitive = 0;
        ray.u = b1, ray.v = b2;
        // Triangle 0 has the corners (0,0), (2,0) and (2,2), and b1 and b2 weigh the last two. For
        // hit(0.3, 0.2) the point is (1.0, 0.4), which matches the interpolated UV (0.5, 0.2).
        ray.hit_point = {2.0 * (b1 + b2), 2.0 * b2, 0.0};
        ray.normal = ray.geometric_normal = {0, 0, 1};
        return ray;
    }
};

MappingParameters params(int type) {
    MappingParameters p;
    p.uv_projection = type;
    return p;
}

vornRay hitAt(vornVectorf p, vornVectorf n) {
    vornRay ray;
    ray.hit = true;
    ray.hit_point = {p.x, p.y, p.z};
    ray.normal = ray.geometric_normal = {n.x, n.y, n.z};
    return ray;
}

// A mapping of the type with the identity 2D transform and a Model projector of the identity.
struct Bare {
    // The fields are set directly instead of through setupMapping, so no offset, scale or rotation
    // enters and the evaluation tests see the bare projection.
    TextureMapping m;
    explicit Bare(int type, int flags = 0) {
        m.type = type;
        m.flags = flags;
        m.setProjector(TextureMapping::createProjector(1, nullptr, vornMatrix()));
    }
};

// ---- 2D transforms and set-up --------------------------------------------------------------

TEST(TextureMappingSetup, UvSetRotationTurnsAboutTheImageCentre) {
    MappingParameters p = params(kMappingUvSet);
    p.uv_angle = 90.0f;
    TextureMapping m;
    vornRay ray;
    p.setupMapping(ray, 0.5f, 0.5f, m);
    // The transform turns about (0.5, 0.5), so that point stays put. The point (1, 0.5) lies 0.5
    // to the right of it, and a quarter turn moves it to 0.5 above, at (0.5, 1).
    const struct { float u, v, eu, ev; } cases[] = {{0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 0.5f, 0.5f, 1.0f}};
    for (const auto& c : cases) {
        float u = c.u, v = c.v;
        m.transformUv(u, v);
        EXPECT_NEAR(u, c.eu, 1e-6);
        EXPECT_NEAR(v, c.ev, 1e-6);
    }
    EXPECT_EQ(m.projector, nullptr);  // UV sets need none
}

TEST(TextureMappingSetup, PlanarMapsTheProjectorOriginToTheOffset) {
    TextureMapping m;
    vornRay ray;
    params(kMappingPlanar).setupMapping(ray, 0.5f, 0.5f, m);
    ASSERT_NE(m.projector, nullptr);
    // The normal points along +Y because the planar mapping refuses surfaces that face the other
    // way. The origin projects to (0, 0), so the result is just the offset passed to setupMapping.
    vornRay hit = hitAt({0, 0, 0}, {0, 1, 0});
    vornTex_area area;
    ASSERT_TRUE(m.evaluate(hit, area));
    EXPECT_FLOAT_EQ(area.u, 0.5f);
    EXPECT_FLOAT_EQ(area.v, 0.5f);
}

TEST(TextureMappingSetup, SingularTransformGetsTheIdentityInverse) {
    Transform2D t;
    // The determinant is only 1e-12, which counts as singular. The inverse is then the exact
    // identity and not a matrix of huge factors, hence the strict comparison below.
    t.scale(1e-6f, 1e-6f);
    const Transform2D i = t.inverse();
    const float identity[6] = {1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(i.m[k], identity[k]) << k;
    Transform2D s;
    // A regular transform with unequal scales, a rotation and a shift checks the other branch:
    // applying it and then its inverse must give back the starting point.
    s.scale(2.0f, 4.0f).rotate(30.0f).translate(1.0f, -3.0f);
    const Transform2D r = s.inverse();
    float u = 0.3f, v = 0.8f;
    s.apply(u, v);
    r.apply(u, v);
    EXPECT_NEAR(u, 0.3f, 1e-6);
    EXPECT_NEAR(v, 0.8f, 1e-6);
}

// The scale is the size of one repeat, so the factor on u is its reciprocal: a size of 4 gives
// 0.25. Zero and negative sizes count as 1, and the sign comes from the mirror bit alone, so -2
// without the bit still gives +1.
TEST(TextureMappingSetup, RepeatSizesAndMirrorBits) {
    const struct {
        float scaleU;
        int flags;
        float factor;
    } cases[] = {{0.0f, 0, 1.0f},
                 {-2.0f, 0, 1.0f},
                 {0.0f, kUvMirrorU, -1.0f},
                 {2.0f, kUvMirrorU, -0.5f},
                 {4.0f, 0, 0.25f}};
    for (const auto& c : cases) {
        MappingParameters p = params(kMappingBox);
        p.uv_scale_u = c.scaleU;
        p.uv_flags = c.flags;
        TextureMapping m;
        vornRay ray;
        p.setupMapping(ray, m);
        EXPECT_FLOAT_EQ(m.transform.m[0], c.factor) << c.scaleU << " " << c.flags;
        // Settings for u must not leak into v, whose factor stays 1.
        EXPECT_FLOAT_EQ(m.transform.m[4], 1.0f);
    }
}

// sizeRange stretches the given range to take in the repeat sizes: {1, 2} with sizes 0.1 and 3
// becomes {0.1, 3}. Types whose sizes are not in scene units return false and leave the range as
// it was; a UV set joins the first group through kUvSceneUnits.
TEST(TextureMappingSetup, SizeRangeByMappingType) {
    const struct {
        int type, flags;
        bool widened;
    } cases[] = {{kMappingPlanar, 0, true},  {kMappingBox, 0, true},    {kMappingSpherical, 0, false},
                 {kMappingCamera, 0, false}, {kMappingUvSet, 0, false}, {kMappingUvSet, kUvSceneUnits, true},
                 {kMappingShader, 0, false}};
    for (const auto& c : cases) {
        MappingParameters p = params(c.type);
        p.uv_flags = c.flags;
        p.uv_scale_u = 0.1f;
        p.uv_scale_v = 3.0f;
        float range[2] = {1.0f, 2.0f};
        EXPECT_EQ(p.sizeRange(range), c.widened) << c.type;
        EXPECT_FLOAT_EQ(range[0], c.widened ? 0.1f : 1.0f) << c.type;
        EXPECT_FLOAT_EQ(range[1], c.widened ? 3.0f : 2.0f) << c.type;
    }
    MappingParameters cylinder = params(kMappingCylindrical);
    // For a cylinder the unit size counts as well: 0.5 lies below the lower end of 1 and replaces
    // it.
    cylinder.uv_unit_u = 0.5f;
    float range[2] = {1.0f, 2.0f};
    EXPECT_TRUE(cylinder.sizeRange(range));
    EXPECT_FLOAT_EQ(range[0], 0.5f);
}

TEST(TextureMappingSetup, SourceUvUndoesTheTransform) {
    Quad quad;
    MappingParameters p = params(kMappingUvSet);
    p.uv_angle = 30.0f;
    p.uv_shift_u = 0.2f;
    p.uv_scale_v = 0.25f;
    TextureMapping m;
    vornRay init;
    p.setupMapping(init, 0.5f, 0.5f, m);
    // The rotation, shift and scale set above must have no effect on sourceUv. What remains is the
    // raw UV relative to the offset: (0.5, 0.2) minus 0.5 gives (0, -0.3).
    vornRay ray = quad.hit(0.3f, 0.2f);  // UV (0.5, 0.2) on triangle 0
    float u = 0, v = 0;
    ASSERT_TRUE(m.sourceUv(ray, u, v));
    EXPECT_NEAR(u, 0.5f - 0.5f, 1e-5);
    EXPECT_NEAR(v, 0.2f - 0.5f, 1e-5);
    vornTex_area area;
    ASSERT_TRUE(m.evaluate(ray, area));
    // evaluate goes the other way and must agree with transformUv applied by hand to the raw UV.
    float eu = 0.5f, ev = 0.2f;
    m.transformUv(eu, ev);
    EXPECT_NEAR(area.u, eu, 1e-5);
    EXPECT_NEAR(area.v, ev, 1e-5);
}

TEST(TextureMappingSetup, ApplyTransformKeepsTheRatioOfTheTangents) {
    TextureMapping m;
    m.transform.scale(4.0f, 2.0f);
    // The tangents are carried by the inverse, which setupMapping would normally fill in, so it
    // has to be set here after the transform changes. T shrinks to 1/4 and B to 1/2; dividing both
    // by the longer gives 0.5 and 1.
    m.inverse = m.transform.inverse();
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_VECTORS;
    area.T = {1, 0, 0};
    area.B = {0, 1, 0};
    m.applyTransform(area);
    EXPECT_FLOAT_EQ(area.B.y, 1.0f);  // the longer becomes unit length
    EXPECT_FLOAT_EQ(area.T.x / area.B.y, 0.5f);
}

TEST(TextureMappingSetup, ObjectWithoutUvsIsReportedOncePerInitialisation) {
    vorn_test::Session s;
    Quad bare(false);
    vornRay init;
    // The set-up ray must carry both the scene and the object, since the missing UVs are reported
    // during setupMapping, against the object's id and name.
    init.scene = s.scene();
    init.hit_object = &bare.object;
    TextureMapping m;
    vornError_info* errors = vorn_get_error_info(s.scene());
    ASSERT_NE(errors, nullptr);
    // The list belongs to the scene, so the test compares against its length beforehand instead of
    // assuming that it starts empty.
    const size_t before = errors->missing_uvs.size();
    {
        vorn_test::MessageCapture capture;
        params(kMappingUvSet).setupMapping(init, 0.5f, 0.5f, m);
        EXPECT_EQ(capture.count("Object \"wall\" has no UV texture coordinates\n"), 1);
    }
    ASSERT_EQ(errors->missing_uvs.size(), before + 1);
    EXPECT_EQ(errors->missing_uvs.back().first, 7);
    vornRay ray = bare.hit(0.2f, 0.2f);
    vornTex_area area;
    EXPECT_FALSE(m.evaluate(ray, area));
    // The value starts at -1 so that a query which returned true without writing an answer would
    // show. Having no UVs is a valid answer of 0, and the UV scale then falls back to 1.
    int32_t has = -1;
    EXPECT_TRUE(bare.object.info(&ray, kObjectQueryHasUv, &has));
    EXPECT_EQ(has, 0);
    float scale = 0;
    EXPECT_TRUE(bare.object.info(&ray, kObjectQueryUvScale, &scale));
    EXPECT_EQ(scale, 1.0f);
}

// ---- evaluation ----------------------------------------------------------------------------

TEST(TextureMappingEvaluate, BoxFacesAndTheirSigns) {
    const float r2 = std::sqrt(0.5f), r3 = std::sqrt(1.0f / 3.0f);
    // Three different magnitudes and one negative sign make any swapped axis or wrong sign visible
    // in u and v.
    const vornVectorf p{0.3f, -0.7f, 0.45f};
    const struct {
        vornVectorf n;
        float u, v;
        // The first two rows are ties between components of the normal: X against Y goes to Y, and
        // a three-way tie goes to Z, so the later axis wins.
        vornVectorf dPdu;
    } cases[] = {
        {{r2, r2, 0}, -p.x, p.z, {-1, 0, 0}},  // face Y (one-sided: n.y > 0 negates u)
        {{r3, r3, r3}, p.x, p.y, {1, 0, 0}},   // face Z
        {{1, 0, 0}, -p.z, p.y, {0, 0, -1}},    // +X
        {{-1, 0, 0}, p.z, p.y, {0, 0, 1}},     // -X
        {{0, 0, 1}, p.x, p.y, {1, 0, 0}},      // +Z
        {{0, 0, -1}, -p.x, p.y, {-1, 0, 0}},   // -Z
    };
    Bare box(kMappingBox);
    for (const auto& c : cases) {
        vornRay ray = hitAt(p, c.n);
        vornTex_area area;
        area.flags = 0;  // no derivatives, no vectors: dP/du, dP/dv still come
        ASSERT_TRUE(box.m.evaluate(ray, area));
        EXPECT_FLOAT_EQ(area.u, c.u) << c.n.x << c.n.y << c.n.z;
        EXPECT_FLOAT_EQ(area.v, c.v) << c.n.x << c.n.y << c.n.z;
        EXPECT_EQ(area.dPdu, c.dPdu) << c.n.x << c.n.y << c.n.z;
    }
    // Two-sided: u keeps its sign on every face.
    Bare two(kMappingBox, kUvTwoSided);
    // The same +X normal gave u = -0.45 in the one-sided table; here u is +0.45.
    vornRay ray = hitAt(p, {1, 0, 0});
    vornTex_area area;
    ASSERT_TRUE(two.m.evaluate(ray, area));
    EXPECT_FLOAT_EQ(area.u, p.z);
}

TEST(TextureMappingEvaluate, PlanarSidesAndDepth) {
    Bare one(kMappingPlanar);
    // The projector looks along y: u is the point's z, v is its x, and y is the depth. A normal
    // towards -Y faces away, so the evaluation returns false and sets the failed flag.
    vornRay back = hitAt({1, 0.5f, 2}, {0, -1, 0});
    vornTex_area area;
    EXPECT_FALSE(one.m.evaluate(back, area));
    EXPECT_TRUE(area.flags & VORN_TEX_AREA_FAILED);
    vornRay far = hitAt({1, 500.0f, 2}, {0, 1, 0});
    vornTex_area front;
    ASSERT_TRUE(one.m.evaluate(far, front));  // depth 0: unlimited
    EXPECT_FLOAT_EQ(front.u, 2.0f);
    EXPECT_FLOAT_EQ(front.v, 1.0f);
    // The point at depth 500 passed while the limit was 0; with a limit of 100 the same ray fails.
    one.m.depth = 100.0f;
    vornTex_area limited;
    EXPECT_FALSE(one.m.evaluate(far, limited));
    EXPECT_TRUE(limited.flags & VORN_TEX_AREA_FAILED);
}

TEST(TextureMappingEvaluate, SphericalAtTheOriginTakesUnitRadius) {
    Bare sphere(kMappingSpherical);
    // The direction from the centre has no length here, so the radius cannot be divided by. The
    // result must still be finite and come out as (0, 0).
    vornRay ray = hitAt({0, 0, 0}, {0, 1, 0});
    vornTex_area area;
    ASSERT_TRUE(sphere.m.evaluate(ray, area));
    EXPECT_NEAR(area.u, 0.0f, 1e-6);
    EXPECT_NEAR(area.v, 0.0f, 1e-6);
}

TEST(TextureMappingEvaluate, ShadowRaysGetNoDerivatives) {
    Bare box(kMappingBox);
    vornRay ray = hitAt({0.2f, 0.1f, 0.3f}, {0, 0, 1});
    ray.type = VORN_RAY_VISIBILITY;
    ray.footprint = 0.01f;
    ray.hit_distance = 3.0;
    // The sevens here and the fives below are markers: the sevens must survive, which shows that
    // the ray's differentials were left alone, while the fives must be cleared to zero along with
    // the request flag.
    ray.dPdx = {7, 7, 7};
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_DERIVATIVES;
    area.dudx = area.dvdy = 5.0f;
    ASSERT_TRUE(box.m.evaluate(ray, area));
    EXPECT_FALSE(area.flags & VORN_TEX_AREA_WANT_DERIVATIVES);
    EXPECT_EQ(area.dudx, 0.0f);
    EXPECT_EQ(area.dvdy, 0.0f);
    EXPECT_EQ(ray.dPdx, (vornVectorf{7, 7, 7}));  // no differentials computed
}

TEST(TextureMappingEvaluate, DerivativesFollowTheFootprintAndVanishWhenDegenerate) {
    Bare box(kMappingBox);
    vornRay ray = hitAt({0.2f, 0.1f, 0.0f}, {0, 0, 1});
    ray.type = VORN_RAY_DIFFUSE;
    ray.footprint = 0.01f;
    ray.hit_distance = 2.0;
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_DERIVATIVES;
    ASSERT_TRUE(box.m.evaluate(ray, area));
    // The width is footprint times hit distance, 0.01 * 2. The lengths are compared, not the
    // components, because the directions of the two screen axes on the surface are not fixed by
    // this test.
    const float width = 0.02f;
    EXPECT_NEAR(std::hypot(area.dudx, area.dvdx), width, 1e-6);
    EXPECT_NEAR(std::hypot(area.dudy, area.dvdy), width, 1e-6);

    // On the cylinder's axis dP/du is zero: the Gram matrix is singular.
    Bare cylinder(kMappingCylindrical);
    // A singular matrix cannot be inverted, so the derivatives are exactly zero, yet the
    // evaluation itself still succeeds.
    vornRay axis = hitAt({0.0f, 0.4f, 0.0f}, {0, 0, 1});
    axis.type = VORN_RAY_DIFFUSE;
    axis.footprint = 0.01f;
    axis.hit_distance = 2.0;
    vornTex_area degenerate;
    degenerate.flags = VORN_TEX_AREA_WANT_DERIVATIVES;
    ASSERT_TRUE(cylinder.m.evaluate(axis, degenerate));
    EXPECT_EQ(degenerate.dudx, 0.0f);
    EXPECT_EQ(degenerate.dudy, 0.0f);
    EXPECT_EQ(degenerate.dvdx, 0.0f);
    EXPECT_EQ(degenerate.dvdy, 0.0f);
}

TEST(TextureMappingEvaluate, UnknownTypesAndMissingProjectors) {
    // An unknown type returns false without touching the flags, unlike a known type that lacks its
    // projector, which also sets the failed flag. Callers can tell the two apart by that flag.
    for (int type : {-1, 7, 12}) {
        Bare other(type);
        vornRay ray = hitAt({0, 0, 0}, {0, 0, 1});
        vornTex_area area;
        area.flags = VORN_TEX_AREA_WANT_VECTORS;
        EXPECT_FALSE(other.m.evaluate(ray, area)) << type;
        EXPECT_EQ(area.flags, VORN_TEX_AREA_WANT_VECTORS) << type;
    }
    TextureMapping none;
    none.type = kMappingPlanar;
    vornRay ray = hitAt({0, 0, 0}, {0, 1, 0});
    vornTex_area area;
    EXPECT_FALSE(none.evaluate(ray, area));
    EXPECT_TRUE(area.flags & VORN_TEX_AREA_FAILED);
}

TEST(TextureMappingEvaluate, HitsWithoutObjectShareTheEntryOfIdMinusOne) {
    Bare box(kMappingBox);
    // The three points differ but the hits have no object, so the projector must fill its
    // per-object entry once and reuse it. A count of 3 would mean that it was rebuilt for each
    // hit.
    for (int i = 0; i < 3; ++i) {
        vornRay ray = hitAt({0.1f * i, 0, 0}, {0, 0, 1});
        vornTex_area area;
        ASSERT_TRUE(box.m.evaluate(ray, area));
    }
    EXPECT_EQ(box.m.projector->fills(), 1);
}

TEST(TextureMappingEvaluate, TangentsAreUnitAndFollowU) {
    Bare box(kMappingBox);
    // On the +Z face u runs along x and v along y, so T and B must be those two axes.
    vornRay ray = hitAt({0.2f, 0.1f, 0.0f}, {0, 0, 1});
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_VECTORS;
    ASSERT_TRUE(box.m.evaluate(ray, area));
    EXPECT_NEAR(area.T.x, 1.0f, 1e-6);
    EXPECT_NEAR(area.B.y, 1.0f, 1e-6);
}

}  // namespace
