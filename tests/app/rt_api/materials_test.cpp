// Materials of a session: slots and requests, material files, texture file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "material_file.h"
#include "parameter_edits.h"
#include "rt_sessions.h"
#include "rt_textures.h"
#include "special_targets.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/render.h"

namespace {

using rt_test::Owned;
using rt_test::plain;

// A shader with a length in metres, one per metre, one named both ways and a texture name.
constexpr vornParameter_info kLengthTable[] = {
    {VORN_TYPE_FLOAT, "width", "-unit/meter-", {{2.0}}},
    {VORN_TYPE_FLOAT, "density", "-unit/per_meter-", {{4.0}}},
    {VORN_TYPE_FLOAT, "both", "-unit/meter- -unit/per_meter-", {{8.0}}},
    {VORN_TYPE_STRING, "texture", "image file"},
    {VORN_TYPE_SHADER_REF, "inner", ""},
    {},
};

class LengthShader : public vornShader_class<vornColor> {
public:
    bool info(vornRay*, int query, void* answer) override {
        return vorn_answer_texture_query(query, answer, texture);
    }
    float width = 2.0f;
    float density = 4.0f;
    float both = 8.0f;
    const char* texture = nullptr;
    vornShader* inner = nullptr;
};
VORN_STATIC_ASSERT_PARAMETER(kLengthTable, 3, LengthShader, texture)
VORN_STATIC_ASSERT_PARAMETER(kLengthTable, 4, LengthShader, inner)

const vornInstaller* length_installer() {
    static const vornInstaller_shader<LengthShader> installer(kLengthTable);
    return &installer;
}

// Records what the render thread reports.
struct Updates : scene_update_class {
    std::vector<std::pair<uint32_t, uint32_t>> materials;
    void material_changed(uint32_t id, uint32_t flags) override { materials.emplace_back(id, flags); }
};

std::string temp_path(const std::string& name) {
    return "/tmp/rt51_materials_" + std::to_string(::getpid()) + "_" + name;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A session (no render thread; requests run through process_updates) with "floor_mat" on
// "vorn_plastic", a light material, a multi material of floor_mat and a removed id, the object
// "box" and its instance "copy" (both on floor_mat), a hidden group and a camera.
struct MaterialScene {
    vorn_test::MessageCapture messages;
    Owned o;
    vornScene* scene = nullptr;
    vornMaterial* floor = nullptr;
    vornMaterial* lamp = nullptr;
    vornMaterial* multi = nullptr;
    vornObject* box = nullptr;
    vornObject* copy = nullptr;
    Updates updates;

    MaterialScene() {
        vornRender* render = o.start_with_bsdf();
        if (!render) return;
        scene = o.session->scene_get();
        vorn_register_shader(scene, "length_test", length_installer());
        vornScene_api& api = *render->scene_api();
        const int plastic = api.shader_new("vorn_plastic");
        const vornColor d(0.25f, 0.5f, 0.75f);
        api.parameter("diffuse", VORN_TYPE_COLOR, &d);
        api.shader_end();
        api.material_begin("floor_mat", false);
        api.material_shader_id(1, plastic);
        api.material_end();
        vorn_test::emitter(api, "lamp", 2.0f);
        api.material_begin("multi", false);
        api.material_end();
        api.group_begin("g", true);
        vorn_test::quad(api, "box", "floor_mat", {{0, 0, 0}, {2, 0, 0}, {2, 4, 6}, {0, 4, 6}});
        api.object_begin("copy", true);
        api.geometry_begin("instance");
        const char* source = "box";
        api.parameter("source", VORN_TYPE_STRING, &source);
        api.geometry_end();
        api.material_use("floor_mat");
        api.object_end();
        api.group_end();
        api.end_scene();
        vorn_scene_hierarchy_update_locations(scene);
        floor = vorn_material_find(scene, "floor_mat");
        lamp = vorn_material_find(scene, "lamp");
        multi = vorn_material_find(scene, "multi");
        box = vorn_object_find(scene, "box");
        copy = vorn_object_find(scene, "copy");
        if (floor && multi) {
            const int32_t ids[2] = {floor->id, 99999};
            vorn_material_sub_materials_set(scene, multi, ids, 2);
        }
        o.session->scene_update_class_set(&updates);
    }
    ~MaterialScene() { o.session->scene_update_class_set(nullptr); }
    bool ready() const { return floor && lamp && multi && box && copy && floor->surface(); }
    void run() { o.session->process_updates(false); }
    rt_thread_state& state() { return *o.s().state(); }
    // A shader of the type defined with a text parameter, or null.
    vornShader* shader(const char* type, const char* texture) {
        vornScene_api& api = *o.s().render_object()->scene_api();
        if (!api.shader_begin(0, type)) return nullptr;
        if (texture) api.parameter("texture", VORN_TYPE_STRING, &texture);
        vornShader* s = api.shader_current();
        api.shader_end();
        return s;
    }
};

// ---- material files ----

TEST(MaterialFile, FirstBytesGiveTheVersion) {
    struct Case {
        const char* bytes;
        unsigned version;
    } cases[] = {
        {"//--vorn:mat:5--\n// x", 6},
        {"//--vorn:mat:0--\n// x", 1},
        {"//--vorn:mat:10-\n// x", 10},
        {"//--vorn:mat:001--\n", 11},
        {"//--vorn:mat:11--\n//", 11},
        {"//--vorn:mat:12--\n//", material_file::unsupported_version},
        {"//--vorn:mat:5--", 6},
        {"//--vorn:mat:5-", material_file::not_a_material_file},  // 15 bytes
        {"//--vorn:scene:5--\n", material_file::not_a_material_file},
    };
    for (const Case& c : cases)
        EXPECT_EQ(material_file::version_of(c.bytes, std::strlen(c.bytes)), c.version) << c.bytes;
    EXPECT_EQ(material_file::written_version(0), 11);
    EXPECT_EQ(material_file::written_version(-3), 11);
    EXPECT_EQ(material_file::written_version(6), 6);
}

TEST(MaterialFile, ReadRefusesShortFilesAndUnknownVersions) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    const std::string short_file = temp_path("short.mat"), v12 = temp_path("v12.mat"),
                      v5 = temp_path("v5.mat");
    write_file(short_file, "//--vorn:mat:5-");
    write_file(v12, "//--vorn:mat:12--\n// Vantor material file - x\n");
    write_file(v5, "//--vorn:mat:5--\n//--vorn:shader:5:0--\n// Vantor material file - x\n");
    std::vector<vornMaterial*> read;
    EXPECT_EQ(s.o.session->material_file_read(short_file.c_str(), read, 0), 0u);
    EXPECT_EQ(s.messages.count("\"" + short_file + "\" is not a material file\n"), 1);
    EXPECT_EQ(s.o.session->material_file_read(v12.c_str(), read, 0), 0xFFFFFFFFu);
    EXPECT_EQ(s.messages.count("Unsupported version in material file \"" + v12 + "\"\n"), 1);
    EXPECT_EQ(s.o.session->material_file_read(v5.c_str(), read, 0), 6u);
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(s.o.session->material_file_read(temp_path("missing.mat").c_str(), read, 0), 0u);
    for (const auto& p : {short_file, v12, v5}) std::remove(p.c_str());
}

TEST(MaterialFile, WrittenMaterialReadsBackInAnotherSession) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    for (int version : {0, 6, 11}) {
        const std::string path = temp_path("floor_" + std::to_string(version) + ".mat");
        vornMaterial* list[1] = {s.floor};
        ASSERT_TRUE(s.o.session->material_file_write(path.c_str(), version, nullptr, list, 1, nullptr, 0));
        std::ifstream in(path);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, "//--vorn:mat:" + std::to_string(version == 0 ? 11 : version) + "--");

        MaterialScene other;
        ASSERT_TRUE(other.ready());
        std::vector<vornMaterial*> read;
        const unsigned got = other.o.session->material_file_read(path.c_str(), read, 0);
        EXPECT_EQ(got, version == 6 ? 6u : 11u) << version;
        ASSERT_EQ(read.size(), 1u) << version;
        vornMaterial* m = read[0];
        EXPECT_STREQ(m->name, "floor_mat");
        ASSERT_NE(m->surface(), nullptr);
        EXPECT_STREQ(vorn_shader_name(m->surface()), "vorn_plastic");
        const int diffuse = vorn_shader_parameter_find(m->surface(), "diffuse");
        ASSERT_GE(diffuse, 0);
        const char* name = nullptr;
        int type = 0, offset = 0;
        ASSERT_TRUE(vorn_shader_parameter_data(m->surface(), diffuse, &name, &type, &offset));
        const auto* c = reinterpret_cast<const float*>(reinterpret_cast<const char*>(m->surface()) + offset);
        EXPECT_FLOAT_EQ(c[0], 0.25f);
        EXPECT_FLOAT_EQ(c[2], 0.75f);
        EXPECT_EQ(m->flags >> VORN_MATERIAL_VERSION_SHIFT, got);
        // The material is part of the second scene now; the extra list is empty again.
        EXPECT_EQ(vorn_material_get(other.scene, m->id), m);
        vornMaterial* const* extra = nullptr;
        EXPECT_EQ(vorn_extra_materials_get(other.scene, &extra), 0);
        std::remove(path.c_str());
    }
}

TEST(MaterialFile, IconIsWrittenForOneMaterialAndTheFileStillReads) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    const std::string path = temp_path("icon.mat");
    const unsigned char icon[4] = {1, 2, 3, 4};
    vornMaterial* list[2] = {s.floor, s.lamp};
    const char* names[2] = {"first", nullptr};
    ASSERT_TRUE(s.o.session->material_file_write(path.c_str(), 6, names, list, 1, icon, 4));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("blob 01020304"), std::string::npos);
    EXPECT_NE(text.find("// Vantor material file - Vantor"), std::string::npos);
    // Two materials at version 6: no icon in the text.
    ASSERT_TRUE(s.o.session->material_file_write(path.c_str(), 6, names, list, 2, icon, 4));
    std::ifstream in2(path);
    const std::string two((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    EXPECT_EQ(two.find("blob"), std::string::npos);
    MaterialScene other;
    ASSERT_TRUE(other.ready());
    std::vector<vornMaterial*> read;
    EXPECT_EQ(other.o.session->material_file_read(path.c_str(), read, 0), 6u);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_STREQ(read[0]->name, "first");
    EXPECT_STREQ(read[1]->name, "lamp");
    std::remove(path.c_str());
}

TEST(MaterialFile, WriteToAMissingFolderFailsAndNamesTheFile) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    vornMaterial* list[1] = {s.floor};
    EXPECT_FALSE(s.o.session->material_file_write("/nonexistent/dir/a.mat", 6, nullptr, list, 1, nullptr, 0));
    EXPECT_EQ(s.messages.count("Could not open material file \"/nonexistent/dir/a.mat\" for writing\n"), 1);
}

// A material file is written as every save is: a pipe or a device in place, a link's file through
// it, a link to anything else refused, a full disk failing with the old file kept.
TEST(MaterialFile, DevicesPipesAndLinksAreWrittenWhereTheyLead) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    vornMaterial* list[1] = {s.floor};
    std::string folder = ::testing::TempDir() + "material-targets-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const auto without_ids = [](const std::string& text) {  // a session numbers its shaders anew
        static const std::regex id(R"((shader "[^"]*" |material_shader_id \d+ )\d+)");
        return std::regex_replace(text, id, "$1#");
    };
    special_targets::expect_kept(
        folder, "a.mat",
        [&](const std::string& path) {
            return s.o.session->material_file_write(path.c_str(), 6, nullptr, list, 1, nullptr, 0);
        },
        without_ids);
    EXPECT_EQ(s.messages.count_containing("it is a symbolic link to a pipe, not to a regular file"), 1);
    std::filesystem::remove_all(folder);
}

// ---- slots ----

TEST(MaterialSlots, AssignmentNeedsAnInstanceAndPostsNothingOtherwise) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    EXPECT_FALSE(s.o.session->object_material_set(s.lamp->id, s.box->id));
    EXPECT_EQ(s.messages.count("Need instance for material assignment (\"box\" [" +
                               std::to_string(s.box->id) + "] is not an instance)\n"),
              1);
    EXPECT_TRUE(s.state().queue().empty());
    EXPECT_FALSE(s.o.session->object_material_set(12345, s.copy->id));
    EXPECT_EQ(s.messages.count("Cannot find material with id 12345\n"), 1);
    EXPECT_TRUE(s.state().queue().empty());
}

TEST(MaterialSlots, AssigningALightRestartsWithReset64AndReports24) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(s.o.session->object_material_set(s.lamp->id, s.copy->id));
    s.run();
    vornMaterial** slots = nullptr;
    ASSERT_GE(s.copy->material_slots(&slots), 1);
    EXPECT_EQ(slots[0], s.lamp);
    EXPECT_EQ(s.copy->material, s.lamp);
    ASSERT_FALSE(s.updates.materials.empty());
    EXPECT_EQ(s.updates.materials.front(), std::make_pair(static_cast<uint32_t>(s.lamp->id), 24u));
    EXPECT_TRUE(s.state().modified.load());
}

TEST(MaterialSlots, SelectionIndexMustBeBelowTheSubMaterialCount) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    EXPECT_FALSE(s.o.session->multi_material_select(s.multi->id, 2));
    EXPECT_EQ(s.messages.count("Material \"multi\" does not contain 2 materials (limit is 2)\n"), 1);
    EXPECT_FALSE(s.o.session->multi_material_select(s.floor->id, 0));
    EXPECT_EQ(s.messages.count("Material \"floor_mat\" is not a multi material\n"), 1);
    EXPECT_TRUE(s.o.session->multi_material_select(s.multi->id, 0));
    s.run();
    EXPECT_EQ(s.multi->surface(), s.floor->surface());
    EXPECT_TRUE(s.multi->flags & VORN_MATERIAL_MULTI);
}

TEST(MaterialSlots, CloneRenameDeleteAndProjectList) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    const unsigned id = s.o.session->material_clone(s.floor->id, 0);
    ASSERT_NE(id, 0xFFFFFFFFu);
    EXPECT_NE(id, static_cast<unsigned>(s.floor->id));
    vornMaterial* copy = vorn_material_get(s.scene, static_cast<int>(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->surface(), s.floor->surface());
    EXPECT_EQ(s.o.session->material_clone(4242, 0), 0xFFFFFFFFu);
    EXPECT_EQ(s.messages.count("Cannot find material with id 4242\n"), 1);

    s.o.session->material_rename(static_cast<int>(id), "tiles");
    s.o.session->material_rename(static_cast<int>(id), nullptr);
    s.o.session->material_rename(4242, "x");
    s.run();
    EXPECT_STREQ(copy->name, "tiles");
    EXPECT_EQ(s.messages.count("Missing material name for rename\n"), 1);
    EXPECT_EQ(s.messages.count("Invalid material id 4242\n"), 1);

    std::vector<unsigned> before;
    ASSERT_TRUE(s.o.session->project_materials_list(before));
    s.o.session->material_delete(static_cast<int>(id));
    s.run();
    EXPECT_EQ(vorn_material_get(s.scene, static_cast<int>(id)), nullptr);
    std::vector<unsigned> after{7};
    ASSERT_TRUE(s.o.session->project_materials_list(after));
    for (unsigned a : after) EXPECT_NE(a, id);
}

TEST(MaterialSlots, LengthRangeFromHelpTexts) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    float range[2] = {1e30f, -1e30f};
    EXPECT_FALSE(s.o.session->material_length_range_get(s.floor->id, range));
    EXPECT_EQ(range[0], 1e30f);
    EXPECT_EQ(range[1], -1e30f);

    vornShader* length = s.shader("length_test", nullptr);
    ASSERT_NE(length, nullptr);
    s.floor->shaders[VORN_MATERIAL_SECOND] = length;
    ASSERT_TRUE(s.o.session->material_length_range_get(s.floor->id, range));
    // width 2 m, density 4 per metre (0.25 m), both texts: metres (8).
    EXPECT_FLOAT_EQ(range[0], 0.25f);
    EXPECT_FLOAT_EQ(range[1], 8.0f);
    s.floor->shaders[VORN_MATERIAL_SECOND] = nullptr;
}

TEST(MaterialSlots, EditSetMarksAppliedAndReleasesImagesTenBatchesLater) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    vornParameter_edit* edit = s.o.session->material_shader_parameters_get(s.floor->id, nullptr);
    ASSERT_NE(edit, nullptr);
    edit->flags |= vornParameter_edit::FLAG_APPLIED;
    ASSERT_TRUE(s.o.session->material_edit_set(edit, 1));
    EXPECT_FALSE(edit->flags & vornParameter_edit::FLAG_APPLIED);
    const int releases = vorn_image_free_mode_count(s.scene);
    s.run();
    EXPECT_TRUE(edit->flags & vornParameter_edit::FLAG_APPLIED);
    EXPECT_EQ(s.state().free_images_countdown, 10);
    rt_thread_state& st = s.state();
    for (int i = 0; i < 9; ++i) {
        bool done = false;
        st.process_requests(s.scene, nullptr, 1, done);
    }
    EXPECT_EQ(vorn_image_free_mode_count(s.scene), releases);
    bool done = false;
    st.process_requests(s.scene, nullptr, 1, done);
    EXPECT_EQ(vorn_image_free_mode_count(s.scene), releases + 1);
    s.o.session->material_edit_free(reinterpret_cast<uintptr_t>(edit));
    s.run();
}

TEST(MaterialSlots, MetaDataAndShaderRemove) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    material_meta_data meta;
    meta.json = R"({"maker":"x"})";
    meta.children["size"].json = "3";
    s.o.session->material_meta_data_set(s.floor->id, meta);
    s.o.session->material_meta_data_set(777, meta);
    s.o.session->material_shader_remove(s.floor->id, VORN_MATERIAL_KIND_7);
    s.run();
    ASSERT_NE(s.floor->get_meta_data_raw(), nullptr);
    const std::string text = s.floor->get_meta_data_raw();
    EXPECT_NE(text.find("\"maker\""), std::string::npos);
    EXPECT_NE(text.find("\"size\""), std::string::npos);
    EXPECT_EQ(s.messages.count("Invalid material id 777\n"), 1);
}

// ---- textures ----

TEST(MaterialTextures, NamesAreListedOnceAndResolved) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    vornShader* a = s.shader("length_test", "wood.png");
    vornShader* b = s.shader("length_test", "wood.png");
    vornShader* c = s.shader("length_test", ":builtin/none.png");
    ASSERT_TRUE(a && b && c);
    static_cast<LengthShader*>(a)->inner = b;  // b is reached through a's shader parameter
    s.floor->shaders[VORN_MATERIAL_SECOND] = a;
    s.lamp->shaders[VORN_MATERIAL_SECOND] = c;
    // The lamp is on no object: only floor_mat's names count.
    vornRT_texture_names names;
    s.o.session->get_texture_filenames(names, true);
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(names.count("wood.png"), 1u);
    EXPECT_EQ(names["wood.png"], "");
    EXPECT_EQ(s.messages.count("Could not find texture wood.png\n"), 1);

    vornRT_texture_names of_lamp;
    s.o.session->material_texture_filenames_get(*s.lamp, of_lamp);
    ASSERT_EQ(of_lamp.size(), 1u);
    EXPECT_EQ(of_lamp.begin()->first, ":builtin/none.png");

    vornRT_texture_names of_multi;
    s.o.session->material_texture_filenames_get(*s.multi, of_multi);
    EXPECT_EQ(of_multi.size(), 1u);
    EXPECT_EQ(s.messages.count("Unknown submaterial id #99999 in material \"multi\"\n"), 1);
    s.floor->shaders[VORN_MATERIAL_SECOND] = nullptr;
    s.lamp->shaders[VORN_MATERIAL_SECOND] = nullptr;
}

TEST(MaterialTextures, ColonNamesAreNotWarnedAboutAndHiddenGroupsGiveNone) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    vornShader* c = s.shader("length_test", ":builtin/none.png");
    ASSERT_NE(c, nullptr);
    s.floor->shaders[VORN_MATERIAL_SECOND] = c;
    vornRT_texture_names names;
    s.o.session->get_texture_filenames(names, true);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->second, "");
    EXPECT_TRUE(s.messages.messages().empty() ||
                s.messages.count("Could not find texture :builtin/none.png\n") == 0);
    s.box->item->parent->flags |= VORN_GROUP_FLAG_800;
    s.o.session->get_texture_filenames(names, true);
    EXPECT_TRUE(names.empty());
    s.floor->shaders[VORN_MATERIAL_SECOND] = nullptr;
}

TEST(MaterialTextures, FoundOnTheSearchPath) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    char dir[] = "/tmp/rt51_textures_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    write_file(std::string(dir) + "/stone.png", "x");
    vorn_add_path(s.scene, dir, 0);
    EXPECT_EQ(find_texture_file(s.scene, "stone.png"), std::string(dir) + "/stone.png");
    EXPECT_EQ(find_texture_file(s.scene, "/elsewhere/stone.png"), std::string(dir) + "/stone.png");
    EXPECT_EQ(find_texture_file(s.scene, ":stone.png"), "");
    std::remove((std::string(dir) + "/stone.png").c_str());
    ::rmdir(dir);
}

// A shader that counts how often its exit ran (a reload of its texture).
int g_exits = 0;
class ExitCounter : public LengthShader {
public:
    void exit(vornRay*) override { ++g_exits; }
};
const vornInstaller* exit_installer() {
    static const vornInstaller_shader<ExitCounter> installer(kLengthTable);
    return &installer;
}

TEST(MaterialTextures, ReloadOfAFullPathMatchesFileNamesAndFullPaths) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    vorn_register_shader(s.scene, "exit_test", exit_installer());
    vornShader* by_name = s.shader("exit_test", "brick.png");
    vornShader* by_path = s.shader("exit_test", "/data/maps/brick.png");
    vornShader* other = s.shader("exit_test", "tile.png");
    ASSERT_TRUE(by_name && by_path && other);
    static_cast<LengthShader*>(by_name)->inner = other;
    s.floor->shaders[VORN_MATERIAL_SECOND] = by_name;
    s.lamp->shaders[VORN_MATERIAL_SECOND] = by_path;
    vornMaterial** slots = nullptr;
    ASSERT_GE(s.box->material_slots(&slots), 1);
    vornMaterial* keep = slots[0];
    slots[0] = s.lamp;  // the box shows the lamp, the instance floor_mat
    for (vornShader* sh : {by_name, by_path, other})
        vorn_call_init_shader(vorn_get_primary_ray(s.scene, 0, 1), sh);
    g_exits = 0;
    EXPECT_TRUE(s.o.session->texture_reload("/data/maps/brick.png"));
    EXPECT_EQ(g_exits, 2);  // by_name and by_path; "other" alone names tile.png
    slots[0] = keep;
    s.floor->shaders[VORN_MATERIAL_SECOND] = nullptr;
    s.lamp->shaders[VORN_MATERIAL_SECOND] = nullptr;
}

TEST(MaterialTextures, RenameAndDeleteOnTheRenderThread) {
    MaterialScene s;
    ASSERT_TRUE(s.ready());
    vornShader* outer = s.shader("length_test", "a.png");
    vornShader* inner = s.shader("length_test", "old.png");
    ASSERT_TRUE(outer && inner);
    static_cast<LengthShader*>(outer)->inner = inner;
    s.floor->shaders[VORN_MATERIAL_SECOND] = outer;
    s.o.session->texture_rename("old.png", "new.png", 0);
    s.run();
    EXPECT_STREQ(static_cast<LengthShader*>(inner)->texture, "new.png");
    EXPECT_STREQ(static_cast<LengthShader*>(outer)->texture, "a.png");
    s.o.session->material_texture_rename("a.png", "b.png", *s.floor);
    EXPECT_STREQ(static_cast<LengthShader*>(outer)->texture, "b.png");
    s.o.session->texture_delete("new.png");
    s.run();
    EXPECT_EQ(static_cast<LengthShader*>(outer)->inner, nullptr);
    s.floor->shaders[VORN_MATERIAL_SECOND] = nullptr;
}

}  // namespace
