#include <gtest/gtest.h>

#include <cmath>

#include "rt_sessions.h"
#include "solmere_test_paths.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/render.h"

namespace {

using rt_test::Owned;
using rt_test::plain;
using rt_test::PlaneScene;

// A session whose scene holds group "g" with the object "box" (bounds (0,0,0)-(2,4,6)), an
// instance "copy" of it moved 10 m along x, and a second group "h". Requests run through
// process_updates: no render thread.
struct ObjectScene {
    vorn_test::MessageCapture messages;
    Owned o;
    vornScene* scene = nullptr;
    vornObject* box = nullptr;
    vornObject* copy = nullptr;
    vornGroup_item* g = nullptr;
    vornGroup_item* h = nullptr;

    ObjectScene() {
        vornRT_init_options opt = plain(SOLMERE_BIN_DIR "/obrant");
        opt.skip_environment_checks = 1;
        if (o.session->init(opt) != 0) return;
        vornScene_api& api = *o.s().render_object()->scene_api();
        api.group_begin("g", true);
        vorn_test::quad(api, "box", "none", {{0, 0, 0}, {2, 0, 0}, {2, 4, 6}, {0, 4, 6}});
        api.object_begin("copy", true);
        api.translate(10, 0, 0);
        api.geometry_begin("instance");
        const char* source = "box";
        api.parameter("source", VORN_TYPE_STRING, &source);
        api.geometry_end();
        api.object_end();
        api.group_end();
        api.group_begin("h", true);
        api.group_end();
        for (const char* m : {"m1", "m2", "m3"}) {
            api.material_begin(m, false);
            api.material_end();
        }
        api.end_scene();
        scene = o.session->scene_get();
        vorn_scene_hierarchy_update_locations(scene);
        box = vorn_object_find(scene, "box");
        copy = vorn_object_find(scene, "copy");
        if (box) g = box->item ? box->item->parent : nullptr;
        if (g) h = g->next;
    }
    bool ready() const { return box && copy && g && h && h->kind == VORN_ITEM_GROUP; }
    void run() { o.session->process_updates(false); }
};

TEST(RtObjects, CentreIsTheMidpointOfTheBounds) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    double c[3] = {};
    ASSERT_TRUE(s.o.session->object_center_get(s.box->id, c));
    EXPECT_DOUBLE_EQ(c[0], 1.0);
    EXPECT_DOUBLE_EQ(c[1], 2.0);
    EXPECT_DOUBLE_EQ(c[2], 3.0);
    EXPECT_FALSE(s.o.session->object_center_get(9999, c));
    EXPECT_EQ(s.messages.count("Cannot find object with id 9999\n"), 1);
}

TEST(RtObjects, MeshOfAGroupIsRefusedAndOfAnInstanceIsTheSourcesMesh) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    vornTrimesh tm;
    vornRT_mesh m;
    m.mesh = &tm;
    EXPECT_FALSE(s.o.session->object_mesh_get(s.g->id, m));
    char text[160];
    std::snprintf(text, sizeof text,
                  "Invalid id [%u] for object_mesh_get. Only objects and instances are supported\n",
                  static_cast<unsigned>(s.g->id));
    EXPECT_EQ(s.messages.count(text), 1);

    ASSERT_TRUE(s.o.session->object_mesh_get(s.copy->id, m));
    EXPECT_EQ(m.id, static_cast<uint32_t>(s.box->id));
    EXPECT_EQ(m.object, s.copy);
    EXPECT_DOUBLE_EQ(m.transform.e[12], 10.0);  // the instance's placement
    EXPECT_EQ(tm.vertex_count, 6u);
    EXPECT_EQ(tm.triangle_count, 2u);

    EXPECT_FALSE(s.o.session->object_mesh_set(s.copy->id, m));
    EXPECT_FALSE(s.o.session->is_locked());
}

TEST(RtObjects, GroupItemTransformOnlyTakesGroups) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    vornMatrix m;
    EXPECT_FALSE(s.o.session->group_item_transform(s.box->id, m, 0));
    char text[160];
    std::snprintf(text, sizeof text,
                  "group_item_transform only supports groups at the moment [%u is not a group]\n",
                  static_cast<unsigned>(s.box->id));
    EXPECT_EQ(s.messages.count(text), 1);
    EXPECT_TRUE(s.o.s().state()->queue().empty());

    vornMatrix moved;
    moved.translate(3.0, 0.0, 0.0);
    ASSERT_TRUE(s.o.session->group_item_transform(s.g->id, moved, 2));
    s.run();
    EXPECT_DOUBLE_EQ(s.g->local_transform.e[12], 3.0);
}

TEST(RtObjects, IdentityGroupTransformOnlySetsModified) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    rt_thread_state& st = *s.o.s().state();
    const vornMatrix before = s.box->item->local_transform;
    st.modified.store(false);
    ASSERT_TRUE(s.o.session->group_transform(s.box, vornMatrix{}, true));
    bool done = false;
    EXPECT_FALSE(st.process_requests(s.scene, nullptr, 1, done));  // no restart
    EXPECT_TRUE(st.modified.load());
    for (int k = 0; k < 16; ++k) EXPECT_EQ(s.box->item->local_transform.e[k], before.e[k]);
}

TEST(RtObjects, HideDeleteAndTheirUndoFlipTheFlags) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    ASSERT_TRUE(s.o.session->object_hide(s.box->id));
    s.run();
    EXPECT_TRUE(s.box->flags & VORN_OBJECT_HIDDEN);
    ASSERT_TRUE(s.o.session->object_unhide(s.box->id));
    s.run();
    EXPECT_FALSE(s.box->flags & VORN_OBJECT_HIDDEN);
    ASSERT_TRUE(s.o.session->object_delete(s.copy->id));
    s.run();
    EXPECT_TRUE(s.copy->flags & VORN_OBJECT_DELETED);
    ASSERT_TRUE(s.o.session->object_undelete(s.copy->id));
    s.run();
    EXPECT_FALSE(s.copy->flags & VORN_OBJECT_DELETED);
    EXPECT_FALSE(s.o.session->object_hide(4242));
    EXPECT_TRUE(s.o.session->object_delete(4242));  // posted unchecked; the render thread ignores it
    s.run();
}

TEST(RtRequests, SetTimeWithTheCurrentTimeChangesNothing) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    rt_thread_state& st = *s.o.s().state();
    st.modified.store(true);
    s.o.session->time_set(static_cast<float>(s.scene->options.animation_time));
    bool done = false;
    EXPECT_FALSE(st.process_requests(s.scene, nullptr, 1, done));
    EXPECT_TRUE(st.modified.load());
    s.o.session->time_set(2.5f);
    EXPECT_TRUE(st.process_requests(s.scene, nullptr, 1, done));
    EXPECT_DOUBLE_EQ(s.scene->options.animation_time, 2.5);
    EXPECT_TRUE(st.modified.load());
}

TEST(RtRequests, FastObjectTransformOfAPlainObjectIsRefused) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    rt_thread_state& st = *s.o.s().state();
    vornMatrix moved;
    moved.translate(1.0, 0.0, 0.0);
    const vornMatrix before = s.box->transform;
    st.modified.store(false);
    ASSERT_TRUE(s.o.session->object_transform_set(s.box->id, moved, moved, true));
    bool done = false;
    EXPECT_FALSE(st.process_requests(s.scene, nullptr, 1, done));
    EXPECT_TRUE(st.modified.load());
    EXPECT_EQ(s.messages.count_containing("is not an instance"), 1);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(s.box->transform.e[k], before.e[k]);
    // An instance takes it.
    ASSERT_TRUE(s.o.session->object_transform_set(s.copy->id, moved, moved, true));
    EXPECT_TRUE(st.process_requests(s.scene, nullptr, 1, done));
}

TEST(RtRequests, MoveWithThePreviousEqualToTheParentGoesLast) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    // "box" moves within "g" with the parent given as its previous sibling: it ends last, after
    // "copy"; then it moves into "h", which has no other child.
    s.o.session->group_item_move(s.box->id, s.g->id, s.g->id);
    s.run();
    EXPECT_EQ(s.messages.count("Bad previous node id (ignoring)\n"), 1);
    ASSERT_EQ(s.g->first_child, s.copy->item);
    EXPECT_EQ(s.copy->item->next, s.box->item);
    EXPECT_EQ(s.box->item->next, nullptr);
    s.o.session->group_item_move(s.box->id, s.h->id, -1);
    s.o.session->group_item_move(4242, s.h->id, -1);
    s.o.session->group_item_move(s.copy->id, 4343, -1);
    s.run();
    EXPECT_EQ(s.h->first_child, s.box->item);
    EXPECT_EQ(s.messages.count("Cannot find node #4242\n"), 1);
    EXPECT_EQ(s.messages.count("Cannot find parent group with id 4343?\n"), 1);
}

TEST(RtRequests, GeometryShadersRunForAllWhenABatchNamesTwoMaterials) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    int id[3];
    for (int i = 0; i < 3; ++i) {
        const char* names[] = {"m1", "m2", "m3"};
        vornMaterial* m = vorn_material_find(s.scene, names[i]);
        ASSERT_NE(m, nullptr);
        id[i] = m->id;
    }
    auto dirty_all = [&] {
        for (int i : id) vorn_geometry_shader_material_dirty(s.scene, i);
    };
    auto events = [&] {
        int n = 0;
        while (vornRT_feedback_event* e = s.o.session->feedback_event_pop()) {
            n += e->code == VORN_RT_EVENT_GEOMETRY_SHADERS;
            delete e;
        }
        return n;
    };
    // The same material twice: only its shaders run; m3 stays dirty.
    dirty_all();
    events();
    s.o.session->geometry_shaders_execute(id[0]);
    s.o.session->geometry_shaders_execute(id[0]);
    s.run();
    EXPECT_TRUE(vorn_geometry_shader_scene_is_dirty(s.scene));
    EXPECT_EQ(events(), 1);
    // Two materials: every geometry shader runs, once for the batch.
    dirty_all();
    s.o.session->geometry_shaders_execute(id[0]);
    s.o.session->geometry_shaders_execute(id[1]);
    s.run();
    EXPECT_FALSE(vorn_geometry_shader_scene_is_dirty(s.scene));
    EXPECT_EQ(events(), 1);
}

TEST(RtRequests, ModelClearReturnsWithAnEmptyScene) {
    ObjectScene s;
    ASSERT_TRUE(s.ready());
    s.o.session->model_clear();
    EXPECT_EQ(vorn_object_count(s.scene), 0);
    EXPECT_FALSE(s.o.session->is_busy());
}

// The plane scene rendering through the real core: hiding the plane shows the environment.
TEST(RtEndToEnd, HideUnhideAndClearTheRenderedPlane) {
    PlaneScene p(1);
    ASSERT_TRUE(p.ready);
    vornRT_api& s = *p.o.session;
    vornObject* plane = vorn_object_find(s.scene_get(), "plane");
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(s.render_begin());
    ASSERT_TRUE(p.wait_for_passes(8));
    rt_thread_state& st = *p.o.s().state();
    // Paused, the pass count stands still until a change restarts the rendering at pass 1.
    auto restarts = [&](auto change) {
        s.pause(true, true);
        if (st.pass_count.load() <= 1) return false;
        change();
        if (!s.sync()) return false;
        bool restarted = false;
        for (int i = 0; i < 500 && !restarted; ++i) {
            restarted = st.pass_count.load() == 1;
            if (!restarted) vorn_sleep(10);
        }
        s.pause(false, false);
        return restarted;
    };
    EXPECT_TRUE(restarts([&] { EXPECT_TRUE(s.object_hide(plane->id)); }));
    ASSERT_TRUE(p.wait_for_passes(4));
    EXPECT_NEAR(p.centre(), 1.0, 0.01);
    EXPECT_TRUE(restarts([&] { EXPECT_TRUE(s.object_unhide(plane->id)); }));
    ASSERT_TRUE(p.wait_for_passes(64));
    EXPECT_NEAR(p.centre(), 0.5, 0.015);
    EXPECT_TRUE(restarts([&] { s.model_clear(); }));
    EXPECT_EQ(vorn_object_count(s.scene_get()), 0);
    ASSERT_TRUE(p.wait_for_passes(4));
    EXPECT_NEAR(p.centre(), 1.0, 0.01);
    s.render_stop();
}

}  // namespace
