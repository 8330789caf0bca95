// The textures' GPU programs: self-contained PTX with the expected entries, and the same device
// sources compiled for the host agreeing with the CPU evaluation.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

// Checks five solid textures in two ways. One test asks each node for its GPU form and inspects
// the packed PTX and the size of the parameter block. The other hands the block of an initialised
// node to the device sources, built here as ordinary C++ functions, and compares their colours and
// bumps with the node's own evaluate and bump. Each .cu source is included in its own namespace
// because they all define the same entry names. Whoever takes a form releases its parameters with
// vorn_free.
#define VORN_GPU_ON_HOST 1
#include "gpu/device.h"
#include "gpu/programs.h"
#include "gpu_program_text.h"
#include "patterns/smoky.h"
#include "patterns/solid_noise.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace granite_gpu {
#include "gpu/granite.cu"
}
namespace leather_gpu {
#include "gpu/leather.cu"
}
namespace marble_gpu {
#include "gpu/marble.cu"
}
namespace noise_gpu {
#include "gpu/noise.cu"
}
namespace smoky_gpu {
#include "gpu/smoky.cu"
}

namespace {

using namespace vorn::tex;

// A refused form counts as a failure without ending the test, and the parameter block passes to
// the caller.
template <class T>
vornGPU_shader formOf(T& t) {
    vornGPU_shader form;
    EXPECT_EQ(t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&t)), 1);
    return form;
}

TEST(GpuPrograms, InflateToSelfContainedPtxWithTheEntries) {
    Granite g;
    Leather l;
    Marble m;
    Noise n;
    Smoky s;
    const struct {
        vornGPU_shader form;
        GpuTexture which;
        uint32_t block;
        bool info;
    } cases[] = {{formOf(g), GpuTexture::granite, 84, false},
                 {formOf(l), GpuTexture::leather, 100, false},
                 {formOf(m), GpuTexture::marble, 256, false},
                 {formOf(n), GpuTexture::noise, 240, false},
                 {formOf(s), GpuTexture::smoky, 248, true}};
    for (const auto& c : cases) {
        texture_test::expectSolidTextureForm(c.form, c.which, c.block, c.info);
        vorn_free(c.form.parameters);
    }
    // Smoky is the one texture in the table whose PTX must hold an info entry; called with null
    // arguments it answers 0.
    EXPECT_EQ(smoky_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
}

// A rotated, translated object whose geometry is centred on its own origin, so the Model space
// of the CPU and the object space of the GPU programs coincide.
struct Placed {
    vornGroup_item root, item;
    vornObject object;
    vornVectorf corners[2] = {{-2, -2, -2}, {2, 2, 2}};
    vornMatrix placement;
    Placed() {
        placement.rotate_deg(25, -40, 70);
        placement.translate(3.5, -1.25, 0.75);
        // The item and the object point at each other and at root inside this struct, so a Placed
        // has to stay where it was built: a copy would still point into the first one.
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

template <class T, class Shade, class Bump>
void expectAgreement(T& t, Shade shade, Bump bump) {
    Placed placed;
    t.texture_space = 1;
    vornRay ray;
    t.init(ray);
    vornGPU_shader form = formOf(t);
    vornGPU_state state{};
    // invert works in place, so it gets a copy and the placement stays usable for the way back to
    // the world.
    vornMatrix toObject = placed.placement;
    ASSERT_TRUE(toObject.invert());
    toObject.copy_to_array(state.world_to_object);
    placed.placement.copy_to_array(state.object_to_world);
    uint32_t seed = 2024u;
    int worst = 0;
    for (int i = 0; i < 10000; ++i) {
        vornVector local;
        for (int k = 0; k < 3; ++k) {
            // The unsigned product wraps, which gives the same points on each run. The upper 24
            // bits become a coordinate from -2 up to but not including 2: 8388608 * 4 / 16777216 -
            // 2 is 0.
            seed = seed * 1664525u + 1013904223u;
            local[k] = (seed >> 8) * (4.0 / 16777216.0) - 2.0;
        }
        placed.placement.transform_pos(local, ray.hit_point);
        ray.hit_object = &placed.object;
        // The GPU state holds single precision while the CPU ray keeps its doubles, so the two
        // sides start from slightly different points and are compared with a tolerance.
        for (int k = 0; k < 3; ++k) state.hit_point[k] = static_cast<float>(ray.hit_point[k]);
        vornColor c;
        vornVectorf b;
        t.evaluate(c, ray);
        t.bump(b, ray);
        float gc[3], gb[3];
        shade(&state, form.parameters, gc);
        bump(&state, form.parameters, gb);
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(gc[k] - c[k]) > 1e-4f || std::fabs(gb[k] - b[k]) > 1e-4f) ++worst;
        }
    }
    EXPECT_EQ(worst, 0);
    vorn_free(form.parameters);
    t.exit(nullptr);
}

TEST(GpuPrograms, HostCompiledProgramsAgreeWithTheCpu) {
    Granite g;
    g.scale = 4.0f;
    expectAgreement(g, granite_gpu::__direct_callable__shade, granite_gpu::__direct_callable__bump);
    Leather l;
    l.scale = 1000.0f;
    expectAgreement(l, leather_gpu::__direct_callable__shade, leather_gpu::__direct_callable__bump);
    Marble m;
    m.scale = 4.0f;
    expectAgreement(m, marble_gpu::__direct_callable__shade, marble_gpu::__direct_callable__bump);
    Noise n;
    n.scale = 4.0f;
    expectAgreement(n, noise_gpu::__direct_callable__shade, noise_gpu::__direct_callable__bump);
    Smoky s;
    s.scale = 4.0f;
    expectAgreement(s, smoky_gpu::__direct_callable__shade, smoky_gpu::__direct_callable__bump);
}

}  // namespace
