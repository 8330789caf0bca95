// OBJ/MTL export of the session's scene.
#include <gtest/gtest.h>

#include <cstdio>

#include "rt_obj_export.h"
#include "scene_file_support.h"
#include "small_disk.h"
#include "special_targets.h"

namespace {

using namespace rt_files_test;

int lines_starting(const std::string& text, const std::string& start) {
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, start.size(), start) == 0) ++n;
        at = end + 1;
    }
    return n;
}

std::string mesh_lines(const vornTrimesh& mesh, vorn_test::MessageCapture* messages = nullptr) {
    (void)messages;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    rt_obj::write_mesh_lines(f, mesh, vornMatrix(), "thing");
    std::fclose(f);
    std::string r(buffer, size);
    std::free(buffer);
    return r;
}

TEST(RtObjExport, MaterialFileNames) {
    EXPECT_EQ(rt_obj::material_file_name("scene.obj"), "scene.mtl");
    EXPECT_EQ(rt_obj::material_file_name("scene.OBJ"), "scene.OBJ.mtl");
    EXPECT_EQ(rt_obj::material_file_name("model"), "model.mtl");
    EXPECT_EQ(rt_obj::material_file_name(".obj"), ".obj.mtl");
}

TEST(RtObjExport, FaceIndicesCountBackFromTheObjectsEnd) {
    float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    uint32_t t[3] = {0, 1, 2};
    vornTrimesh m;
    m.vertices = v;
    m.triangles = t;
    m.vertex_count = 3;
    m.triangle_count = 1;
    const std::string text = mesh_lines(m);
    EXPECT_EQ(lines_starting(text, "v "), 3);
    EXPECT_NE(text.find("f -3 -2 -1\n"), std::string::npos);
}

TEST(RtObjExport, TextureLinesFollowTheIndicesNotTheCoordinateCount) {
    float v[24] = {};
    float uv[16] = {0, 0, 1, 0, 1, 1, 0, 1, .5f, .5f, .2f, .2f, .3f, .3f, .4f, .4f};
    uint32_t t[6] = {0, 1, 2, 3, 4, 5};
    vornTrimesh m;
    m.vertices = v;
    m.triangles = t;
    m.vertex_count = 8;
    m.triangle_count = 2;
    m.uvs = uv;
    m.uv_stride = 2;
    m.uv_count = 8;
    const std::string text = mesh_lines(m);
    EXPECT_EQ(lines_starting(text, "vt "), 6);
    EXPECT_NE(text.find("f -8/-6 -7/-5 -6/-4\n"), std::string::npos);
}

TEST(RtObjExport, TextureIndicesPastTheCoordinatesAreNeverRead) {
    float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float uv[4] = {0, 0, 1, 0};
    uint32_t t[3] = {0, 1, 2};
    vornTrimesh m;
    m.vertices = v;
    m.triangles = t;
    m.vertex_count = 3;
    m.triangle_count = 1;
    m.uvs = uv;
    m.uv_stride = 2;
    m.uv_count = 2;  // index 2 has no coordinate
    vorn_test::MessageCapture messages;
    const std::string text = mesh_lines(m);
    EXPECT_EQ(lines_starting(text, "vt "), 2);
    EXPECT_NE(text.find("f -3 -2 -1\n"), std::string::npos);
    EXPECT_EQ(messages.count_containing("\"thing\""), 1);
}

TEST(RtObjExport, SceneWithMaterialsHiddenGroupsAndPlacement) {
    SmallScene s({"floor"}, {"above"});
    ASSERT_TRUE(s.ready);
    vornScene_api& a = s.api();
    // An object without materials, and a group flagged 0x800 whose object is left out.
    a.object_begin("bare", true);
    a.geometry_begin("triangles");
    const vornVectorf tri[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    const int32_t idx[3] = {0, 1, 2};
    const vornPacked_array pv{tri, 3}, pi{idx, 3};
    a.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    a.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    a.geometry_end();
    a.object_end();
    a.group_begin("hidden", true);
    vorn_test::quad(a, "inside", "grey", {{0, 0, 9}, {1, 0, 9}, {1, 1, 9}, {0, 1, 9}});
    a.group_end();
    a.end_scene();
    vornHierarchy* h = vorn_scene_hierarchy_get(s.scene());
    for (vornGroup_item* it = h->root->first_child; it; it = it->next)
        if (it->kind == VORN_ITEM_GROUP && it->name && std::string(it->name) == "hidden") it->flags |= 0x800;
    TempDir dir;
    const std::string path = dir.file("scene.obj");
    ASSERT_TRUE(rt_obj::obj_export(s.scene(), nullptr, path.c_str()));
    const std::string obj = read_all(path), mtl = read_all(dir.file("scene.mtl"));
    EXPECT_EQ(obj.rfind("# OBJ Export by Tarvell Vantor\n\nmtllib scene.mtl\n\n", 0), 0u);
    EXPECT_EQ(lines_starting(obj, "usemtl "), 1);  // the floor's; "bare" has none
    EXPECT_EQ(lines_starting(obj, "v "), 6 + 3);
    EXPECT_EQ(obj.find(" 9\n"), std::string::npos);  // nothing of the flagged group
    EXPECT_EQ(mtl, "# OBJ Material Export by Tarvell Vantor\n\nnewmtl grey\nKd 0.5 0.5 0.5\n");
    EXPECT_EQ(s.messages.count("Missing filename for obj export\n"), 0);
    EXPECT_FALSE(rt_obj::obj_export(s.scene(), nullptr, nullptr));
    EXPECT_EQ(s.messages.count("Missing filename for obj export\n"), 1);
}

TEST(RtObjExport, MissingMaterialFileSkipsOnlyTheMaterials) {
    SmallScene s({"floor"}, {});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    fs::create_directories(dir.path / "model.mtl" / "x");  // a folder where the material file goes
    const std::string path = dir.file("model");
    ASSERT_TRUE(rt_obj::obj_export(s.scene(), nullptr, path.c_str()));
    EXPECT_EQ(s.messages.count_containing("model.mtl\" for writing"), 1);
    EXPECT_EQ(lines_starting(read_all(path), "v "), 6);
}

// Both files are written as every save is: the OBJ file in a pipe or a device in place, through a
// link the file it names, a link to anything else refused, a full disk failing with the old file.
TEST(RtObjExport, DevicesPipesAndLinksAreWrittenWhereTheyLead) {
    SmallScene s({"floor"}, {});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    special_targets::expect_kept(dir.path.string(), "scene.obj", [&](const std::string& path) {
        return rt_obj::obj_export(s.scene(), nullptr, path.c_str());
    });
    EXPECT_EQ(read_all(dir.file("pipe/scene.mtl")), read_all(dir.file("plain/scene.mtl")));
    EXPECT_FALSE(fs::exists(dir.file("full/scene.mtl")));
}

// A failed export leaves the earlier pair as it was: the material file is not replaced while the
// OBJ file that names it fails (it once was, and the old OBJ file named the new materials).
TEST(RtObjExport, AFailedExportKeepsTheEarlierPair) {
    SmallScene s({"floor"}, {});
    ASSERT_TRUE(s.ready);
    TempDir dir;
    const std::string obj = dir.file("scene.obj"), mtl = dir.file("scene.mtl");
    ASSERT_TRUE(rt_obj::obj_export(s.scene(), nullptr, obj.c_str()));
    const std::string new_mtl = read_all(mtl);
    ASSERT_LT(new_mtl.size(), 100u);
    ASSERT_GT(read_all(obj).size(), 100u);
    ASSERT_TRUE(small_disk::put(obj, "old obj") && small_disk::put(mtl, "old mtl"));
    {
        const small_disk::file_size_limit limit(100);  // the material file fits, the OBJ file does not
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(rt_obj::obj_export(s.scene(), nullptr, obj.c_str()));
    }
    EXPECT_EQ(read_all(obj), "old obj");
    EXPECT_EQ(read_all(mtl), "old mtl");
    EXPECT_EQ(small_disk::entries(dir.path.string()), (std::vector<std::string>{"scene.mtl", "scene.obj"}));
    EXPECT_EQ(s.messages.count_containing("File too large"), 1);
}

}  // namespace
