// The GPU programs of the colour gradient, the mesh pattern and the curve colours: self-contained
// PTX with their entries, and the same device sources compiled for the host agreeing with the
// CPU evaluation at 10,000 random hits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Runs the colour gradient, the mesh pattern and the curve colours through two checks: the packed
// PTX with its parameter block, and agreement between a CPU node and its device source built for
// the host. The agreement tests set up a node, take its GPU form and pass both to disagreements,
// which fills a CPU ray and a GPU state with the same hit and compares the results. The form is a
// snapshot of the settings, so these have to be complete before formOf is called. Blocks of kind 5
// are freed by the test.
#define VORN_GPU_ON_HOST 1
#include "gpu/device.h"
#include "gpu/device_math.h"
#include "gpu/mapping_device.h"
#include "gpu/programs.h"
#include "gpu_program_text.h"
#include "patterns/color_gradient.h"
#include "patterns/curve_randomize.h"
#include "patterns/mesh_pattern.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace gradient_gpu {
#include "gpu/color_gradient.cu"
}
namespace mesh_gpu {
#include "gpu/mesh.cu"
}
namespace curve_gpu {
#include "gpu/curve_randomize.cu"
}

namespace {

using namespace vorn::tex;
using Callable = void (*)(const vornGPU_state*, const void*, float*);

// Three stops of unequal slopes at 0, 0.3 and 1 in the node's arrays.
void threeStops(ColorGradientNode& t) {
    const float colors[12] = {1, 0, 0, 1, 0.2f, 0.9f, 0.1f, 1, 0, 0.3f, 1, 1};
    const float locations[3] = {0.0f, 0.3f, 1.0f}, left[3] = {1.0f, 0.0f, 2.0f},
                right[3] = {0.5f, 1.0f, 1.0f};
    const struct {
        vornArray_storage* a;
        const float* v;
        int n, per;
    } arrays[] = {{&t.stop_colors, colors, 3, 4},
                  {&t.stop_location, locations, 3, 1},
                  {&t.stop_slope_left, left, 3, 1},
                  {&t.stop_slope_right, right, 3, 1}};
    // The count is in stops and not in floats: the colours take 3 * 4 floats, 48 bytes, with a
    // count of 3. The memory comes from vorn_malloc because freeStops returns it with vorn_free.
    // Any earlier data pointer is overwritten, so the node must not own stops yet.
    for (const auto& a : arrays) {
        a.a->data = vorn_malloc(sizeof(float) * a.n * a.per);
        std::memcpy(a.a->data, a.v, sizeof(float) * a.n * a.per);
        a.a->count = a.n;
    }
}

// Clears the pointer and the count along with the memory, so the node is left with empty arrays
// and no pointer to freed stops. It also runs for nodes that never went through threeStops.
void freeStops(ColorGradientNode& t) {
    for (vornArray_storage* a : {&t.stop_colors, &t.stop_location, &t.stop_slope_left, &t.stop_slope_right})
        vorn_free(a->data), a->data = nullptr, a->count = 0;
}

// A turned, moved object centred on its own origin, so the Model space of the CPU and the object
// space of the GPU programs coincide; exact in single precision.
struct Placed {
    vornGroup_item root, item;
    vornObject object;
    vornVectorf corners[2] = {{-2, -2, -2}, {2, 2, 2}};
    vornMatrix placement;
    explicit Placed(uint32_t flags) {
        // A turn by right angles and a shift whose elements are 0, 1, -1 or multiples of a
        // quarter. Float holds these exactly, so copying the matrix into the GPU state loses
        // nothing; a turn by arbitrary angles would add rounding differences to the comparison.
        const double e[16] = {0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 3.5, -1.25, 0.75, 1};
        for (int k = 0; k < 16; ++k) placement.e[k] = e[k];
        item.parent = &root;
        item.object = &object;
        item.local_transform = item.transform = placement;
        object.item = &item;
        object.id = 11;
        // The same flags go into the GPU state, as both sides must agree on whether the object is
        // made of curves.
        object.flags = flags;
        object.transform = placement;
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        object.vertices = corners;
        object.vertex_count = 2;
    }
};

// Hits of the CPU node and the host-compiled program at 10,000 random points and normals (and
// curve tags) that differ by more than 1e-4 in one of the first `channels` components.
int disagreements(vornShader& t, const vornGPU_shader& form, Callable shade, int channels,
                  uint32_t flags = 0) {
    Placed placed(flags);
    vornGPU_state state{};
    vornMatrix toObject = placed.placement;
    EXPECT_TRUE(toObject.invert());
    toObject.copy_to_array(state.world_to_object);
    placed.placement.copy_to_array(state.object_to_world);
    state.object_flags = flags;
    uint32_t seed = 2027u;
    // Gives a number from 0 up to but not including 1 out of the upper 24 bits of a wrapping
    // 32-bit sequence. The start value is fixed, so a failing hit number names the same hit on the
    // next run.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) * (1.0 / 16777216.0);
    };
    vornRay ray;
    int bad = 0;
    for (int i = 0; i < 10000; ++i) {
        vornVector local, n, d;
        for (int k = 0; k < 3; ++k) local[k] = next() * 4.0 - 2.0;
        // Draws again until the vector lies between 0.1 and 1 in length. The upper limit cuts the
        // corners off the cube, which would otherwise favour diagonal normals, and the lower one
        // keeps normalize away from vectors near zero.
        do {
            for (int k = 0; k < 3; ++k) n[k] = next() * 2.0 - 1.0;
        } while (n.length() < 0.1 || n.length() > 1.0);
        n.normalize();
        for (int k = 0; k < 3; ++k) d[k] = next() * 2.0 - 1.0;
        vornVector world;
        // The placement only turns and shifts, so a normal can be carried over like any direction
        // and keeps its length.
        placed.placement.transform_dir(n, world);
        placed.placement.transform_pos(local, ray.hit_point);
        // Rounds the CPU's inputs to single precision before they are stored, so that both sides
        // start from identical numbers and a difference can only come from the evaluation itself.
        for (int k = 0; k < 3; ++k) {
            ray.hit_point[k] = static_cast<float>(ray.hit_point[k]);
            world[k] = static_cast<float>(world[k]);
            d[k] = static_cast<float>(d[k]);
        }
        ray.normal = world;
        ray.direction = d;
        ray.hit_object = &placed.object;
        // Whole tags from 0 to 999, drawn whether or not the object has curves, so the sequence of
        // random numbers is used in the same way for either flag.
        ray.curve_tag = static_cast<int32_t>(next() * 1000.0);
        ray.curve_length = 3.0f;
        ray.curve_arc_length = static_cast<float>(next() * 3.0);
        for (int k = 0; k < 3; ++k) {
            state.hit_point[k] = static_cast<float>(ray.hit_point[k]);
            state.normal[k] = static_cast<float>(world[k]);
            state.direction[k] = static_cast<float>(d[k]);
        }
        state.curve_tag = ray.curve_tag;
        state.curve_length = ray.curve_length;
        state.curve_arc_length = ray.curve_arc_length;
        // Four floats are needed even though evaluate takes a vornColor: the mesh and curve tests
        // compare a fourth component written through that reference. Starting at zero gives
        // components that are not written a defined value in the failure message.
        float c[4] = {0, 0, 0, 0}, g[4] = {0, 0, 0, 0};
        t.evaluate(*reinterpret_cast<vornColor*>(c), ray);
        shade(&state, form.parameters, g);
        bool differs = false;
        // Written as a negated "at most", so a NaN on either side counts as a difference; a plain
        // "greater than" would be false for NaN and let it pass.
        for (int k = 0; k < channels; ++k) differs = differs || !(std::fabs(g[k] - c[k]) <= 1e-4f);
        // The count rises only for hits that differ, and only the first of them is printed, so a
        // broken program gives one readable failure and not 10,000.
        if (differs && bad++ == 0)
            ADD_FAILURE() << "hit " << i << ": cpu " << c[0] << " " << c[1] << " " << c[2] << " " << c[3]
                          << ", gpu " << g[0] << " " << g[1] << " " << g[2] << " " << g[3];
    }
    return bad;
}

vornGPU_shader formOf(vornShader& t) {
    vornGPU_shader form;
    EXPECT_EQ(t.gpu_program(&form, *reinterpret_cast<const vornScene*>(&t)), 1);
    return form;
}

TEST(GradientMeshGpuPrograms, InflateToSelfContainedPtxWithTheEntries) {
    ColorGradientNode g;
    MeshPattern m;
    CurveRandomize c;
    vornRay ray;
    // The nodes are set up before the table below is built, because its initialisers already ask
    // each one for its form.
    g.init(ray), m.init(ray), c.init(ray);
    const struct {
        vornGPU_shader form;
        GpuTexture which;
        uint32_t block;
        int kind;
    } cases[] = {{formOf(g), GpuTexture::color_gradient, 412 + 40 + 24, 5},
                 {formOf(m), GpuTexture::mesh, 408, 5},
                 {formOf(c), GpuTexture::curve_randomize, 28, 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.which));
        EXPECT_EQ(k.form.kind, k.kind);
        EXPECT_EQ(k.form.parameters_size, k.block);
        const std::string text = texture_test::programText(k.which, k.form.program_length);
        ASSERT_EQ(text.size(), k.form.program_length);
        for (const char* needle : {".version 7.0", ".target sm_52", ".visible .func __direct_callable__shade",
                                   ".visible .func __direct_callable__bump", "__direct_callable__info"})
            EXPECT_NE(text.find(needle), std::string::npos) << needle;
        EXPECT_EQ(text.find(".extern .func"), std::string::npos);
        // With identity matrices the hit point is the object-space point. The bump starts at 1, so
        // the zeros show that the program wrote them and did not just return.
        if (k.which == GpuTexture::mesh) {
            // Outside every shape there is no bump.
            vornGPU_state state{};
            state.world_to_object[0] = state.world_to_object[5] = state.world_to_object[10] = 1.0f;
            state.world_to_object[15] = 1.0f;
            std::memcpy(state.object_to_world, state.world_to_object, sizeof state.world_to_object);
            state.hit_point[0] = state.hit_point[1] = 0.005f;
            state.normal[2] = 1.0f;
            float b[3] = {1, 1, 1};
            mesh_gpu::__direct_callable__bump(&state, k.form.parameters, b);
            EXPECT_EQ(b[0], 0.0f);
            EXPECT_EQ(b[2], 0.0f);
        }
        // Only kind 5 hands its block to the caller. The curve colours' form is of kind 4, and its
        // parameters are not freed here or in their own test.
        if (k.kind == 5) vorn_free(k.form.parameters);
    }
    // The gradient's bump must leave the output as it is and manage without a state or parameters,
    // hence the null pointers and the 7 that has to survive.
    float untouched[3] = {7, 7, 7};
    gradient_gpu::__direct_callable__bump(nullptr, nullptr, untouched);
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(gradient_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(mesh_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(curve_gpu::__direct_callable__info(nullptr, nullptr, 0, nullptr), 0);
    curve_gpu::__direct_callable__bump(nullptr, nullptr, untouched);
    g.exit(nullptr), m.exit(nullptr), c.exit(nullptr);
    freeStops(g);
}

TEST(GradientMeshGpuPrograms, GradientAgreesWithTheCpu) {
    for (int type = 1; type <= 9; ++type) {
        for (int variant = 0; variant < 2; ++variant) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " variant " << variant);
            ColorGradientNode t;
            // A turned and shifted texture space makes the gradient's own matrix matter; with the
            // identity alone, a program that ignored it would still agree.
            t.transform_obj_to_uv.make_identity();
            t.transform_obj_to_uv.rotate_deg(10, 20, 30);
            t.transform_obj_to_uv.translate(0.2, -0.1, 0.3);
            t.texture_space = 1;
            t.gradient_type = type;
            t.angle = 30.0f;
            t.map = 0.37f;
            if (variant) {
                threeStops(t);
                t.repeat = 1, t.invert = 1, t.contrast = 1.7f, t.scale = 0.8f, t.shift = 0.1f;
            } else {
                t.location1 = -0.5f, t.location2 = 1.5f;
            }
            vornObject curves;
            vornRay ray;
            t.init(ray);
            const vornGPU_shader form = formOf(t);
            // Type 8 is run on an object flagged as curves and the other types on a plain one.
            // Three channels are compared, so alpha plays no part here.
            EXPECT_EQ(disagreements(t, form, gradient_gpu::__direct_callable__shade, 3,
                                    type == 8 ? uint32_t{VORN_OBJECT_CURVES} : 0u),
                      0);
            vorn_free(form.parameters);
            t.exit(nullptr);
            freeStops(t);
        }
    }
}

TEST(GradientMeshGpuPrograms, MeshAgreesWithTheCpu) {
    const struct {
        int shape, mesh, alpha;
        float angle, falloff, jitter, distortion;
        bool outline;
    } cases[] = {{0, 1, 0, 0.0f, 0.0f, 0.0f, 0.0f, false}, {6, 3, 2, 20.0f, 0.3f, 0.5f, 0.0f, true},
                 {1, 2, 3, 45.0f, 0.5f, 0.2f, 0.3f, true}, {2, 0, 1, -30.0f, 0.2f, 0.0f, 0.0f, false},
                 {4, 3, 3, 10.0f, 0.4f, 0.7f, 0.1f, true}, {5, 1, 4, 60.0f, 0.1f, 0.0f, 0.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        MeshPattern t;
        t.map.uv_scale_u = 0.7f, t.map.uv_angle = 15.0f;
        // Each shape value occurs once in the table, so the trace above is enough to tell which
        // row failed. The alpha mode varies too, which is why the comparison below covers four
        // channels.
        t.m.shape = c.shape, t.m.mesh = c.mesh, t.m.alpha_mode = c.alpha, t.m.shape_angle = c.angle;
        t.m.falloff = c.falloff, t.m.jitter = c.jitter, t.m.distortion = c.distortion,
        t.m.show_outline = c.outline;
        t.m.shape_width = 0.3f, t.m.shape_height = 0.2f, t.m.distance_u = 0.4f, t.m.distance_v = 0.35f;
        t.m.shift = 0.25f;
        vornRay ray;
        t.init(ray);
        const vornGPU_shader form = formOf(t);
        EXPECT_EQ(disagreements(t, form, mesh_gpu::__direct_callable__shade, 4), 0);
        vorn_free(form.parameters);
        t.exit(nullptr);
    }
}

TEST(GradientMeshGpuPrograms, CurveColoursAgreeWithTheCpu) {
    // The same settings are compared on a curve object and on one without the flag, so both
    // outcomes of that test are covered. The node needs no init before its form is taken.
    for (uint32_t flags : {uint32_t{VORN_OBJECT_CURVES}, uint32_t{0}}) {
        CurveRandomize t;
        const float map[4] = {0.2f, 0.5f, 0.7f, 0.9f};
        std::memcpy(t.f.map, map, sizeof map);
        t.f.hue = 0.4f;
        const vornGPU_shader form = formOf(t);
        EXPECT_EQ(disagreements(t, form, curve_gpu::__direct_callable__shade, 4, flags), 0);
    }
}

}  // namespace
