// Medium records: what the GPU programs use while a path travels inside glass, thin films,
// cloth, scattering and translucent media and AxF volumetric materials.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gpu_family_support.h"
#include "gpu_material_table.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

using vorn_optix::blockValue;
using vorn_optix::Record;
using vorn_optix::setBlock;

namespace {

float clamp01(float v) {
    return std::min(std::max(v, 1e-5f), 1.0f);
}

struct Block {
    void* data;
    size_t size;
    float f(size_t at) const { return blockValue<float>(data, size, at); }
    int32_t i(size_t at) const { return blockValue<int32_t>(data, size, at); }
    template <class T>
    void set(size_t at, const T& v) {
        setBlock(data, size, at, v);
    }
};
Block blockOf(vornGPU_parameters& a) {
    return {a.parameters, a.parameters ? a.parameters_size : 0};
}

// A medium record's header: parameter, variant, material, program.
void mediumHeader(Record& r, float parameter, int32_t variant, uint32_t material, int32_t program) {
    r.put<float>(0, parameter);
    r.put<int32_t>(4, variant);
    r.put<uint32_t>(8, material);
    r.put<int32_t>(12, program);
}

}  // namespace

uint64_t vornGPU_materials::fileMedium(const void* record, size_t size) {
    return store_ ? addBuffer(record, size) : 0;
}

void vornGPU_materials::attachGlassMedium(vornScene*, vornGPU_parameters& answer, int32_t slot,
                                          uint32_t material) {
    Block b = blockOf(answer);
    b.set<uint64_t>(56, 0);
    b.set<uint64_t>(64, 0);
    const char* name = b.i(80) ? "glass_solid_medium" : "glass_medium";
    const int32_t program = store_ ? store_->findProgram(name) : -1;
    if (program < 0) {
        vorn_critical("Cannot create glass medium\n");
        return;
    }
    auto make = [&](float parameter, size_t colour) {
        Record r(36);
        mediumHeader(r, parameter, 4, material, program);
        for (size_t k = 0; k < 3; ++k) r.put<float>(16 + 4 * k, clamp01(b.f(colour + 4 * k)));
        r.put<float>(28, b.f(32));
        r.put<int32_t>(32, slot);
        return fileMedium(r.data(), r.size());
    };
    const uint64_t first = make(b.f(12), 0);
    b.set<uint64_t>(56, first);
    setMedium(slot, first, name);
    if (std::fabs(b.f(28) - 1.0f) > 1e-5f || b.f(16) < 1.0f || b.f(20) < 1.0f || b.f(24) < 1.0f)
        b.set<uint64_t>(64, make(b.f(28), 16));
}

void vornGPU_materials::attachHomogeneousMedium(vornScene*, vornGPU_parameters& answer, int32_t slot,
                                                uint32_t material) {
    Block b = blockOf(answer);
    b.set<int32_t>(56, 1);
    b.set<int32_t>(60, 0);
    b.set<uint64_t>(48, 0);
    const int32_t program = store_ ? store_->findProgram("homogeneous_medium") : -1;
    if (program < 0) {
        vorn_critical("Cannot create homogenous medium\n");
        return;
    }
    Record r(48);
    mediumHeader(r, b.f(36), 0, material, program);
    const float density = b.f(44);
    const float g = std::min(b.f(28), 0.999f);
    const float s = density * g / (1.0f - g);
    const float m = (b.f(16) + b.f(20) + b.f(24)) / 3.0f;
    for (size_t k = 0; k < 3; ++k) {
        r.put<float>(16 + 4 * k, -std::log(clamp01(b.f(4 * k))) * density);
        r.put<float>(28 + 4 * k, s * m * m / std::max(b.f(16 + 4 * k), 0.01f));
    }
    r.put<float>(40, b.f(32));
    r.put<int32_t>(44, 1);
    const uint64_t pointer = fileMedium(r.data(), r.size());
    b.set<uint64_t>(48, pointer);
    setMedium(slot, pointer, "homogeneous_medium");
}

void vornGPU_materials::translucentCoefficients(const float* c, const float* radius, float s, float* e,
                                                float* t) {
    float b[3];
    for (int k = 0; k < 3; ++k) {
        const float A = std::min(std::max(c[k], 0.01f), 0.99f);
        const float a = std::exp(2.61188f * A * A - 5.009406f * A - 4.31805f * A * A * A);
        const float d = std::max(radius[k], 0.05f);
        const float T = 1.0f / ((3.5f * (A - 0.8f) * (A - 0.8f) + 1.9f - A) * d * s * 0.01f + 1e-5f);
        t[k] = (1.0f - a) * T;
        e[k] = std::fabs(T - t[k]);
        b[k] = (std::sqrt(3.0f * a) * (0.025f * s + 1e-5f) * d + 1e-10f) * T;
    }
    const float q = std::min({std::min(b[0], 1e20f), b[1], b[2]});
    const float scale = 1.0f / q;
    for (int k = 0; k < 3; ++k) {
        e[k] *= scale;
        t[k] *= scale;
    }
}

void vornGPU_materials::attachTranslucentMedium(vornScene*, vornGPU_parameters& answer, int32_t slot,
                                                uint32_t material) {
    Block b = blockOf(answer);
    b.set<uint64_t>(80, 0);
    const int32_t program = store_ ? store_->findProgram("homogeneous_mc_medium") : -1;
    if (program < 0) {
        vorn_critical("Cannot create translucent advanced medium\n");
        return;
    }
    float colour[3], radius[3], e[3], t[3];
    for (size_t k = 0; k < 3; ++k) {
        colour[k] = b.f(4 * k);
        radius[k] = b.f(16 + 4 * k);
    }
    translucentCoefficients(colour, radius, b.f(28), e, t);
    Record r(48);
    mediumHeader(r, b.f(48), 0, material, program);
    for (size_t k = 0; k < 3; ++k) {
        r.put<float>(16 + 4 * k, e[k]);
        r.put<float>(28 + 4 * k, t[k]);
        b.set<float>(56 + 4 * k, e[k]);
        b.set<float>(68 + 4 * k, t[k]);
    }
    r.put<float>(40, 0.0f);
    r.put<int32_t>(44, 1);
    const uint64_t pointer = fileMedium(r.data(), r.size());
    b.set<uint64_t>(80, pointer);
    setMedium(slot, pointer, "homogeneous_mc_medium");
}

void vornGPU_materials::attachScatteringMedium(vornScene* scene, vornGPU_parameters& answer, int32_t slot,
                                               uint32_t material) {
    Block b = blockOf(answer);
    auto* density = blockValue<vornShader*>(b.data, b.size, 32);
    b.set<uint64_t>(48, 0);
    const char* name = density ? "heterogeneous_medium" : "homogeneous_medium";
    const int32_t program = store_ ? store_->findProgram(name) : -1;
    if (program < 0) {
        vorn_critical("Cannot create scattering medium medium\n");
        return;
    }
    Record r(density ? 56 : 48);
    mediumHeader(r, 1.0f, 0, material, program);
    size_t at = 16;
    if (density) {
        vornRay* ray = primaryRay(scene, material);
        if (ray) vorn_call_init_shader(ray, density);
        releaseRay(scene, ray);
        r.put<uint64_t>(16, convert(scene, density, -1, material));
        at = 24;
    }
    for (size_t k = 0; k < 6; ++k) r.put<float>(at + 4 * k, b.f(56 + 4 * k));
    r.put<float>(at + 24, b.f(44));
    r.put<float>(at + 28, b.f(40));
    const uint64_t pointer = fileMedium(r.data(), r.size());
    b.set<uint64_t>(48, pointer);
    setMedium(slot, pointer, name);
}

uint64_t vornGPU_materials::convertThinFilm(vornScene* scene, vornShader* shader, int32_t slot,
                                            int32_t program, uint32_t material) {
    Record surface(46288);  // on the heap: far too large for a recursion's stack frames
    surface.header(program, slot);
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return submit(surface.data(), surface.size(), slot);
    surface.copy(24, a.parameters, a.parameters ? a.parameters_size : 0);
    if (vornGPU_parameters_flags(a) & VORN_GPU_PARAMETERS_FREE) vorn_free(a.parameters);
    // The film's distance scale: the core keeps no scene setting for it yet, so materials in
    // scene units (flag 0x1000) use 1 as well.
    const float d = 1.0f;
    float density = 0.0f;
    vorn_optix::parameterFloat(shader, "color_density", density);
    float colour[3] = {1.0f, 1.0f, 1.0f};
    vorn_optix::parameterColor(shader, "color", colour, 3);
    const int32_t medium = store_ ? store_->findProgram("glass_medium") : -1;
    if (medium < 0) {
        vorn_critical("Cannot create glass medium\n");
        return 0;
    }
    Record r(32);
    mediumHeader(r, 1.0f, 4, material, medium);
    for (size_t k = 0; k < 3; ++k) r.put<float>(16 + 4 * k, clamp01(colour[k]));
    r.put<float>(28, d * density == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / (d * density));
    const uint64_t pointer = fileMedium(r.data(), r.size());
    surface.put<uint64_t>(16, pointer);
    setMedium(slot, pointer, "glass_medium");
    return submit(surface.data(), surface.size(), slot);
}

uint64_t vornGPU_materials::convertRealCloth(vornScene* scene, vornShader* shader, int32_t slot,
                                             int32_t program, uint32_t material) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    const bool owned = (vornGPU_parameters_flags(a) & VORN_GPU_PARAMETERS_FREE) != 0;
    const int count = vorn_get_subshaders(shader, nullptr, 0);
    std::vector<vornSubshader> all(static_cast<size_t>(count));
    if (count > 0) vorn_get_subshaders(shader, all.data(), count);
    std::vector<vornSubshader> subs;
    for (const vornSubshader& s : all)
        if (s.slot_type < 76) subs.push_back(s);
    const int32_t medium = store_ ? store_->findProgram("glass_medium") : -1;
    if (medium < 0) {
        vorn_critical("Cannot create glass medium\n");
        if (owned) vorn_free(a.parameters);
        return 0;
    }
    Block b = blockOf(a);
    const size_t n = subs.size(), P = (b.size + 15) & ~size_t(15);
    Record surface(16 + 16 * n + P);
    surface.header(program, slot);
    surface.put<uint32_t>(4,
                          n == 0 ? 0u : static_cast<uint32_t>(n) | static_cast<uint32_t>((P & 0xffff) << 16));
    for (size_t i = 0; i < n; ++i) {
        surface.put<uint64_t>(16 + 16 * i, convert(scene, subs[i].shader, -1, material));
        surface.put<int32_t>(24 + 16 * i, subs[i].slot_type - 8);
    }
    Record r(32);
    mediumHeader(r, 1.0f, 4, material, medium);
    const uint64_t pointer = fileMedium(r.data(), r.size());
    b.set<uint64_t>(328, pointer);
    setMedium(slot, pointer, "glass_medium");
    surface.copy(16 + 16 * n, b.data, b.size);
    if (owned) vorn_free(a.parameters);
    return submit(surface.data(), surface.size(), slot);
}

uint64_t vornGPU_materials::convertAxfVolumetric(vornScene* scene, vornShader* shader, int32_t slot,
                                                 int32_t program, uint32_t material) {
    vornGPU_parameters a;
    if (!gpuAnswer(scene, shader, material, a)) return 0;
    const bool owned = (vornGPU_parameters_flags(a) & VORN_GPU_PARAMETERS_FREE) != 0;
    Block b = blockOf(a);
    const int32_t medium = store_ ? store_->findProgram("homogeneous_medium") : -1;
    if (medium < 0) {
        vorn_critical("Cannot create homogenous medium\n");
        if (owned) vorn_free(a.parameters);
        return 0;
    }
    Record r(48);
    mediumHeader(r, b.f(28), 0, material, medium);
    for (size_t k = 0; k < 6; ++k) r.put<float>(16 + 4 * k, b.f(4 * k));
    r.put<float>(40, b.f(24));
    r.put<int32_t>(44, 1);
    const uint64_t pointer = fileMedium(r.data(), r.size());
    setMedium(slot, pointer, "homogeneous_medium");
    Record surface(80);
    surface.header(program, slot);
    surface.put<float>(52, b.f(28));
    surface.put<float>(56, b.f(32));
    surface.put<uint64_t>(64, pointer);
    surface.put<int32_t>(76, 1);
    if (owned) vorn_free(a.parameters);
    return submit(surface.data(), surface.size(), slot);
}
