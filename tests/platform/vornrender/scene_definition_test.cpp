// Scene definition: shader ids, installers and parameter storage, scene text, hierarchy, outputs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/output_driver.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;
namespace fs = std::filesystem;

namespace {

// ---- a measurement shader as the program registers it ----

constexpr vornParameter_info kWorkplaneTable[] = {
    {VORN_TYPE_BOOL, "indirect_illum_only", "ignore direct illuminance", {{0.0}}},
    {},
};

// The smallest shader the tests need: one bool parameter, and a yes to one query.
class Workplane : public vornShader_class<vornColor> {
public:
    // vorn_call_info_shader reports this answer as 1 or 0: 1 for the light query, 0 for a number
    // such as 4098.
    bool supports(int query) override { return query == VORN_QUERY_EMITS_LIGHT; }
    // Reflection is expected to report offset 8 and size 4 for this field, so putting another
    // field before it would break those checks.
    int32_t indirect_illum_only = 0;
};
// Ties table row 0 to its member. Rows are matched by position, so a new row or field must keep
// both orders alike.
VORN_STATIC_ASSERT_PARAMETER(kWorkplaneTable, 0, Workplane, indirect_illum_only)

class WorkplaneInstaller : public vornInstaller {
public:
    // Counts the call before answering, which lets a test see that the core asks for the size when
    // it creates shaders.
    size_t instance_size() const override {
        ++sizes;
        return sizeof(Workplane);
    }
    // Builds the shader in the memory the core supplies, so the installer neither allocates nor
    // owns it.
    void* construct(vornScene*, void* memory) const override {
        ++constructs;
        return new (memory) Workplane();
    }
    const vornParameter_info* parameter_info() const override { return kWorkplaneTable; }
    // An arbitrary value that the reflection test expects back unchanged from vorn_shader_flags.
    unsigned flags() const override { return 133; }
    // Mutable because the counting methods are const, and atomic because two threads create
    // shaders through the same installer in the id test.
    mutable std::atomic<int> sizes{0}, constructs{0};
};

// One installer serves the whole process. Initialisation of a function static is thread-safe, so
// both threads of the id test may arrive here first.
WorkplaneInstaller& workplane_installer() {
    static WorkplaneInstaller installer;
    return installer;
}

// ---- a shader with every parameter kind the program writes ----

constexpr vornParameter_info kProbeTable[] = {
    {VORN_TYPE_BOOL, "flag"},
    {VORN_TYPE_FLOAT, "value", "", {{1.5}}},
    {VORN_TYPE_VECTOR, "direction"},
    {VORN_TYPE_COLOR, "color"},
    {VORN_TYPE_MATRIX, "transform"},
    {VORN_TYPE_STRING, "obj"},
    {VORN_TYPE_SHADER_REF, "lens"},
    {VORN_TYPE_INT, "count"},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "list"},
    {},
};

// The fields stand in the same order as the rows of kProbeTable. The assertions below tie every
// second row, from 0 to 8, to its field, so a change to one order needs the same change in the
// other.
class Probe : public vornShader_class<vornColor> {
public:
    int32_t flag = 0;
    float value = 1.5f;
    vornVector direction;
    vornColor color;
    vornMatrix transform;
    // Must keep the text it was given even after the caller changes the source string; the
    // parameter test checks this.
    const char* obj = nullptr;
    vornShader* lens = nullptr;
    int32_t count = 0;
    // Starts as an empty array, a null pointer with count 0, and is filled from a packed array of
    // ints.
    vornArray_storage list{nullptr, 0};
};
VORN_STATIC_ASSERT_PARAMETER(kProbeTable, 0, Probe, flag)
VORN_STATIC_ASSERT_PARAMETER(kProbeTable, 2, Probe, direction)
VORN_STATIC_ASSERT_PARAMETER(kProbeTable, 4, Probe, transform)
VORN_STATIC_ASSERT_PARAMETER(kProbeTable, 6, Probe, lens)
VORN_STATIC_ASSERT_PARAMETER(kProbeTable, 8, Probe, list)

const vornInstaller* probe_installer() {
    // Static, so the pointer returned stays valid for every session. The same installer is
    // registered under more than one shader name.
    static const vornInstaller_shader<Probe> installer(kProbeTable);
    return &installer;
}

const vornInstaller* light_installer() {
    // Shares the probe's class and table and differs just in the light flag, so sun_light takes
    // the same parameters as the other shaders.
    static const vornInstaller_shader<Probe> installer(kProbeTable, VORN_INSTALLER_LIGHT);
    return &installer;
}

// Ids are unique across the whole process, not per session. Two sessions draw 10000 ids each at
// the same time, and a set of 20000 entries proves that none was handed out twice.
TEST(ShaderIds, TwoThreadsGetDistinctIdsAndSessionsNeverReuse) {
    constexpr int kPerThread = 10000;
    std::vector<int> a, b;
    // Each thread has its own session and its own vector, so the test needs no lock. What they
    // share is the installer and the source of ids.
    auto work = [](std::vector<int>& ids) {
        Session s;
        vorn_register_shader(s.scene(), "workplane_illuminance", &workplane_installer());
        ids.reserve(kPerThread);
        for (int i = 0; i < kPerThread; ++i) {
            ids.push_back(s.api().shader_new("workplane_illuminance"));
            s.api().shader_end();
        }
    };
    // std::thread copies its arguments, so std::ref is needed to fill the two outer vectors. They
    // are read after both joins.
    std::thread t1(work, std::ref(a)), t2(work, std::ref(b));
    t1.join();
    t2.join();
    std::set<int> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), size_t(2 * kPerThread));
    EXPECT_GE(*all.begin(), 1);

    Session later;
    vorn_register_shader(later.scene(), "workplane_illuminance", &workplane_installer());
    const int next = later.api().shader_new("workplane_illuminance");
    later.api().shader_end();
    EXPECT_EQ(all.count(next), 0u);
    // Stronger than being unused: a later session continues above the highest id of the sessions
    // that have already ended.
    EXPECT_GT(next, *all.rbegin());
}

// Follows one parameter from its table row to the built shader, then back through reflection by
// name, index and byte offset.
TEST(Installers, FunctionStaticInstallerBuildsEveryShaderAndReflectsItsTable) {
    Session s;
    WorkplaneInstaller& inst = workplane_installer();
    ASSERT_TRUE(vorn_register_shader(s.scene(), "workplane_illuminance", &inst));
    // The installer is shared with other tests, so its counters may already be above zero. The
    // checks below use differences from these starting values.
    const int sizes = inst.sizes.load(), constructs = inst.constructs.load();

    const int32_t on = 1;
    const int id0 = s.api().shader_new("workplane_illuminance");
    s.api().parameter("indirect_illum_only", VORN_TYPE_BOOL, &on);
    s.api().shader_end();
    const int id1 = s.api().shader_new("workplane_illuminance");
    s.api().shader_end();
    // Exactly one construct per shader. The size may be asked for more often, hence the looser
    // check on the next line.
    EXPECT_EQ(inst.constructs.load() - constructs, 2);
    EXPECT_GE(inst.sizes.load() - sizes, 2);

    vornShader* sh0 = vorn_shader_from_id(s.scene(), id0);
    vornShader* sh1 = vorn_shader_from_id(s.scene(), id1);
    ASSERT_NE(sh0, nullptr);
    ASSERT_NE(sh1, nullptr);
    EXPECT_EQ(static_cast<Workplane*>(sh0)->indirect_illum_only, 1);
    // The second shader was given no value, so it shows the default and proves that setting the
    // first one did not leak into it.
    EXPECT_EQ(static_cast<Workplane*>(sh1)->indirect_illum_only, 0);
    EXPECT_STREQ(vorn_shader_name(sh0), "workplane_illuminance");
    EXPECT_EQ(vorn_shader_flags(sh0), 133u);
    // The answer comes from supports, which looks at nothing but the query number, so a null ray
    // is enough here.
    EXPECT_EQ(vorn_call_info_shader(nullptr, sh0, VORN_QUERY_EMITS_LIGHT, nullptr), 1);
    EXPECT_EQ(vorn_call_info_shader(nullptr, sh0, 4098, nullptr), 0);

    // Reflection by name, and a live edit through the offset.
    const int index = vorn_shader_parameter_find(sh1, "indirect_illum_only");
    ASSERT_EQ(index, 0);
    EXPECT_EQ(vorn_shader_parameter_find(sh1, "missing"), -1);
    const char* name = nullptr;
    int type = 0, offset = 0, size = 0;
    bool sub = true;
    ASSERT_TRUE(vorn_shader_parameter_data(sh1, index, &name, &type, &offset, &size, &sub));
    EXPECT_STREQ(name, "indirect_illum_only");
    EXPECT_EQ(type, VORN_TYPE_BOOL);
    EXPECT_EQ(offset, 8);
    EXPECT_EQ(size, 4);
    EXPECT_FALSE(sub);
    // The table has one real row, index 0. Index 1 is the empty row that ends it and must be
    // refused.
    EXPECT_FALSE(vorn_shader_parameter_data(sh1, 1, &name, &type, &offset));
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(sh1) + offset) = 1;
    EXPECT_EQ(static_cast<Workplane*>(sh1)->indirect_illum_only, 1);
    EXPECT_STREQ(vorn_shader_parameter_help(sh1, "indirect_illum_only"), "ignore direct illuminance");

    // The same lookups made on the installer, without a shader instance, must give the same type,
    // default and offset.
    const vornParameter_info* record =
        vorn_parameter_record(&inst, vorn_parameter_find(&inst, "indirect_illum_only"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, VORN_TYPE_BOOL);
    EXPECT_EQ(record->default_value.v[0], 0.0);
    EXPECT_TRUE(vorn_parameter_data(&inst, 0, &name, &type, &offset, &size));
    EXPECT_EQ(offset, 8);
}

// Values are read straight from the probe's fields while its block is still open, so every
// parameter call must store its value at once and not wait for shader_end.
TEST(Parameters, ValuesLandInTableOrderAndShaderReferencesAcceptEveryForm) {
    Session s;
    vorn_register_shader(s.scene(), "probe", probe_installer());
    vornScene_api& api = s.api();

    // The target of the later references. It is finished first so that it can be found by id while
    // another shader is being defined.
    const int lens_id = api.shader_new("probe");
    api.shader_end();
    vornShader* lens = vorn_shader_from_id(s.scene(), lens_id);
    ASSERT_NE(lens, nullptr);

    ASSERT_TRUE(api.shader_begin(0, "probe"));
    // The pointer is taken inside the block, because shader_current returns null once the block
    // has ended.
    vornShader* probe_shader = api.shader_current();
    auto* probe = static_cast<Probe*>(probe_shader);
    ASSERT_NE(probe, nullptr);
    EXPECT_LT(vorn_shader_id(probe_shader), 0);  // begun without an id
    const int32_t seven = 7;
    const float half = 0.5f;
    // Vectors are handed over as three doubles and colours as three floats, so the type passed
    // with each call must match the array behind it.
    const double dir[3] = {0, 0.6, 0.8};
    const float col[3] = {0.1f, 0.2f, 0.3f};
    vornMatrix m;
    m.translate(1, 2, 3);
    std::string obj = "workplane";
    const char* objp = obj.c_str();
    const int32_t list[4] = {5, 6, 7, 8};
    const vornPacked_array packed{list, 4};
    // Any nonzero int counts as true, and the field is expected to hold 1, not the 7 passed in.
    api.parameter("flag", VORN_TYPE_BOOL, &seven);
    api.parameter("value", VORN_TYPE_FLOAT, &half);
    api.parameter("direction", VORN_TYPE_VECTOR, dir);
    api.parameter("color", VORN_TYPE_COLOR, col);
    api.parameter("transform", VORN_TYPE_MATRIX, &m);
    api.parameter("obj", VORN_TYPE_STRING, &objp);
    api.parameter("count", VORN_TYPE_FLOAT, &half);  // converted
    api.parameter("list", VORN_TYPE_ARRAY | VORN_TYPE_INT, &packed);
    // Changes the source after it was handed over. The field must still read "workplane", so the
    // core may not keep the caller's pointer.
    obj = "changed afterwards";
    EXPECT_EQ(probe->flag, 1);
    EXPECT_EQ(probe->value, 0.5f);
    EXPECT_EQ(probe->direction, vornVector(0, 0.6, 0.8));
    EXPECT_EQ(probe->color, vornColor(0.1f, 0.2f, 0.3f));
    // The translation sits in elements 12 to 14 of the matrix, so index 13 holds the y part, 2, of
    // translate(1, 2, 3).
    EXPECT_EQ(probe->transform.e[13], 2.0);
    EXPECT_STREQ(probe->obj, "workplane");
    // 0.5 given to an int parameter loses its fraction and becomes 0.
    EXPECT_EQ(probe->count, 0);
    ASSERT_EQ(probe->list.count, 4);
    EXPECT_EQ(static_cast<int32_t*>(probe->list.data)[3], 8);

    // The three spellings of a shader reference name the same shader.
    api.parameter("lens", VORN_TYPE_SHADER_ID, &lens_id);
    EXPECT_EQ(probe->lens, lens);
    // Cleared before each further form; otherwise the pointer left by the previous one would
    // satisfy the check.
    probe->lens = nullptr;
    api.parameter("lens", VORN_TYPE_SHADER_REF, &lens);
    EXPECT_EQ(probe->lens, lens);
    probe->lens = nullptr;
    // Here the shader pointer itself is passed, where the call before passed the address of a
    // variable holding it.
    api.parameter("lens", VORN_TYPE_SHADER_REF, lens);
    EXPECT_EQ(probe->lens, lens);

    // A shader given to a value parameter links it as that parameter's sub-shader.
    api.parameter("color", VORN_TYPE_SHADER_ID, &lens_id);
    const int color_index = vorn_shader_parameter_find(probe_shader, "color");
    EXPECT_EQ(vorn_shader_parameter_get_subshader(probe_shader, color_index), lens);
    // Links are counted per parameter: lens and color both refer to the same shader and still give
    // 2.
    EXPECT_EQ(vorn_get_num_subshaders(probe_shader), 2);

    {
        MessageCapture capture;
        // An unknown name and a float offered to a string parameter are both reported, one message
        // each, and the block stays usable.
        api.parameter("nonsense", VORN_TYPE_FLOAT, &half);
        api.parameter("obj", VORN_TYPE_FLOAT, &half);
        EXPECT_EQ(capture.count_containing("nonsense"), 1);
        EXPECT_EQ(capture.count_containing("\"obj\""), 1);
    }
    api.shader_end();
    EXPECT_EQ(api.shader_current(), nullptr);
}

// After a failed begin a caller may still send parameters and the end. They must be absorbed
// quietly, with the unknown type as the one reported problem.
TEST(Parameters, UnknownShaderTypeFailsButKeepsTheBlockBalanced) {
    Session s;
    MessageCapture capture;
    EXPECT_FALSE(s.api().shader_begin(0, "vorn_never_registered"));
    EXPECT_EQ(s.api().shader_current(), nullptr);
    const float f = 1;
    s.api().parameter("anything", VORN_TYPE_FLOAT, &f);
    s.api().shader_end();
    EXPECT_EQ(capture.count_containing("Unknown shader type \"vorn_never_registered\""), 1);
    EXPECT_EQ(capture.count_containing("without its begin"), 0);
}

// Writes the statements of a daylight rendering scene the way the program's scene writer does.
void write_program_scene(vornScene_api& api, vornScene* scene) {
    // Sun and sky are defined before the header text on purpose: the output test checks that the
    // file still starts with the header.
    const double sun_dir[3] = {0.3, 0.4, 0.866};
    const float emittance = 1000.0f, one[3] = {1, 1, 1};
    api.shader_begin(0, "sun_light");
    api.parameter("direction", VORN_TYPE_VECTOR, sun_dir);
    api.parameter("value", VORN_TYPE_FLOAT, &emittance);
    api.parameter("color", VORN_TYPE_COLOR, one);
    // Taken before shader_end clears the current shader. The pointer is used much later, by the
    // sun's material.
    vornShader* sun = api.shader_current();
    api.shader_end();
    api.shader_begin(0, "cie2003_sky");
    vornMatrix north;
    north.rotate_deg(0, 0, -30);
    api.parameter("transform", VORN_TYPE_MATRIX, &north);
    vornShader* sky = api.shader_current();
    api.shader_end();

    char header[1024];
    std::snprintf(header, sizeof header, "//---tarvell:mzl:%d---\n", 20);
    api.text(header);
    api.text("//---import:mzl:1---\n");
    api.text("//---library:mzl:1---\n");
    // Has no line end, which tests that the text following it is still written whole.
    api.text("// Created with Skorbel Solmere v.3.1.3.0");
    api.text("// modules\n");
    api.module_begin("vornrtopt.so");
    const int32_t engine = 1;
    api.parameter("render_engine", VORN_TYPE_INT, &engine);
    api.module_end();
    api.text("// options\n");
    api.options_begin();
    const int32_t t = 200;
    // Comes back as options.trace_depth after the text has been parsed.
    api.parameter("trace level", VORN_TYPE_INT, &t);
    api.options_end();
    api.text("// camera\n");
    api.camera_begin("inside");
    const double pos[3] = {1, 2, 1.5}, dir[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    // Links the sky by pointer. After parsing, the camera's environment must be a shader named
    // cie2003_sky.
    api.parameter("reflection map", VORN_TYPE_SHADER_REF, &sky);
    api.parameter("position", VORN_TYPE_VECTOR, pos);
    api.parameter("direction", VORN_TYPE_VECTOR, dir);
    api.parameter("up", VORN_TYPE_VECTOR, up);
    const float fov = 60;
    api.parameter("fov", VORN_TYPE_FLOAT, &fov);
    api.camera_end();
    api.image_begin();
    const int32_t w = 64, h = 32;
    api.parameter("width", VORN_TYPE_INT, &w);
    api.parameter("height", VORN_TYPE_INT, &h);
    api.output_begin("no output", "none", "rgb");
    api.output_end();
    api.image_end();
    api.accel_begin("auto2");
    api.accel_end();
    const int wp = api.shader_new("probe");
    const int32_t zero = 0;
    api.parameter("flag", VORN_TYPE_BOOL, &zero);
    api.shader_end();
    api.material_begin("workplane_mat", false);
    api.material_shader_id(1, wp);
    api.material_end();
    api.group_begin("obrant model", true);
    api.text("// floor\n");
    api.object_begin("floor", true);
    api.geometry_begin("triangles");
    api.array_begin("vertices");
    const float v[4][3] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    // Sends the four corners as six separate vertices, two triangles of a 4 by 3 floor. The index
    // list is then simply 0 to 5, and the parsed object must have index_count 6.
    for (int i : {0, 1, 2, 0, 2, 3}) api.array_element(VORN_TYPE_COLOR, v[i]);
    api.array_end();
    api.array_begin("triangles");
    for (int32_t k = 0; k < 6; ++k) api.array_element(VORN_TYPE_INT, &k);
    api.array_end();
    api.geometry_end();
    api.material_use("workplane_mat");
    api.rotate(0, 0, 90);
    api.translate(1, 0, 0);
    api.object_end();
    api.group_end();
    api.object_begin("sun", true);
    api.geometry_begin("sphere");
    api.geometry_end();
    api.material_begin("sun_mat", true);
    api.material_shader(1, sun);
    api.material_end();
    api.object_end();
    // With a null scene the function just issues the statements; the geometry update and the final
    // import step need a real one.
    if (scene) vorn_group_update_new_geometry(scene, vorn_scene_hierarchy_get(scene)->root);
    api.end_scene();
    if (scene) vorn_finalize_import(scene, true);
}

// Must run before any statement that uses these names, since an unregistered type makes
// shader_begin fail.
void register_scene_types(vornScene* scene) {
    vorn_register_shader(scene, "probe", probe_installer());
    vorn_register_shader(scene, "cie2003_sky", probe_installer());
    vorn_register_shader(scene, "sun_light", light_installer());
}

// Reads in binary so that comparisons and character positions match the bytes on disk. A file that
// cannot be opened gives an empty string.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SceneText : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep folders apart when several tests or test processes run
        // at once.
        dir_ = fs::temp_directory_path() / ("vorn_scene_text_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, because one test
        // counts the files in this folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Runs the same statements twice, first with a file name and then with a null name, and compares
// what appears on disk.
TEST_F(SceneText, OutputOnWritesTheHeaderFirstAndOutputOffWritesNothing) {
    const fs::path on = dir_ / "Render job.mzl";
    {
        Session s;
        register_scene_types(s.scene());
        ASSERT_TRUE(s.render->set_scene_output(1, on.c_str(), false));
        write_program_scene(s.api(), s.scene());
    }
    const std::string text = read_all(on);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(0, text.find('\n')), "//---tarvell:mzl:20---");
    // The header has 22 characters and its line end makes 23, so the next marker must start at
    // position 23.
    EXPECT_EQ(text.find("//---import:mzl:1---\n//---library:mzl:1---\n"), 23u);
    // The shaders defined before the header follow it, and the line without a line end does
    // not swallow the next statement.
    EXPECT_LT(text.find("//---library"), text.find("shader \"sun_light\""));
    EXPECT_NE(text.find("v.3.1.3.0// modules\n"), std::string::npos);
    EXPECT_NE(text.find("\nmodule \"vornrtopt.so\" {"), std::string::npos);
    EXPECT_NE(text.find("end_scene"), std::string::npos);

    {
        Session s;
        register_scene_types(s.scene());
        ASSERT_TRUE(s.render->set_scene_output(1, nullptr, true));
        write_program_scene(s.api(), s.scene());
    }
    size_t files = 0;
    // Each comparison adds 1 for an entry other than the first run's file, so 0 means the second
    // run created nothing here.
    for (auto& e : fs::directory_iterator(dir_)) files += e.path() != on;
    EXPECT_EQ(files, 0u);
}

// A round trip: the scene is written from calls, parsed while a second file is written, and both
// files must match byte for byte. The parsed scene is then inspected as well.
TEST_F(SceneText, ParsedTextBuildsTheSameSceneAndWritesTheSameText) {
    const fs::path first = dir_ / "first.mzl", second = dir_ / "second.mzl";
    {
        Session s;
        register_scene_types(s.scene());
        ASSERT_TRUE(s.render->set_scene_output(1, first.c_str(), false));
        write_program_scene(s.api(), s.scene());
    }
    Session s;
    // The parser resolves shader types by name, so the new session needs the same registrations as
    // the one that wrote the file.
    register_scene_types(s.scene());
    ASSERT_TRUE(s.render->set_scene_output(1, second.c_str(), false));
    ASSERT_TRUE(s.render->parse(first.c_str(), 0, false, nullptr)) << s.render->last_error();
    vorn_finalize_import(s.scene(), true);
    // Ends the output before the second file is read, while the session itself stays alive for the
    // lookups that follow.
    s.render->exit(VORN_EXIT_ALL);
    // Ids of shaders begun without one are the session's own; everything else is identical.
    EXPECT_EQ(read_all(first), read_all(second));

    vornCamera* cam = vorn_camera_get(s.scene());
    ASSERT_NE(cam, nullptr);
    EXPECT_STREQ(cam->name, "inside");
    ASSERT_NE(cam->environment, nullptr);
    EXPECT_STREQ(vorn_shader_name(cam->environment), "cie2003_sky");
    EXPECT_EQ(s.scene()->options.width, 64);
    EXPECT_EQ(s.scene()->options.trace_depth, 200u);
    vornObject* floor = vorn_object_find(s.scene(), "floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->index_count, 6);
    ASSERT_NE(floor->material, nullptr);
    EXPECT_STREQ(floor->material->name, "workplane_mat");
    vornMaterial* sun = vorn_material_find(s.scene(), "sun_mat");
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(sun->flags & VORN_MATERIAL_EMITTING);
}

// Separates two outcomes: unknown statements are skipped with a warning and parse still returns
// true, while broken structure makes it return false.
TEST_F(SceneText, ReadErrorsAreReported) {
    const fs::path bad = dir_ / "bad.mzl";
    std::ofstream(bad) << "//---tarvell:mzl:20---\noptions {\n}\nteleport \"x\"\n";
    Session s;
    MessageCapture capture;
    // An unknown statement (with its block) is skipped: the read goes on and reports it.
    std::ofstream(bad)
        << "//---tarvell:mzl:20---\nteleport \"x\" {\n  inner {\n  }\n}\noptions {\n}\nbeam 1\n";
    // Success does not clear the error record: last_error_node still tells the caller that
    // something was skipped.
    EXPECT_TRUE(s.render->parse(bad.c_str(), 0, false, nullptr)) << s.render->last_error();
    EXPECT_STREQ(s.render->last_error_node(), "Unknown Node type");
    // Each skipped statement's warning names the file and its line, as the read errors do.
    const std::string where = bad.string() + ": line ";
    EXPECT_EQ(capture.count_containing(where + "2: Unknown Node type \"teleport\" (skipped)"), 1);
    EXPECT_EQ(capture.count_containing(where + "8: Unknown Node type \"beam\" (skipped)"), 1);
    // inner lies inside the skipped block and is passed over without a warning of its own.
    EXPECT_EQ(capture.count_containing("Unknown Node type \"inner\""), 0);
    std::ofstream(bad) << "//---tarvell:mzl:20---\noptions {\n}\nparameter 7\n";
    EXPECT_FALSE(s.render->parse(bad.c_str(), 0, false, nullptr));
    EXPECT_NE(std::string(s.render->last_error()).find("line 4"), std::string::npos);
    EXPECT_FALSE(s.render->parse((dir_ / "missing.mzl").c_str(), 0, false, nullptr));
    EXPECT_FALSE(s.render->parse(bad.c_str(), 0, true, nullptr));
    // The text ends with the object's block still open, which fails the read without an offending
    // node to name.
    std::ofstream(bad) << "object \"o\" 1 {\n";
    EXPECT_FALSE(s.render->parse(bad.c_str(), 0, false, nullptr));
    EXPECT_STREQ(s.render->last_error_node(), "");
}

// The missing folder must show up when the output is set, before any statement is written.
TEST_F(SceneText, UnwritableOutputFolderFailsAtOnce) {
    Session s;
    MessageCapture capture;
    const fs::path nowhere = dir_ / "no such folder" / "x.mzl";
    EXPECT_FALSE(s.render->set_scene_output(1, nowhere.c_str(), false));
    EXPECT_FALSE(s.render->set_scene_output(2, nullptr, true));
}

// A shift of 10 on the group and -10 on the cube cancel out, so correct bounds prove that both
// levels were applied.
TEST(Hierarchy, TransformsComposeAndBoundsCoverTheGeometry) {
    Session s;
    vornScene_api& api = s.api();
    api.group_begin("g", true);
    api.translate(10, 0, 0);
    api.object_begin("cube", true);
    api.geometry_begin("triangles");
    // The unit cube's corners (triangles need not be a closed surface for bounds).
    std::vector<vornVectorf> v;
    // The three low bits of i give x, y and z, so 5, binary 101, is the corner (1, 0, 1).
    for (int i = 0; i < 8; ++i) v.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    // The four triangles together use every index from 0 to 7, so all eight corners count towards
    // the bounds.
    const int32_t idx[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 7, 3, 4};
    const vornPacked_array pv{v.data(), 8}, pi{idx, 12};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    api.translate(-10, 0, 0);
    api.object_end();
    api.group_end();
    api.end_scene();
    // Brings the composed transforms up to date before the bounds are queried.
    vorn_scene_hierarchy_update_locations(s.scene());

    double sphere[4] = {};
    ASSERT_TRUE(vorn_query(s.scene(), VORN_QUERY_BOUNDING_SPHERE, sphere));
    EXPECT_NEAR(sphere[0], 0.5, 1e-12);
    EXPECT_NEAR(sphere[1], 0.5, 1e-12);
    EXPECT_NEAR(sphere[2], 0.5, 1e-12);
    // The radius is half the unit cube's diagonal, sqrt(3) / 2, measured from its centre at 0.5 on
    // each axis.
    EXPECT_NEAR(sphere[3], 0.8660254, 1e-7);
    double box[6] = {};
    ASSERT_TRUE(vorn_query(s.scene(), VORN_QUERY_BOX, box));
    EXPECT_EQ(box[3], 1.0);
    vornRay ray;
    ray.scene = s.scene();
    double bounds[6] = {};
    ASSERT_EQ(vorn_info(&ray, VORN_INFO_BOUNDS, bounds), 1);
    // Bounds hold the three minima first and then the three maxima: element 0 is the lowest x and
    // element 5 the highest z.
    EXPECT_EQ(bounds[0], 0.0);
    EXPECT_EQ(bounds[5], 1.0);
    vornGroup_item* root = vorn_scene_hierarchy_get(s.scene())->root;
    ASSERT_NE(root->first_child, nullptr);
    EXPECT_STREQ(root->first_child->name, "g");
    EXPECT_STREQ(root->first_child->first_child->name, "cube");
}

// Three vertices allow indices 0 to 2. The 7 makes the whole triangle go, so the count is 0, while
// the object itself remains and can be found.
TEST(Hierarchy, TriangleIndicesOutsideTheVerticesAreDropped) {
    Session s;
    MessageCapture capture;
    s.api().object_begin("broken", true);
    s.api().geometry_begin("triangles");
    const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int32_t idx[3] = {0, 1, 7};
    const vornPacked_array pv{v, 3}, pi{idx, 3};
    s.api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    s.api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    s.api().geometry_end();
    s.api().object_end();
    EXPECT_EQ(vorn_object_find(s.scene(), "broken")->index_count, 0);
    EXPECT_EQ(capture.count_containing("outside its 3 vertices"), 1);
    int code = 0;
    // The problem is not just logged: it can also be read back through error_get.
    EXPECT_TRUE(s.api().error_get(&code));
}

TEST(Hierarchy, EmptyArraysWithoutDataMakeAnEmptyObject) {
    // A mesh exporter may hand over an empty array as a null pointer and a count of 0.
    Session s;
    MessageCapture capture;
    s.api().object_begin("empty", true);
    s.api().geometry_begin("triangles");
    // Count 0 goes with a null pointer, so the data may not be read and the call may not be
    // treated as an error.
    const vornPacked_array none{nullptr, 0};
    s.api().parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &none);
    s.api().parameter("normals", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &none);
    s.api().parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &none);
    s.api().geometry_end();
    s.api().object_end();
    const vornObject* empty = vorn_object_find(s.scene(), "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->index_count, 0);
    EXPECT_EQ(capture.count_containing("bad element count"), 0);
}

// ---- output drivers ----

struct DriverLog {
    // Kept outside the driver because the last checks run after the driver has been destroyed.
    std::atomic<int> inits{0}, blocks{0}, exits{0}, destroyed{0};
    // Starts at -1, so it differs from any real channel offset until init stores one.
    std::atomic<int> offset{-1};
};
DriverLog g_driver_log;

// Does no image work. Each callback raises a counter, so the test can follow the driver from init
// to destruction.
class CountingDriver : public vornOutput_driver {
public:
    // first_element is where this output's channels start within a pixel. Returning true reports a
    // successful start.
    bool init(vornScene*, int, int, float, const char*, int first_element, int) override {
        g_driver_log.offset = first_element;
        ++g_driver_log.inits;
        return true;
    }
    void output_block(const vornImage_block*) override { ++g_driver_log.blocks; }
    void exit(vornScene*) override { ++g_driver_log.exits; }
    ~CountingDriver() override { ++g_driver_log.destroyed; }
};

TEST(Outputs, DriversAreBuiltAtSetUpWithTheirChannelOffset) {
    static const vorn_test::DriverInstaller<CountingDriver> installer;
    // The counters are global and would carry over if the test were repeated in the same process.
    g_driver_log.inits = g_driver_log.blocks = g_driver_log.exits = g_driver_log.destroyed = 0;
    Session s;
    ASSERT_TRUE(vorn_register_output(s.scene(), "glgui", &installer));
    s.api().image_begin();
    EXPECT_TRUE(s.api().output_begin("no output", "none", "rgb"));
    s.api().output_end();
    EXPECT_TRUE(s.api().output_begin("Obrant Illuminance", "glgui", "f1-3"));
    s.api().output_end();
    {
        MessageCapture capture;
        // A driver name that was never registered makes the begin fail, yet the block is still
        // closed and the output keeps its place in the list.
        EXPECT_FALSE(s.api().output_begin("Elsewhere", "qtgui", "rgb"));
        s.api().output_end();
    }
    s.api().image_end();
    s.api().end_scene();
    // Describing an output must not start its driver; that waits for setup.
    EXPECT_EQ(g_driver_log.inits.load(), 0);
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    EXPECT_EQ(g_driver_log.inits.load(), 1);
    EXPECT_EQ(g_driver_log.offset.load(), VORN_PIXEL_EXTRA);
    // All three outputs are counted, including the one with driver "none" at index 0, which has no
    // driver object, and the failed one.
    ASSERT_EQ(vorn_output_count(s.scene()), 3);
    EXPECT_EQ(vorn_output_driver_get(s.scene(), 0), nullptr);
    ASSERT_NE(vorn_output_driver_get(s.scene(), 1), nullptr);
    // Puts the pixel's floats directly behind the block header, as one piece of memory for a block
    // of 1 by 1 pixel.
    struct {
        vornImage_block header{0, 0, 1, 1};
        float pixel[VORN_PIXEL_FLOATS] = {};
    } block;
    vorn_output_block(s.scene(), &block.header);
    EXPECT_EQ(g_driver_log.blocks.load(), 1);
    // Called explicitly so that the driver's exit and destruction can be checked while the session
    // still exists.
    s.render->exit(VORN_EXIT_ALL);
    EXPECT_EQ(g_driver_log.exits.load(), 1);
    EXPECT_EQ(g_driver_log.destroyed.load(), 1);
}

// Creates the core and render by hand, because the test needs to choose the banner passed to init.
TEST(Render, VersionBannerIsChecked) {
    vornCore* core = vorn_init();
    ASSERT_NE(core, nullptr);
    vornRender* r = vorn_get_render(core);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->init(VORN_INIT_FLAGS, "some other core 1.0"));
    EXPECT_STREQ(r->last_error(), "Incorrect vornrender version");
    // A refused banner leaves the render usable: the same object accepts a second init with the
    // right one.
    EXPECT_TRUE(r->init(VORN_INIT_FLAGS, VORN_BUILD_BANNER));
    EXPECT_EQ(vorn_get_scene_render(r->scene()), r);
    // Taken down in reverse order of creation, the render before the core it came from.
    vorn_free_render(r);
    vorn_exit(core);
}

}  // namespace
