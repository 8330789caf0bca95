#include "utilities/rgba_shader_test.h"

#include <cstdint>
#include <cstring>

#include "mapping/installer.h"
#include "vorn/messages.h"
#include "vorn/values.h"

namespace vorn::tex {

extern constexpr vornParameter_info kRgbaShaderTestParameters[] = {
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR_ALPHA, "shader", "-varyingonly--showsocket-"},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kRgbaShaderTestParameters, 0, RgbaShaderTest, shader)

namespace {

unsigned long long referenceNumber(const vornShader* s) {
    return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(s));
}

void printMarkers(const uint64_t* words) {
    for (int i = 0; i < 8; ++i)
        vorn_critical("data[%d] = %llX\n", i, static_cast<unsigned long long>(words[i]));
}

}  // namespace

int RgbaShaderTest::init(vornRay&) {
    vorn_critical("init: shader = %llX\n", referenceNumber(shader));
    initShader = shader;
    for (uint64_t& w : markerWords) w = kRgbaTestMarker;
    vorn_critical("---- Initializing data to ---\n");
    printMarkers(markerWords);
    return 1;
}

int RgbaShaderTest::evaluate(vornColor& out, vornRay& ray) {
    if (shader != initShader) {
        vorn_critical("shade: -------- Data is now ---------- \n");
        vorn_critical("shade: shader = %llX\n", referenceNumber(shader));
        printMarkers(markerWords);
    }
    if (shader) {
        vorn_call_shader_result(&out, VORN_TYPE_COLOR_ALPHA, ray, shader);
    } else {
        const vornColor_rgba white{1.0f, 1.0f, 1.0f, 1.0f};
        std::memcpy(static_cast<void*>(&out), &white, sizeof white);
    }
    return 1;
}

const vornInstaller* rgbaShaderTestInstaller() {
    static const TextureInstaller<RgbaShaderTest> installer(kRgbaShaderTestParameters, VORN_TYPE_COLOR_ALPHA,
                                                            kTextureFlags, 0x600);
    return &installer;
}

void registerRgbaShaderTest(vornScene* scene) {
    vorn_register_shader(scene, "vorn_rgba_shader_test", rgbaShaderTestInstaller());
}

}  // namespace vorn::tex
