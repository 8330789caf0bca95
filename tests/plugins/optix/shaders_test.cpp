// The shader registry: the built-in name table, lazy compiles, callables per kind, stack sizes,
// supplied modules, failures, callable records, and the embedded modules themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "optix_context.h"
#include "shader_test_support.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

static_assert(VORN_OPTIX_ABI == 60);

namespace {

using shader_test::ShaderSim;

// The inflated text of the built-in module serving a name.
std::string builtinText(const char* name) {
    size_t count = 0;
    const vornOptix_shader_row* rows = vornOptix_shader_rows(&count);
    for (size_t i = 0; i < count; ++i)
        for (uint32_t k = 0; rows[i].kind >= 0 && k < rows[i].name_count; ++k)
            if (std::strcmp(rows[i].names[k], name) == 0) return shader_test::inflateRow(rows[i]);
    ADD_FAILURE() << "no module serves " << name;
    return {};
}

const char* const kFallbacks[] = {
    "vorn_brushed",          "vorn_weave",           "edgeshader_disabled", "vorn_carbon",
    "vorn_lattice_circular", "vorn_lattice_polygon", "vorn_ray_mask"};

TEST(GpuShaders, EmbeddedModulesAreSlotsOfInflatablePtx) {
    const shader_test::TableCounts c = shader_test::checkEmbeddedRows("7.8");
    EXPECT_EQ(c.modules, 60u);
    EXPECT_EQ(c.names, 78u);
    EXPECT_EQ(c.fallbacks, 7u);
    EXPECT_EQ(c.kinds[0], 39u);
    EXPECT_EQ(c.kinds[1], 16u);
    EXPECT_EQ(c.kinds[2], 5u);
}

TEST(GpuShaders, RegistrationCompilesNothing) {
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    EXPECT_EQ(s.shaders.record_count(), 60u);
    EXPECT_EQ(s.shaders.name_count(), 78u);
    EXPECT_EQ(s.shaders.fallback_count(), 7u);
    EXPECT_EQ(s.compiles(), 0u);
    EXPECT_FALSE(s.shaders.dirty());
    for (const char* name : kFallbacks) {
        EXPECT_TRUE(s.shaders.is_texture_fallback(name)) << name;
        EXPECT_EQ(s.shaders.record_of(name), nullptr) << name;
    }
    for (const char* name :
         {"edgeshader_rgba_rgb", "edgeshader_rgba_rgb_animated", "edgeshader_rgba_float",
          "edgeshader_rgba_float_animated", "edgeshader_float_rgb", "edgeshader_float_rgb_animated",
          "edgeshader_float_rgba", "edgeshader_float_rgba_animated"}) {
        ASSERT_NE(s.shaders.record_of(name), nullptr) << name;
        EXPECT_EQ(s.shaders.record_of(name)->kind, 1) << name;
        EXPECT_FALSE(s.shaders.is_texture_fallback(name)) << name;
    }
    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"empty", 0},         {"vorn_scattering_medium", 0}, {"vorn_mesh_light", 0},
                 {"empty_texture", 1}, {"texture_bumpmap_normal", 1}, {"heterogeneous_medium", 2},
                 {"vorn_cutaway", 0},  {"vorn_painting", 1},          {"glass_solid_medium", 2}};
    for (auto& k : kinds) {
        ASSERT_NE(s.shaders.record_of(k.name), nullptr) << k.name;
        EXPECT_EQ(s.shaders.record_of(k.name)->kind, k.kind) << k.name;
        EXPECT_EQ(s.shaders.record_of(k.name)->first, -1) << k.name;
    }
    EXPECT_FALSE(s.shaders.is_texture_fallback("vorn_plastic"));
    EXPECT_FALSE(s.shaders.is_texture_fallback(nullptr));
}

TEST(GpuShaders, NamesOfOneModuleShareItsCompile) {
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    vorn_test::MessageCapture capture;
    EXPECT_EQ(s.shaders.find_callables("vorn_plastic"), 0);
    EXPECT_EQ(s.shaders.find_callables("vorn_plastic_simple"), 0);
    EXPECT_EQ(s.compiles(), 1u);
    EXPECT_EQ(s.shaders.program_groups(false).size(), 5u);
    EXPECT_TRUE(s.shaders.dirty());
    s.shaders.program_groups(true);
    EXPECT_FALSE(s.shaders.dirty());
    // The next module's callables follow the first's.
    EXPECT_EQ(s.shaders.find_callables("texture_rgba"), 5);
    EXPECT_EQ(s.shaders.find_callables("texture2_rgb"), 5);
    EXPECT_EQ(s.compiles(), 2u);
    EXPECT_TRUE(s.shaders.dirty());
    EXPECT_EQ(s.shaders.module_kind(0), 0);
    EXPECT_EQ(s.shaders.module_kind(5), 1);
    EXPECT_EQ(s.shaders.module_kind(3), 1);   // no module starts there
    EXPECT_EQ(s.shaders.module_kind(-1), 1);  // never a module not yet compiled
    EXPECT_EQ(capture.messages().size(), 0u);
}

TEST(GpuShaders, NamesWithoutModuleAnswerMinusOneSilently) {
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    vorn_test::MessageCapture capture;
    for (const char* name : {"vorn_brushed", "edgeshader_disabled", "no_such_shader", ""})
        EXPECT_EQ(s.shaders.find_callables(name), -1) << name;
    EXPECT_EQ(s.shaders.find_callables(nullptr), -1);
    EXPECT_EQ(s.compiles(), 0u);
    EXPECT_EQ(capture.messages().size(), 0u);
}

TEST(GpuShaders, CallablesPerKindInTheirOrder) {
    const struct {
        const char* name;
        int kind;
        std::vector<std::string> entries;
        std::vector<unsigned> dss;  // the modules' stack notes
    } cases[] = {
        {"vorn_constant",
         0,
         {"__direct_callable__sample", "__direct_callable__eval", "__direct_callable__info",
          "__direct_callable__shadow", "__direct_callable__alpha"},
         {32, 48, 16, 24, 8}},
        {"matcap",
         1,
         {"__direct_callable__shade", "__direct_callable__bump", "__direct_callable__info"},
         {40, 56, 16}},
        {"glass_medium",
         2,
         {"__direct_callable__sample", "__direct_callable__eval", "__direct_callable__shadow",
          "__direct_callable__transmittance"},
         {64, 40, 24, 72}},
    };
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    int expectedFirst = 0;
    for (auto& c : cases) {
        size_t n = 0;
        const char* const* names = vornOptix_shaders::callable_names(c.kind, &n);
        EXPECT_EQ(std::vector<std::string>(names, names + n), c.entries);
        const int first = s.shaders.find_callables(c.name);
        EXPECT_EQ(first, expectedFirst) << c.name;
        const auto& groups = s.shaders.program_groups(false);
        ASSERT_EQ(groups.size(), expectedFirst + c.entries.size()) << c.name;
        unsigned largest = 0;
        for (size_t k = 0; k < c.entries.size(); ++k) {
            EXPECT_EQ(s.entry(groups[first + k]), c.entries[k]) << c.name;
            EXPECT_EQ(s.dss(groups[first + k]), c.dss[k]) << c.name << " " << c.entries[k];
            largest = std::max(largest, c.dss[k]);
        }
        const OptixStackSizes sizes = s.shaders.stack_sizes(c.name);
        EXPECT_EQ(sizes.dssDC, largest) << c.name;
        EXPECT_EQ(sizes.cssRG + sizes.cssMS + sizes.cssCH + sizes.cssAH + sizes.cssIS + sizes.cssCC, 0u);
        expectedFirst += static_cast<int>(c.entries.size());
    }
    EXPECT_EQ(s.shaders.callable_count(), expectedFirst);

    // Another kind compiles, makes no groups, answers the current count and has no stack sizes.
    const std::string text = builtinText("empty");
    const std::vector<unsigned char> packed = shader_test::deflate(text);
    s.shaders.register_module({"odd_kind"}, packed.data(), static_cast<uint32_t>(text.size()), 7,
                              static_cast<uint32_t>(packed.size()));
    const size_t before = s.compiles();
    EXPECT_EQ(s.shaders.find_callables("odd_kind"), expectedFirst);
    EXPECT_EQ(s.compiles(), before + 1);
    EXPECT_EQ(s.shaders.program_groups(false).size(), static_cast<size_t>(expectedFirst));
    const OptixStackSizes zero{};
    const OptixStackSizes none = s.shaders.stack_sizes("odd_kind");
    EXPECT_EQ(std::memcmp(&none, &zero, sizeof(none)), 0);
    EXPECT_EQ(s.shaders.find_callables("vorn_diffuse"), expectedFirst);
    const OptixStackSizes never = s.shaders.stack_sizes("never_asked");
    EXPECT_EQ(std::memcmp(&never, &zero, sizeof(never)), 0);
}

TEST(GpuShaders, FailedCompileIsFinal) {
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    vorn_test::MessageCapture capture;
    s.library.fail("optixModuleCreateFromPTX", 1, OPTIX_ERROR_INVALID_PTX);
    EXPECT_EQ(s.shaders.find_callables("vorn_metal"), -1);
    EXPECT_EQ(capture.count("Failed: Compile -> COMPILE ERROR: failure made for the test\n"), 1);
    EXPECT_EQ(capture.count("Cannot find shader \"vorn_metal\"\n"), 1);
    EXPECT_EQ(s.shaders.record_of("vorn_metal")->first, -2);
    s.status = 1;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s.shaders.find_callables("vorn_metal"), -1);
    EXPECT_EQ(capture.count("Cannot find shader \"vorn_metal\"\n"), 3);
    EXPECT_EQ(capture.count_containing("Failed: Compile"), 1);
    EXPECT_EQ(s.compiles(), 1u);
    EXPECT_EQ(s.shaders.find_callables("vorn_fuzz"), 0);  // the others are unaffected
}

TEST(GpuShaders, FailedProgramGroupLeavesNoGroupsBehind) {
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    ASSERT_EQ(s.shaders.find_callables("empty"), 0);
    vorn_test::MessageCapture capture;
    s.library.fail("optixProgramGroupCreate", 3, OPTIX_ERROR_INVALID_VALUE);
    EXPECT_EQ(s.shaders.find_callables("vorn_diffuse"), -1);
    EXPECT_EQ(capture.count(
                  "Failed: Program group create \"__direct_callable__info\" -> failure made for the test\n"),
              1);
    EXPECT_EQ(capture.count("Cannot find shader \"vorn_diffuse\"\n"), 1);
    EXPECT_EQ(s.shaders.program_groups(false).size(), 5u);
    EXPECT_EQ(s.shaders.callable_count(), 5);
    EXPECT_EQ(s.shaders.record_of("vorn_diffuse")->first, -1);
    s.status = 1;
    // Later modules get the indices they would have had, and the failed one compiles again.
    EXPECT_EQ(s.shaders.find_callables("matcap"), 5);
    EXPECT_EQ(s.shaders.find_callables("vorn_diffuse"), 8);
    EXPECT_EQ(s.compiles(), 4u);
    const auto& groups = s.shaders.program_groups(false);
    ASSERT_EQ(groups.size(), 13u);
    EXPECT_EQ(s.entry(groups[5]), "__direct_callable__shade");
    EXPECT_EQ(s.entry(groups[8]), "__direct_callable__sample");
}

TEST(GpuShaders, BuiltInModuleThatDoesNotInflateFailsToCompile) {
    const std::string text = builtinText("empty");
    const std::vector<unsigned char> packed = shader_test::deflate(text);
    std::vector<unsigned char> garbage(64);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<unsigned char>(i * 73 + 11);
    const auto size = static_cast<uint32_t>(text.size()), packedSize = static_cast<uint32_t>(packed.size());
    const struct {
        const char* name;
        const unsigned char* ptx;
        uint32_t length, packedSize;
        const char* extra;
    } cases[] = {
        {"garbage", garbage.data(), 64, 64, nullptr},
        {"cut_short", packed.data(), size, packedSize - 8, nullptr},  // inflation stops at the stored size
        {"too_long", packed.data(), size - 1, packedSize, "Insufficient buffer size for shader code (%u)\n"},
    };
    for (auto& c : cases) {
        ShaderSim s;
        vorn_test::MessageCapture capture;
        s.shaders.register_module({c.name}, c.ptx, c.length, 0, c.packedSize);
        EXPECT_EQ(s.shaders.find_callables(c.name), -1) << c.name;
        EXPECT_EQ(s.shaders.record_of(c.name)->first, -2) << c.name;
        EXPECT_EQ(capture.count("Failed: Compile -> the module's text does not inflate\n"), 1) << c.name;
        EXPECT_EQ(capture.count("Cannot find shader \"" + std::string(c.name) + "\"\n"), 1) << c.name;
        if (c.extra) {
            char line[128];
            std::snprintf(line, sizeof(line), c.extra, c.length);
            EXPECT_EQ(capture.count(line), 1) << c.name;
        } else {
            EXPECT_EQ(capture.count_containing("Insufficient buffer size"), 0) << c.name;
        }
        EXPECT_EQ(s.compiles(), 0u) << c.name;
        EXPECT_EQ(s.status, 1u) << c.name;
    }
}

TEST(GpuShaders, SuppliedModuleWinsOverTheBuiltInOne) {
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    ASSERT_EQ(s.shaders.find_callables("vorn_fuzz"), 0);
    const std::string text = builtinText("empty");
    const std::vector<unsigned char> packed = shader_test::deflate(text);
    vorn_test::Session session;
    s.shaders.set_supplied_expected(4);
    ASSERT_TRUE(s.shaders.compile_supplied_module(session.scene(), {"vorn_metal", "plugin_metal"},
                                                  packed.data(), static_cast<uint32_t>(text.size()), 0));
    EXPECT_FLOAT_EQ(vorn_progress_get(session.scene()), 0.25f);
    EXPECT_EQ(s.shaders.find_callables("vorn_metal"), 5);
    EXPECT_EQ(s.shaders.find_callables("plugin_metal"), 5);
    EXPECT_EQ(s.shaders.record_of("vorn_metal")->first, -1);  // never compiled
    EXPECT_EQ(s.compiles(), 2u);
    EXPECT_EQ(s.shaders.stack_sizes("plugin_metal").dssDC, 48u);
    EXPECT_EQ(s.shaders.module_kind(5), 1);  // a supplied module has no built-in record
    EXPECT_EQ(s.shaders.module_kind(0), 0);
    EXPECT_EQ(s.shaders.supplied_count(), 1);
    EXPECT_EQ(s.shaders.callable_count(), 10);
    // What the resource store sees through the program manager: the supplied module's kind, and a
    // texture module compiled under a shader's name.
    vornOptix_programs& manager = s.shaders;
    EXPECT_EQ(manager.program_kind(5), 0);
    EXPECT_FALSE(manager.is_texture_program("plugin_metal"));
    const std::string wood = builtinText("matcap");
    const std::vector<unsigned char> woodPacked = shader_test::deflate(wood);
    ASSERT_TRUE(manager.compile_program(session.scene(), "plugin_wood", woodPacked.data(),
                                        static_cast<uint32_t>(wood.size()), 1));
    EXPECT_EQ(manager.program_kind(manager.find("plugin_wood")), 1);
    EXPECT_TRUE(manager.is_texture_program("plugin_wood"));
    EXPECT_FALSE(manager.compile_program(session.scene(), nullptr, packed.data(), 4, 0));
}

TEST(GpuShaders, SuppliedPlainTextCompilesAtItsLength) {
    ShaderSim s;
    const std::string text = builtinText("matcap");
    std::string bytes = text + "garbage that is no part of the text";  // no zero at the end
    ASSERT_TRUE(s.shaders.compile_supplied_module(nullptr, {"plain"}, bytes.data(),
                                                  static_cast<uint32_t>(text.size()), 1));
    EXPECT_EQ(s.shaders.find_callables("plain"), 0);
    EXPECT_EQ(s.shaders.program_groups(false).size(), 3u);
    EXPECT_EQ(s.shaders.stack_sizes("plain").dssDC, 56u);
}

TEST(GpuShaders, LongTextInflatesIntoAHeapBufferThatIsNotKept) {
    ShaderSim s;
    const std::string small = builtinText("glass_medium");
    const std::vector<unsigned char> packedSmall = shader_test::deflate(small);
    ASSERT_TRUE(s.shaders.compile_supplied_module(nullptr, {"small"}, packedSmall.data(),
                                                  static_cast<uint32_t>(small.size()), 2));
    EXPECT_GT(s.shaders.kept_text_bytes(), small.size());
    std::string big = small;
    while (big.size() <= (3u << 19)) big += "// padding that makes the module text longer than a mebibyte\n";
    const std::vector<unsigned char> packed = shader_test::deflate(big);
    ASSERT_TRUE(s.shaders.compile_supplied_module(nullptr, {"big"}, packed.data(),
                                                  static_cast<uint32_t>(big.size()), 2,
                                                  static_cast<uint32_t>(packed.size())));
    EXPECT_EQ(s.shaders.find_callables("big"), 4);
    EXPECT_EQ(s.shaders.program_groups(false).size(), 8u);
    EXPECT_LE(s.shaders.kept_text_bytes(), vornOptix_shaders::kKeptTextBytes + 1);
}

TEST(GpuShaders, SuppliedModuleFailures) {
    const std::string incomplete =
        ".version 7.8\n.target sm_52\n.address_size 64\n"
        ".visible .func __direct_callable__sample(\n\t.param .b64 p0\n)\n{\n\tret;\n}\n";
    const struct {
        const char* failCall;
        std::string text;
        const char* message;
    } cases[] = {
        {"optixModuleCreateFromPTX", builtinText("empty"),
         "Failed: Compile \"mine\" -> COMPILE ERROR: failure made for the test\n"},
        {nullptr, incomplete, "Shader \"mine\" is incomplete\n"},
    };
    for (auto& c : cases) {
        ShaderSim s;
        vorn_test::MessageCapture capture;
        if (c.failCall) s.library.fail(c.failCall, 1, OPTIX_ERROR_INVALID_PTX);
        EXPECT_FALSE(s.shaders.compile_supplied_module(nullptr, {"mine", "other"}, c.text.data(),
                                                       static_cast<uint32_t>(c.text.size()), 0));
        EXPECT_EQ(capture.count(c.message), 1) << c.message;
        s.status = 1;
        EXPECT_EQ(s.shaders.find_callables("mine"), -1);
        EXPECT_EQ(s.shaders.find_callables("other"), -1);
        EXPECT_EQ(s.shaders.program_groups(false).size(), 0u);
        EXPECT_EQ(s.shaders.callable_count(), 0);
        EXPECT_EQ(s.shaders.supplied_count(), 0);
    }
}

TEST(GpuShaders, CallableRecordsOnePerGroup) {
    ShaderSim s;
    s.shaders.register_builtin_modules(nullptr);
    OptixShaderBindingTable sbt{};
    sbt.callablesRecordBase = 1;  // overwritten even without groups
    sbt.callablesRecordCount = 9;
    s.shaders.build_callable_records(sbt);
    EXPECT_EQ(sbt.callablesRecordBase, 0u);
    EXPECT_EQ(sbt.callablesRecordCount, 0u);
    EXPECT_EQ(sbt.callablesRecordStrideInBytes, 48u);

    ASSERT_EQ(s.shaders.find_callables("vorn_plastic"), 0);
    ASSERT_EQ(s.shaders.find_callables("matcap"), 5);
    const size_t mallocs = cuda_sim::callCount("cudaMalloc");
    s.shaders.build_callable_records(sbt);
    ASSERT_NE(sbt.callablesRecordBase, 0u);
    EXPECT_EQ(sbt.callablesRecordCount, 8u);
    EXPECT_EQ(sbt.callablesRecordStrideInBytes, 48u);
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), mallocs + 1);
    EXPECT_EQ(s.memory.reserved, std::vector<uint64_t>{8 * 48});
    std::vector<unsigned char> bytes(8 * 48);
    ASSERT_EQ(cudaMemcpy(bytes.data(), reinterpret_cast<void*>(sbt.callablesRecordBase), bytes.size(),
                         cudaMemcpyDeviceToHost),
              cudaSuccess);
    auto header = s.library.get<optixSimHeaderGroup_t>("optixSimHeaderGroup");
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(header(bytes.data() + i * 48), s.shaders.program_groups(false)[i]) << i;
        for (size_t b = 32; b < 48; ++b) EXPECT_EQ(bytes[i * 48 + b], 0) << i;
    }
    // The same number of groups keeps the block; another module makes a new one.
    const CUdeviceptr base = sbt.callablesRecordBase;
    OptixShaderBindingTable again{};
    s.shaders.fill_callables(again);  // the program manager's face
    EXPECT_EQ(again.callablesRecordBase, base);
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), mallocs + 1);
    ASSERT_EQ(s.shaders.find_callables("glass_medium"), 8);
    s.shaders.build_callable_records(sbt);
    EXPECT_EQ(sbt.callablesRecordCount, 12u);
    EXPECT_EQ(cuda_sim::callCount("cudaMalloc"), mallocs + 2);
    EXPECT_EQ(s.shaders.callable_records().size, 12u * 48);
    EXPECT_EQ(s.memory.reserved.size(), 2u);

    s.shaders.destroy_program_groups();
    s.shaders.build_callable_records(sbt);
    EXPECT_EQ(sbt.callablesRecordBase, 0u);
    EXPECT_EQ(sbt.callablesRecordCount, 0u);
    EXPECT_EQ(s.shaders.find_callables("vorn_plastic"), 0);  // compiled anew after the groups went
}

// Through the back end's own set-up: the plug-in's embedded bytes, real zlib, the simulated OptiX
// library and the device layer's CPU device.
TEST(GpuShaders, ContextCompilesPlasticFromItsEmbeddedModule) {
    optix_test::SimDevices devices{{{"Sim A", 1000 * optix_test::MB}}};
    vorn_optix_test::setLibrary(optix_test::simLibraryPath().c_str());
    optix_test::OptixSim library;
    vornOptix context(0, -1);
    context.init(nullptr);
    ASSERT_EQ(context.status(), 1u);
    vornOptix_shaders* shaders = context.shaders();
    ASSERT_NE(shaders, nullptr);
    EXPECT_EQ(context.programs(), shaders);
    EXPECT_EQ(shaders->record_count(), 60u);
    const size_t before = library.count("optixModuleCreateFromPTX");
    EXPECT_EQ(context.programs()->find("vorn_plastic"), 0);
    EXPECT_EQ(library.count("optixModuleCreateFromPTX"), before + 1);
    ASSERT_EQ(shaders->modules().size(), 1u);
    const OptixModule module = shaders->modules()[0];
    auto entryOf = library.get<optixSimModuleEntry_t>("optixSimModuleEntry");
    auto groupEntry = library.get<optixSimGroupEntry_t>("optixSimGroupEntry");
    size_t n = 0;
    const char* const* names = vornOptix_shaders::callable_names(0, &n);
    ASSERT_EQ(shaders->program_groups(false).size(), n);
    OptixStackSizes expected{};
    for (size_t k = 0; k < n; ++k) {
        unsigned css = 0, dss = 0;
        ASSERT_TRUE(entryOf(module, names[k], &css, &dss)) << names[k];  // parsed from the inflated text
        EXPECT_STREQ(groupEntry(shaders->program_groups(false)[k]), names[k]);
        expected.dssDC = std::max(expected.dssDC, dss ? dss : css);
    }
    const OptixStackSizes got = context.programs()->stack_sizes("vorn_plastic");
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof(got)), 0);
    EXPECT_GT(got.dssDC, 0u);
    EXPECT_TRUE(context.programs()->changed());

    // The next pipeline takes the groups, and the tables carry their records.
    context.create_pipeline(nullptr);
    EXPECT_FALSE(context.programs()->changed());
    context.build_sbt();
    const OptixShaderBindingTable& t = context.sbt(vornOptix::kPathTracingSbt);
    EXPECT_EQ(t.callablesRecordCount, 5u);
    EXPECT_NE(t.callablesRecordBase, 0u);
    EXPECT_EQ(t.callablesRecordStrideInBytes, 48u);
    context.exit(nullptr);
    EXPECT_EQ(context.shaders(), nullptr);
    vorn_optix_test::setLibrary(nullptr);
}

}  // namespace
