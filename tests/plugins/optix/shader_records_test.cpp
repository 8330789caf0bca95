// Shader conversion: the generic record, shader references, sub-shaders, the empty material and
// the guards against cycles and oversized blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "gpu_records_support.h"
#include "vorn/rt_api.h"

namespace {

using namespace optix_test;

// Sets a shader-typed parameter after the shader's definition ended.
void setLink(vornShader* shader, const char* name, vornShader* target) {
    int offset = 0;
    ASSERT_TRUE(vorn_shader_parameter_data(shader, vorn_shader_parameter_find(shader, name), nullptr, nullptr,
                                           &offset));
    std::memcpy(reinterpret_cast<char*>(shader) + offset, &target, sizeof target);
}

TEST(GpuShaderRecords, GenericRecordWithoutSubShaders) {
    Conversion c;
    const int32_t program = c.programs.add("gpu_test", 0);
    vornShader* s = c.shader("gpu_test");
    std::vector<unsigned char> block(20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i + 1);
    answers()[s].block = block;
    const uint32_t id = c.material("m", s);
    vorn_test::MessageCapture capture;
    c.table.load(c.scene());
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    ASSERT_EQ(r.size(), 48u);
    EXPECT_EQ(at<int32_t>(r, 0), program);
    EXPECT_EQ(at<uint32_t>(r, 4), 0u);
    EXPECT_EQ(at<uint32_t>(r, 8), 0x10u);  // a material program
    EXPECT_EQ(at<int32_t>(r, 12), 0);
    EXPECT_EQ(std::memcmp(r.data() + 16, block.data(), block.size()), 0);
    EXPECT_EQ(capture.count_containing("Setting sub shader pointer"), 0);  // the null link stays null
    EXPECT_EQ(at<uint64_t>(r, 16), at<uint64_t>(block, 0));
}

TEST(GpuShaderRecords, SubShaderTableAndLayout) {
    Conversion c;
    const int32_t program = c.programs.add("gpu_test", 1);
    c.programs.add("gpu_other", 1);
    vornShader* a = c.shader("gpu_other");
    vornShader* b = c.shader("gpu_other");
    vornShader* s = c.shader("gpu_test", [&](vornScene_api& api) {
        api.parameter("diffuse", VORN_TYPE_SHADER_REF, &a);
        api.parameter("roughness", VORN_TYPE_SHADER_REF, &b);
    });
    answers()[s].block.assign(40, 7);
    c.material("first", c.shader("gpu_other"));
    const uint32_t id = c.material("m", s);
    c.table.load(c.scene());
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    ASSERT_EQ(r.size(), 96u);
    EXPECT_EQ(at<int32_t>(r, 0), program);
    EXPECT_EQ(at<uint32_t>(r, 4), 2u | (48u << 16));
    EXPECT_EQ(at<uint32_t>(r, 8), 0u);  // a texture program
    EXPECT_EQ(at<int32_t>(r, 12), 1);   // its slot
    // Entries: the sub-shaders' records and their slot types minus 8 (colour: 1 x 16 + 8).
    EXPECT_EQ(at<int32_t>(r, 24), VORN_TYPE_COLOR * 16);
    EXPECT_EQ(at<int32_t>(r, 40), VORN_TYPE_FLOAT * 16);
    for (size_t e : {16u, 32u}) {
        const std::vector<unsigned char> sub = readBack(at<uint64_t>(r, e));
        ASSERT_FALSE(sub.empty()) << e;
        EXPECT_EQ(at<int32_t>(sub, 12), -1);  // a referenced shader's record
    }
    EXPECT_EQ(r[48], 7);
}

TEST(GpuShaderRecords, ShaderReferencesBecomeDevicePointers) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    const int32_t other = c.programs.add("gpu_other", 1);
    vornShader* linked = c.shader("gpu_other");
    vornShader* s = c.shader(
        "gpu_test", [&](vornScene_api& api) { api.parameter("link", VORN_TYPE_SHADER_REF, &linked); });
    answers()[s].block.assign(16, 0);
    const uint32_t id = c.material("m", s);
    vorn_test::MessageCapture capture;
    c.table.load(c.scene());
    EXPECT_EQ(capture.count("Setting sub shader pointer link at 0\n"), 1);
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    const std::vector<unsigned char> sub = readBack(at<uint64_t>(r, 16));
    ASSERT_FALSE(sub.empty());
    EXPECT_EQ(at<int32_t>(sub, 0), other);
}

TEST(GpuShaderRecords, ShadersWithoutProgramsBecomeTheEmptyMaterial) {
    Conversion c;
    c.programs.textureNames.insert("gpu_rgba");
    vornShader* plain = c.shader("no_program");
    vornShader* texture = c.shader("gpu_rgba");
    vornShader* edge = c.shader("edgeshader_disabled");
    const uint32_t a = c.material("a", plain), b = c.material("b", texture), e = c.material("e", edge);
    vorn_test::MessageCapture capture;
    c.table.load(c.scene());
    EXPECT_EQ(
        capture.count("No shader available for \"no_program\" - using empty material\n", VORN_MSG_WARNING),
        1);
    EXPECT_EQ(capture.count("No shader available for \"gpu_rgba\" - using empty material\n"), 1);
    EXPECT_EQ(capture.count_containing("edgeshader_disabled"), 0);
    const auto& reported = vorn_get_error_info(c.scene())->shaders_without_program;
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].first, static_cast<int32_t>(a));
    EXPECT_EQ(reported[0].second, plain);
    struct Case {
        uint32_t id;
        const char* program;
        int32_t slot;
    } cases[] = {{a, "empty", 0}, {b, "empty_texture", 1}, {e, "empty", 2}};
    for (const Case& k : cases) {
        const std::vector<unsigned char> r = readBack(c.table.recordOf(k.id));
        ASSERT_EQ(r.size(), 36u) << k.slot;
        EXPECT_EQ(at<int32_t>(r, 0), c.programs.of(k.program));
        EXPECT_EQ(at<int32_t>(r, 12), k.slot);
        EXPECT_EQ(at<float>(r, 16), 1.0f);
        EXPECT_EQ(at<float>(r, 24), 1.0f);
        EXPECT_EQ(at<float>(r, 20), 0.0f);
    }
}

TEST(GpuShaderRecords, SuppliedProgramsAreCompiledUnderTheShadersName) {
    Conversion c;
    vornShader* s = c.shader("gpu_test");
    answers()[s] =
        blockAnswer(std::vector<unsigned char>(16, 0), VORN_GPU_PARAMETERS_MATERIAL, "program text");
    const uint32_t id = c.material("m", s);
    c.table.load(c.scene());
    EXPECT_EQ(c.programs.compiled, std::vector<std::string>{"gpu_test"});
    EXPECT_EQ(c.programs.kinds.at(c.programs.of("gpu_test")), 0);
    EXPECT_EQ(at<int32_t>(readBack(c.table.recordOf(id)), 0), c.programs.of("gpu_test"));

    Conversion failing;
    failing.programs.compileSucceeds = false;
    vornShader* t = failing.shader("gpu_test");
    answers()[t] = blockAnswer(std::vector<unsigned char>(16, 0), 0, "program text");
    const uint32_t tid = failing.material("m", t);
    vorn_test::MessageCapture capture;
    failing.table.load(failing.scene());
    EXPECT_EQ(capture.count("Failed compiling GPU shader gpu_test\n"), 1);
    EXPECT_EQ(readBack(failing.table.recordOf(tid)).size(), 36u);
}

TEST(GpuShaderRecords, TextureSubShaderInASlotWithoutTextureValue) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    c.programs.add("gpu_rgba", 1);
    vornShader* rgba = c.shader("gpu_rgba");
    vornShader* s = c.shader("gpu_test", [&](vornScene_api& api) {
        api.parameter("texture", VORN_TYPE_SHADER_REF, &rgba);  // a text slot
        api.parameter("diffuse", VORN_TYPE_SHADER_REF, &rgba);  // a colour slot: fine
    });
    answers()[s].block.assign(16, 0);
    const uint32_t id = c.material("painted", s);
    vorn_test::MessageCapture capture;
    c.table.load(c.scene());
    EXPECT_EQ(capture.count("Material 'painted' have invalid subshader for shader 'gpu_test'! Skipping...\n"),
              1);
    const std::vector<unsigned char> r = readBack(c.table.recordOf(id));
    ASSERT_EQ(r.size(), 16u + 32u + 16u);
    const std::vector<unsigned char> first = readBack(at<uint64_t>(r, 16));  // "diffuse" comes first
    const std::vector<unsigned char> second = readBack(at<uint64_t>(r, 32));
    EXPECT_EQ(at<int32_t>(first, 0), c.programs.of("gpu_rgba"));
    ASSERT_EQ(second.size(), 36u);
    EXPECT_EQ(at<int32_t>(second, 0), c.programs.of("empty_texture"));
    EXPECT_EQ(at<float>(second, 16), 1.0f);
}

TEST(GpuShaderRecords, CyclesAndDeepGraphsBecomeTheEmptyMaterial) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    vornShader* a = c.shader("gpu_test");
    vornShader* b = c.shader("gpu_test");
    setLink(a, "link", b);
    setLink(b, "link", a);
    answers()[a].block.assign(16, 0);
    answers()[b].block.assign(16, 0);
    const uint32_t id = c.material("loop", a);
    // A chain deeper than the limit.
    std::vector<vornShader*> chain;
    for (int i = 0; i < 70; ++i) chain.push_back(c.shader("gpu_test"));
    for (size_t i = 0; i + 1 < chain.size(); ++i) setLink(chain[i], "link", chain[i + 1]);
    const uint32_t deep = c.material("deep", chain[0]);
    vorn_test::MessageCapture capture;
    c.table.load(c.scene());
    EXPECT_EQ(
        capture.count("Shader graph of material loop refers to itself or nests too deeply - using empty "
                      "material\n",
                      VORN_MSG_CRITICAL),
        1);
    EXPECT_EQ(capture.count_containing("Shader graph of material deep"), 1);
    // a -> b -> (a again: empty).
    const std::vector<unsigned char> ra = readBack(c.table.recordOf(id));
    const std::vector<unsigned char> rb = readBack(at<uint64_t>(ra, 16));
    const std::vector<unsigned char> again = readBack(at<uint64_t>(rb, 16));
    EXPECT_EQ(again.size(), 36u);
    EXPECT_EQ(at<int32_t>(again, 0), c.programs.of("empty"));
    EXPECT_NE(c.table.recordOf(deep), 0u);
}

TEST(GpuShaderRecords, OversizedBlocksCannotBeDescribed) {
    Conversion c;
    c.programs.add("gpu_test", 0);
    vornShader* s = c.shader("gpu_test");
    answers()[s].block.assign(65536, 0);
    const uint32_t id = c.material("huge", s);
    vorn_test::MessageCapture capture;
    c.table.load(c.scene());
    EXPECT_EQ(capture.count_containing("too large (65536 bytes)"), 1);
    EXPECT_EQ(readBack(c.table.recordOf(id)).size(), 36u);
}

}  // namespace
