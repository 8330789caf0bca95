// The plug-in's entry point: which shaders it registers, in which order, with which installers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_session.h"
#include "registration.h"
#include "vorn/installer.h"
#include "vorn/memory.h"

namespace {

using namespace dovuvuda_test;

// The vectors are compared as a whole, so a missing, extra or reordered entry fails the test. A
// new shader must be added to this list at its place in the registration table.
TEST(PluginEntry, RegistersTheFiveShadersInOrder) {
    size_t n = 0;
    const vorn::dovuvuda::ShaderRegistration* r = vorn::dovuvuda::shader_registrations(n);
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i) names.emplace_back(r[i].name);
    EXPECT_EQ(names, (std::vector<std::string>{"dayfact2", "cie2003_sky", "black_sky", "sun_light",
                                               "discretized_uniform_sky"}));
}

TEST(PluginEntry, LoadedPluginServesEveryShaderThroughTheCore) {
    Session s;
    ASSERT_TRUE(s.loaded);
    // One row per registered shader: the installer's flags and its number of parameters. Adding a
    // parameter to a shader means changing its count here.
    const struct {
        const char* name;
        unsigned flags;
        int parameters;
    } expected[] = {
        {"dayfact2", 133, 2},
        {"cie2003_sky", 0, 15},
        {"black_sky", 0, 0},
        {"sun_light", 1024, 3},
        {"discretized_uniform_sky", 0, 6},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const vornInstaller* installer = vorn_find_shader_installer(s.scene(), e.name);
        // An ASSERT ends the whole test, not just this round of the loop, so a missing installer
        // also leaves the later shaders unchecked. The trace names the shader that failed.
        ASSERT_NE(installer, nullptr);
        EXPECT_EQ(installer->flags(), e.flags);
        // Parameters start directly after one pointer at the head of the instance, so no other
        // member may come before them.
        EXPECT_EQ(installer->parameter_offset(), static_cast<int>(sizeof(void*)));
        EXPECT_EQ(vorn_parameter_count(installer->parameter_info()), e.parameters);
        // Every installer's build hands back the instance (the skies by their own override).
        void* memory = vorn_malloc_aligned(installer->instance_size(), 16);
        // The installer constructs in memory supplied by the caller, which must hold
        // instance_size() bytes. build() may not move the instance: it has to return the same
        // address.
        void* instance = installer->construct(s.scene(), memory);
        EXPECT_EQ(installer->build(s.scene(), instance), instance);
        // The object was constructed in place, so it is destroyed by an explicit destructor call
        // and its memory goes back through the aligned free. A delete would pair the wrong
        // allocator with it.
        static_cast<vornShader*>(instance)->~vornShader();
        vorn_free_aligned(memory);
    }
    // A shader without parameters or state of its own is just that one leading pointer, 8 bytes on
    // a 64-bit platform.
    EXPECT_EQ(vorn_find_shader_installer(s.scene(), "black_sky")->instance_size(), 8u);
}

TEST(PluginEntry, ParameterDefaults) {
    Session s;
    ASSERT_TRUE(s.loaded);
    // Only the first component of a default is compared. For the vectors and the matrix, the value
    // here is therefore that of element 0, and the other elements are not checked.
    const struct {
        const char* shader;
        const char* parameter;
        int type;
        double value;
    } cases[] = {
        {"cie2003_sky", "latitude", VORN_TYPE_FLOAT, -10.8},
        {"cie2003_sky", "longitude", VORN_TYPE_FLOAT, 56.0},
        {"cie2003_sky", "month", VORN_TYPE_INT, 8},
        {"cie2003_sky", "day", VORN_TYPE_INT, 8},
        {"cie2003_sky", "hour", VORN_TYPE_FLOAT, 20.15},
        {"cie2003_sky", "sky_type", VORN_TYPE_INT, 1},
        {"cie2003_sky", "illuminance", VORN_TYPE_FLOAT, 1.0},
        {"cie2003_sky", "transform", VORN_TYPE_MATRIX, 0},
        {"discretized_uniform_sky", "sky_division_scheme", VORN_TYPE_INT, 3},
        {"discretized_uniform_sky", "patch_index", VORN_TYPE_INT, -1},
        {"sun_light", "emittance", VORN_TYPE_FLOAT, 100000},
        {"sun_light", "direction", VORN_TYPE_VECTOR, 1},
        {"dayfact2", "up", VORN_TYPE_VECTOR, 0},
        {"dayfact2", "illuminance", VORN_TYPE_BOOL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " " + c.parameter);
        const vornInstaller* installer = vorn_find_shader_installer(s.scene(), c.shader);
        // A negative index means the name is unknown. The ASSERT stops the test before that index
        // could be used to fetch a record.
        const int index = vorn_parameter_find(installer, c.parameter);
        ASSERT_GE(index, 0);
        const vornParameter_info* p = vorn_parameter_record(installer, index);
        EXPECT_EQ(p->type, c.type);
        // The 1e-9 tolerance needs defaults kept in double precision: -10.8 rounded to a float is
        // already off by about 2e-7.
        EXPECT_NEAR(p->default_value.v[0], c.value, 1e-9);
    }
    // Descriptions are the shaders' own texts.
    const vornInstaller* sky = vorn_find_shader_installer(s.scene(), "discretized_uniform_sky");
    // The text is looked up by parameter name and compared character by character, so rewording
    // the description in the shader means changing it here too.
    EXPECT_STREQ(vorn_parameter_help(sky, "only_indirect"),
                 "Set luminance to 0 if bsdf is sampled with a ray with level 0");
}

}  // namespace
