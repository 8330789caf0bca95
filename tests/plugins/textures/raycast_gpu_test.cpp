// The GPU programs of the ray-casting textures: their PTX, and the same device sources compiled
// for the host, with the GPU back end's trace and random numbers answered by the core, giving the
// CPU's results.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>

#define VORN_GPU_ON_HOST 1
#include "gpu/device.h"
#include "gpu/programs.h"
#include "gpu_program_text.h"
#include "ray_scenes.h"
#include "raycast/contour.h"
#include "raycast/curvature.h"
#include "raycast/occlusion.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"

// The point set the curvature and contour programs share, once for both of their namespaces.
#include "gpu/poisson_device.h"

namespace occlusion_gpu {
#include "gpu/occlusion.cu"
}
namespace curvature_gpu {
#include "gpu/curvature.cu"
}
namespace contour_gpu {
#include "gpu/contour.cu"
}

namespace {
// The ray whose thread the host's traces run on.
thread_local vornRay* gTracer = nullptr;
thread_local vornRandom gRandom;

uint32_t materialOf(const vornShader* shader) {
    return shader ? static_cast<uint32_t>(vorn_shader_id(shader)) : 0u;
}
}  // namespace

// The GPU back end's calls, answered by the core for the host builds.
vornGPU_scene vorn_gpu_scene_record = {1e-5f};

extern "C" int vorn_gpu_trace(const float* origin, const float* direction, float tmin, float tmax,
                              vornGPU_hit* hit) {
    if (!gTracer) return 0;
    const size_t level = gTracer->scratch_level();
    vornRay* c = gTracer->new_ray(0);
    int found = 0;
    if (c) {
        c->origin = {origin[0], origin[1], origin[2]};
        c->direction = {direction[0], direction[1], direction[2]};
        c->min_distance = tmin;
        c->max_distance = tmax;
        if (c->intersect()) {
            found = 1;
            hit->distance = static_cast<float>(c->hit_distance);
            for (int k = 0; k < 3; ++k) {
                hit->point[k] = static_cast<float>(c->hit_point[k]);
                hit->normal[k] = static_cast<float>(c->normal[k]);
            }
            hit->object_id = c->hit_object ? c->hit_object->id : -1;
            hit->material = materialOf(c->hit_shader);
        }
    }
    gTracer->release_scratch_to(level);
    return found;
}

extern "C" float vorn_gpu_random(const vornGPU_state*) {
    return gRandom.uniform();
}

namespace {

using namespace vorn::tex;
using vorn_test::cast;

// The shading state of the ray's hit.
vornGPU_state stateOf(const vornRay& r) {
    vornGPU_state s{};
    for (int k = 0; k < 3; ++k) {
        s.hit_point[k] = static_cast<float>(r.hit_point[k]);
        s.normal[k] = static_cast<float>(r.normal[k]);
        s.direction[k] = static_cast<float>(r.direction[k]);
        s.origin[k] = static_cast<float>(r.origin[k]);
    }
    s.object_id = r.hit_object ? r.hit_object->id : -1;
    s.material = materialOf(r.hit_shader);
    s.depth = r.depth;
    s.hit_distance = static_cast<float>(r.hit_distance);
    s.importance = r.importance;
    s.direct_pixel_size = r.compute_direct_pixel_size();
    s.approximate_pixel_size = r.compute_approximate_pixel_size();
    return s;
}

struct GpuScene : vorn_test::Session {
    GpuScene() : vorn_test::Session({"vornbsdf.so"}) {
        registerOcclusionTex(scene());
        registerCurvature(scene());
        registerContourTex(scene());
        vorn_test::diffuseMaterial(api(), "grey", nullptr);
    }
    bool setup() {
        vorn_test::camera(api(), {0, 0, 5}, {0, 0, -1});
        api().end_scene();
        return render->setup(VORN_SETUP_ALL);
    }
};

// The CPU's colour and the host-compiled program's at the hit of a ray from origin along direction.
template <class Shade>
void both(GpuScene& s, vornShader* texture, Shade shade, vornVector origin, vornVector direction,
          vornColor& cpu, float* gpu) {
    vornRay* r = cast(s.scene(), origin, direction);
    ASSERT_TRUE(r->hit);
    vorn_call_shader(r, texture, &cpu);
    vornGPU_shader form;
    ASSERT_EQ(texture->gpu_program(&form, *s.scene()), 1);
    const vornGPU_state state = stateOf(*r);
    gTracer = r;
    gRandom.seed(99);
    gpu[0] = gpu[1] = gpu[2] = -1.0f;
    shade(&state, form.parameters, gpu);
    gTracer = nullptr;
    vorn_release_primary_ray(s.scene(), r);
}

TEST(RayCastingGpuPrograms, InflateToPtxCallingOnlyTheBackEnd) {
    OcclusionTex* o;
    Curvature* c;
    ContourTex* k;
    GpuScene s;
    o = static_cast<OcclusionTex*>(vorn_test::shader(s.api(), "vorn_occlusion_tex", [](vornScene_api&) {}));
    c = static_cast<Curvature*>(vorn_test::shader(s.api(), "vorn_curvature", [](vornScene_api&) {}));
    k = static_cast<ContourTex*>(vorn_test::shader(s.api(), "vorn_contour_tex", [](vornScene_api&) {}));
    ASSERT_TRUE(s.setup());
    const struct {
        vornShader* shader;
        GpuTexture which;
    } cases[] = {{o, GpuTexture::occlusion}, {c, GpuTexture::curvature}, {k, GpuTexture::contour}};
    for (const auto& t : cases) {
        SCOPED_TRACE(static_cast<int>(t.which));
        vornGPU_shader form;
        ASSERT_EQ(t.shader->gpu_program(&form, *s.scene()), 1);
        ASSERT_EQ(form.program, gpuProgram(t.which).data);
        const std::string text = texture_test::programText(t.which, form.program_length);
        ASSERT_EQ(text.size(), form.program_length);
        EXPECT_NE(text.find(".version 7.0"), std::string::npos);
        EXPECT_NE(text.find(".target sm_52"), std::string::npos);
        EXPECT_NE(text.find(".visible .func __direct_callable__shade"), std::string::npos);
        EXPECT_NE(text.find("__direct_callable__bump"), std::string::npos);
        EXPECT_NE(text.find("__direct_callable__info"), std::string::npos);
        std::set<std::string> externs;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.find(".extern .func") != std::string::npos)
                externs.insert(line.substr(line.find_last_of(' ') + 1));
        for (const std::string& name : externs)
            EXPECT_TRUE(name == "vorn_gpu_trace" || name == "vorn_gpu_random") << name;
        EXPECT_TRUE(externs.count("vorn_gpu_random"));
    }
    float keep[3] = {4, 5, 6};
    occlusion_gpu::__direct_callable__bump(nullptr, nullptr, keep);
    curvature_gpu::__direct_callable__bump(nullptr, nullptr, keep);
    contour_gpu::__direct_callable__bump(nullptr, nullptr, keep);
    EXPECT_EQ(keep[0], 4.0f);
    EXPECT_EQ(occlusion_gpu::__direct_callable__info(nullptr, nullptr, 4110, nullptr), 0);
    EXPECT_EQ(curvature_gpu::__direct_callable__info(nullptr, nullptr, 4110, nullptr), 0);
    EXPECT_EQ(contour_gpu::__direct_callable__info(nullptr, nullptr, 4110, nullptr), 0);
}

TEST(RayCastingGpuPrograms, OcclusionInAClosedBoxAndOnAnOpenPlane) {
    for (bool box : {true, false}) {
        GpuScene s;
        vornShader* occ = vorn_test::shader(s.api(), "vorn_occlusion_tex", [](vornScene_api& api) {
            const vornColor dark{0.3f, 0.2f, 0.1f}, light{1.0f, 0.9f, 0.8f};
            const float radius = 5.0f;
            api.parameter("occluded", VORN_TYPE_COLOR, &dark);
            api.parameter("unoccluded", VORN_TYPE_COLOR, &light);
            api.parameter("radius", VORN_TYPE_FLOAT, &radius);
        });
        if (box)
            vorn_test::closedBox(s.api(), "grey", {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f});
        else
            vorn_test::plane(s.api(), "plane", "grey", 50.0f);
        ASSERT_TRUE(s.setup());
        vornColor cpu;
        float gpu[3];
        both(s, occ, occlusion_gpu::__direct_callable__shade, {0.1, -0.2, 0.5}, {0.05, 0.1, -1}, cpu, gpu);
        const vornColor want = box ? vornColor{0.3f, 0.2f, 0.1f} : vornColor{1.0f, 0.9f, 0.8f};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(cpu[k], want[k]) << box;
            EXPECT_EQ(gpu[k], want[k]) << box;
        }
    }
}

TEST(RayCastingGpuPrograms, CurvatureOnAPlaneAndASphere) {
    for (bool sphere : {false, true}) {
        GpuScene s;
        vornShader* curv = vorn_test::shader(s.api(), "vorn_curvature", [](vornScene_api& api) {
            const vornColor zero{0, 0, 0}, one{1, 1, 1};
            const float cutoff = 10.0f, radius = 0.2f;
            const int32_t off = 0, samples = 64;
            api.parameter("zero_curvature", VORN_TYPE_COLOR, &zero);
            api.parameter("positive_curvature", VORN_TYPE_COLOR, &one);
            api.parameter("cutoff", VORN_TYPE_FLOAT, &cutoff);
            api.parameter("radius", VORN_TYPE_FLOAT, &radius);
            api.parameter("adaptive_radius", VORN_TYPE_BOOL, &off);
            api.parameter("samples", VORN_TYPE_INT, &samples);
        });
        if (sphere)
            vorn_test::smoothSphere(s.api(), "ball", "grey", {0, 0, 0}, 2.0f);
        else
            vorn_test::plane(s.api(), "plane", "grey", 10.0f);
        ASSERT_TRUE(s.setup());
        vornColor cpu;
        float gpu[3];
        both(s, curv, curvature_gpu::__direct_callable__shade, {0.3, 0.2, 5}, {-0.05, -0.02, -1}, cpu, gpu);
        const float kappa = sphere ? 0.5f : 0.0f;
        EXPECT_NEAR(cpu.g * 10.0f, kappa, 0.025f) << sphere;
        EXPECT_NEAR(gpu[1] * 10.0f, kappa, 0.025f) << sphere;
    }
}

TEST(RayCastingGpuPrograms, ContourAtAPartBoundary) {
    for (bool part : {false, true}) {
        GpuScene s;
        vornShader* con = vorn_test::shader(s.api(), "vorn_contour_tex", [&](vornScene_api& api) {
            const int32_t off = 0, on = part ? 1 : 0, quality = 5;
            const float width = 0.1f;
            api.parameter("use_pixels", VORN_TYPE_BOOL, &off);
            api.parameter("part contour", VORN_TYPE_BOOL, &on);
            api.parameter("contour quality", VORN_TYPE_INT, &quality);
            api.parameter("contour width", VORN_TYPE_FLOAT, &width);
        });
        vorn_test::quad(s.api(), "left", "grey", {{-2, -2, 0}, {0, -2, 0}, {0, 2, 0}, {-2, 2, 0}});
        vorn_test::quad(s.api(), "right", "grey", {{0, -2, 0}, {2, -2, 0}, {2, 2, 0}, {0, 2, 0}});
        ASSERT_TRUE(s.setup());
        vornColor cpu;
        float gpu[3];
        both(s, con, contour_gpu::__direct_callable__shade, {-0.005, 0.3, 5}, {0, 0, -1}, cpu, gpu);
        const float want = part ? 0.0f : 1.0f;  // black contour, white background
        EXPECT_EQ(cpu.g, want) << part;
        EXPECT_EQ(gpu[1], want) << part;
    }
}

}  // namespace
