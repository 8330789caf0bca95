// Scene items, objects, instances, materials, shaders, cameras and the options record as the
// real-time interface uses them: one id space, object operations, copies, and clearing a scene.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/image_sampler.h"
#include "vorn/installer.h"
#include "vorn/json_wrapper.h"
#include "vorn/lights.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

// The assertions further down name rows by index, 0 for diffuse and 2 for weights, so a row put in
// before them shifts the numbers there. The default 0.5 grey repeats the member initialiser of the
// class.
constexpr vornParameter_info kPaintTable[] = {
    {VORN_TYPE_COLOR, "diffuse", "", {{0.5, 0.5, 0.5}}},
    {VORN_TYPE_STRING, "label"},
    {VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, "weights"},
    {},
};

// A shader that serves as a data holder: it declares no methods of its own. Its three members are
// a plain value, a pointer to text and an array, because each of these can go wrong in a different
// way when a shader is cloned or copied.
class Paint : public vornShader_class<vornColor> {
public:
    vornColor diffuse{0.5f, 0.5f, 0.5f};
    const char* label = nullptr;
    vornArray_storage weights{nullptr, 0};
};
// Checked at compile time, so that a row and the member it describes cannot drift apart unnoticed.
VORN_STATIC_ASSERT_PARAMETER(kPaintTable, 0, Paint, diffuse)
VORN_STATIC_ASSERT_PARAMETER(kPaintTable, 2, Paint, weights)

const vornInstaller* paint_installer() {
    // A function-local static, since scenes are given a bare pointer to it. It outlives each
    // test's session, and all scenes of the program share the one object.
    static const vornInstaller_shader<Paint> installer(kPaintTable);
    return &installer;
}

// An unchecked downcast, valid just for shaders made by the "paint" installer. The callers pass
// surfaces from define_material or clones of them.
Paint* paint(vornShader* s) {
    return static_cast<Paint*>(s);
}

// A unit cube (corner at the origin) as 8 vertices and 12 triangles.
void cube_geometry(vornScene_api& api, float size = 1.0f) {
    std::vector<vornVectorf> v;
    // The bits of the index are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z. Vertex 5
    // (binary 101) is (1, 0, 1) and vertex 7 is the corner (1, 1, 1), which the mesh query test
    // reads back.
    for (int i = 0; i < 8; ++i)
        v.push_back({size * float(i & 1), size * float((i >> 1) & 1), size * float((i >> 2) & 1)});
    // Two triangles a face, in the order z=0, z=1, y=0, y=1, x=0, x=1, wound so that the normals
    // point outward. The first, 0 2 1, has edges +y and +x, whose cross product is -z, away from
    // the cube.
    static const int32_t idx[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // The counts are in elements of the array type: 8 points, but 36 single integers rather than
    // 12 triangles. The points live in a local vector, while the tests query the mesh long after
    // this function has returned.
    const vornPacked_array pv{v.data(), 8}, pi{idx, 36};
    api.geometry_begin("triangles");
    // Positions travel as a colour array, that is, three floats an element.
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
}

// A material with a "paint" surface of the given colour.
void define_material(vornScene_api& api, const char* name, float r) {
    // The id is the link between the two definitions: the shader is filled in and closed first,
    // and the material then takes it by this id as its surface.
    const int id = api.shader_new("paint");
    const float c[3] = {r, r, r};
    api.parameter("diffuse", VORN_TYPE_COLOR, c);
    // A string parameter is passed as the address of a char pointer, not as the pointer itself.
    // The text is the material's own name, so a test can tell from a shader which material it came
    // from.
    const char* label = name;
    api.parameter("label", VORN_TYPE_STRING, &label);
    const float w[3] = {1, 2, 3};
    const vornPacked_array pw{w, 3};
    api.parameter("weights", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pw);
    api.shader_end();
    api.material_begin(name, false);
    api.material_shader_id(VORN_MATERIAL_SURFACE, id);
    api.material_end();
}

// A scene: group "g" with cube "box" at (1, 2, 3) in "floor_mat", a camera, and an instance
// "copy" of the box at (5, 0, 0) in "wall_mat".
struct SmallScene {
    // Owns the scene. Whatever scene() and object() return belongs to it and must not be used
    // after the SmallScene is gone.
    Session s;
    explicit SmallScene(bool with_instance = true) {
        // Comes before the materials, since shader_new looks "paint" up by this name.
        vorn_register_shader(s.scene(), "paint", paint_installer());
        vornScene_api& api = s.api();
        // Two distinct greys, so that a mixed-up surface shows in its diffuse value: 0.2 is the
        // floor, 0.7 the wall.
        define_material(api, "floor_mat", 0.2f);
        define_material(api, "wall_mat", 0.7f);
        api.group_begin("g", true);
        api.object_begin("box", true);
        cube_geometry(api);
        api.material_use("floor_mat");
        api.translate(1, 2, 3);
        api.object_end();
        api.group_end();
        // The copy is made outside group "g" and has a translation of its own. It does not add the
        // (1, 2, 3) of its source: its bounds start at x = 5, not 6.
        if (with_instance) {
            api.object_begin("copy", true);
            api.geometry_begin("instance");
            const char* source = "box";
            // The source is given by object name, again through the address of the pointer.
            api.parameter("source", VORN_TYPE_STRING, &source);
            api.geometry_end();
            api.material_use("wall_mat");
            api.translate(5, 0, 0);
            api.object_end();
        }
        api.camera_begin("view");
        const double pos[3] = {0, -10, 0};
        api.parameter("position", VORN_TYPE_VECTOR, pos);
        api.camera_end();
        api.end_scene();
    }
    vornScene* scene() { return s.scene(); }
    // Null when no object has the name, so a test asserts on the result before using it where a
    // miss is possible.
    vornObject* object(const char* name) { return vorn_object_find(scene(), name); }
};

// The object a ray from origin along direction hits first (null: none), after set-up.
const vornObject* first_hit(vornScene* scene, vornVector origin, vornVector direction) {
    // The ray is borrowed from the scene and has to go back through vorn_release_primary_ray. A
    // ray can be traced once setup has run, so callers do that first.
    vornRay* ray = vorn_get_primary_ray(scene, 1, VORN_RAY_DIFFUSE);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one. The plain test below then leaves early.
    EXPECT_NE(ray, nullptr);
    if (!ray) return nullptr;
    ray->origin = origin;
    ray->direction = direction;
    ray->min_distance = 0.0;
    ray->max_distance = 1e30;
    // The hit is taken out before the release, since the ray's fields may not be read afterwards.
    // The object belongs to the scene and stays valid.
    const vornObject* hit = ray->intersect() ? ray->hit_object : nullptr;
    vorn_release_primary_ray(scene, ray);
    return hit;
}

const vornVector kDown{0, 0, -1};

}  // namespace

// ---- ids -------------------------------------------------------------------------------------

TEST(SceneItems, ObjectsCamerasAndGroupsShareOneIdSpace) {
    SmallScene t;
    vornScene* scene = t.scene();
    // insert().second is false for a value already in the set, which is how a duplicate id shows
    // up in the walk.
    std::set<int> ids;
    int objects = 0, cameras = 0, groups = 0;
    // A depth-first walk with an explicit stack from the root. The order of the visits does not
    // matter, as the checks are on single items and on totals.
    std::vector<vornGroup_item*> stack{vorn_scene_hierarchy_get(scene)->root};
    while (!stack.empty()) {
        vornGroup_item* item = stack.back();
        stack.pop_back();
        EXPECT_TRUE(ids.insert(item->id).second) << "id " << item->id << " twice";
        EXPECT_EQ(vorn_group_item_from_id(scene, item->id), item);
        if (item->object) {
            ++objects;
            // An item and the object it carries have the same id, so either lookup, by item or by
            // object, leads to the same place in the tree.
            EXPECT_EQ(item->object->id, item->id);
            EXPECT_EQ(vorn_object_from_id(scene, item->id), item->object);
        }
        if (item->kind == VORN_ITEM_CAMERA) {
            ++cameras;
            ASSERT_NE(item->camera, nullptr);
            EXPECT_EQ(item->camera->id, item->id);
        }
        if (item->kind == VORN_ITEM_GROUP) ++groups;
        for (vornGroup_item* c = item->first_child; c; c = c->next) stack.push_back(c);
    }
    EXPECT_EQ(objects, 2);
    EXPECT_EQ(cameras, 1);
    EXPECT_EQ(groups, 2);  // the root and "g"
    // Masked, because entry is a set of bits and others may be set beside this one.
    EXPECT_EQ(t.object("box")->item->entry & VORN_ENTRY_DEFINED, VORN_ENTRY_DEFINED);
    EXPECT_EQ(t.object("copy")->item->kind, VORN_ITEM_INSTANCE);
    EXPECT_EQ(vorn_group_item_from_id(scene, 9999), nullptr);
    // The camera's id is valid in the shared space and finds an item, but the lookup for objects
    // must answer null instead of returning something of the wrong kind.
    EXPECT_EQ(vorn_object_from_id(scene, vorn_camera_get(scene)->id), nullptr);
}

TEST(SceneItems, AddedIdsAreNeverInUseAfterManyAddsAndRemovals) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornGroup_item* root = vorn_scene_hierarchy_get(scene)->root;
    // A fixed seed, so that a failure comes back with the same sequence of adds and removals.
    std::mt19937 rng(7);
    std::vector<vornGroup_item*> live;
    // Holds each id handed out so far, including those of removed items. This makes the test
    // stricter than uniqueness among live items: an id must not come back after its item is gone,
    // or a stored id could later find a stranger.
    std::set<int> ever;
    for (int step = 0; step < 1000; ++step) {
        // About one step in three removes a random item, so the list grows on the whole while
        // holes open throughout it.
        if (!live.empty() && rng() % 3 == 0) {
            const size_t k = rng() % live.size();
            ASSERT_TRUE(vorn_group_item_remove(scene, live[k]));
            EXPECT_EQ(vorn_group_item_from_id(scene, live[k]->id), nullptr);
            live.erase(live.begin() + static_cast<long>(k));
            continue;
        }
        auto* item = new vornGroup_item(*root);  // a copy carries the root's id and links
        item->name = "added";
        // The id is assigned before the item is linked. Without this call the copy would enter the
        // tree with the root's id, and the lookup by id would no longer be unique.
        const int id = vorn_group_item_id_add(scene, item);
        ASSERT_GT(id, 0);
        EXPECT_TRUE(ever.insert(id).second) << "id " << id << " handed out twice";
        root->add_group_item(item);
        EXPECT_EQ(vorn_group_item_from_id(scene, id), item);
        live.push_back(item);
    }
    // The scene's own items kept theirs.
    EXPECT_EQ(vorn_object_find(scene, "box"), vorn_object_from_id(scene, t.object("box")->id));
}

TEST(SceneItems, SavedIdsAreKeptWhenFreeAndRemappedOtherwise) {
    Session s;
    vornScene_api& api = s.api();
    api.object_begin("a", true);
    // The id is requested inside the begin and end of the object, as a reader of a saved scene
    // does with the ids it finds there.
    api.id(40);
    api.object_end();
    api.object_begin("b", true);
    api.id(40);  // taken by "a"
    api.object_end();
    EXPECT_EQ(vorn_object_find(s.scene(), "a")->id, 40);
    const int b = vorn_object_find(s.scene(), "b")->id;
    EXPECT_NE(b, 40);
    // The remap table leads from the id that was asked for to the one given, so a reference saved
    // as 40 can be followed to "b". An id with no such entry answers -1, as the next line checks
    // with 41.
    EXPECT_EQ(vorn_group_item_id_remapped(s.scene(), 40), b);
    EXPECT_EQ(vorn_group_item_id_remapped(s.scene(), 41), -1);
}

TEST(SceneItems, MovesKeepTheTreeWholeAndRefuseLoops) {
    Session s;
    vornScene_api& api = s.api();
    api.group_begin("outer", true);
    api.translate(10, 0, 0);
    api.group_begin("inner", true);
    api.group_end();
    api.group_end();
    api.group_begin("other", true);
    api.group_end();
    api.end_scene();
    vornScene* scene = s.scene();
    vornGroup_item* root = vorn_scene_hierarchy_get(scene)->root;
    // Children are linked in the order of their definition, hence "outer" first and "other" as its
    // next sibling.
    vornGroup_item* outer = root->first_child;
    vornGroup_item* inner = outer->first_child;
    vornGroup_item* other = outer->next;
    ASSERT_STREQ(other->name, "other");
    // Set up before the moves that are refused, so that their messages are caught.
    MessageCapture capture;
    // Hanging "outer" below its own child would cut both off from the root and leave a loop.
    // Moving an item below itself is the same case in its shortest form, so two messages are
    // expected.
    EXPECT_FALSE(vorn_group_item_move(scene, outer, inner, nullptr));
    EXPECT_FALSE(vorn_group_item_move(scene, outer, outer, nullptr));
    EXPECT_EQ(capture.count_containing("own subtree"), 2);
    EXPECT_EQ(inner->parent, outer);

    // The last argument is the sibling after which the item is placed, so "inner" ends up as
    // other->next. A null there puts it at the head of the new parent's list.
    ASSERT_TRUE(vorn_group_item_move(scene, inner, root, other));
    EXPECT_EQ(inner->parent, root);
    EXPECT_EQ(other->next, inner);
    EXPECT_EQ(outer->first_child, nullptr);
    EXPECT_EQ(inner->transform[12], 0.0);  // no longer below the translated group
    ASSERT_TRUE(vorn_group_item_move(scene, inner, outer, nullptr));
    // Elements 12, 13 and 14 hold the translation of the accumulated transform. The move
    // recomputes it: "inner" has no translation of its own, so it reads 0 below the root and 10
    // below "outer".
    EXPECT_EQ(inner->transform[12], 10.0);
    // A change on the parent has to reach the items below it at once: y of "inner" becomes 0 + 5
    // with no setup in between.
    outer->apply_local_transform([] {
        vornMatrix m;
        m.translate(0, 5, 0);
        return m;
    }());
    EXPECT_EQ(inner->transform[13], 5.0);
}

TEST(SceneItems, ObjectsKeepTheOrderTheyCameInWhenTheListChangesBetweenThem) {
    // The builder appends from the child it added last: removals, moves and additions of others
    // between two statements must still leave every new object at the end of its group's list.
    Session s;
    vornScene_api& api = s.api();
    vornScene* scene = s.scene();
    vornGroup_item* root = vorn_scene_hierarchy_get(scene)->root;
    const auto object = [&api](const std::string& name) {
        api.object_begin(name.c_str(), true);
        api.object_end();
    };
    // Walks the links to the real end instead of trusting a remembered one, which is the thing
    // under test. It answers null for an empty group.
    const auto last_child = [](vornGroup_item* group) {
        vornGroup_item* c = group->first_child;
        while (c && c->next) c = c->next;
        return c;
    };
    // The names the group should end with, kept in step by hand with each change made below.
    std::vector<std::string> expected;
    api.group_begin("points", true);
    for (int i = 0; i < 2000; ++i) {
        object("p" + std::to_string(i));
        expected.push_back("p" + std::to_string(i));
    }
    vornGroup_item* points = root->first_child;
    ASSERT_STREQ(points->name, "points");
    // The last one added goes, then one in the middle moves to the end of the root.
    vornGroup_item* last = last_child(points);
    // Takes away "p1999", the very child the builder added last. If the builder still appended
    // behind it, the next object would hang off an item outside the tree.
    ASSERT_TRUE(vorn_group_item_remove(scene, last));
    expected.pop_back();
    object("after removal");
    expected.push_back("after removal");
    vornGroup_item* moved = last_child(points);
    // This time the builder's last child stays alive but goes to another list. Null puts it first
    // in the root, before "points". Appending behind it would land the next object in the root
    // instead of the group.
    ASSERT_TRUE(vorn_group_item_move(scene, moved, root, nullptr));
    expected.pop_back();
    // One appended by another hand behind the builder's last.
    auto* other = new vornGroup_item();
    other->name = "other";
    ASSERT_GT(vorn_group_item_id_add(scene, other), 0);
    points->add_group_item(other);
    expected.push_back("other");
    // The builder's own last child is no longer the end of the list here. The new object has to
    // come after "other", not in front of it or in its place.
    object("after others");
    expected.push_back("after others");
    api.group_end();
    object("top");
    api.end_scene();

    std::vector<std::string> names;
    for (const vornGroup_item* c = points->first_child; c; c = c->next) {
        names.push_back(c->name);
        // Checked along with the names, as an item can sit in the right list and still point to
        // the wrong parent.
        EXPECT_EQ(c->parent, points);
    }
    // In full: p0 to p1998, then "other" and "after others", 2001 names.
    EXPECT_EQ(names, expected);
    std::vector<std::string> top;
    for (const vornGroup_item* c = root->first_child; c; c = c->next) top.push_back(c->name);
    // "after removal" was moved to the head of the root, and "top" was appended after the group
    // had been closed.
    EXPECT_EQ(top, (std::vector<std::string>{"after removal", "points", "top"}));
}

// ---- cameras -----------------------------------------------------------------------------------

TEST(Cameras, ProjectionWindowAndTargetAreMembersNotFlags) {
    Session s;
    vornScene_api& api = s.api();
    api.camera_begin("plan");
    const char* ortho = "orthographic";
    api.parameter("projection", VORN_TYPE_STRING, &ortho);
    const float window[4] = {-2, 2, -1, 1};
    api.parameter("window", VORN_TYPE_FLOAT4, window);
    const double target[3] = {0, 0, -1};
    api.parameter("target", VORN_TYPE_VECTOR, target);
    api.camera_end();
    vornCamera* c = vorn_camera_get(s.scene());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->orthographic);
    EXPECT_EQ(c->window_flag, 1);
    EXPECT_EQ(c->target_flag, 1);
    // The three settings above have members of their own, so the flag word is still zero and its
    // bits are free for other uses.
    EXPECT_EQ(c->flags, 0u);
    // The users' bits do not change the projection.
    c->flags |= 0x1 | 0x2 | 0x8 | 0x20;
    vornCamera copy = *c;
    // The flag bits are set in the copy while the member says perspective. The added camera must
    // follow the member.
    copy.orthographic = false;
    copy.name = "other";
    vornCamera* added = vorn_camera_add(s.scene(), &copy, false);
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->orthographic);
    // Adding a camera also makes an item for it in the tree, under the same id and pointing to the
    // camera the scene keeps.
    vornGroup_item* item = vorn_group_item_from_id(s.scene(), added->id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, VORN_ITEM_CAMERA);
    EXPECT_EQ(item->camera, added);
    // Saved as a number, because the camera may not be read after its removal.
    const int id = added->id;
    EXPECT_TRUE(vorn_camera_remove(s.scene(), added));
    EXPECT_EQ(vorn_group_item_from_id(s.scene(), id), nullptr);
}

// A new camera made the way the real-time interface clones one: a copy of the found item, given a
// new id and added to its group, then the camera added under that id. One item, one id.
TEST(Cameras, ACloneTakesTheItemItsCallerMade) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornCamera* current = vorn_camera_get(scene);
    vornGroup_item* found = vorn_group_item_from_id(scene, current->id);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->kind, VORN_ITEM_CAMERA);
    // Counts the siblings beforehand, to show at the end that the clone brought exactly one item
    // with it.
    const int items_before = [&] {
        int n = 0;
        for (vornGroup_item* c = found->parent->first_child; c; c = c->next) ++n;
        return n;
    }();
    vornCamera clone = *current;
    // The struct copy also copied the link into the scene's list of cameras, which the clone must
    // not carry along.
    clone.next = nullptr;
    clone.name = "second";
    auto* item = new vornGroup_item(*found);
    item->kind = VORN_ITEM_CAMERA;
    item->entry = 0;
    // Points to the local clone for now. vorn_camera_add later redirects it to the camera kept by
    // the scene; otherwise the item would be left with a pointer into this stack frame.
    item->camera = &clone;
    const int id = vorn_group_item_id_add(scene, item);
    ASSERT_NE(id, current->id);
    found->parent->add_group_item(item);
    // Has to be set before the camera is added. The clone still carries the id of the current
    // camera, and the new id is what leads vorn_camera_add to the item made above.
    clone.id = id;
    vornCamera* added = vorn_camera_add(scene, &clone, false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, id);
    EXPECT_EQ(item->camera, added);
    // With false as the last argument the scene goes on using its current camera. The change comes
    // with vorn_camera_use, by name.
    EXPECT_EQ(vorn_camera_get(scene), current);
    int items_after = 0;
    for (vornGroup_item* c = found->parent->first_child; c; c = c->next) ++items_after;
    // One more, not two: the camera took over the waiting item and did not create another.
    EXPECT_EQ(items_after, items_before + 1);
    EXPECT_TRUE(vorn_camera_use(scene, "second"));
    EXPECT_EQ(vorn_camera_get(scene), added);
}

// ---- objects -----------------------------------------------------------------------------------

TEST(Objects, BoundsMeshQueriesAndANewMeshAfterSetUp) {
    SmallScene t(false);
    vornScene* scene = t.scene();
    vornObject* box = t.object("box");
    ASSERT_NE(box, nullptr);
    double lo[3], hi[3];
    // Bounds are in world space: the unit cube moved by (1, 2, 3) spans (1, 2, 3) to (2, 3, 4).
    ASSERT_TRUE(box->bounds(lo, hi));
    EXPECT_EQ(lo[0], 1.0);
    EXPECT_EQ(lo[1], 2.0);
    EXPECT_EQ(lo[2], 3.0);
    EXPECT_EQ(hi[0], 2.0);
    EXPECT_EQ(hi[1], 3.0);
    EXPECT_EQ(hi[2], 4.0);

    vornTrimesh mesh;
    ASSERT_TRUE(box->info(nullptr, VORN_OBJECT_QUERY_MESH, &mesh));
    EXPECT_EQ(mesh.vertex_count, 8u);
    EXPECT_EQ(mesh.triangle_count, 12u);
    EXPECT_FALSE(mesh.has_normals());
    EXPECT_FALSE(mesh.has_uv());
    // Index 3 * 7 + 2 = 23 is the z of vertex 7. It is 1 and not 4, because mesh queries answer in
    // object space, without the object's translation.
    EXPECT_EQ(mesh.vertices[3 * 7 + 2], 1.0f);

    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_ALL)) << t.s.render->last_error();
    EXPECT_EQ(first_hit(scene, {1.5, 2.5, 10}, kDown), box);
    // The place where the cube will be after the new mesh. Nothing is there yet, so the later hit
    // at y = 22.5 must come from the change.
    EXPECT_EQ(first_hit(scene, {1.5, 2.5 + 20, 10}, kDown), nullptr);

    // The same cube moved 20 along y in object space, with normals and texture coordinates.
    std::vector<float> v(mesh.vertices, mesh.vertices + 24);
    // Every third float from index 1 is a y. In the world the cube then covers y from 2 + 20 to 3
    // + 20.
    for (int i = 0; i < 8; ++i) v[3 * i + 1] += 20.0f;
    std::vector<uint32_t> tri(mesh.triangles, mesh.triangles + 36);
    std::vector<float> n(24, 0.0f), uv(16, 0.5f);
    for (int i = 0; i < 8; ++i) n[3 * i + 2] = 1.0f;
    // Holds pointers into the vectors above and owns nothing, so these must outlive both calls
    // that pass it. The edit of tri further down reaches it for the same reason.
    vornTrimesh moved;
    moved.vertices = v.data();
    moved.triangles = tri.data();
    moved.vertex_count = 8;
    moved.triangle_count = 12;
    moved.normals = n.data();
    moved.normal_count = 8;
    moved.uvs = uv.data();
    // The stride is counted in floats: two for each of the 8 vertices make the 16 values of uv.
    moved.uv_stride = 2;
    moved.uv_count = 8;
    const uint32_t changes = box->change_counter;
    // Replacing the mesh must raise the change counter. The setup that follows then puts the new
    // shape in front of the rays, with the old place empty.
    ASSERT_TRUE(box->info(nullptr, VORN_OBJECT_QUERY_MESH_SET, &moved));
    EXPECT_GT(box->change_counter, changes);
    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_RESET_TRANSFORM));
    EXPECT_EQ(first_hit(scene, {1.5, 2.5, 10}, kDown), nullptr);
    EXPECT_EQ(first_hit(scene, {1.5, 22.5, 10}, kDown), box);
    vornTrimesh back;
    ASSERT_TRUE(box->info(nullptr, VORN_OBJECT_QUERY_MESH, &back));
    EXPECT_TRUE(back.has_normals());
    EXPECT_TRUE(back.has_uv());

    // A mesh whose indices leave its vertices is refused whole.
    MessageCapture capture;
    // Turns the last index of the second triangle into 99, while 0 to 7 are valid. The other
    // indices are good, so this shows that one bad index refuses the mesh as a whole and leaves
    // the earlier one in place.
    tri[5] = 99;
    EXPECT_FALSE(box->info(nullptr, VORN_OBJECT_QUERY_MESH_SET, &moved));
    EXPECT_EQ(capture.count_containing("outside its 8 vertices"), 1);
    ASSERT_TRUE(box->info(nullptr, VORN_OBJECT_QUERY_MESH, &back));
    EXPECT_EQ(back.triangle_count, 12u);
}

TEST(Objects, HiddenAndDeletedObjectsAreMissedUntilTheFlagIsCleared) {
    SmallScene t(false);
    vornScene* scene = t.scene();
    vornObject* box = t.object("box");
    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_ALL));
    // Both flags have the same effect on rays, and both can be undone: a deleted object is still
    // there and returns when the bit is cleared.
    for (uint32_t flag : {uint32_t(VORN_OBJECT_HIDDEN), uint32_t(VORN_OBJECT_DELETED)}) {
        SCOPED_TRACE(flag);
        box->flags |= flag;
        // Flags are written straight into the object, so a setup has to follow before the rays
        // take notice, both after setting and after clearing.
        ASSERT_TRUE(t.s.render->setup(VORN_SETUP_RESET_RENDER));
        EXPECT_EQ(first_hit(scene, {1.5, 2.5, 10}, kDown), nullptr);
        // From below as well, so that the miss does not depend on the side the ray comes from.
        EXPECT_EQ(first_hit(scene, {1.5, 2.5, -10}, {0, 0, 1}), nullptr);
        box->flags &= ~flag;
        ASSERT_TRUE(t.s.render->setup(VORN_SETUP_RESET_RENDER));
        EXPECT_EQ(first_hit(scene, {1.5, 2.5, 10}, kDown), box);
    }
}

TEST(Objects, AnInstanceHasItsOwnPlaceAndMaterialsAndNamesItsSource) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornObject* box = t.object("box");
    vornObject* copy = t.object("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->flags & VORN_OBJECT_INSTANCE);
    EXPECT_EQ(copy->source(1), box);
    // Both arguments lead to the box here, and an object that is no instance names itself. Callers
    // can therefore ask for the source without first testing for an instance.
    EXPECT_EQ(copy->source(2), box);
    EXPECT_EQ(box->source(1), box);
    ASSERT_NE(copy->material, nullptr);
    EXPECT_STREQ(copy->material->name, "wall_mat");
    EXPECT_STREQ(box->material->name, "floor_mat");
    vornMaterial** slots = nullptr;
    ASSERT_EQ(copy->material_slots(&slots), 1);
    EXPECT_EQ(slots[0], copy->material);
    double lo[3], hi[3];
    ASSERT_TRUE(copy->bounds(lo, hi));
    EXPECT_EQ(lo[0], 5.0);
    EXPECT_EQ(hi[2], 1.0);
    vornTrimesh mesh;
    ASSERT_TRUE(copy->info(nullptr, VORN_OBJECT_QUERY_MESH, &mesh));  // the source's
    EXPECT_EQ(mesh.triangle_count, 12u);
    // Reading the mesh through the instance gives the one of its source, but writing is refused.
    // An accepted write would have changed the box as well.
    EXPECT_FALSE(copy->info(nullptr, VORN_OBJECT_QUERY_MESH_SET, &mesh));

    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_ALL));
    EXPECT_EQ(first_hit(scene, {5.5, 0.5, 10}, kDown), copy);
    EXPECT_EQ(first_hit(scene, {1.5, 2.5, 10}, kDown), box);
    vornRay* ray = vorn_get_primary_ray(scene, 1, VORN_RAY_DIFFUSE);
    ray->origin = {5.5, 0.5, 10};
    ray->direction = kDown;
    ASSERT_TRUE(ray->intersect());
    // The hit has to report the instance's own material, although the triangles belong to the box.
    EXPECT_EQ(ray->hit_material, copy->material);
    // The ray starts at z = 10 and meets the top of the copy, which lies at z = 1, as the
    // translation has no z part.
    EXPECT_NEAR(ray->hit_point.z, 1.0, 1e-6);
    vorn_release_primary_ray(scene, ray);

    // Moving the instance through its operations.
    vornMatrix m;
    // A fresh matrix that replaces the local transform instead of adding to it, so x = 5 is given
    // again and just y changes.
    m.translate(5, 10, 0);
    copy->set_local_transform(m);
    // Setting the matrix and announcing the change are two steps, and both come before the setup
    // that moves the copy for the rays.
    copy->transform_changed();
    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_RESET_TRANSFORM));
    EXPECT_EQ(first_hit(scene, {5.5, 0.5, 10}, kDown), nullptr);
    EXPECT_EQ(first_hit(scene, {5.5, 10.5, 10}, kDown), copy);
}

TEST(Rays, ARayWithoutAFiniteOriginOrDirectionIsRefusedWithAnError) {
    SmallScene t;
    vornScene* scene = t.scene();
    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_ALL));
    vorn_test::MessageCapture capture;
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        vornVector origin, direction;
        double near_distance, far_distance;
    };
    // Where the values are sound, the line x = 1.5, y = 0.5 passes beside the box, whose y starts
    // at 2. A valid ray there would be unblocked, so occluded() being true comes from the refusal.
    // The largest float is about 3.4e38, so 1e39 overflows, while 1e-50 becomes 0 and leaves no
    // direction. The pair 5.0 and 1.0 has its near end beyond its far end.
    const Case cases[] = {
        {{nan, 0.5, 10}, kDown, 0.0, 1e30},
        {{1.5, inf, 10}, kDown, 0.0, 1e30},
        {{1.5, 0.5, 10}, {0, 0, 0}, 0.0, 1e30},
        {{1.5, 0.5, 10}, {0, nan, -1}, 0.0, 1e30},
        {{1.5, 0.5, 10}, {0, 0, -inf}, 0.0, 1e30},
        {{1.5, 0.5, 10}, kDown, nan, 1e30},
        {{1.5, 0.5, 10}, kDown, 0.0, nan},
        {{1.5, 0.5, 10}, kDown, 5.0, 1.0},
        // Finite in double but beyond float, which the ray becomes for the accelerator.
        {{1e39, 0.5, 10}, kDown, 0.0, 1e30},
        {{1.5, -1e39, 10}, kDown, 0.0, 1e30},
        {{1.5, 0.5, 10}, {0, 0, -1e39}, 0.0, 1e30},
        {{1.5, 0.5, 10}, {1e-50, 0, -1e-50}, 0.0, 1e30},
        {{1.5, 0.5, 10}, kDown, 1e39, 1e40},
    };
    for (const Case& c : cases) {
        vornRay* ray = vorn_get_primary_ray(scene, 1, VORN_RAY_DIFFUSE);
        ASSERT_NE(ray, nullptr);
        ray->origin = c.origin;
        ray->direction = c.direction;
        ray->min_distance = c.near_distance;
        ray->max_distance = c.far_distance;
        EXPECT_FALSE(ray->intersect()) << c.origin.x << " " << c.direction.y;
        // A shadow test along it lets nothing through.
        EXPECT_TRUE(ray->occluded()) << c.origin.x << " " << c.direction.y;
        vornColor through{1.0f, 1.0f, 1.0f};
        EXPECT_TRUE(ray->visible(through));
        vorn_release_primary_ray(scene, ray);
    }
    // Thirteen cases with three queries each make 39 refusals, yet one message. A faulty shader
    // cannot flood the log this way.
    EXPECT_EQ(capture.count_containing("Refused a ray"), 1) << "reported once per scene";
    // A sound ray of the same scene still finds the box, and one beside it passes free.
    EXPECT_EQ(first_hit(scene, {1.5, 2.5, 10}, kDown), t.object("box"));
    vornRay* ray = vorn_get_primary_ray(scene, 1, VORN_RAY_DIFFUSE);
    ASSERT_NE(ray, nullptr);
    ray->origin = {1.5, 0.5, 10};
    ray->direction = kDown;
    ray->min_distance = 0.0;
    ray->max_distance = 1e30;
    // The same start as in the cases above, now with valid limits: free, since the box begins at y
    // = 2. With y = 2.5 it is blocked.
    EXPECT_FALSE(ray->occluded());
    ray->origin = {1.5, 2.5, 10};
    EXPECT_TRUE(ray->occluded());
    vorn_release_primary_ray(scene, ray);
}

TEST(Objects, RoundedEdgesAndRenderLayers) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornObject* box = t.object("box");
    const float set[2] = {0.25f, 3.0f};
    // Getter and setter share one untyped pointer argument, hence the cast. The set query is given
    // two floats, and the plain query writes two back.
    ASSERT_TRUE(box->info(nullptr, VORN_OBJECT_QUERY_ROUNDED_EDGES_SET, const_cast<float*>(set)));
    float got[2] = {};
    ASSERT_TRUE(box->info(nullptr, VORN_OBJECT_QUERY_ROUNDED_EDGES, got));
    EXPECT_EQ(got[0], 0.25f);
    EXPECT_EQ(got[1], 3.0f);

    EXPECT_EQ(vorn_object_render_layer_count(scene), 1);
    // Objects start in layer 0. With the box moved to 2 the scene has layers 0 and 2, reported in
    // rising order. Layer numbers need not be contiguous.
    ASSERT_TRUE(vorn_object_render_layer_set(scene, box->id, 2));
    EXPECT_FALSE(vorn_object_render_layer_set(scene, 9999, 2));
    EXPECT_EQ(vorn_object_render_layer_get(scene, box->id), 2);
    // -1 for an unknown object, as 0 is a real layer.
    EXPECT_EQ(vorn_object_render_layer_get(scene, 9999), -1);
    int layers[4] = {};
    ASSERT_EQ(vorn_object_render_layers_get(scene, layers, 4), 2);
    EXPECT_EQ(layers[0], 0);
    EXPECT_EQ(layers[1], 2);
    // Switches the layer and not its objects: the box keeps layer 2 but is missed by rays after
    // the setup.
    vorn_object_render_layer_active(scene, 2, false);
    ASSERT_EQ(vorn_object_render_layers_get_active(scene, layers, 4), 1);
    EXPECT_EQ(layers[0], 0);
    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_ALL));
    EXPECT_EQ(first_hit(scene, {1.5, 2.5, 10}, kDown), nullptr);  // its layer is off
    // The box was defined directly and not generated from another object, so there is no original
    // to name.
    EXPECT_EQ(vorn_generated_get_original(scene, box->id), -1);
}

// ---- materials ---------------------------------------------------------------------------------

TEST(Materials, CloneGetsANewNameIdAndItsOwnSurface) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornMaterial* floor = vorn_material_find(scene, "floor_mat");
    ASSERT_NE(floor, nullptr);
    // Makes up a free name without creating a material. The caller owns the text and gives it back
    // with vorn_free.
    char* name = vorn_material_create_unique_name_for_copy(scene, floor);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(vorn_material_find(scene, name), nullptr);
    vornMaterial* clone = vorn_material_clone(scene, floor, name);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->name, name);
    // A second copy gets another free name.
    char* second = vorn_material_create_unique_name_for_copy(scene, floor);
    // The first name is now taken by the clone, so the search for a free one has to go past it.
    EXPECT_STRNE(second, name);
    EXPECT_EQ(vorn_material_find(scene, second), nullptr);
    vorn_free(second);
    vorn_free(name);

    EXPECT_NE(clone->id, floor->id);
    EXPECT_EQ(vorn_material_from_id(scene, clone->id), clone);
    ASSERT_NE(clone->surface(), nullptr);
    // Were the surface shared, editing the clone would recolour the floor. The write of 0.9 below
    // shows that the floor keeps its 0.2.
    ASSERT_NE(clone->surface(), floor->surface());
    EXPECT_STREQ(vorn_shader_name(clone->surface()), "paint");
    paint(clone->surface())->diffuse = vornColor(0.9f, 0.9f, 0.9f);
    EXPECT_FLOAT_EQ(paint(floor->surface())->diffuse.r, 0.2f);
    EXPECT_EQ(vorn_material_clone(scene, floor, "wall_mat"), nullptr);  // name taken
}

TEST(Materials, RenameRemoveProjectOrderMultiAndMetaData) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornMaterial* floor = vorn_material_find(scene, "floor_mat");
    vornMaterial* wall = vorn_material_find(scene, "wall_mat");
    MessageCapture capture;
    // A name in use is refused, here as in cloning: lookups by name depend on each name standing
    // for one material.
    EXPECT_FALSE(vorn_material_rename(scene, floor, "wall_mat"));
    ASSERT_TRUE(vorn_material_rename(scene, floor, "ground"));
    EXPECT_EQ(vorn_material_find(scene, "ground"), floor);
    EXPECT_EQ(vorn_material_find(scene, "floor_mat"), nullptr);
    // The object's view of the name follows the rename without the object being touched.
    EXPECT_STREQ(t.object("box")->material_name, "ground");

    vornMaterial* extra = vorn_material_clone(scene, wall, "extra");
    vornMaterial* const* list = nullptr;
    ASSERT_EQ(vorn_in_project_materials(scene, &list), 3);
    // The list keeps the order in which the materials came in, with clones at the end.
    EXPECT_EQ(list[0], floor);
    EXPECT_EQ(list[1], wall);
    EXPECT_EQ(list[2], extra);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(list[i]->flags & VORN_MATERIAL_PROJECT);

    // The ids are copied out here, because subs[1] is still needed after the material it names has
    // been removed.
    const int32_t subs[2] = {floor->id, extra->id};
    vorn_material_sub_materials_set(scene, wall, subs, 2);
    EXPECT_TRUE(wall->flags & VORN_MATERIAL_MULTI);
    ASSERT_EQ(wall->sub_material_count, 2);
    EXPECT_EQ(wall->sub_material_ids[1], extra->id);

    // Removal also cleans up the references. The wall drops this sub-material, 2 to 1, and the
    // box's material pointer becomes null when the floor goes, rather than pointing at something
    // no longer there.
    ASSERT_TRUE(vorn_material_remove(scene, extra));
    EXPECT_EQ(vorn_material_from_id(scene, subs[1]), nullptr);
    ASSERT_EQ(wall->sub_material_count, 1);
    ASSERT_EQ(vorn_in_project_materials(scene, &list), 2);
    ASSERT_TRUE(vorn_material_remove(scene, floor));
    EXPECT_EQ(t.object("box")->material, nullptr);
    EXPECT_FALSE(vorn_material_remove(scene, floor));

    // The outer braces form an object, since each entry is a pair starting with a string. The
    // inner pair of plain strings becomes an array.
    nlohmann::json value = {{"maker", "Ostrel"}, {"gloss", 0.25}, {"tags", {"a", "b"}}};
    ASSERT_TRUE(vorn_material_set_meta_data(scene, wall, vorn::json_wrapper(value)));
    // Compared as parsed values and not as text, so spacing and key order do not matter.
    EXPECT_EQ(nlohmann::json::parse(wall->get_meta_data_raw()), value);
    EXPECT_FALSE(vorn_material_set_meta_data_text(scene, wall, "{\"maker\": "));
    EXPECT_EQ(capture.count_containing("is not JSON"), 1);
    EXPECT_EQ(nlohmann::json::parse(wall->get_meta_data_raw()), value);  // the old value stays
}

TEST(Materials, ExtraMaterialsOfAFileReadJoinTheSceneWithTheirSubMaterials) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornScene_api& api = t.s.api();
    // While this mode is set, materials are filed as extra materials and not in the scene's list,
    // so a find in the scene misses them. The mode is set back to 0 before anything else is
    // defined.
    api.mode_set(20064);
    define_material(api, "lib_part", 0.3f);
    define_material(api, "lib_multi", 0.4f);
    api.mode_set(0);
    vornMaterial* part = vorn_extra_material_find(scene, "lib_part");
    vornMaterial* multi = vorn_extra_material_find(scene, "lib_multi");
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(vorn_material_find(scene, "lib_multi"), nullptr);
    // The link has to exist before the material is added below, as it is what brings "lib_part"
    // along.
    vorn_material_sub_materials_set(scene, multi, &part->id, 1);
    vornMaterial* const* list = nullptr;
    EXPECT_EQ(vorn_extra_materials_get(scene, &list), 2);
    // The same material objects move into the scene instead of copies, so the pointers taken above
    // remain good.
    ASSERT_TRUE(vorn_material_and_sub_add(scene, multi, "lib_multi"));
    EXPECT_EQ(vorn_material_find(scene, "lib_multi"), multi);
    EXPECT_EQ(vorn_material_find(scene, "lib_part"), part);
    // Empties the extra list. The two materials that joined the scene are not affected: they are
    // counted again below.
    vorn_extra_materials_clear(scene);
    EXPECT_EQ(vorn_extra_materials_get(scene, &list), 0);

    vorn_material_begin_temporary(scene);
    vornMaterial* temp = vorn_material_clone_temporary(scene, multi);
    ASSERT_NE(temp, nullptr);
    EXPECT_NE(temp->surface(), multi->surface());
    EXPECT_FALSE(temp->flags & VORN_MATERIAL_PROJECT);
    // Four: floor, wall and the two that came from the extra list. The temporary clone is not
    // counted and lacks the project flag.
    EXPECT_EQ(vorn_in_project_materials(scene, &list), 4);

    vorn_geometry_shader_material_dirty(scene, multi->id);
    EXPECT_TRUE(vorn_geometry_shader_scene_is_dirty(scene));
    // No geometry shader is there to run, hence 0. The run still clears the dirty mark, so a
    // caller waiting for it to clear does not wait forever.
    EXPECT_EQ(vorn_execute_all_geometry_shaders(scene), 0);
    EXPECT_FALSE(vorn_geometry_shader_scene_is_dirty(scene));
}

// ---- shaders -----------------------------------------------------------------------------------

TEST(Shaders, CloneCopyAndAttributes) {
    SmallScene t;
    vornScene* scene = t.scene();
    vornShader* a = vorn_material_find(scene, "floor_mat")->surface();
    vornShader* b = vorn_material_find(scene, "wall_mat")->surface();
    vorn_shader_attributes_set(a, "look=matte\nlayer=2\n");
    EXPECT_STREQ(vorn_shader_attributes_get(a), "look=matte\nlayer=2\n");
    EXPECT_STREQ(vorn_shader_attributes_get(b), "");

    // A deep copy: the clone has its own id, and the text and the array are equal in content but
    // at other addresses. Shared pointers would tie the life of one shader's data to the other.
    vornShader* c = vorn_shader_clone(scene, a);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(vorn_is_shader(c));
    EXPECT_STREQ(vorn_shader_definition(c), "paint");
    EXPECT_NE(vorn_shader_id(c), vorn_shader_id(a));
    EXPECT_EQ(vorn_shader_from_id(scene, vorn_shader_id(c)), c);
    EXPECT_EQ(paint(c)->diffuse.g, paint(a)->diffuse.g);
    EXPECT_STREQ(paint(c)->label, "floor_mat");
    EXPECT_NE(paint(c)->label, paint(a)->label);  // its own copy of the text
    ASSERT_EQ(paint(c)->weights.count, 3);
    EXPECT_NE(paint(c)->weights.data, paint(a)->weights.data);
    EXPECT_EQ(static_cast<float*>(paint(c)->weights.data)[2], 3.0f);
    EXPECT_STREQ(vorn_shader_attributes_get(c), "look=matte\nlayer=2\n");

    // The source comes first and the target second. The copy replaces all of the target's state,
    // attributes included, while the shader it was once cloned from keeps its own.
    ASSERT_TRUE(vorn_shader_copy(scene, b, c));
    EXPECT_FLOAT_EQ(paint(c)->diffuse.r, 0.7f);
    EXPECT_STREQ(paint(c)->label, "wall_mat");
    EXPECT_STREQ(vorn_shader_attributes_get(c), "");
    EXPECT_FLOAT_EQ(paint(a)->diffuse.r, 0.2f);
    EXPECT_FALSE(vorn_shader_is_animation_dependent(c));
}

// ---- clearing and options ------------------------------------------------------------------------

TEST(Clearing, LevelOneRemovesGeometryAndTheSceneFillsAgain) {
    SmallScene t;
    vornScene* scene = t.scene();
    // Set up first, so that the clearing also has to deal with a scene that is ready for
    // rendering.
    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_ALL));
    const int box_id = t.object("box")->id;
    // Level 1 takes the objects, while materials, cameras and the camera's item in the tree stay.
    vorn_clear_scene(scene, 1);
    EXPECT_FALSE(vorn_scene_has_geometry(scene));
    EXPECT_EQ(vorn_object_count(scene), 0);
    EXPECT_EQ(vorn_object_from_id(scene, box_id), nullptr);
    EXPECT_NE(vorn_material_find(scene, "floor_mat"), nullptr);
    ASSERT_NE(vorn_camera_get(scene), nullptr);
    EXPECT_EQ(vorn_group_item_from_id(scene, vorn_camera_get(scene)->id)->camera, vorn_camera_get(scene));

    vornScene_api& api = t.s.api();
    // Filling goes on through the same interface object, with the material that survived the
    // clearing.
    api.object_begin("again", true);
    cube_geometry(api);
    api.material_use("floor_mat");
    api.object_end();
    api.end_scene();
    EXPECT_TRUE(vorn_scene_has_geometry(scene));
    // The old id is not given out again, so an id kept from before the clearing cannot reach the
    // new object by accident.
    EXPECT_NE(t.object("again")->id, box_id);
    ASSERT_TRUE(t.s.render->setup(VORN_SETUP_ALL));
    // This cube has no translation, so the ray goes down through the middle of 0 to 1 in x and y.
    EXPECT_EQ(first_hit(scene, {0.5, 0.5, 10}, kDown), t.object("again"));

    // Level 3 also takes materials and cameras. The root of the tree remains, just without
    // children.
    vorn_clear_scene(scene, 3);
    EXPECT_FALSE(vorn_scene_has_geometry(scene));
    EXPECT_EQ(vorn_material_count(scene), 0);
    EXPECT_EQ(vorn_camera_get(scene), nullptr);
    EXPECT_EQ(vorn_scene_hierarchy_get(scene)->root->first_child, nullptr);
}

TEST(Options, NewFieldsHaveTheirDefaults) {
    // Built on its own without a scene, so the values are those the record itself starts with.
    vornOptions o;
    EXPECT_EQ(o.realtime, 1);
    EXPECT_EQ(o.global_illumination, 1);
    EXPECT_EQ(o.nurbs, 1);
    EXPECT_EQ(o.frame_count, 1);
    EXPECT_EQ(o.output_percentage, 100.0f);
    EXPECT_STREQ(o.output_name, "");
    EXPECT_EQ(o.pixel_samples_inverse, 1.0f);
    EXPECT_EQ(o.tolerances[2], 0.05f);
    EXPECT_EQ(o.texture_scale, 1.0f);
    EXPECT_EQ(o.sample_target, 0.0f);
    EXPECT_EQ(o.interface_flags, 0u);
    // Compared with the other field instead of a number, as what counts is that the two agree at
    // the start.
    EXPECT_EQ(o.trace_depth_copy, o.trace_depth);
    EXPECT_EQ(o.gain, 1.0f);
    EXPECT_EQ(o.contrast, 1.0f);
    EXPECT_EQ(o.background_gamma[0], 1.0f);
}

// ---- end to end ------------------------------------------------------------------------------

namespace {

// Mean green value of a rendered 8 x 8 frame.
double rendered_green(Session& s, int frame) {
    EXPECT_TRUE(s.render->setup(frame)) << s.render->last_error();
    EXPECT_TRUE(s.render->render());
    vornFrame f;
    EXPECT_TRUE(vorn_get_image_sampler(s.scene())->get_frame(f));
    // No mean of a rendered image is negative, so -1 fails the caller's comparison without a read
    // through a null pointer.
    if (!f.pixels) return -1.0;
    double sum = 0;
    // Pixels are interleaved floats with a variable stride. Offset 1 in each is green.
    for (int i = 0; i < f.width * f.height; ++i) sum += f.pixels[i * f.floats_per_pixel + 1];
    return sum / (f.width * f.height);
}

void glowing_panel(vornScene_api& api, const char* name) {
    // The material "glow" has to be defined before this is called. The corners run
    // counterclockwise seen from above, so the panel faces the camera.
    vorn_test::quad(api, name, "glow", {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}});
}

}  // namespace

// A small scene rendered through the core: a glowing panel below the camera under a dim sky. A
// clone of its material with another colour, hiding the panel and clearing and refilling the scene
// each show in the image.
// The camera 3 above the origin looking down, under a sky of radiance 0.1, and an 8 x 8 image.
void camera_and_image(vornScene_api& api) {
    const vornColor sky{0.1f, 0.1f, 0.1f};
    api.shader_begin(0, "vorn_envmap");
    api.parameter("color", VORN_TYPE_COLOR, &sky);
    // Has to be read between begin and end, while the shader is the current one. The camera then
    // refers to it through this pointer.
    vornShader* env = api.shader_current();
    api.shader_end();
    api.camera_begin("above");
    const vornVector position{0, 0, 3}, direction{0, 0, -1}, up{0, 1, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &position);
    api.parameter("direction", VORN_TYPE_VECTOR, &direction);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("reflection map", VORN_TYPE_SHADER_REF, &env);
    api.camera_end();
    api.image_begin();
    // Kept as int32_t variables, because the parameters are passed by address. One size serves for
    // width and height.
    const int32_t size = 8, samples = 4, block = 4;
    api.parameter("width", VORN_TYPE_INT, &size);
    api.parameter("height", VORN_TYPE_INT, &size);
    api.parameter("samples", VORN_TYPE_INT, &samples);
    api.parameter("block size", VORN_TYPE_INT, &block);
    api.image_end();
}

TEST(EndToEnd, CloneHideAndRefillShowInTheRenderedImage) {
    Session s;
    vornScene_api& api = s.api();
    vorn_test::material(api, "glow", "vorn_mesh_light", "color", {0.5f, 0.5f, 0.5f});
    glowing_panel(api, "panel");
    camera_and_image(api);
    api.end_scene();
    vornScene* scene = s.scene();
    // The mean equals the panel's radiance of 0.5, so the panel fills the frame: sky at the edges
    // would pull it towards 0.1.
    EXPECT_NEAR(rendered_green(s, VORN_SETUP_ALL), 0.5, 1e-4);

    // The panel takes a clone of its material whose colour is changed: the original keeps its own.
    vornObject* panel = vorn_object_find(scene, "panel");
    vornMaterial* glow = vorn_material_find(scene, "glow");
    char* name = vorn_material_create_unique_name_for_copy(scene, glow);
    vornMaterial* dim = vorn_material_clone(scene, glow, name);
    vorn_free(name);
    ASSERT_NE(dim, nullptr);
    const int index = vorn_shader_parameter_find(dim->surface(), "color");
    int offset = -1;
    // The value is reached by its byte offset in the shader object, so no class declaration is
    // needed. The offset belongs to the shader type and serves for the original below as well.
    ASSERT_TRUE(vorn_shader_parameter_data(dim->surface(), index, nullptr, nullptr, &offset));
    const float quarter[3] = {0.25f, 0.25f, 0.25f};
    std::memcpy(reinterpret_cast<char*>(dim->surface()) + offset, quarter, sizeof quarter);
    // The assignment is made directly on the object and shows after the render reset on the next
    // line.
    panel->material = dim;
    EXPECT_NEAR(rendered_green(s, VORN_SETUP_RESET_RENDER), 0.25, 1e-4);
    float original[3];
    std::memcpy(original, reinterpret_cast<char*>(glow->surface()) + offset, sizeof original);
    EXPECT_EQ(original[1], 0.5f);

    // Hidden, the panel lets the sky through.
    panel->flags |= VORN_OBJECT_HIDDEN;
    EXPECT_NEAR(rendered_green(s, VORN_SETUP_RESET_RENDER), 0.1, 1e-4);

    // Cleared and defined again.
    vorn_clear_scene(scene, 1);
    // The earlier panel pointer is dead after the clearing and is not used again. "glow" outlived
    // level 1 with its colour unchanged, so 0.5 is expected once more.
    glowing_panel(api, "panel again");
    api.end_scene();
    EXPECT_NEAR(rendered_green(s, VORN_SETUP_ALL), 0.5, 1e-4);
}

// A cut-away surface between the camera and the panel is not seen; a fade surface shows the
// material it names.
TEST(EndToEnd, CutawayLetsTheViewThroughAndFadeShowsItsMaterial) {
    Session s;
    vornScene_api& api = s.api();
    vorn_test::material(api, "glow", "vorn_mesh_light", "color", {0.5f, 0.5f, 0.5f});
    vorn_test::material(api, "cut", "vorn_cutaway", nullptr, {});
    glowing_panel(api, "panel");
    // At z = 1, between the panel at 0 and the camera at 3, and just as large. If it were seen, it
    // would cover the panel completely.
    vorn_test::quad(api, "cover", "cut", {{-10, -10, 1}, {10, -10, 1}, {10, 10, 1}, {-10, 10, 1}});
    camera_and_image(api);
    api.end_scene();
    vornScene* scene = s.scene();
    vornMaterial* cut = vorn_material_find(scene, "cut");
    // The flag on the material comes from its surface shader. The test sets the shader alone.
    EXPECT_TRUE(cut->flags & VORN_MATERIAL_CUTAWAY);
    int32_t answer = 0;
    // Zero means the query was answered. The next query gets a nonzero result, as this shader has
    // no answer for it.
    EXPECT_EQ(vorn_call_info_shader(nullptr, cut->surface(), VORN_QUERY_PASS_THROUGH, &answer), 0);
    EXPECT_NE(vorn_call_info_shader(nullptr, cut->surface(), VORN_QUERY_CUTAWAY_SETTINGS, &answer), 0);
    EXPECT_NEAR(rendered_green(s, VORN_SETUP_ALL), 0.5, 1e-4);

    // The cover fades to the emitting material of a second panel far away: it glows itself.
    vorn_object_find(scene, "panel")->flags |= VORN_OBJECT_HIDDEN;
    EXPECT_NEAR(rendered_green(s, VORN_SETUP_RESET_RENDER), 0.1, 1e-4);
    api.shader_begin(0, "vorn_fade");
    const char* under = "glow";
    api.parameter("material", VORN_TYPE_STRING, &under);
    vornShader* fade = api.shader_current();
    api.shader_end();
    // Swaps the surface of the existing material in place, so the cover needs no new assignment. A
    // full setup follows before the next image.
    cut->shaders[VORN_MATERIAL_SURFACE] = fade;
    EXPECT_NEAR(rendered_green(s, VORN_SETUP_ALL), 0.5, 1e-4);
    vornRay* ray = vorn_get_primary_ray(scene, 1, VORN_RAY_CAMERA);
    ray->origin = {0, 0, 3};
    ray->direction = kDown;
    ASSERT_TRUE(ray->intersect());
    EXPECT_EQ(ray->hit_object, vorn_object_find(scene, "cover"));
    vornBSDF bsdf(*ray);
    // The hit first belongs to the cover. Evaluating the fade surface hands over to the material
    // it names and records it in the ray, so hit_material is checked after this call and not
    // before.
    ray->hit_shader->bsdf(bsdf, *ray);
    EXPECT_EQ(ray->hit_material, vorn_material_find(scene, "glow"));
    vorn_release_primary_ray(scene, ray);
}

// An instance of an emitting panel is a light of its own: with the source hidden far away, the
// instance above a receiver gives the panel's view factor.
TEST(EndToEnd, AnInstanceOfAnEmittingPanelLightsItsPlace) {
    Session s;
    vornScene_api& api = s.api();
    const float Le = 3.0f;
    vorn_test::emitter(api, "lamp_mat", Le);
    // The order of the corners decides the emitting side: the first two edges run along +y and
    // then +x, whose cross product is -z, towards the receiver at the origin.
    vorn_test::quad(api, "lamp", "lamp_mat",
                    {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}});  // facing down
    api.object_begin("lamp here", true);
    api.geometry_begin("instance");
    const char* source = "lamp";
    api.parameter("source", VORN_TYPE_STRING, &source);
    api.geometry_end();
    // The instance gets no transform, so it stays at z = 1 above the origin, where the source was
    // defined.
    api.material_use("lamp_mat");
    api.object_end();
    api.end_scene();
    vornObject* lamp = vorn_object_find(s.scene(), "lamp");
    ASSERT_NE(lamp, nullptr);
    vornMatrix far;
    // Moved after the instance was made. If the instance followed its source, it would be 100 away
    // and the irradiance would come out far too small.
    far.translate(100, 0, 0);
    lamp->set_local_transform(far);
    lamp->flags |= VORN_OBJECT_HIDDEN;
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    // The hidden source does not count as a light, so the one entry has to be the instance.
    EXPECT_EQ(vorn_get_emissive_object_count(s.scene()), 1);
    EXPECT_EQ(vorn_get_emissive_objects(s.scene())[0], vorn_object_find(s.scene(), "lamp here"));
    const double F = vorn_test::square_view_factor(1.0);
    double direct = 0;
    constexpr int kRepeats = 100;
    vornRay* r = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_DIFFUSE);
    for (int k = 0; k < kRepeats; ++k) {
        // Another seed for each repeat, 500 to 599. With the same one, all 100 estimates would be
        // equal and averaging would gain nothing.
        r->reset_samples(500 + k);
        // The receiver is at the origin and faces up, at distance 1 from the panel, the same
        // distance as given to square_view_factor.
        r->set_receiver({0, 0, 0}, {0, 0, 1});
        vornColor e;
        vorn_compute_direct_irradiance(r, &e);
        // Dividing each term makes the sum the mean when the loop ends.
        direct += e.r / kRepeats;
    }
    vorn_release_primary_ray(s.scene(), r);
    // A diffuse emitter of radiance Le with view factor F gives the irradiance pi * Le * F. The
    // tolerance is 2 percent of that, which leaves room for sampling noise.
    EXPECT_NEAR(direct, M_PI * Le * F, 0.02 * M_PI * Le * F);
}
