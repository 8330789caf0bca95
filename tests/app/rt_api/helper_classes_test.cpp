#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rt_sessions.h"
#include "solmere_test_paths.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/string_db.h"

namespace {

// Counts the core's live blocks for the life of the object.
struct LiveBlocks {
    long before;
    LiveBlocks() {
        vorn_memory_debug(true);
        before = vorn_memory_live_blocks();
    }
    ~LiveBlocks() { vorn_memory_debug(false); }
    long now() const { return vorn_memory_live_blocks() - before; }
};

TEST(RtMesh, OwnsAnEmptyMeshThatCopiesShareAndTheLastReleases) {
    LiveBlocks live;
    {
        auto a = std::make_unique<vornRT_mesh>();
        ASSERT_NE(a->mesh, nullptr);
        EXPECT_EQ(a->mesh->vertex_count, 0u);
        EXPECT_FALSE(a->mesh->has_normals());
        EXPECT_FALSE(a->mesh->has_uv());
        EXPECT_EQ(a->id, 0u);
        EXPECT_EQ(live.now(), 1);
        vornRT_mesh b(*a);
        vornRT_mesh c;
        EXPECT_EQ(live.now(), 2);
        c = *a;  // c's own mesh goes, a's is shared
        EXPECT_EQ(live.now(), 1);
        EXPECT_EQ(b.mesh, a->mesh);
        EXPECT_EQ(c.mesh, a->mesh);
        a.reset();
        EXPECT_EQ(live.now(), 1);
        b.mesh->vertex_count = 3;  // still valid after the first record went
        EXPECT_EQ(c.mesh->vertex_count, 3u);
    }
    EXPECT_EQ(live.now(), 0);
}

TEST(RtMesh, MeshOfTheCallerStaysTheCallers) {
    LiveBlocks live;
    vornTrimesh mine;
    {
        vornRT_mesh m;
        m.mesh = &mine;
        vornRT_mesh copy = m;
        EXPECT_EQ(copy.mesh, &mine);
    }
    EXPECT_EQ(live.now(), 0);
    mine.uv_count = 2;
    EXPECT_TRUE(mine.has_uv());
}

TEST(RtMesh, ObjectMeshGetFillsTheRecordsOwnMesh) {
    vorn_test::MessageCapture messages;
    rt_test::Owned o;
    vornRT_init_options opt = rt_test::plain(SOLMERE_BIN_DIR "/obrant");
    opt.skip_environment_checks = 1;
    ASSERT_EQ(o.session->init(opt), 0);
    vornScene_api& api = *o.s().render_object()->scene_api();
    vorn_test::quad(api, "panel", "none", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    api.end_scene();
    vornObject* panel = vorn_object_find(o.session->scene_get(), "panel");
    ASSERT_TRUE(panel);
    vornRT_mesh m;
    ASSERT_TRUE(o.session->object_mesh_get(static_cast<unsigned>(panel->id), m));
    EXPECT_EQ(m.mesh->triangle_count, 2u);
    EXPECT_EQ(m.id, static_cast<uint32_t>(panel->id));
    EXPECT_EQ(m.object, panel);
    // A copy hands the same mesh, whose arrays are the object's own, back unchanged.
    vornRT_mesh back = m;
    EXPECT_TRUE(o.session->object_mesh_set(static_cast<unsigned>(panel->id), back));
    vornRT_mesh again;
    ASSERT_TRUE(o.session->object_mesh_get(static_cast<unsigned>(panel->id), again));
    ASSERT_EQ(again.mesh->triangle_count, 2u);
    ASSERT_EQ(again.mesh->vertex_count, 6u);
    EXPECT_EQ(again.mesh->vertices[3 * 2 + 0], 1.0f);
    EXPECT_EQ(again.mesh->vertices[3 * 2 + 1], 1.0f);
    EXPECT_EQ(again.mesh->triangles[5], 5u);
}

TEST(StringDb, FindsWhatWasAddedAndCopiesShareTheTable) {
    int first = 0, second = 0;
    auto db = std::make_unique<vornString_db>();
    EXPECT_EQ(db->find("textures"), nullptr);
    db->add("textures", &first);
    db->add(nullptr, &second);  // ignored
    EXPECT_EQ(db->find("textures"), &first);
    EXPECT_EQ(db->find(nullptr), nullptr);
    std::string path = "textures";
    EXPECT_EQ(db->find(path.c_str()), &first);  // found by text, not by address
    db->add("textures", &second);
    EXPECT_EQ(db->find("textures"), &second);

    vornString_db copy(1);
    copy = *db;
    copy.add("maps", &first);
    EXPECT_EQ(db->find("maps"), &first);  // one table
    db.reset();
    EXPECT_EQ(copy.find("textures"), &second);
}

TEST(StringDb, SmallTablesHoldManyTexts) {
    for (int size : {-5, 1, 3}) {
        vornString_db db(size);
        int values[50];
        for (int i = 0; i < 50; ++i) db.add(("path" + std::to_string(i)).c_str(), &values[i]);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(db.find(("path" + std::to_string(i)).c_str()), &values[i]) << size;
    }
}

TEST(HelperRecords, TriangleAssignmentsCopyAllSevenWordsAndTheUtilityStaysAsItIs) {
    vornSource_triangle a;
    for (uint32_t i = 0; i < 7; ++i) a.words[i] = 10 + i;
    vornSource_triangle b, c;
    b = a;
    c = std::move(a);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(b.words[i], 10u + i);
        EXPECT_EQ(c.words[i], 10u + i);
    }
    vornRT_utility u, v;
    EXPECT_EQ(&(u = v), &u);
    EXPECT_EQ(&(u = std::move(v)), &u);
}

TEST(HelperRecords, APluginLinkingTheStaticLibraryCarriesTheClasses) {
    void* module = dlopen(SOLMERE_TEST_BIN_DIR "/test_rt_helpers_plugin.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto check = reinterpret_cast<int (*)()>(dlsym(module, "rt_helpers_plugin_check"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check(), 0);
    dlclose(module);
}

}  // namespace
