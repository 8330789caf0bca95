// The GPU programs of the Worley scratches, camouflage, brushed solid and spots textures:
// self-contained PTX with their entries, and the same device sources compiled for the host
// agreeing with the CPU evaluation and bump.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

#define VORN_GPU_ON_HOST 1
#include "gpu/device.h"
#include "gpu/device_math.h"
#include "gpu/mapping_device.h"
#include "gpu/programs.h"
#include "gpu_program_text.h"
#include "patterns/brushed.h"
#include "patterns/brushed_solid.h"
#include "patterns/brushed_solid_base.h"
#include "patterns/camouflage.h"
#include "patterns/camouflage_base.h"
#include "patterns/scratches_worley.h"
#include "patterns/scratches_worley_base.h"
#include "patterns/spots.h"
#include "patterns/spots_base.h"
#include "patterns/weave.h"
#include "patterns/wood.h"
#include "patterns/wood2.h"
#include "patterns/worley.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace scratches_gpu {
#include "gpu/scratches_worley.cu"
}
namespace camouflage_gpu {
#include "gpu/camouflage.cu"
}
namespace brushed_gpu {
#include "gpu/brushed_solid.cu"
}
namespace spots_gpu {
#include "gpu/spots.cu"
}
namespace worley_gpu {
#include "gpu/worley.cu"
}
namespace wood_gpu {
#include "gpu/wood.cu"
}
namespace wood2_gpu {
#include "gpu/wood2.cu"
}
namespace brushed2_gpu {
#include "gpu/brushed2.cu"
}
namespace weave2_gpu {
#include "gpu/weave2.cu"
}

namespace {

using namespace vorn::tex;

// A GPU interface whose upload answers the address of its own copy of the data, so that the
// host-compiled programs can read what they were given.
struct HostGpu : vornGPU_api {
    std::vector<std::vector<unsigned char>> uploads;
    int set_material(vornScene*, void*) override { return 0; }
    uint64_t texture_by_name(vornScene*, const char*) override { return 0; }
    uint64_t texture_by_record(vornScene*, const void*) override { return 0; }
    uint64_t material_record(vornScene*, const void* data, size_t size) override {
        const auto* b = static_cast<const unsigned char*>(data);
        uploads.emplace_back(b, b + size);
        return reinterpret_cast<uint64_t>(uploads.back().data());
    }
    uint64_t texture_by_index(vornScene*, int) override { return 0; }
};

template <class T>
vornGPU_shader formOf(T& t, HostGpu& gpu) {
    const vornScene& scene = *reinterpret_cast<const vornScene*>(&t);
    vorn_set_gpu_api(const_cast<vornScene*>(&scene), &gpu);
    vornGPU_shader form;
    EXPECT_EQ(t.gpu_program(&form, scene), 1);
    vorn_set_gpu_api(const_cast<vornScene*>(&scene), nullptr);
    return form;
}

TEST(ProceduralGpuPrograms, InflateToSelfContainedPtxWithTheEntries) {
    HostGpu gpu;
    ScratchesWorley sw;
    Camouflage cf;
    BrushedSolid bs;
    Spots sp;
    Worley wl;
    WoodNode wd;
    Wood2Node w2;
    vornRay ray;
    sw.init(ray), cf.init(ray), bs.init(ray), sp.init(ray), wl.init(ray), wd.init(ray), w2.init(ray);
    const struct {
        vornGPU_shader form;
        GpuTexture which;
        uint32_t block;
        bool info;
    } cases[] = {{formOf(sw, gpu), GpuTexture::scratches_worley, 296, true},
                 {formOf(cf, gpu), GpuTexture::camouflage, 304, false},
                 {formOf(bs, gpu), GpuTexture::brushed_solid, 288, false},
                 {formOf(sp, gpu), GpuTexture::spots, 1320, true},
                 {formOf(wl, gpu), GpuTexture::worley, 304, true},
                 {formOf(wd, gpu), GpuTexture::wood, 256, true},
                 {formOf(w2, gpu), GpuTexture::wood2, 1440, true}};
    for (const auto& c : cases) {
        texture_test::expectSolidTextureForm(c.form, c.which, c.block, c.info);
        vorn_free(c.form.parameters);
    }
    EXPECT_EQ(scratches_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(spots_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(worley_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(wood_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(wood2_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    sw.exit(nullptr), cf.exit(nullptr), bs.exit(nullptr), sp.exit(nullptr), wl.exit(nullptr),
        wd.exit(nullptr), w2.exit(nullptr);
}

// A turned (axes permuted, with signs), moved object whose geometry is centred on its own origin,
// so the Model space of the CPU and the object space of the GPU programs coincide. Its matrix,
// the hit points and the normals are exact in single precision, so the CPU and the GPU start
// from the same numbers.
struct Placed {
    vornGroup_item root, item;
    vornObject object;
    vornVectorf corners[2] = {{-2, -2, -2}, {2, 2, 2}};
    vornMatrix placement;
    Placed() {
        const double e[16] = {0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 3.5, -1.25, 0.75, 1};
        for (int k = 0; k < 16; ++k) placement.e[k] = e[k];
        item.parent = &root;
        item.object = &object;
        item.local_transform = item.transform = placement;
        object.item = &item;
        object.id = 11;
        object.transform = placement;
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        object.vertices = corners;
        object.vertex_count = 2;
    }
};

using Callable = void (*)(const vornGPU_state*, const void*, float*);

// Compares the CPU evaluation and bump with the host-compiled programs at 10,000 random hits with
// random shading normals; answers how many hits differ by more than 1e-4 in some component.
template <class T>
int disagreements(T& t, Callable shade, Callable bump, bool reportFirst = true) {
    Placed placed;
    t.texture_space = 1;
    vornRay ray;
    t.init(ray);
    HostGpu gpu;
    vornGPU_shader form = formOf(t, gpu);
    vornGPU_state state{};
    vornMatrix toObject = placed.placement;
    EXPECT_TRUE(toObject.invert());
    toObject.copy_to_array(state.world_to_object);
    placed.placement.copy_to_array(state.object_to_world);
    uint32_t seed = 2024u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) * (1.0 / 16777216.0);
    };
    int bad = 0, bumped = 0;
    for (int i = 0; i < 10000; ++i) {
        vornVector local, n;
        for (int k = 0; k < 3; ++k) local[k] = next() * 4.0 - 2.0;
        do {
            for (int k = 0; k < 3; ++k) n[k] = next() * 2.0 - 1.0;
        } while (n.length() < 0.1 || n.length() > 1.0);
        n.normalize();
        placed.placement.transform_pos(local, ray.hit_point);
        for (int k = 0; k < 3; ++k) {
            ray.hit_point[k] = static_cast<float>(ray.hit_point[k]);
            n[k] = static_cast<float>(n[k]);
        }
        ray.normal = n;
        ray.hit_object = &placed.object;
        for (int k = 0; k < 3; ++k) {
            state.hit_point[k] = static_cast<float>(ray.hit_point[k]);
            state.normal[k] = static_cast<float>(n[k]);
        }
        vornColor c;
        vornVectorf b;
        t.evaluate(c, ray);
        t.bump(b, ray);
        float gc[3], gb[3];
        shade(&state, form.parameters, gc);
        bump(&state, form.parameters, gb);
        bool differs = false;
        for (int k = 0; k < 3; ++k)
            differs = differs || !(std::fabs(gc[k] - c[k]) <= 1e-4f) || !(std::fabs(gb[k] - b[k]) <= 1e-4f);
        if (differs && bad++ == 0 && reportFirst)
            ADD_FAILURE() << "hit " << i << ": cpu " << c.r << " " << c.g << " " << c.b << " / " << b.x << " "
                          << b.y << " " << b.z << ", gpu " << gc[0] << " " << gc[1] << " " << gc[2] << " / "
                          << gb[0] << " " << gb[1] << " " << gb[2];
        if (b.x != 0.0f || b.y != 0.0f || b.z != 0.0f) ++bumped;
    }
    EXPECT_GT(bumped, 100);  // the comparison saw bumps
    vorn_free(form.parameters);
    t.exit(nullptr);
    return bad;
}

TEST(ProceduralGpuPrograms, ScratchesAgreeWithTheCpu) {
    ScratchesWorley a;
    a.scale = 0.5f, a.levels = 2, a.noise = 0.3f, a.density = 4.0f;
    EXPECT_EQ(
        disagreements(a, scratches_gpu::__direct_callable__shade, scratches_gpu::__direct_callable__bump), 0);
    ScratchesWorley b;
    b.scale = 0.5f, b.direction_field = 4, b.falloff = 0.7f, b.density = 5.0f;
    EXPECT_EQ(
        disagreements(b, scratches_gpu::__direct_callable__shade, scratches_gpu::__direct_callable__bump), 0);
    ScratchesWorley c;
    c.scale = 0.5f, c.direction_field = 1, c.directional_noise = 0.0f, c.density = 5.0f, c.levels = 3;
    EXPECT_EQ(
        disagreements(c, scratches_gpu::__direct_callable__shade, scratches_gpu::__direct_callable__bump), 0);
}

TEST(ProceduralGpuPrograms, CamouflageAgreesWithTheCpu) {
    Camouflage a;  // the all-zero default matrix
    a.scale = 1.0f, a.spray = 0.05f;
    EXPECT_EQ(
        disagreements(a, camouflage_gpu::__direct_callable__shade, camouflage_gpu::__direct_callable__bump),
        0);
    Camouflage b;
    b.scale = 0.5f, b.mix_colors = 1, b.color_balance = 0.6f;
    b.transform_obj_to_uv.make_identity();
    b.transform_obj_to_uv.rotate_deg(10, 20, 30);
    EXPECT_EQ(
        disagreements(b, camouflage_gpu::__direct_callable__shade, camouflage_gpu::__direct_callable__bump),
        0);
}

TEST(ProceduralGpuPrograms, BrushedSolidAgreesWithTheCpu) {
    BrushedSolid a;
    a.scale = 50.0f;
    EXPECT_EQ(disagreements(a, brushed_gpu::__direct_callable__shade, brushed_gpu::__direct_callable__bump),
              0);
    BrushedSolid b;
    b.scale = 50.0f, b.angular_noise = 0.5f, b.distortion_noise = 0.3f, b.limit_radius = 1, b.radius = 0.4f;
    b.transform_obj_to_uv.rotate_deg(0, 30, 0);
    EXPECT_EQ(disagreements(b, brushed_gpu::__direct_callable__shade, brushed_gpu::__direct_callable__bump),
              0);
}

TEST(ProceduralGpuPrograms, SpotsAgreeWithTheCpu) {
    Spots a;
    a.scale = 1.0f, a.density = 3.0f, a.radius = 0.4f, a.falloff = 0.3f, a.distortion = 0.2f, a.levels = 3;
    EXPECT_EQ(disagreements(a, spots_gpu::__direct_callable__shade, spots_gpu::__direct_callable__bump), 0);
    Spots b;
    b.scale = 1.0f, b.density = 4.0f, b.radius = 0.5f, b.invert = 1, b.cell_type = 1, b.seed = 5;
    EXPECT_EQ(disagreements(b, spots_gpu::__direct_callable__shade, spots_gpu::__direct_callable__bump), 0);
    Spots c;
    c.scale = 1.0f, c.density = 4.0f, c.radius = 0.5f, c.falloff = 0.5f, c.cell_type = 2, c.levels = 2;
    EXPECT_EQ(disagreements(c, spots_gpu::__direct_callable__shade, spots_gpu::__direct_callable__bump), 0);
}

TEST(ProceduralGpuPrograms, WorleyAgreesWithTheCpu) {
    Worley a;
    a.scale = 0.5f;
    EXPECT_EQ(disagreements(a, worley_gpu::__direct_callable__shade, worley_gpu::__direct_callable__bump), 0);
    Worley b;
    // A low bump height: the bump multiplies field differences by 100 times the height, and the
    // device's power function rounds differently from the host's.
    b.scale = 0.7f, b.cell_type = 2, b.levels = 3, b.noise = 0.3f, b.contrast = 0.7f, b.bump_height = 0.1f;
    b.transform_obj_to_uv.rotate_deg(10, 20, 30);
    EXPECT_EQ(disagreements(b, worley_gpu::__direct_callable__shade, worley_gpu::__direct_callable__bump), 0);
}

TEST(ProceduralGpuPrograms, WoodAgreesWithTheCpu) {
    WoodNode a;
    a.scale = 0.5f;
    EXPECT_EQ(disagreements(a, wood_gpu::__direct_callable__shade, wood_gpu::__direct_callable__bump), 0);
}

TEST(ProceduralGpuPrograms, Wood2AgreesWithTheCpu) {
    Wood2Node a;  // knots off
    a.scale = 0.5f, a.knot_density = 0.0f, a.ring_spacing_variation = 0.6f, a.ring_width_variation = 0.4f;
    EXPECT_EQ(disagreements(a, wood2_gpu::__direct_callable__shade, wood2_gpu::__direct_callable__bump), 0);
    // Dense knots; low bump heights, since the bump multiplies height differences by 1000 times
    // the heights and the two sides' texture points differ in their last bits.
    Wood2Node b;
    b.scale = 0.5f, b.knot_density = 0.8f, b.seed = 7, b.grain_bump_height = 0.02f,
    b.ring_bump_height = 0.02f;
    b.transform_obj_to_uv.rotate_deg(10, 20, 30);
    // The grain cells and knot borders are steps: a hit within a rounding of one may land on
    // its other side (a few in 10,000).
    EXPECT_LE(
        disagreements(b, wood2_gpu::__direct_callable__shade, wood2_gpu::__direct_callable__bump, false), 10);
}

// The mapped textures' programs map the hit themselves (planar, box, cylindrical, spherical):
// their colours agree with the CPU's at 10,000 random hits on the placed object; answers the
// number of hits that differ by more than 1e-4 in some channel.
template <class T>
int shadeDisagreements(T& t, Callable shade, int channels) {
    Placed placed;
    vornRay ray;
    t.init(ray);
    HostGpu gpu;
    vornGPU_shader form = formOf(t, gpu);
    vornGPU_state state{};
    vornMatrix toObject = placed.placement;
    EXPECT_TRUE(toObject.invert());
    toObject.copy_to_array(state.world_to_object);
    placed.placement.copy_to_array(state.object_to_world);
    uint32_t seed = 77u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) * (1.0 / 16777216.0);
    };
    int bad = 0;
    for (int i = 0; i < 10000; ++i) {
        vornVector local, n;
        for (int k = 0; k < 3; ++k) local[k] = next() * 4.0 - 2.0;
        do {
            for (int k = 0; k < 3; ++k) n[k] = next() * 2.0 - 1.0;
        } while (n.length() < 0.1 || n.length() > 1.0);
        n.normalize();
        vornVector world;
        placed.placement.transform_dir(n, world);
        placed.placement.transform_pos(local, ray.hit_point);
        for (int k = 0; k < 3; ++k) {
            ray.hit_point[k] = static_cast<float>(ray.hit_point[k]);
            world[k] = static_cast<float>(world[k]);
        }
        ray.normal = world;
        ray.hit_object = &placed.object;
        for (int k = 0; k < 3; ++k) {
            state.hit_point[k] = static_cast<float>(ray.hit_point[k]);
            state.normal[k] = static_cast<float>(world[k]);
        }
        float c[4] = {0, 0, 0, 0}, g[4] = {0, 0, 0, 0};
        t.evaluate(*reinterpret_cast<vornColor*>(c), ray);
        shade(&state, form.parameters, g);
        bool differs = false;
        for (int k = 0; k < channels; ++k) differs = differs || !(std::fabs(g[k] - c[k]) <= 1e-4f);
        if (differs && bad++ == 0)
            ADD_FAILURE() << "hit " << i << ": cpu " << c[0] << " " << c[1] << " " << c[2] << ", gpu " << g[0]
                          << " " << g[1] << " " << g[2];
    }
    vorn_free(form.parameters);
    t.exit(nullptr);
    return bad;
}

TEST(ProceduralGpuPrograms, MappedTexturesAgreeWithTheCpu) {
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        Brushed2Node a;
        a.map.uv_projection = type, a.map.uv_scale_u = 0.7f, a.map.uv_angle = 20.0f, a.map.uv_shift_v = 0.3f;
        a.f.levels = 3, a.f.distortion = 0.2f;
        EXPECT_EQ(shadeDisagreements(a, brushed2_gpu::__direct_callable__shade, 3), 0);
        Weave2Node b;
        b.map.uv_projection = type, b.map.uv_scale_u = b.map.uv_scale_v = 0.5f, b.map.uv_angle = -35.0f;
        b.f.fibers = 1.0f, b.f.color_variation = 0.5f, b.f.width_variation = 0.3f;
        EXPECT_EQ(shadeDisagreements(b, weave2_gpu::__direct_callable__shade, 4), 0);
    }
}

}  // namespace
