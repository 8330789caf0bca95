// Services the texture shaders take from the core: noise, matrix forms, the bump operation and
// the GPU form's record.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vorn/camera.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/matrix.h"
#include "vorn/noise.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"
#include "vorn_test_support.h"

namespace {

// The points come from a fixed seed, so a failure repeats with the same points. The range check
// alone would accept a function that returns 0 everywhere; the checks on the extremes and the mean
// close that gap.
TEST(CoreNoise, RangeMeanAndRepeatability) {
    double sum = 0.0;
    float lo = 1.0f, hi = -1.0f;
    const int n = 20000;
    uint32_t s = 7u;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on
        // every platform.
        s = s * 1664525u + 1013904223u;
        // x runs from -80 to about 87.8, y from 0 to 65.5 and z from 0 to 260, so lattice cells on
        // both sides of zero are visited in x.
        const vornVectorf p{(s >> 8) * 1e-5f - 80.0f, (s & 0xffff) * 1e-3f, i * 0.013f};
        const float v = vorn_noise(p);
        // Exact equality is meant: the same point has to give the same bits, whatever was asked in
        // between.
        ASSERT_EQ(v, vorn_noise(p));
        lo = std::fmin(lo, v), hi = std::fmax(hi, v);
        sum += v;
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    // Over 20000 points the values must spread past 0.4 on both sides, or the noise is squashed
    // even though it stays within range.
    EXPECT_LT(lo, -0.4f);
    EXPECT_GT(hi, 0.4f);
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_EQ(vorn_noise({3, -4, 5}), 0.0f);  // zero at lattice points
}

// Points that cannot be placed in a lattice cell have defined answers: 0 from the noise and no
// features from the cellular search. EXPECT_EQ also catches a NaN result, since NaN equals
// nothing.
TEST(CoreNoise, UnboundedPointsAreSafe) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(vorn_noise({NAN, 0, 0}), 0.0f);
    EXPECT_EQ(vorn_noise({inf, 0, 0}), 0.0f);
    // Finite but far outside the range of a 32- or 64-bit cell index; no particular value is asked
    // for, only a finite one.
    const float far = vorn_noise({3e12f, -7e15f, 1e30f});
    EXPECT_TRUE(std::isfinite(far));
    float d[3];
    vornVectorf v[3];
    uint32_t ids[3];
    // The return value is the number of features found. With 0 the three arrays hold nothing to
    // read, so they are not looked at.
    EXPECT_EQ(vorn_cellular({NAN, 1, 2}, 3, d, v, ids), 0);
    // A small size asks for many octaves on top of a huge coordinate, and the doubling of the
    // point must not run into infinity or NaN.
    EXPECT_TRUE(std::isfinite(vorn_turbulence({1e20f, 0.5f, 2}, 0.01f)));
}

TEST(CoreNoise, TurbulenceOctavesFollowTheSize) {
    const vornVectorf p{0.37f, 1.91f, -0.55f};
    // Size 1 keeps one octave: |noise|.
    EXPECT_FLOAT_EQ(vorn_turbulence(p, 1.0f), std::fabs(vorn_noise(p)));
    // Each further octave doubles the point and halves the weight. Size 0.5 admits the octaves of
    // size 1 and 1/2, hence two terms.
    const float two = std::fabs(vorn_noise(p)) + 0.5f * std::fabs(vorn_noise(p * 2.0f));
    EXPECT_FLOAT_EQ(vorn_turbulence(p, 0.5f), two);
    // Size 0 has to end the sum somewhere. Octaves below 1e-9 weigh about 2^-30 or less, which a
    // float sum near 1 cannot show, so both calls agree.
    EXPECT_FLOAT_EQ(vorn_turbulence(p, 0.0f), vorn_turbulence(p, 1e-9f));
}

// Checks how the three output arrays belong together: entry k of each describes the same feature,
// and the entries are ordered by distance.
TEST(CoreNoise, CellularIsSortedWithVectorsToTheFeatures) {
    const vornVectorf p{4.3f, -2.7f, 0.9f};
    float d[4];
    vornVectorf v[4];
    uint32_t ids[4];
    // The loop below reads four entries, so it must not run when fewer were found.
    ASSERT_EQ(vorn_cellular(p, 4, d, v, ids), 4);
    for (int k = 0; k < 4; ++k) {
        // The vector runs from the asking point to the feature, so its length has to be the
        // distance reported beside it.
        EXPECT_NEAR(d[k], std::sqrt(v[k].x * v[k].x + v[k].y * v[k].y + v[k].z * v[k].z), 1e-5);
        // The order is tested against the previous entry, which the first one lacks. Equal
        // distances are allowed.
        if (k) {
            EXPECT_LE(d[k - 1], d[k]);
        }
    }
    // The nearest feature seen from a point near it keeps its id.
    const vornVectorf f = p + v[0];
    float d2[1];
    vornVectorf v2[1];
    uint32_t id2[1];
    // Asked from 0.001 beside the feature itself, the search must name the same feature. Its id
    // therefore depends on the feature and not on the asking point, so a shader can use it to
    // colour a whole cell.
    vorn_cellular(f + vornVectorf{0.001f, 0, 0}, 1, d2, v2, id2);
    EXPECT_EQ(id2[0], ids[0]);
}

TEST(CoreMatrix, TransposeAndFloatCopy) {
    vornMatrix m;
    // A rotation about three axes plus a translation makes the matrix unsymmetric; a symmetric one
    // would pass even if transpose did nothing.
    m.rotate_deg(10, 20, 30);
    m.translate(1, 2, 3);
    vornMatrix t = m;
    t.transpose();
    float f[16];
    t.copy_to_array(f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(f[4 * i + j], static_cast<float>(m.at(j, i)));
    vornVector n;
    // The normal's x comes from e[2], where a direction along z would take e[8]: the 3x3 part is
    // applied transposed. The translation put in above does not enter.
    m.transform_normal(vornVector{0, 0, 1}, n);
    EXPECT_DOUBLE_EQ(n.x, m.e[2]);
    EXPECT_DOUBLE_EQ(n.z, m.e[10]);
}

// Plain overrides nothing, so the calls reach the base class and show what a shader gets without
// writing its own bump or GPU form.
TEST(CoreShader, DefaultBumpAndGpuForm) {
    struct Plain : vornShader {
    } plain;
    vornRay ray;
    vornVectorf out{1, 2, 3};
    // The default bump returns 0 and also clears the output, so a caller that ignores the return
    // value adds no bump.
    EXPECT_EQ(vorn_call_bump_shader(out, ray, &plain), 0);
    EXPECT_EQ(out, (vornVectorf{0, 0, 0}));
    out = {1, 2, 3};
    // Without a shader the result is 0 again, but the output keeps what the caller had put there.
    // The two cases differ only in this.
    EXPECT_EQ(vorn_call_bump_shader(out, ray, nullptr), 0);
    EXPECT_EQ(out, (vornVectorf{1, 2, 3}));
    vornGPU_shader form;
    EXPECT_EQ(plain.gpu_program(&form, *reinterpret_cast<const vornScene*>(&plain)), 0);
    EXPECT_EQ(vorn_shader_base_get(&plain), &plain);
    EXPECT_EQ(vorn_get_gpu_api(nullptr), nullptr);
}

// The local centre is the middle of the bounds in the item's own space. An item's own transform is
// left out, while the transforms of its children count.
TEST(CoreHierarchy, LocalCentreOfObjectsAndGroups) {
    const vornVectorf v[2] = {{-1, 0, 2}, {3, 2, 4}};
    vornObject object;
    object.geometry = VORN_GEOMETRY_TRIANGLES;
    object.vertices = v;
    object.vertex_count = 2;
    vornGroup_item leaf, group;
    // The links are set by hand in both directions, as no scene is there to build the tree.
    leaf.object = &object;
    leaf.parent = &group;
    leaf.local_transform.translate(10, 0, 0);
    group.first_child = &leaf;
    // The vertices span -1 to 3, 0 to 2 and 2 to 4, so the middle is (1, 1, 3). The leaf's shift
    // by 10 does not show here.
    EXPECT_EQ(leaf.get_local_center(), (vornVector{1, 1, 3}));
    // Seen from the group, the leaf's shift does count: 1 + 10 = 11 in x.
    EXPECT_EQ(group.get_local_center(), (vornVector{11, 1, 3}));
    vornObject sphere;
    sphere.geometry = VORN_GEOMETRY_SPHERE;
    sphere.sphere_center = {1, 2, 3};
    vornVector lo, hi;
    // No radius is set, so the default of 1 applies: the centre (1, 2, 3) less 1 on each axis
    // gives the lower corner (0, 1, 2).
    ASSERT_TRUE(vorn_object_local_bounds(&sphere, lo, hi));
    EXPECT_EQ(lo, (vornVector{0, 1, 2}));
    // With neither an object nor children there are no bounds to halve, and the origin is the
    // answer.
    EXPECT_EQ(vornGroup_item{}.get_local_center(), (vornVector{0, 0, 0}));
}

// A 2 m quad with UVs 0-1 seen straight down by a perspective camera: the centre pixel's hit
// gets its UVs from the triangle and derivatives of one pixel's footprint.
TEST(CoreTextureCoordinates, UvsAndDerivativesUnderThePerspectiveCamera) {
    // Three distances, angles and resolutions, so that an error in the footprint formula cannot
    // cancel out in one lucky combination. The pixel sizes come to about 0.0218, 0.0361 and
    // 0.0104.
    const struct {
        double height;
        float fov;
        int width;
    } cases[] = {{3.0, 40.0f, 100}, {10.0, 60.0f, 320}, {1.5, 25.0f, 64}};
    for (const auto& c : cases) {
        vorn_test::Session s;
        vornScene_api& api = s.api();
        api.object_begin("floor", true);
        api.geometry_begin("triangles");
        const vornVectorf v[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        const int32_t t[6] = {0, 1, 2, 0, 2, 3};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        // The count is in elements of the type named with the parameter: 4 three-float vertices,
        // but 6 single indices and 8 single floats for the UVs, not 2 triangles or 4 pairs.
        const vornPacked_array pv{v, 4}, pt{t, 6}, pu{uv, 8};
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pt);
        api.parameter("uv", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pu);
        api.geometry_end();
        api.object_end();
        api.camera_begin("above");
        const vornVector position{0, 0, c.height}, direction{0, 0, -1}, up{0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, &position);
        api.parameter("direction", VORN_TYPE_VECTOR, &direction);
        api.parameter("up", VORN_TYPE_VECTOR, &up);
        api.parameter("fov", VORN_TYPE_FLOAT, &c.fov);
        api.camera_end();
        api.image_begin();
        api.parameter("width", VORN_TYPE_INT, &c.width);
        // The height gets the width's value, so the image is square and one pixel size holds in
        // both directions.
        api.parameter("height", VORN_TYPE_INT, &c.width);
        api.image_end();
        api.end_scene();
        // The set-up must come before any ray is made or traced, since intersect needs the
        // prepared scene and camera.
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));

        vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
        ASSERT_TRUE(vorn_make_primary_ray(s.scene(), *r, c.width / 2, c.width / 2, 0.1, 0.3));
        ASSERT_TRUE(r->intersect());
        vornTex_area area;
        // Derivatives are delivered on request; the flag has to be set before the call.
        area.flags = VORN_TEX_AREA_WANT_DERIVATIVES;
        ASSERT_TRUE(vorn_texture_and_deriv_eval(*r, area));
        // The quad maps x from -1..1 to u from 0..1. Taking the hit point itself as reference
        // makes the check independent of where inside the pixel the ray falls.
        EXPECT_NEAR(area.u, 0.5 + 0.5 * r->hit_point.x, 1e-5);
        EXPECT_NEAR(area.v, 0.5 + 0.5 * r->hit_point.y, 1e-5);
        // The camera sees 2 h tan(fov / 2) across at distance h, shared by all pixels of a row.
        // For the first case that is 6 * tan(20 degrees) / 100, about 0.0218.
        const double pixel = 2.0 * c.height * std::tan(0.5 * c.fov * M_PI / 180.0) / c.width;
        const vornVectorf& dx = r->dPdx;
        // A tolerance of one percent of a pixel keeps the check equally strict for all three
        // cases.
        EXPECT_NEAR(std::sqrt(dx.x * dx.x + dx.y * dx.y + dx.z * dx.z), pixel, 0.01 * pixel);
        // One unit of u covers two units of x, so u changes by half the pixel size from one pixel
        // to the next.
        EXPECT_NEAR(area.dudx, pixel / 2.0, 0.01 * pixel / 2.0);
        // The sign is negative because image rows count downwards while v grows with the camera's
        // up direction.
        EXPECT_NEAR(area.dvdy, -pixel / 2.0, 0.01 * pixel / 2.0);
        EXPECT_NEAR(area.dvdx, 0.0, 1e-3 * pixel);
        float scale = 0.0f;
        int32_t has = 0;
        // info writes through an untyped pointer, so the variable's type must match the query: an
        // int32_t for the yes-or-no question, a float for the scale.
        EXPECT_TRUE(r->hit_object->info(r, VORN_OBJECT_QUERY_HAS_UV, &has));
        EXPECT_EQ(has, 1);
        EXPECT_TRUE(r->hit_object->info(r, VORN_OBJECT_QUERY_UV_SCALE, &scale));
        EXPECT_EQ(scale, 1.0f);
        vornTex_area vectors;
        ASSERT_TRUE(vorn_texture_vectors_eval(*r, vectors));
        // dPdu keeps its length, 2 units of space per unit of u, while T and B are the same
        // directions brought to length 1.
        EXPECT_NEAR(vectors.dPdu.x, 2.0f, 1e-5);
        EXPECT_NEAR(vectors.T.x, 1.0f, 1e-6);
        EXPECT_NEAR(vectors.B.y, 1.0f, 1e-6);
        vorn_release_primary_ray(s.scene(), r);
    }
}

// The triangle and the primitive number are valid, so the missing UVs are the one reason for the
// refusals. Callers must look at the result before using the area.
TEST(CoreTextureCoordinates, ObjectWithoutUvsAnswersFalse) {
    vornVectorf v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    int32_t t[3] = {0, 1, 2};
    vornObject object;
    object.geometry = VORN_GEOMETRY_TRIANGLES;
    object.vertices = v;
    object.vertex_count = 3;
    object.indices = t;
    object.index_count = 3;
    vornRay ray;
    // The hit is filled in by hand; no scene or intersection is involved.
    ray.hit = true;
    ray.hit_object = &object;
    ray.primitive = 0;
    vornTex_area area;
    EXPECT_FALSE(vorn_texture_and_deriv_eval(ray, area));
    EXPECT_FALSE(vorn_texture_vectors_eval(ray, area));
    EXPECT_EQ(object.surface_info(ray, area), 0);
    // The ray still claims a hit, yet without an object there is nothing to ask and the answer is
    // again false.
    ray.hit_object = nullptr;
    EXPECT_FALSE(vorn_texture_and_deriv_eval(ray, area));
}

// Per-vertex colours given by scene statements, blended at hits like the normals; an object
// without one colour per vertex does not answer, so a tint from it stays as the caller had it.
TEST(CoreObjects, VertexColourAtTheHit) {
    vorn_test::Session s;
    vornScene_api& api = s.api();
    const vornVectorf v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t t[3] = {0, 1, 2};
    const vornColor_rgba colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}};
    // The short array gives two colours for three vertices, to show that a partial set counts as
    // none instead of being blended as far as it goes.
    const vornPacked_array pv{v, 3}, pt{t, 3}, pc{colours, 3}, pshort{colours, 2};
    for (const char* name : {"coloured", "short", "plain"}) {
        api.object_begin(name, true);
        api.geometry_begin("triangles");
        api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
        api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pt);
        if (std::string(name) == "coloured")
            api.parameter("colors", VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, &pc);
        if (std::string(name) == "short")
            api.parameter("colors", VORN_TYPE_ARRAY | VORN_TYPE_COLOR_ALPHA, &pshort);
        api.geometry_end();
        api.object_end();
    }
    api.end_scene();
    vornObject* coloured = vorn_object_find(s.scene(), "coloured");
    ASSERT_NE(coloured, nullptr);
    vornRay ray;
    ray.hit = true;
    ray.hit_object = coloured;
    ray.primitive = 0;
    // The first vertex takes what u and v leave over, 1 - 0.25 - 0.5; u belongs to the second
    // vertex and v to the third.
    ray.u = 0.25f, ray.v = 0.5f;  // weights 0.25, 0.25, 0.5
    vornColor_rgba c{9, 9, 9, 9};
    ASSERT_TRUE(coloured->info(&ray, VORN_OBJECT_QUERY_VERTEX_COLOR, &c));
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    EXPECT_FLOAT_EQ(c.b, 0.5f);
    // Alpha is blended with the same weights: 0.25 * 1 + 0.25 * 0.5 + 0.5 * 0 = 0.375.
    EXPECT_FLOAT_EQ(c.a, 0.25f + 0.125f);
    // Without a ray there is no triangle and there are no weights, so a question about a hit
    // cannot be answered.
    EXPECT_FALSE(coloured->info(nullptr, VORN_OBJECT_QUERY_VERTEX_COLOR, &c));
    ray.primitive = 1;  // no such triangle
    EXPECT_FALSE(coloured->info(&ray, VORN_OBJECT_QUERY_VERTEX_COLOR, &c));
    ray.primitive = 0;
    for (const char* name : {"short", "plain"}) {
        vornObject* other = vorn_object_find(s.scene(), name);
        ASSERT_NE(other, nullptr);
        ray.hit_object = other;
        // 9 is no colour the scene contains, so any write to the output would show.
        vornColor_rgba untouched{9, 9, 9, 9};
        EXPECT_FALSE(other->info(&ray, VORN_OBJECT_QUERY_VERTEX_COLOR, &untouched)) << name;
        EXPECT_EQ(untouched.r, 9.0f) << name;
    }
}

// The camera in world space: its placement statements move the position and turn the direction
// and the up vector; the up vector keeps its length and its lean towards the view.
TEST(CoreCamera, PositionDirectionAndUpInTheWorld) {
    vorn_test::Session s;
    vornScene_api& api = s.api();
    api.camera_begin("turned");
    // The direction has length 2 and the up vector leans towards the view, so the test can tell
    // which of the two gets normalised or straightened.
    const vornVector position{1, 0, 0}, direction{0, 2, 0}, up{0, 1, 2};
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    // The statements apply in the order given: the turn about z leaves the position at height 0,
    // then the shift lifts it to 5.
    api.rotate(0, 0, 90);
    api.translate(0, 0, 5);
    api.camera_end();
    api.camera_begin("aimed");
    // With a target the direction is the normalised difference: (3, 4, 0) / 5 = (0.6, 0.8, 0).
    const vornVector origin{0, 0, 0}, target{3, 4, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &origin);
    api.parameter("target", VORN_TYPE_VECTOR, &target);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.camera_end();
    api.end_scene();

    vornCamera* turned = vorn_camera_get(s.scene(), "turned");
    ASSERT_NE(turned, nullptr);
    vornVector p, d, u;
    turned->get_position_direction_up(p, d, u);
    // The camera's rays start there.
    ASSERT_TRUE(vorn_camera_use(s.scene(), "turned"));
    vornRay ray;
    ASSERT_TRUE(vorn_make_primary_ray(s.scene(), ray, 0, 0, 0, 0));
    EXPECT_NEAR(ray.origin.x, p.x, 1e-9);
    EXPECT_NEAR(ray.origin.y, p.y, 1e-9);
    EXPECT_NEAR(ray.origin.z, p.z, 1e-9);
    EXPECT_NEAR(d.length(), 1.0, 1e-12);
    EXPECT_NEAR(u.length(), std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(u.z, 2.0, 1e-12);  // not made perpendicular to the view
    // A common rotation keeps the dot product: (0, 1, 0) with (0, 1, 2) is 1 before and after the
    // turn.
    EXPECT_NEAR(d.dot(u), 1.0, 1e-12);
    // Turning by 90 degrees about z takes y to -x or x; the direction and the up turn alike.
    EXPECT_NEAR(std::fabs(d.x), 1.0, 1e-12);
    // Direction and up each have a y component of 1 before the turn, so both end with the same x,
    // whichever way the turn goes.
    EXPECT_NEAR(u.x, d.x, 1e-12);
    EXPECT_NEAR(p.z, 5.0, 1e-12);

    vornCamera* aimed = vorn_camera_get(s.scene(), "aimed");
    ASSERT_NE(aimed, nullptr);
    aimed->get_position_direction_up(p, d, u);
    EXPECT_NEAR(d.x, 0.6, 1e-12);
    EXPECT_NEAR(d.y, 0.8, 1e-12);
    // No placement statement acts on this camera, so its up vector comes back exactly as given,
    // not squared up to the new direction.
    EXPECT_NEAR(u.y, 1.0, 1e-12);
    EXPECT_NEAR(u.z, 2.0, 1e-12);
}

}  // namespace
