// The baked plastic shader: its components and lobes, the sample tables, its parameter table, and
// a rendered square through the real core.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "bake_scenes.h"
#include "baked_plastic.h"
#include "vorn/image.h"
#include "vorn/samples.h"

namespace {

using namespace vorn::bake;

// The parameter calls have to fall between shader_new() and shader_end(), so the caller passes
// them in as a function. Call this before end_scene(); the result of the lookup by id is returned
// unchecked.
vornShader* instance(vorn_test::Session& s, const std::function<void(vornScene_api&)>& parameters) {
    vornScene_api& api = *s.render->scene_api();
    const int id = api.shader_new("vorn_baked_plastic");
    parameters(api);
    api.shader_end();
    return vorn_shader_from_id(s.render->scene(), id);
}

TEST(BakedPlastic, ComponentsAndLobesFollowTheColours) {
    const vornColor white(1.0f), black(0.0f);
    const float cos_i = 0.6f;
    // Schlick's formula with the default fresnel of 0.04: 0.4^5 = 0.01024, times 0.96 plus 0.04
    // gives about 0.0498. Mirror and transmission have to split the light by this number.
    const float schlick = 0.96f * std::pow(1.0f - cos_i, 5.0f) + 0.04f;
    struct Case {
        const char* what;
        std::function<void(vornScene_api&)> set;
        std::vector<uint32_t> flags;  // of the components, in order
        std::vector<int> lobes;       // kinds of the baked lobes
    } cases[] = {
        {"default",
         [](vornScene_api&) {},
         {VORN_BSDF_OWN_NORMAL | VORN_BSDF_DIRECT | VORN_BSDF_PHOTONS},
         {0}},
        {"mirror",
         [&](vornScene_api& a) { a.parameter("specular", VORN_TYPE_COLOR, &white); },
         {VORN_BSDF_OWN_NORMAL | VORN_BSDF_DIRECT | VORN_BSDF_PHOTONS, VORN_BSDF_MIRROR},
         {0, 1}},
        {"glossy",
         [&](vornScene_api& a) {
             const float r = 0.2f;
             a.parameter("specular", VORN_TYPE_COLOR, &white);
             a.parameter("roughness", VORN_TYPE_FLOAT, &r);
             // The default diffuse colour would add a component of its own; black removes it and
             // leaves the glossy one alone.
             a.parameter("diffuse", VORN_TYPE_COLOR, &black);
         },
         {VORN_BSDF_GLOSSY | VORN_BSDF_DIRECT},
         {1}},
        {"transmission",
         [&](vornScene_api& a) {
             a.parameter("specular_transmission", VORN_TYPE_COLOR, &white);
             a.parameter("diffuse", VORN_TYPE_COLOR, &black);
         },
         {VORN_BSDF_TRANSMIT},
         {2}},
        {"ambient",
         [&](vornScene_api& a) {
             // Ambient comes before diffuse in both lists, as a component and as a lobe.
             const vornColor c(0.25f);
             a.parameter("ambient", VORN_TYPE_COLOR, &c);
         },
         {VORN_BSDF_VALUE, VORN_BSDF_OWN_NORMAL | VORN_BSDF_DIRECT | VORN_BSDF_PHOTONS},
         {4, 0}},
        {"black", [&](vornScene_api& a) { a.parameter("diffuse", VORN_TYPE_COLOR, &black); }, {}, {}},
    };
    vorn_test::Session s{"vornbsdf.so", "vornbakery.so"};
    ASSERT_TRUE(s.loaded);
    std::vector<vornShader*> shaders;
    // The shaders are made in one pass because end_scene() and setup() follow once for the whole
    // scene; the checks then run in a second loop over the same indices.
    for (const Case& c : cases) shaders.push_back(instance(s, c.set));
    s.render->scene_api()->end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* ray = vorn_get_primary_ray(s.render->scene(), 0, VORN_RAY_CAMERA);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_NE(shaders[i], nullptr);
        EXPECT_STREQ(vorn_shader_definition(shaders[i]), "vorn_baked_plastic");
        ray->set_surface_hit({0, 0, 0}, {0, 0, 1});
        // A unit vector (0.64 + 0.36 = 1) that meets the upward normal at a cosine of 0.6, the
        // cos_i used above. ray->cosine is read back below to confirm it.
        ray->direction = {-0.8, 0.0, -0.6};
        const size_t mark = ray->scratch_level();
        vornBSDF bsdf(*ray);
        // For the black shader the count is 0: no colour, no component, and the loops below have
        // nothing to do.
        EXPECT_EQ(shaders[i]->bsdf(bsdf, *ray), int(c.flags.size()));
        EXPECT_FLOAT_EQ(ray->cosine, cos_i);
        ASSERT_EQ(bsdf.count(), int(c.flags.size()));
        for (int k = 0; k < bsdf.count(); ++k) {
            EXPECT_EQ(bsdf.sampler(k)->flags, c.flags[size_t(k)]) << k;
            // The cases with this flag leave diffuse at its default, hence 0.3.
            if (c.flags[size_t(k)] & VORN_BSDF_OWN_NORMAL) {
                EXPECT_FLOAT_EQ(bsdf.sampler(k)->color.g, 0.3f);
            }
            if (c.flags[size_t(k)] == VORN_BSDF_MIRROR) {
                EXPECT_NEAR(bsdf.sampler(k)->color.r, schlick, 1e-6);
            }
            // What the surface does not reflect goes through: 1 - 0.0498, about 0.950.
            if (c.flags[size_t(k)] == VORN_BSDF_TRANSMIT) {
                EXPECT_NEAR(bsdf.sampler(k)->color.r, 1.0f - schlick, 1e-6);
            }
        }
        vornBSDF_baked baked;
        ASSERT_EQ(vorn_bake_shader(*ray, shaders[i], baked), int(c.lobes.size()));
        for (int k = 0; k < baked.count; ++k) {
            const vornBSDF_lobe& l = *baked.lobes[k];
            EXPECT_EQ(l.kind, c.lobes[size_t(k)]) << k;
            EXPECT_EQ(l.flags, 0);
            EXPECT_EQ(l.weight, 1.0f);
            // Here f0 stays at the plain 0.04, while the colour already includes the loss at this
            // angle.
            if (l.kind == VORN_LOBE_TRANSMISSION) {
                for (float f : l.f0) EXPECT_NEAR(f, 0.04f, 1e-6);
                EXPECT_NEAR(l.color[0], 1.0f - schlick, 1e-6);
            }
            if (l.kind == VORN_LOBE_SPECULAR && !std::strcmp(c.what, "mirror")) {
                EXPECT_EQ(l.roughness, 0.0f);
                // The mirror lobe holds the reflectance at this angle, about 0.0498, in f0 and
                // leaves its colour white, unlike the component above, whose colour carries it.
                EXPECT_NEAR(l.f0[1], schlick, 1e-6);
                EXPECT_EQ(l.color[1], 1.0f);
            }
            if (l.kind == VORN_LOBE_SPECULAR && !std::strcmp(c.what, "glossy")) {
                // The shader's roughness of 0.2 is baked as its square, 0.04. The f0 next to it is
                // also 0.04, but that is the fresnel value at normal incidence; the tolerance
                // rules out the 0.0498 of this angle.
                EXPECT_NEAR(l.roughness, 0.04f, 1e-7);
                EXPECT_NEAR(l.f0[0], 0.04f, 1e-7);
            }
            if (l.kind == VORN_LOBE_AMBIENT) {
                EXPECT_EQ(l.color[2], 0.25f);
            }
        }
        ray->release_scratch_to(mark);
    }
    vorn_release_primary_ray(s.render->scene(), ray);
}

// The glossy lobe's sampled weights against its evaluated value: both estimate the directional
// albedo (the mean weight of the samples, and 2 pi x the mean value over uniform directions of
// the hemisphere). No weight is negative and a white lobe reflects no more than arrives.
TEST(BakedPlastic, GlossySamplesAgreeWithTheLobesValue) {
    vorn_test::Session s{"vornbsdf.so", "vornbakery.so"};
    ASSERT_TRUE(s.loaded);
    const vornColor white(1.0f), black(0.0f);
    struct Case {
        float roughness, cos_i;
        vornShader* shader = nullptr;
    } cases[] = {{0.5f, 1.0f}, {0.4f, 1.0f}, {0.5f, 0.7f}, {0.4f, 0.7f}};
    for (Case& c : cases)
        c.shader = instance(s, [&](vornScene_api& a) {
            a.parameter("specular", VORN_TYPE_COLOR, &white);
            // With a fresnel of 1 Schlick's term is 1 at any angle, so a loss of energy can come
            // from nothing but the lobe itself.
            a.parameter("fresnel", VORN_TYPE_COLOR, &white);
            a.parameter("roughness", VORN_TYPE_FLOAT, &c.roughness);
            a.parameter("diffuse", VORN_TYPE_COLOR, &black);
        });
    s.render->scene_api()->end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    vornRay* ray = vorn_get_primary_ray(s.render->scene(), 0, VORN_RAY_CAMERA);
    ray->reset_samples(7);
    vorn_sampling_mode_set(*ray, 2);  // the random generator
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "roughness " << c.roughness << " cos " << c.cos_i);
        ray->set_surface_hit({0, 0, 0}, {0, 0, 1});
        // A unit vector tilted in x: for cos_i = 0.7 it is about (-0.714, 0, -0.7).
        ray->direction = {-std::sqrt(1.0 - double(c.cos_i) * c.cos_i), 0.0, -double(c.cos_i)};
        const size_t mark = ray->scratch_level();
        vornBSDF bsdf(*ray);
        ASSERT_EQ(c.shader->bsdf(bsdf, *ray), 1);
        vornBSDF_sampler* g = bsdf.sampler(0);
        const int n = 200000;
        double sampled = 0.0, evaluated = 0.0;
        int negative = 0;
        for (int i = 0; i < n; ++i) {
            vornRay out;
            vornColor w;
            // A refused sample adds nothing but still counts in n, so lost energy lowers the mean.
            if (g->sample(w, *ray, out)) {
                negative += w.r < 0.0f ? 1 : 0;
                sampled += w.r;
                EXPECT_EQ(out.type, VORN_RAY_SPECULAR | VORN_RAY_GLOSSY);
            }
            // A uniform z together with a uniform angle spreads directions evenly over the
            // hemisphere, with density 1 / (2 pi). That is why the sum is later multiplied by 2 pi
            // / n.
            const double z = ray->uniform(), phi = 2.0 * M_PI * ray->uniform(), r = std::sqrt(1.0 - z * z);
            vornDirection_record d;
            // Negated: the record holds the direction in which light travels, down onto the
            // surface.
            d.direction = {-r * std::cos(phi), -r * std::sin(phi), -z};
            vornColor v;
            if (g->evaluate(v, d)) evaluated += v.r;
        }
        sampled /= n;
        evaluated *= 2.0 * M_PI / n;
        EXPECT_EQ(negative, 0);
        EXPECT_LE(sampled, 1.0 + 1e-3);
        EXPECT_NEAR(sampled, evaluated, 0.03 * evaluated);
        ray->release_scratch_to(mark);
    }
    vorn_release_primary_ray(s.render->scene(), ray);
}

TEST(BakedPlastic, SampleTablesAndParameterTable) {
    const float* p8 = vorn_dither_p8();
    const int first8[8] = {0, 48, 12, 60, 3, 51, 15, 63};
    // Exact comparison works because n / 64 and n / 256 have exact float representations.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p8[i], first8[i] / 64.0f) << i;
    const float* p16 = vorn_dither_p16();
    const float first16[4] = {0.0f, 0.75f, 0.1875f, 0.9375f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p16[i], first16[i]) << i;
    // Every value of each matrix once.
    std::vector<int> seen8(64, 0), seen16(256, 0);
    // Scaling turns an entry back into its rank, such as 0.75 x 64 = 48, which serves as an index;
    // an entry of 1 or more would fall outside. A repeated rank would leave another one at 0, so
    // 64 ones mean that the matrix is a permutation.
    for (int i = 0; i < 64; ++i) ++seen8[size_t(std::lround(p8[i] * 64))];
    for (int i = 0; i < 256; ++i) ++seen16[size_t(std::lround(p16[i] * 256))];
    EXPECT_EQ(std::count(seen8.begin(), seen8.end(), 1), 64);
    EXPECT_EQ(std::count(seen16.begin(), seen16.end(), 1), 256);
    const float* a = vorn_sample_table_a();
    const float* b = vorn_sample_table_b();
    EXPECT_EQ(a[0], 0.5f);
    EXPECT_EQ(a[1], 0.5f);
    EXPECT_EQ(b[0], 0.5f);
    EXPECT_EQ(b[1], 0.5f);
    for (int i = 0; i < 1024; ++i) EXPECT_TRUE(a[i] >= 0.0f && a[i] < 1.0f) << i;

    const vornParameter_info* t = bakedPlasticParameters();
    // Names, texts and order are matched literally, so a change to the shader's table has to be
    // made here too; the type check below counts on roughness being entry 4.
    const char* expected[6][2] = {
        {"diffuse", "-tex--color--varying-:diffuse color"},
        {"ambient", "-tex--color--varying-:ambient color"},
        {"specular", "-tex--specular--varying-:specular color"},
        {"fresnel", "-tex--specular--varying-:fresnel coefficient at normal incidence"},
        {"roughness", "-varying--spin,0,0.5,0.001--limits,0,1-:surface roughness"},
        {"specular_transmission", "-tex--specular--varying-:specular transmission color"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(t[i].name, expected[i][0]);
        EXPECT_STREQ(t[i].description, expected[i][1]);
        EXPECT_EQ(t[i].type, i == 4 ? VORN_TYPE_FLOAT : VORN_TYPE_COLOR);
    }
    // The entry after the six parameters ends the table, with no type and an empty name.
    EXPECT_EQ(t[6].type, VORN_TYPE_NONE);
    EXPECT_STREQ(t[6].name, "");
}

// A 2 m square under a uniform environment of radiance 1, seen from above: a Lambert surface of
// reflectance 0.3 sends back 0.3, whether it is "vorn_baked_plastic" or "vorn_diffuse".
TEST(BakedPlastic, RenderedSquareUnderAUniformSkyShowsItsAlbedo) {
    for (const char* type : {"vorn_baked_plastic", "vorn_diffuse"}) {
        SCOPED_TRACE(type);
        vorn_test::Session s{"vornbsdf.so", "vornbakery.so"};
        ASSERT_TRUE(s.loaded);
        vornScene_api& api = *s.render->scene_api();
        vorn_test::material(api, "m", type, "diffuse", vornColor(0.3f));
        bake_test::square(api, "floor", "m", 1.0);
        vorn_test::sky_and_camera_above(api);
        api.options_begin();
        const int32_t w = 8, h = 8, samples = 64;
        api.parameter("width", VORN_TYPE_INT, &w);
        api.parameter("height", VORN_TYPE_INT, &h);
        api.parameter("samples", VORN_TYPE_INT, &samples);
        // The output's name is the key by which the finished picture is loaded after the render.
        ASSERT_TRUE(api.output_begin("picture", "texture", "rgb"));
        api.output_end();
        api.options_end();
        api.end_scene();
        ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
        ASSERT_TRUE(s.render->render());
        const vornImage* picture = vorn_image_load(s.render->scene(), "picture", true, nullptr);
        ASSERT_NE(picture, nullptr);
        const auto* rgb = static_cast<const float*>(picture->data);
        double sum = 0.0;
        for (int i = 0; i < w * h * 3; ++i) sum += rgb[i];
        // This averages 8 x 8 x 3 = 192 values, so the square has to fill the view: sky pixels of
        // radiance 1 would push the mean out of the accepted 0.294 to 0.306.
        EXPECT_NEAR(sum / (w * h * 3), 0.3, 0.3 * 0.02);
        if (std::strcmp(type, "vorn_baked_plastic") != 0) continue;
        // The shader's own colour and light operations shade through its components the same way.
        vornRay* ray = vorn_get_primary_ray(s.render->scene(), 0, VORN_RAY_CAMERA);
        ray->reset_samples(3);
        double mean = 0.0;
        const int n = 2000;
        vornShader* shader = nullptr;
        for (int i = 0; i < n; ++i) {
            // Set up anew for every sample: straight down from 1 m above the floor. The type is
            // assigned afterwards, so that shading sees a camera ray.
            ray->set_visibility({0.1, 0.2, 1.0}, {0, 0, -1}, 1e-4, 10.0);
            ray->type = VORN_RAY_CAMERA;
            ASSERT_TRUE(ray->intersect());
            shader = ray->hit_shader;
            vornColor c;
            ASSERT_TRUE(shader->evaluate(c, *ray));
            mean += c.g;
        }
        EXPECT_NEAR(mean / n, 0.3, 0.3 * 0.03);
        // The copy keeps the hit of the last round; just its direction is changed.
        vornRay light = *ray;
        light.direction = {0, 0, -1};
        vornColor f;
        EXPECT_TRUE(shader->sample_illumination(&f, *ray, light));
        // Down is the way the light travels, so it arrives on the front, and the value is the
        // Lambert one, 0.3 / pi, about 0.0955.
        EXPECT_NEAR(f.r, 0.3 / M_PI, 1e-6);
        light.direction = {0, 0, 1};  // from below: nothing
        EXPECT_FALSE(shader->sample_illumination(&f, *ray, light));
        vorn_release_primary_ray(s.render->scene(), ray);
    }
}

}  // namespace
