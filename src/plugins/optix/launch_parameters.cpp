#include "launch_parameters.h"

#include <cstring>

#include "optix_math.h"

namespace vorn_optix {

namespace {
float reciprocal(float v) {
    return v > 0 ? 1.0f / (13.856406f * v) : 0.0f;
}
}  // namespace

void fillRenderSettings(const RenderSettingsInputs& in, vornGPU_render_settings& out) {
    out.value0 = in.value0;
    out.value1 = in.value1;
    out.byte_a = in.byte_a;
    out.byte_b = in.byte_b;
    out.surface_offset = 20.0f * (in.surface_offset_known ? in.surface_offset : 1e-5f);
    out.scale = in.scale == 0 ? 1.0f : in.scale;
    out.hash_scales[0] = in.hash_scales[0];
    out.hash_scales[1] = in.hash_scales[1];
    for (int i = 0; i < 4; ++i) out.bounding_sphere[i] = static_cast<float>(in.bounding_sphere[i]);
    for (int i = 0; i < 3; ++i) out.eye[i] = in.eye[i];
    out.inv_hash_scales[0] = reciprocal(in.hash_scales[0]);
    out.inv_hash_scales[1] = reciprocal(in.hash_scales[1]);
    out.mask = 0xffff;
    double m[16];
    std::memcpy(m, in.scene_matrix, sizeof(m));
    transpose4x4(m);
    toFloat4x4(m, out.matrix);
}

void storeCameraVectors(const float (&v)[10][3], vornGPU_scene& scene) {
    constexpr int order[10] = {5, 6, 7, 2, 3, 4, 8, 9, 0, 1};
    for (int i = 0; i < 10; ++i) std::memcpy(scene.camera_vectors[i], v[order[i]], sizeof(v[0]));
}

void storeLens(const char* name, const void* parameters, size_t size, vornGPU_scene& scene) {
    scene.lens_kind = 0;
    if (!name || !parameters) return;
    if (std::strcmp(name, "rtrt_dof_effect") == 0 && size >= sizeof(scene.lens_dof)) {
        std::memcpy(scene.lens_dof, parameters, sizeof(scene.lens_dof));
        scene.lens_kind = 1;
    } else if (std::strcmp(name, "lens_panorama_map") == 0 && size >= 128 + sizeof(scene.lens_panorama)) {
        const auto* bytes = static_cast<const unsigned char*>(parameters);
        // The leading bytes raw over the matrix and raw fields (bytes 0-127, in the path tracer's
        // build 0-119), then the transposed matrix as floats over the first 64 of them.
        constexpr size_t raw = sizeof(scene.lens_matrix) + sizeof(scene.lens_raw);
        std::memcpy(reinterpret_cast<unsigned char*>(&scene) + offsetof(vornGPU_scene, lens_matrix), bytes,
                    raw);
        double m[16];
        std::memcpy(m, bytes, sizeof(m));
        transpose4x4(m);
        toFloat4x4(m, scene.lens_matrix);
        std::memcpy(scene.lens_panorama, bytes + 128, sizeof(scene.lens_panorama));
        scene.lens_kind = 2;
    }
}

void storeRegion(int mode, int height, const Region& r, vornGPU_scene& scene, int32_t frame[6]) {
    if (mode == 0) {
        scene.region_x[0] = r.x0;
        scene.region_x[1] = r.x1;
        scene.region_y[0] = r.y0;
        scene.region_y[1] = r.y1;
        scene.region_enabled = r.enabled ? 1 : 0;
        return;
    }
    int32_t y0, y1;
    if (mode == 1) {
        y0 = r.y1 < 0 ? -1 : height - r.y1;
        y1 = r.y0 < 0 ? -1 : height - r.y0;
    } else {
        y0 = height - r.y1 - 1;
        y1 = height - r.y0 - 1;
        scene.region_enabled = 1;
    }
    scene.region_x[0] = r.x0;
    scene.region_x[1] = r.x1;
    scene.region_y[0] = y0;
    scene.region_y[1] = y1;
    if (frame) {
        frame[2] = r.x0;
        frame[3] = y0;
        frame[4] = r.x1;
        frame[5] = y1;
    }
}

void storeConstantTables(uint64_t base, vornGPU_scene& scene) {
    constexpr uint64_t offsets[5] = {0, 4096, 6144, 6400, 7424};
    for (int i = 0; i < 5; ++i) scene.tables[i] = base ? base + offsets[i] : 0;
}

}  // namespace vorn_optix
