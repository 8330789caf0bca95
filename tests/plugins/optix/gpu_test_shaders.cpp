// A renderer plug-in for the GPU back end's tests: shaders that hand the GPU renderer their
// programs and parameter blocks (a generic shader, a composite of two materials, a glass).

#include <cstring>

#include "vorn/gpu.h"
#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/plugin.h"
#include "vorn/shader.h"

namespace {

constexpr char kGenericProgram[] = "generic test program";
constexpr char kCompositeProgram[] = "composite test program";
constexpr char kGlassProgram[] = "glass test program";

// Hands out a vorn_malloc copy of the block with a material program.
int handOut(vornGPU_shader* out, const char* program, const void* block, uint32_t size, int32_t extra) {
    void* copy = vorn_malloc(size);
    if (!copy) return 0;
    std::memcpy(copy, block, size);
    out->program = program;
    out->program_length = static_cast<uint32_t>(std::strlen(program));
    out->parameters = copy;
    out->parameters_size = size;
    out->kind = 0x1 | 0x2 | extra;
    return 1;
}

constexpr vornParameter_info kGenericTable[] = {
    {VORN_TYPE_COLOR, "diffuse", "", {{0.5, 0.5, 0.5}}}, {VORN_TYPE_FLOAT, "roughness", "", {{0.25}}}, {}};
class Generic : public vornShader_class<vornColor> {
public:
    vornColor diffuse{0.5f, 0.5f, 0.5f};
    float roughness = 0.25f;
    int gpu_program(vornGPU_shader* out, const vornScene&) override {
        unsigned char block[40] = {};
        std::memcpy(block, &diffuse, 12);
        std::memcpy(block + 12, &roughness, 4);
        return out ? handOut(out, kGenericProgram, block, sizeof block, 0) : 0;
    }
};
VORN_STATIC_ASSERT_PARAMETER(kGenericTable, 0, Generic, diffuse)

constexpr vornParameter_info kCompositeTable[] = {
    {VORN_TYPE_SHADER, "first"}, {VORN_TYPE_SHADER, "second"}, {}};
class Composite : public vornShader_class<vornColor> {
public:
    vornShader* first = nullptr;
    vornShader* second = nullptr;
    vornShader* list[2] = {};
    int gpu_program(vornGPU_shader* out, const vornScene&) override {
        list[0] = first;
        list[1] = second;
        unsigned char block[24] = {};
        vornShader** p = list;
        const int32_t count = 2;
        std::memcpy(block, &p, sizeof p);
        std::memcpy(block + 8, &count, 4);
        return out ? handOut(out, kCompositeProgram, block, sizeof block, 0) : 0;
    }
};
VORN_STATIC_ASSERT_PARAMETER(kCompositeTable, 0, Composite, first)

constexpr vornParameter_info kGlassTable[] = {{VORN_TYPE_COLOR, "transmission", "", {{0.5, 0.5, 0.5}}}, {}};
class Glass : public vornShader_class<vornColor> {
public:
    vornColor transmission{0.5f, 0.5f, 0.5f};
    int gpu_program(vornGPU_shader* out, const vornScene&) override {
        unsigned char block[96] = {};
        const float ior = 1.5f, one = 1.0f;
        for (int k = 0; k < 3; ++k) {
            std::memcpy(block + 4 * k, &transmission.r + k, 4);
            std::memcpy(block + 16 + 4 * k, &one, 4);
        }
        std::memcpy(block + 12, &ior, 4);
        std::memcpy(block + 28, &one, 4);
        return out ? handOut(out, kGlassProgram, block, sizeof block, 0x20) : 0;
    }
};
VORN_STATIC_ASSERT_PARAMETER(kGlassTable, 0, Glass, transmission)

}  // namespace

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    static const vornInstaller_shader<Generic> generic(kGenericTable);
    static const vornInstaller_shader<Composite> composite(kCompositeTable);
    static const vornInstaller_shader<Glass> glass(kGlassTable);
    vorn_register_shader(scene, "gpu_generic", &generic);
    vorn_register_shader(scene, "vorn_composite", &composite);
    vorn_register_shader(scene, "gpu_glass", &glass);
}
