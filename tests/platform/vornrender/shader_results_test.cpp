// Calls of linked shaders: results of every size through the core's result buffer, per-hit
// parameter values read from links, and array parameters the instance owns at release.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::Session;

// Writes a result of `Bytes` bytes, each 0x3f (floats of 0.75), whatever the caller gave it.
template <int Bytes>
class Writer : public vornShader {
public:
    int evaluate(vornColor& out, vornRay&) override {
        std::memset(static_cast<void*>(&out), 0x3f, Bytes);
        reinterpret_cast<float*>(&out)[0] = 0.25f;
        return 1;
    }
};

// Reads its "amount" (float) and "tint" (colour) per hit; holds an array it may grow itself.
class Reader : public vornShader {
public:
    float amount = 2.0f;
    vornColor tint{0.1f, 0.2f, 0.3f};
    vornArray_storage weights{};
    vornArray_storage names{};
};

constexpr vornParameter_info kReaderTable[] = {
    {VORN_TYPE_FLOAT, "amount", "-varying-"},
    {VORN_TYPE_COLOR, "tint", "-varying-"},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "weights", ""},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "names", ""},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kReaderTable, 0, Reader, amount)
VORN_STATIC_ASSERT_PARAMETER(kReaderTable, 1, Reader, tint)
VORN_STATIC_ASSERT_PARAMETER(kReaderTable, 2, Reader, weights)
VORN_STATIC_ASSERT_PARAMETER(kReaderTable, 3, Reader, names)

template <class T>
class Installer : public vornInstaller_shader<T> {
public:
    Installer(const vornParameter_info* table, int result)
        : vornInstaller_shader<T>(table), result_(result) {}
    int return_type() const override { return result_; }

private:
    int result_;
};

constexpr vornParameter_info kNoParameters[] = {{}};

float fill() {
    float f;
    std::memset(&f, 0x3f, sizeof f);
    return f;
}

void registerAll(vornScene* scene) {
    static const Installer<Writer<16>> rgba(kNoParameters, VORN_TYPE_COLOR_ALPHA);
    static const Installer<Writer<112>> mapping(kNoParameters, VORN_TYPE_TEXTURE_MAPPING);
    static const Installer<Writer<4>> single(kNoParameters, VORN_TYPE_FLOAT);
    static const Installer<Reader> reader(kReaderTable, VORN_TYPE_COLOR);
    vorn_register_shader(scene, "rgba_writer", &rgba);
    vorn_register_shader(scene, "mapping_writer", &mapping);
    vorn_register_shader(scene, "float_writer", &single);
    vorn_register_shader(scene, "reader", &reader);
}

vornShader* make(vornScene_api& api, vornScene* scene, const char* type) {
    const int id = api.shader_new(type);
    api.shader_end();
    return vorn_shader_from_id(scene, id);
}

TEST(ShaderResults, CallerGetsItsShareOfEveryResultSize) {
    Session s;
    registerAll(s.scene());
    vornRay ray;
    struct Guarded {
        vornColor colour;
        unsigned char after[116];
    };
    for (const char* type : {"rgba_writer", "mapping_writer"}) {
        vornShader* shader = make(s.api(), s.scene(), type);
        ASSERT_NE(shader, nullptr);
        Guarded g{};
        EXPECT_EQ(vorn_call_shader(&ray, shader, &g.colour), 1) << type;
        EXPECT_EQ(g.colour.r, 0.25f) << type;
        for (unsigned char b : g.after) ASSERT_EQ(b, 0) << type;
    }
    // A caller of a larger result gets all of it.
    vornShader* mapping = make(s.api(), s.scene(), "mapping_writer");
    vornTex_area area;
    area.flags = VORN_TEX_AREA_WANT_DERIVATIVES;
    EXPECT_EQ(vorn_call_shader_result(&area, VORN_TYPE_TEXTURE_MAPPING, ray, mapping), 1);
    EXPECT_EQ(area.u, 0.25f);
    EXPECT_EQ(area.B.z, fill());
    EXPECT_EQ(vorn_call_shader_result(nullptr, VORN_TYPE_COLOR, ray, nullptr), 0);
}

TEST(ShaderResults, VaryingParametersComeFromTheLinkWithoutWritingTheInstance) {
    Session s;
    registerAll(s.scene());
    vornScene_api& api = s.api();
    auto* reader = static_cast<Reader*>(make(api, s.scene(), "reader"));
    ASSERT_NE(reader, nullptr);
    vornRay ray;
    float amount = -1.0f;
    vornColor tint;
    EXPECT_FALSE(vorn_shader_parameter_varying(reader, 0, ray, &amount));
    EXPECT_EQ(amount, 2.0f);

    const float f = fill();
    const struct {
        const char* linked;
        bool read;
        float amount;
        vornColor tint;
    } cases[] = {
        {"rgba_writer", true, 0.25f, {0.25f, f, f}},           // first components
        {"float_writer", true, 0.25f, {0.25f, 0.25f, 0.25f}},  // a float fills every channel
        // A texture mapping's record is no number and no colour: the stored values.
        {"mapping_writer", false, 2.0f, {0.1f, 0.2f, 0.3f}},
    };
    for (const auto& c : cases) {
        vornShader* sub = make(api, s.scene(), c.linked);
        ASSERT_TRUE(vorn_set_subshader(reader, 0, sub));
        ASSERT_TRUE(vorn_set_subshader(reader, 1, sub));
        EXPECT_EQ(vorn_shader_parameter_varying(reader, 0, ray, &amount), c.read) << c.linked;
        EXPECT_EQ(vorn_shader_parameter_varying(reader, 1, ray, &tint), c.read) << c.linked;
        EXPECT_EQ(amount, c.amount) << c.linked;
        EXPECT_EQ(tint, c.tint) << c.linked;
        EXPECT_EQ(reader->amount, 2.0f);
        EXPECT_EQ(reader->tint, vornColor(0.1f, 0.2f, 0.3f));
    }
    vorn_clear_subshader(reader, 1);
    EXPECT_FALSE(vorn_shader_parameter_varying(reader, 1, ray, &tint));
    EXPECT_EQ(tint, vornColor(0.1f, 0.2f, 0.3f));
}

TEST(ShaderResults, ReleaseFreesTheArrayBlockTheInstanceHolds) {
    vorn_memory_debug(true);
    const long before = vorn_memory_live_blocks();
    {
        Session s;
        registerAll(s.scene());
        vornScene_api& api = s.api();
        const int id = api.shader_new("reader");
        const float w[2] = {1, 2};
        const vornPacked_array packed{w, 2};
        api.parameter("weights", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &packed);
        api.shader_end();
        auto* reader = static_cast<Reader*>(vorn_shader_from_id(s.scene(), id));
        ASSERT_NE(reader, nullptr);
        // The instance grows its array into a block of its own, as a texture does.
        auto* grown = static_cast<float*>(vorn_malloc(5 * sizeof(float)));
        std::memcpy(grown, reader->weights.data, 2 * sizeof(float));
        vorn_free(reader->weights.data);
        reader->weights = {grown, 5};
        // A clone holds a copy of its own.
        vornShader* clone = vorn_shader_clone(s.scene(), reader);
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(static_cast<Reader*>(clone)->weights.data, grown);
        EXPECT_EQ(static_cast<Reader*>(clone)->weights.count, 5);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), before);
    vorn_memory_debug(false);
}

TEST(ShaderResults, StringArraysAreCopiedDeep) {
    vorn_memory_debug(true);
    const long before = vorn_memory_live_blocks();
    {
        Session s;
        registerAll(s.scene());
        vornScene_api& api = s.api();
        const int id = api.shader_new("reader");
        std::string first = "bricks.png", second = "moss.exr";
        const char* texts[3] = {first.c_str(), nullptr, second.c_str()};
        const vornPacked_array packed{texts, 3};
        api.parameter("names", VORN_TYPE_ARRAY | VORN_TYPE_STRING, &packed);
        api.shader_end();
        first.assign(first.size(), 'x');
        second.assign(second.size(), 'y');
        auto* reader = static_cast<Reader*>(vorn_shader_from_id(s.scene(), id));
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->names.count, 3);
        const auto* held = static_cast<const char* const*>(reader->names.data);
        EXPECT_STREQ(held[0], "bricks.png");
        EXPECT_EQ(held[1], nullptr);
        EXPECT_STREQ(held[2], "moss.exr");

        vornShader* clone = vorn_shader_clone(s.scene(), reader);
        ASSERT_NE(clone, nullptr);
        const auto* copied = static_cast<const char* const*>(static_cast<Reader*>(clone)->names.data);
        EXPECT_NE(copied[0], held[0]);
        EXPECT_STREQ(copied[2], "moss.exr");
        // Replacing the value by a part of itself keeps the texts readable.
        const vornPacked_array own{held + 2, 1};
        ASSERT_TRUE(vorn_shader_parameter_array_set(reader, 3, own.data, own.count));
        EXPECT_STREQ(static_cast<const char* const*>(reader->names.data)[0], "moss.exr");
    }
    EXPECT_EQ(vorn_memory_live_blocks(), before);
    vorn_memory_debug(false);
}

}  // namespace

namespace {

// The scene's error record keeps what each report names.
TEST(ErrorRecord, ReportsAreRecordedInOrder) {
    vorn_test::Session s;
    vornError_info* errors = vorn_get_error_info(s.scene());
    ASSERT_NE(errors, nullptr);
    const uint64_t before = errors->changes;
    int dummy = 0;
    auto* shader = reinterpret_cast<vornShader*>(&dummy);
    errors->missing_uv(7, 3);
    errors->no_gpu_program(4, shader);
    errors->set_context(2, "fur rug", shader);
    errors->unsupported_geometry(12, "volume");
    EXPECT_EQ(errors->changes, before + 4);
    ASSERT_EQ(errors->missing_uvs.size(), 1u);
    EXPECT_EQ(errors->missing_uvs[0], std::make_pair(7, 3));
    ASSERT_EQ(errors->shaders_without_program.size(), 1u);
    EXPECT_EQ(errors->shaders_without_program[0].second, shader);
    ASSERT_EQ(errors->contexts.size(), 1u);
    EXPECT_EQ(errors->contexts[0].object_name, "fur rug");
    ASSERT_EQ(errors->unsupported_geometries.size(), 1u);
    EXPECT_EQ(errors->unsupported_geometries[0].second, "volume");
}

}  // namespace

namespace {

// A shader object made outside the core, after bytes that would read as a node pointer.
class Counting : public vornShader {
public:
    int inits = 0, exits = 0;
    int init(vornRay&) override { return ++inits; }
    void exit(vornRay*) override { ++exits; }
};
struct ForeignShader {
    unsigned char before[16];
    Counting shader;
};

}  // namespace

TEST(ShaderCalls, AShaderTheCoreDidNotMakeIsCalledDirectly) {
    ForeignShader f;
    std::memset(f.before, 0x5a, sizeof f.before);
    vornRay ray;
    EXPECT_EQ(vorn_call_init_shader(&ray, &f.shader), 1);
    EXPECT_EQ(vorn_call_init_shader(&ray, &f.shader), 2);
    vorn_call_exit_shader(nullptr, &f.shader);
    EXPECT_EQ(f.shader.exits, 1);
    EXPECT_EQ(vorn_call_init_shader(nullptr, &f.shader), 0);
    EXPECT_EQ(vorn_call_init_shader(&ray, nullptr), 0);
}
