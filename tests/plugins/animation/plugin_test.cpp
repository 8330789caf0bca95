// The plug-in loaded by file name through the real core: its entry and tables, its types built by
// scene statements, the core's evaluation that places items and cameras with them, and the scene
// text and binary scene round trips.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animation_type.h"
#include "camera_animations.h"
#include "object_animations.h"
#include "registration.h"
#include "vorn/animation.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/transform.h"
#include "vorn_test_support.h"

namespace {

using vorn_test::MessageCapture;
using vorn_test::Session;
using namespace vornanim;

// The order is part of the check: entry i is compared with entry i of the plug-in's registration
// table, shaders included, so a new type needs its name here at the same position.
const char* const kNames[] = {"translation",
                              "rotation",
                              "rotation_2",
                              "turntable",
                              "turntable_2",
                              "fbx_animation",
                              "fbx_animation_2",
                              "object_keyframe",
                              "vr_object",
                              "orbit",
                              "dolly",
                              "dolly_inverted",
                              "inclination",
                              "vr_camera",
                              "camera_switch_event",
                              "hide_event",
                              "fade",
                              "camera_path",
                              "camera_dof",
                              "camera_zoom",
                              "camera_keyframe",
                              "panorama",
                              "vr",
                              "animation_color",
                              "animation_float",
                              "deformable",
                              "deformable_vorntlib",
                              "animation_curve",
                              "camera_twist",
                              "node_float",
                              "node_color"};

// The tolerance is absolute and applies to each component alone. EXPECT rather than ASSERT lets
// one call report more than one wrong component.
void expect_near(const vornVector& a, const vornVector& b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Carries the point through the whole matrix, translation included, so passing the origin yields
// where the matrix places it.
vornVector pos(const vornMatrix& m, const vornVector& p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

// The interface takes an untyped address plus a type tag, so the pointed-to value must really have
// the tagged type. A double passed under the float tag would be read as wrong bits.
void set_float(vornScene_api& api, const char* name, float v) {
    api.parameter(name, VORN_TYPE_FLOAT, &v);
}
void set_int(vornScene_api& api, const char* name, int32_t v) {
    api.parameter(name, VORN_TYPE_INT, &v);
}

// A unit square of the material in the plane z = 0 centred at the origin, facing +z, with the
// statements of `inside` run in its object block.
template <class F>
void square(vornScene_api& api, const char* name, const char* material, F inside) {
    // The second argument makes the object visible; the model centre test passes false to hide
    // one.
    api.object_begin(name, true);
    api.geometry_begin("triangles");
    // The corners run counter-clockwise as seen from +z, which gives the facing direction: edge
    // (1, 0, 0) crossed with edge (0, 1, 0) is (0, 0, 1).
    const vornVectorf v[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const int32_t idx[6] = {0, 1, 2, 0, 2, 3};
    // The counts are in elements, not bytes or floats: 4 vertices of three floats each, and 6
    // indices forming two triangles that share the diagonal 0-2.
    const vornPacked_array pv{v, 4}, pi{idx, 6};
    api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &pv);
    api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &pi);
    api.geometry_end();
    // Tests that only look at placement pass null and get no material statement; only the rendered
    // scene needs one.
    if (material) api.material_use(material);
    // Runs while the object block is still open, so animations and translate calls made by the
    // callback belong to this object.
    inside();
    api.object_end();
}

// The camera at (0, 0, 10) looking along -z at the origin, up +y, 60 degrees wide.
template <class F>
void camera(vornScene_api& api, F inside) {
    // The tests find this item again by the name "view", so it must stay in step with their
    // lookups.
    api.camera_begin("view");
    const vornVector p{0, 0, 10}, d{0, 0, -1}, up{0, 1, 0}, target{0, 0, 0};
    api.parameter("position", VORN_TYPE_VECTOR, &p);
    api.parameter("direction", VORN_TYPE_VECTOR, &d);
    api.parameter("up", VORN_TYPE_VECTOR, &up);
    api.parameter("target", VORN_TYPE_VECTOR, &target);
    set_float(api, "fov", 60.0f);
    inside();
    api.camera_end();
}

// Must be called inside an open object or group block, because the animation attaches to the
// enclosing item. The motion is along y alone, and start and duration are in seconds.
void translation(vornScene_api& api, const char* name, float y, float start, float duration, int ease) {
    api.animation_begin("translation", name);
    set_float(api, "start_time", start);
    set_float(api, "duration", duration);
    set_int(api, "ease", ease);
    const float v[3] = {0.0f, y, 0.0f};
    api.parameter("translation", VORN_TYPE_COLOR, v);
    api.animation_end();
}

// Walks the tree depth first with its own stack instead of recursion. Children are pushed in order
// and popped from the back, so with duplicate names a later sibling's subtree is found first;
// looked-up names should be unique. Animation entries are passed over so that an animation sharing
// an item's name is not returned in its place. Yields null when nothing matches.
vornGroup_item* item_named(vornScene* scene, const char* name) {
    std::vector<vornGroup_item*> stack{vorn_scene_hierarchy_get(scene)->root};
    while (!stack.empty()) {
        vornGroup_item* it = stack.back();
        stack.pop_back();
        if (it->name && std::strcmp(it->name, name) == 0 && !vorn_item_is_animation_entry(it)) return it;
        for (vornGroup_item* c = it->first_child; c; c = c->next) stack.push_back(c);
    }
    return nullptr;
}

// Keeps the order of the item's linked list, which the tests rely on when they index the result.
// The pointers are borrowed: the vector does not own the animations.
std::vector<vornAnimation*> animations_of(const vornGroup_item* item) {
    std::vector<vornAnimation*> list;
    for (vornGroup_item* e = vorn_item_animation_list(item); e; e = e->next)
        if (vorn_item_is_animation_entry(e)) list.push_back(e->animation);
    return list;
}

// Only for items that hold an object, since item->object is dereferenced unchecked. The transform
// includes the parent groups' motion, so the result is a world position.
vornVector object_centre(vornGroup_item* item) {
    return pos(item->object->transform, {0, 0, 0});
}

// ---- entry and tables -----------------------------------------------------------------------

TEST(AnimationEntry, NotesItselfAndRegistersTheTypesInTableOrder) {
    // The capture exists before the plug-in is loaded, since the note it counts is sent during
    // loading.
    MessageCapture capture;
    Session s;
    vorn_set_verbosity(VORN_MSG_VNOTE);
    // The plug-in is given by bare file name, so the folder to look in is set first. It is a
    // global setting, hence the reset to null after the load.
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    ASSERT_TRUE(s.render->load_plugin("vornanimation.so"));
    vorn_set_program_folder(nullptr);
    EXPECT_EQ(capture.count("Installing vornanimation.so\n"), 1);
    size_t count = 0;
    const Registration* table = registrations(count);
    // Fatal on a mismatch because the loop below indexes kNames with the table's count.
    ASSERT_EQ(count, std::size(kNames));
    for (size_t i = 0; i < count; ++i) {
        EXPECT_STREQ(table[i].name, kNames[i]);
        // The module and this copy of the tables are two copies of one code: same answers.
        const vornInstaller* loaded = table[i].shader ? vorn_find_shader_installer(s.scene(), kNames[i])
                                                      : vorn_find_animation_installer(s.scene(), kNames[i]);
        // Fatal for a missing type, because the following lines call through the pointer.
        ASSERT_NE(loaded, nullptr) << kNames[i];
        // Pointers into the module and into this program differ by nature, so the two copies are
        // compared by instance size and parameter count instead of by address.
        EXPECT_EQ(loaded->instance_size(), table[i].installer->instance_size()) << kNames[i];
        EXPECT_EQ(vorn_parameter_count(loaded->parameter_info()),
                  vorn_parameter_count(table[i].installer->parameter_info()));
    }
}

// Each animation type shares seven leading parameters, whose names, types and descriptions must
// match entry by entry; a type's own parameters follow them.
TEST(AnimationEntry, EveryTableStartsWithTheHeaderAndEndsWithOneTerminator) {
    size_t count = 0;
    const Registration* table = registrations(count);
    for (size_t i = 0; i < count; ++i) {
        // Shader entries have no animation header, so they are left out.
        if (table[i].shader) continue;
        const vornInstaller* in = table[i].installer;
        const vornParameter_info* t = in->parameter_info();
        // Matches both clip types. Their second header entry is named duration_active and hidden,
        // since the clip's own length is copied into it by the build step.
        const bool clip = std::strncmp(table[i].name, "fbx", 3) == 0;
        const struct {
            const char* name;
            int type;
            const char* description;
        } header[] = {
            {"start_time", VORN_TYPE_FLOAT, ":start time"},
            {clip ? "duration_active" : "duration", VORN_TYPE_FLOAT, clip ? "-hide-:duration" : ":duration"},
            {"flags", VORN_TYPE_INT, "-hide-:"},
            {"link_id", VORN_TYPE_INT, "-hide-:"},
            {"index", VORN_TYPE_INT, "-hide-:"},
            {"_pad", VORN_TYPE_INT, "-hide-:"},
            {"folder", VORN_TYPE_STRING, "-hide-:folder"}};
        for (int k = 0; k < 7; ++k) {
            EXPECT_STREQ(t[k].name, header[k].name) << table[i].name;
            EXPECT_EQ(t[k].type, header[k].type) << table[i].name;
            EXPECT_STREQ(t[k].description, header[k].description) << table[i].name;
        }
        // The count leaves out the terminator, so t[n] is the terminator itself, recognised by its
        // empty name.
        const int n = vorn_parameter_count(t);
        // More than seven means that the type adds at least one parameter of its own behind the
        // header.
        EXPECT_GT(n, 7);
        EXPECT_STREQ(t[n].name, "");
        EXPECT_STREQ(t[n].description, "");
        // The parameter block has to begin directly behind the core's base class; a member placed
        // between the two would shift the offset.
        EXPECT_EQ(in->parameter_offset(), static_cast<int>(sizeof(vornAnimation))) << table[i].name;
    }
}

// Both variants are one class with one shared parameter table, so the tables are compared by
// address. What separates them is the inverted flag set on construction and the installer each
// instance reports.
TEST(AnimationEntry, DollyAndInvertedDollyDifferOnlyInTheVariant) {
    const vornInstaller* a = dolly_installer(false);
    const vornInstaller* b = dolly_installer(true);
    EXPECT_EQ(a->parameter_info(), b->parameter_info());
    EXPECT_EQ(a->instance_size(), b->instance_size());
    // The instances are built in place in raw stack storage, aligned to 16 bytes. Nothing frees
    // them, so the test ends their lives with explicit destructor calls.
    alignas(16) unsigned char ma[sizeof(CameraMove)], mb[sizeof(CameraMove)];
    auto* da = static_cast<CameraMove*>(a->construct(nullptr, ma));
    auto* db = static_cast<CameraMove*>(b->construct(nullptr, mb));
    EXPECT_FALSE(da->inverted);
    EXPECT_TRUE(db->inverted);
    EXPECT_EQ(da->amount, db->amount);
    // As the class is the same for both, the reported installer is what tells a dolly from an
    // inverted one.
    EXPECT_EQ(da->installer(), a);
    EXPECT_EQ(db->installer(), b);
    da->~CameraMove();
    db->~CameraMove();
}

// Build runs after the parameters are set and derives state from them: a flag bit for the
// translation, the active duration for the clip.
TEST(AnimationEntry, BuildStepsOfTranslationAndClip) {
    alignas(16) unsigned char m[sizeof(Translation)];
    const vornInstaller* in = translation_installer();
    for (bool world : {true, false}) {
        // The same storage serves both passes, which is valid because the destructor at the end of
        // a pass runs before the next construct.
        auto* t = static_cast<Translation*>(in->construct(nullptr, m));
        t->world_space = world;
        t->flags = 0x100;  // set by the core
        in->build(nullptr, t);
        // Build must add its bit without losing bits already present: 0x100 with 0x4 added gives
        // 0x104 in world space, and 0x100 stays as it was otherwise.
        EXPECT_EQ(t->flags, world ? 0x104 : 0x100);
        t->~Translation();
    }
    alignas(16) unsigned char f[sizeof(FbxAnimation)];
    auto* clip = static_cast<FbxAnimation*>(fbx_installer(1)->construct(nullptr, f));
    // A new clip has no active duration until build copies clip_duration into it, so calling build
    // before the length is set would leave it without that length.
    EXPECT_EQ(clip->duration, 0.0f);
    clip->clip_duration = 3.5f;
    fbx_installer(1)->build(nullptr, clip);
    EXPECT_EQ(clip->duration, 3.5f);
    clip->~FbxAnimation();
}

// ---- the types through evaluate ---------------------------------------------------------------

struct Built {
    // Creates a session with the plug-in loaded. Loading can fail, so each test asserts s.loaded
    // before it touches the scene.
    Session s{"vornanimation.so"};
    vornScene* scene() { return s.scene(); }
};

// One scene with a camera and an object "box", each with the animation of the case.
TEST(AnimationTypes, CameraMovesAndObjectTransformsAsOneTable) {
    Built b;
    ASSERT_TRUE(b.s.loaded);
    vornScene_api& api = b.s.api();
    camera(api, [&] {
        api.animation_begin("orbit", "orbit");
        api.animation_end();
        api.animation_begin("dolly_inverted", "back");
        // Window from 1 s to 3 s, so t = 2 is progress (2 - 1) / 2 = 0.5 and half the distance.
        set_float(api, "distance", 2.0f);
        set_float(api, "start_time", 1.0f);
        set_float(api, "duration", 2.0f);
        api.animation_end();
    });
    api.group_begin("hidden", true);
    // This flag is what makes the group unfit as a pivot; the rotation below names it and is
    // expected to fall back to its own object.
    api.flags(VORN_GROUP_FLAG_800);
    api.group_end();
    square(api, "box", nullptr, [&] {
        translation(api, "up", 1.0f, 0.0f, 1.0f, 0);
        api.animation_begin("rotation", "pivoted");
        // Lookup works while the scene is still being built: the group's block is closed, so its
        // item and id already exist.
        const int hidden = item_named(b.scene(), "hidden")->id;
        set_int(api, "pivot_id", hidden);
        api.animation_end();
        api.animation_begin("rotation", "no axis");
        set_int(api, "axis", 5);
        api.animation_end();
        api.animation_begin("turntable", "spin");
        set_int(api, "center_mode", 0);
        api.animation_end();
    });
    api.end_scene();
    vornGroup_item* cam_item = item_named(b.scene(), "view");
    vornGroup_item* box = item_named(b.scene(), "box");
    ASSERT_TRUE(cam_item && box);
    const auto cams = animations_of(cam_item);
    const auto objs = animations_of(box);
    ASSERT_EQ(cams.size(), 2u);
    ASSERT_EQ(objs.size(), 4u);
    // This test calls evaluate directly instead of going through the core's evaluation, so it has
    // to initialise the animations itself, after the scene is complete.
    for (vornAnimation* a : cams) a->init(*b.scene());
    for (vornAnimation* a : objs) a->init(*b.scene());

    // The transform field carries data both ways: the item's current transform P goes in, and the
    // animation's own matrix M comes out. The new placement is P * M, which the checks form with
    // column_product.
    auto run = [&](vornAnimation* a, float t, const vornMatrix& p = vornMatrix()) {
        vornAnimation_parameters params;
        params.transform = p;
        params.time = t;
        EXPECT_TRUE(a->evaluate(b.scene(), &params, nullptr));
        return params.transform;
    };
    // A default orbit (360 degrees over 5 s) at its end turns all the way round.
    const vornMatrix full = run(cams[0], 5.0f);
    // In a 4 x 4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15, the multiples of
    // 5, so this compares with the identity.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(full.e[k], k % 5 == 0 ? 1.0 : 0.0, 1e-9) << k;
    // Distance 2 at progress 0.5: one unit back along the view (+z).
    expect_near(pos(run(cams[1], 2.0f), {0, 0, 10}), {0, 0, 11});
    // Before their windows every move is the identity.
    EXPECT_TRUE(run(cams[1], 0.5f).is_identity());
    EXPECT_TRUE(run(cams[0], -1.0f).is_identity());
    // Reversing an orbit of 360 degrees twice.
    auto* orbit = static_cast<CameraMove*>(cams[0]);
    // Reversing only flips the sign of the amount, so two calls restore it exactly and plain
    // equality is enough.
    orbit->reverse();
    EXPECT_EQ(orbit->amount, -360.0f);
    orbit->reverse();
    EXPECT_EQ(orbit->amount, 360.0f);

    // Translation with defaults at progress 1: one unit up y.
    expect_near(pos(run(objs[0], 1.0f), {2, 3, 4}), {2, 4, 4});
    // The hidden pivot is passed over: the rotation turns about the box's centre (its own place,
    // here moved to (3, 0, 0)), which it keeps.
    vornMatrix p;
    p.translate(3, 0, 0);
    box->object->transform = p;
    auto* pivoted = static_cast<Rotation*>(objs[1]);
    EXPECT_EQ(pivoted->pivot, box);
    const vornMatrix m = run(pivoted, 1.0f, p);
    // The object's centre is the pivot, so it must not move, whatever the angle.
    expect_near(pos(column_product(p, m), {0, 0, 0}), {3, 0, 0});
    expect_near(pos(column_product(p, m), {0, 1, 0}), {3, 0, 1});  // 90 degrees about x
    // Axis 5: no rotation.
    EXPECT_TRUE(run(objs[2], 1.0f, p).is_identity());
    // Turntable about the world origin: the box at (3, 0, 0) swings round the y axis.
    const vornMatrix spin = run(objs[3], 1.25f, p);  // a quarter of 360 degrees
    // The turntable turns by minus 90 degrees here: about y, the new z is -x * sin(-90), which is
    // 3 for x = 3, and x becomes 0.
    expect_near(pos(column_product(p, spin), {0, 0, 0}), {0, 0, 3});
}

// Fills the clip's arrays directly and skips build, so the active duration (1 s) and the clip
// length (0.1 s) can differ. Progress in the window is then scaled to clip time: t = 0.6 gives 60
// ms.
TEST(AnimationTypes, ClipBlendsHoldsAndCutsItsArrays) {
    alignas(16) unsigned char mem[sizeof(FbxAnimation)];
    auto* clip = static_cast<FbxAnimation*>(fbx_installer(1)->construct(nullptr, mem));
    vornMatrix frames[3];
    frames[1].translate(0, 4, 0);
    frames[2].translate(0, 8, 0);
    const int32_t stamps[4] = {0, 40, 80, 120};
    clip->matrices.resize(3);
    for (int k = 0; k < 3; ++k) clip->matrices[k] = frames[k];
    // One time stamp more than there are matrices, on purpose, so that init has something to cut.
    clip->timestamps.resize(4);
    std::memcpy(clip->timestamps.data(), stamps, sizeof stamps);
    clip->clip_duration = 0.1f;  // 100 ms
    clip->duration = 1.0f;
    vornScene unused;
    ASSERT_TRUE(clip->init(unused));
    // After init both arrays have the shorter length, so an index found in the time stamps is also
    // valid for the matrices. With the fourth stamp kept, 100 ms would lie between 80 and 120 and
    // ask for a frame 3 that does not exist.
    EXPECT_EQ(clip->matrices.size(), 3u);
    EXPECT_EQ(clip->timestamps.size(), 3u);
    auto at = [&](float t) {
        vornAnimation_parameters params;
        params.time = t;
        EXPECT_TRUE(clip->evaluate(nullptr, &params, nullptr));
        return pos(params.transform, {0, 0, 0}).y;
    };
    // The weight is (60 - 40) / (80 - 40) = 0.5, so y is 4 + 0.5 * (8 - 4) = 6.
    EXPECT_NEAR(at(0.6f), 6.0, 1e-6);  // e = 60: halfway between frames 1 and 2
    EXPECT_NEAR(at(1.0f), 8.0, 1e-6);  // e = 100: frame 2 held
    clip->interpolate = false;
    EXPECT_NEAR(at(0.6f), 8.0, 1e-9);  // weight 0.5 takes frame 2
    // An empty clip reads nothing and changes nothing.
    clip->matrices.clear();
    vornAnimation_parameters params;
    params.transform.translate(1, 2, 3);
    params.time = 0.5f;
    // A false return means that the clip had nothing to contribute, and the caller's transform
    // must come back untouched.
    EXPECT_FALSE(clip->evaluate(nullptr, &params, nullptr));
    expect_near(pos(params.transform, {0, 0, 0}), {1, 2, 3});
    clip->~FbxAnimation();
}

// ---- common behaviour ---------------------------------------------------------------------------

TEST(AnimationCommon, SelectionAmongTwoMovesOfOneCamera) {
    Built b;
    ASSERT_TRUE(b.s.loaded);
    vornScene_api& api = b.s.api();
    camera(api, [&] {
        // As start and duration these give the windows 0 to 5, 3 to 8 and, for the muted move, 1
        // to 2.
        const float windows[3][2] = {{0, 5}, {3, 5}, {1, 1}};
        for (int k = 0; k < 3; ++k) {
            api.animation_begin("dolly", k == 2 ? "muted" : "move");
            set_float(api, "start_time", windows[k][0]);
            set_float(api, "duration", windows[k][1]);
            if (k == 2) set_int(api, "flags", 0x1);
            api.animation_end();
        }
    });
    api.end_scene();
    const auto list = animations_of(item_named(b.scene(), "view"));
    ASSERT_EQ(list.size(), 3u);
    const auto& first = *static_cast<AnimationType*>(list[0]);
    const auto& second = *static_cast<AnimationType*>(list[1]);
    const auto& muted = *static_cast<AnimationType*>(list[2]);
    const struct {
        float x;
        bool first, second;
    } cases[] = {
        {4, false, true}, {2, true, false}, {9, false, true}, {-1, true, false}, {1.5f, true, false}};
    // Exactly one unmuted move is selected at each time. Where the windows overlap (4) the later
    // one wins; after both (9) the later one is held; before both (-1) the first is taken. At 1.5
    // the muted window is open, yet the first move stays selected.
    for (const auto& c : cases) {
        EXPECT_EQ(is_selected_at(first, c.x), c.first) << c.x;
        EXPECT_EQ(is_selected_at(second, c.x), c.second) << c.x;
        EXPECT_FALSE(is_selected_at(muted, c.x)) << c.x;
    }
}

TEST(AnimationCommon, ModelCentreOfHiddenObjectsAndItemLookups) {
    Built b;
    ASSERT_TRUE(b.s.loaded);
    vornScene_api& api = b.s.api();
    api.group_begin("parts", true);
    api.object_begin("ghost", false);  // hidden
    api.geometry_begin("sphere");
    const vornVector c{4, 4, 4};
    // The sphere is off the origin so that counting the hidden object by mistake would show up as
    // a centre other than (0, 0, 0).
    api.parameter("center", VORN_TYPE_VECTOR, &c);
    api.geometry_end();
    api.object_end();
    api.group_end();
    api.group_begin("shown", true);
    square(api, "seen", nullptr, [&] { api.translate(1, 2, 0); });
    api.group_end();
    api.end_scene();
    expect_near(model_center(item_named(b.scene(), "parts")), {0, 0, 0});
    // A visible object does count, along with its placement in the object block.
    expect_near(model_center(item_named(b.scene(), "shown")), {1, 2, 0}, 1e-6);

    MessageCapture capture;
    const int group = item_named(b.scene(), "parts")->id;
    // The two failures are told apart by message: an id that exists nowhere, and an id whose item
    // is not of a wanted kind. Both return null.
    EXPECT_EQ(find_item(b.scene(), 987654, FIND_INSTANCE), nullptr);
    EXPECT_EQ(capture.count("Cannot find object with id 987654\n"), 1);
    EXPECT_EQ(find_item(b.scene(), group, FIND_INSTANCE), nullptr);
    EXPECT_EQ(capture.count("Id " + std::to_string(group) + " is not an instance\n"), 1);
    // The kinds form a bit mask, and an item matching one of them is enough.
    EXPECT_NE(find_item(b.scene(), group, FIND_GROUP | FIND_OBJECT), nullptr);
}

// ---- the core's layer ---------------------------------------------------------------------------

TEST(AnimationCore, StatementsAttachInListOrderAndEvaluationsRepeat) {
    Built b;
    ASSERT_TRUE(b.s.loaded);
    vornScene_api& api = b.s.api();
    api.group_begin("stage", true);
    // Issued in the group block before the square opens, so it attaches to the group and not to
    // the box.
    translation(api, "group lift", 2.0f, 0.0f, 1.0f, 0);
    square(api, "box", nullptr, [&] {
        translation(api, "first", 1.0f, 0.0f, 1.0f, 0);
        translation(api, "second", 1.0f, 0.0f, 2.0f, 0);
    });
    api.group_end();
    api.end_scene();
    vornGroup_item* stage = item_named(b.scene(), "stage");
    vornGroup_item* box = item_named(b.scene(), "box");
    const auto on_box = animations_of(box);
    ASSERT_EQ(on_box.size(), 2u);
    EXPECT_STREQ(on_box[0]->get_name(), "first");
    EXPECT_STREQ(on_box[1]->get_name(), "second");
    EXPECT_EQ(on_box[0]->attached, box);
    ASSERT_EQ(animations_of(stage).size(), 1u);
    EXPECT_TRUE(stage->flags & VORN_GROUP_ANIMATED);
    EXPECT_STREQ(vorn_animation_type_name(b.scene(), on_box[1]), "translation");

    // At t = 1: the group up 2, the box 1 + 0.5 on top.
    for (int pass = 0; pass < 2; ++pass) {
        // The sum is 2 from the group, 1 from the finished first move and 0.5 from the second at
        // half its 2 s. The second pass must give the same 3.5: evaluation starts from the stored
        // base placement, and adding to the last result would drift.
        ASSERT_TRUE(vorn_animation_eval(b.scene(), 1.0, 255));
        expect_near(object_centre(box), {0, 3.5, 0});
    }
    ASSERT_TRUE(vorn_animation_eval(b.scene(), 0.0, 255));
    // At t = 0 each move is at progress 0, so the base placement comes back.
    expect_near(object_centre(box), {0, 0, 0});
    // A placement changed from outside is the new base.
    vornMatrix moved;
    moved.translate(5, 0, 0);
    // The new local placement replaces the base, and the animated offset of 3.5 is applied on top
    // of it.
    box->object->set_local_transform(moved);
    ASSERT_TRUE(vorn_animation_eval(b.scene(), 1.0, 1));
    expect_near(object_centre(box), {5, 3.5, 0});
    // An edit through the parameters: the marker makes the next evaluation take it.
    auto* first = static_cast<Translation*>(on_box[0]);
    first->translation[1] = 3.0f;
    first->modified = 1;
    ASSERT_TRUE(vorn_animation_eval(b.scene(), 1.0, 1));
    // Evaluation clears the marker once it has taken the edit, so each further edit has to set it
    // again.
    EXPECT_EQ(first->modified, 0);
    // 2 from the group, 3 from the edited move and 0.5 from the second make 5.5.
    expect_near(object_centre(box), {5, 5.5, 0});
    // A muted animation takes no part.
    first->flags |= 0x2;
    ASSERT_TRUE(vorn_animation_eval(b.scene(), 1.0, 1));
    // Without the first move 2 + 0.5 remains. Bit 0x2 mutes just as bit 0x1 does in the selection
    // test.
    expect_near(object_centre(box), {5, 2.5, 0});
}

TEST(AnimationCore, RotationFollowsAnAnimatedPivotAndCyclesEnd) {
    Built b;
    ASSERT_TRUE(b.s.loaded);
    vornScene_api& api = b.s.api();
    square(api, "hub", nullptr, [&] { translation(api, "hub up", 2.0f, 0.0f, 1.0f, 0); });
    // The hub is built first because the wheel's statement needs its id.
    const int hub = item_named(b.scene(), "hub")->id;
    square(api, "wheel", nullptr, [&] {
        api.translate(3, 0, 0);
        api.animation_begin("rotation", "about hub");
        set_int(api, "axis", 2);
        set_int(api, "pivot_mode", 0x4);
        set_int(api, "pivot_id", hub);
        set_float(api, "degrees", 90.0f);
        api.animation_end();
    });
    api.end_scene();
    ASSERT_TRUE(vorn_animation_eval(b.scene(), 1.0, 255));
    // The hub sits at (0, 2, 0) at t = 1; the wheel at (3, 0, 0) turns 90 degrees about z through it.
    expect_near(object_centre(item_named(b.scene(), "hub")), {0, 2, 0});
    // Seen from the hub the wheel is at (3, -2); 90 degrees about z turns that to (2, 3), and
    // adding the hub's (0, 2) gives (2, 5). This holds only if the hub is placed before the wheel
    // turns about it; with the hub still at the origin the wheel would land at (0, 3, 0).
    expect_near(object_centre(item_named(b.scene(), "wheel")), {2, 5, 0});
}

TEST(AnimationCore, UnknownTypesAndAnimationsOutsideAnItemAreSkipped) {
    Built b;
    ASSERT_TRUE(b.s.loaded);
    vornScene_api& api = b.s.api();
    MessageCapture capture;
    // A refused begin still needs its matching end, which keeps the blocks balanced and must do no
    // harm.
    EXPECT_FALSE(api.animation_begin("translation", "loose"));
    api.animation_end();
    square(api, "box", nullptr, [&] {
        EXPECT_FALSE(api.animation_begin("warp_drive", "odd"));
        set_float(api, "start_time", 1.0f);  // swallowed by the unknown block
        api.animation_end();
        translation(api, "kept", 1.0f, 0.0f, 1.0f, 0);
        api.animation_begin("translation", "typo");
        // A wrong parameter name costs only that parameter: the animation itself stays, with its
        // default values.
        set_float(api, "no_such_parameter", 1.0f);
        api.animation_end();
    });
    api.end_scene();
    EXPECT_EQ(capture.count("Animation \"loose\" outside an object, group or camera is skipped\n"), 1);
    EXPECT_EQ(capture.count("Unknown animation type \"warp_drive\"\n"), 1);
    EXPECT_EQ(capture.count("Unknown parameter \"no_such_parameter\" of animation \"translation\"\n"), 1);
    const auto list = animations_of(item_named(b.scene(), "box"));
    // "kept" and "typo" remain; the unknown type leaves no entry behind.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->get_name(), "kept");
    ASSERT_TRUE(vorn_animation_eval(b.scene(), 1.0, 255));
    // One unit comes from "kept" and one from the default translation of "typo".
    expect_near(object_centre(item_named(b.scene(), "box")), {0, 2, 0});
}

TEST(AnimationCore, PivotsOnEachOtherEndTheirCycleAndDeepChainsStop) {
    Built b;
    ASSERT_TRUE(b.s.loaded);
    vornScene_api& api = b.s.api();
    square(api, "a", nullptr, [] {});
    square(api, "b", nullptr, [] {});
    // Each object refers to the other's id, so both must exist first. The animations are therefore
    // added through the core's functions after the blocks are closed, not by statements inside
    // them.
    const int ids[2] = {item_named(b.scene(), "a")->id, item_named(b.scene(), "b")->id};
    for (int k = 0; k < 2; ++k) {
        vornGroup_item* item = item_named(b.scene(), k == 0 ? "a" : "b");
        vornAnimation* r = vorn_animation_new(b.scene(), "rotation", "mutual", item);
        ASSERT_NE(r, nullptr);
        const int32_t mode = 0x4, other = ids[1 - k];
        vorn_animation_parameter_set(b.scene(), r, "pivot_mode", VORN_TYPE_INT, &mode);
        vorn_animation_parameter_set(b.scene(), r, "pivot_id", VORN_TYPE_INT, &other);
    }
    api.end_scene();
    ASSERT_TRUE(vorn_animation_eval(b.scene(), 0.5, 255));
    // A cycle has no single correct placement, so the test asks only that evaluation ends and
    // leaves finite numbers.
    for (const char* n : {"a", "b"})
        for (double e : item_named(b.scene(), n)->object->transform.e) EXPECT_TRUE(std::isfinite(e)) << n;

    Built deep;
    ASSERT_TRUE(deep.s.loaded);
    vornScene_api& d = deep.s.api();
    // 300 nested groups exceed the depth of 256 named in the core's message.
    for (int k = 0; k < 300; ++k) d.group_begin("level", true);
    square(d, "bottom", nullptr, [&] {
        d.animation_begin("rotation", "self");
        set_int(d, "pivot_mode", 0x4);
        d.animation_end();
    });
    for (int k = 0; k < 300; ++k) d.group_end();
    d.end_scene();
    MessageCapture capture;
    // Reaching the depth limit is reported as a message, not as a failed evaluation.
    EXPECT_TRUE(vorn_animation_eval(deep.scene(), 0.5, 255));
    // At least one, because the message may come up more than once in a single evaluation.
    EXPECT_GE(capture.count_containing("deeper than 256"), 1);
}

TEST(AnimationCore, TextAndBinaryRoundTripsKeepTypesAndParameters) {
    const std::string dir = ::testing::TempDir();
    const std::string text_path = dir + "/animated.mzl", binary_path = dir + "/animated.mzb";
    std::vector<std::string> written;
    {
        // This session ends with the block, before either file is opened for reading.
        Built b;
        ASSERT_TRUE(b.s.loaded);
        // Set before the first statement, so that the whole scene reaches the text file.
        ASSERT_TRUE(b.s.render->set_scene_output(VORN_SCENE_OUTPUT_TEXT, text_path.c_str(), false));
        vornScene_api& api = b.s.api();
        camera(api, [&] {
            api.animation_begin("orbit", "round");
            set_float(api, "degrees", -90.0f);
            api.animation_end();
        });
        square(api, "box", nullptr, [&] {
            translation(api, "lift", 1.5f, 0.25f, 2.0f, 3);
            api.animation_begin("fbx_animation", "clip");
            vornMatrix m[2];
            m[1].translate(1, 2, 3);
            const int32_t stamps[2] = {0, 500};
            const vornPacked_array pm{m, 2}, ps{stamps, 2};
            api.parameter("matrices", VORN_TYPE_ARRAY | VORN_TYPE_MATRIX, &pm);
            api.parameter("timestamps", VORN_TYPE_ARRAY | VORN_TYPE_INT, &ps);
            // A string parameter takes the address of the char pointer, not the characters
            // themselves.
            const char* keys = "LL";
            api.parameter("keys_t", VORN_TYPE_STRING, &keys);
            const float kp[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
            const vornPacked_array pk{kp, 12};
            api.parameter("keys_p", VORN_TYPE_ARRAY | VORN_TYPE_FLOAT, &pk);
            api.animation_end();
        });
        api.end_scene();
        // The binary form: the animations written again by vorn_output_animation.
        FILE* f = std::fopen(binary_path.c_str(), "wb+");
        ASSERT_NE(f, nullptr);
        vornScene_api* w = vorn_scene_api_mzb(f, nullptr, b.scene());
        // Only the box is written in binary form; the camera is not, which is why its orbit is
        // checked for the text file alone.
        w->object_begin("box", true);
        for (vornAnimation* a : animations_of(item_named(b.scene(), "box"))) vorn_output_animation(a, w);
        w->object_end();
        w->end_scene();
        int code = 0;
        EXPECT_FALSE(w->error_get(&code));
        // The writer works on the open file, so it is deleted before the file is closed.
        delete w;
        std::fclose(f);
    }
    for (const auto& [path, binary] : {std::pair{text_path, false}, std::pair{binary_path, true}}) {
        Built b;
        ASSERT_TRUE(b.s.loaded);
        ASSERT_TRUE(b.s.render->parse(path.c_str(), 0, binary, nullptr)) << b.s.render->last_error();
        const auto list = animations_of(item_named(b.scene(), "box"));
        ASSERT_EQ(list.size(), 2u) << path;
        EXPECT_STREQ(vorn_animation_type_name(b.scene(), list[0]), "translation");
        EXPECT_STREQ(list[0]->get_name(), "lift");
        const auto* t = static_cast<Translation*>(list[0]);
        EXPECT_EQ(t->start_time, 0.25f);
        EXPECT_EQ(t->duration, 2.0f);
        EXPECT_EQ(t->ease, 3);
        EXPECT_EQ(t->translation[1], 1.5f);
        EXPECT_TRUE(t->world_space);
        // The flag bit comes from the build step, so this also shows that build ran for the loaded
        // animation.
        EXPECT_EQ(t->flags & VORN_ANIMATION_WORLD_SPACE, VORN_ANIMATION_WORLD_SPACE);
        EXPECT_STREQ(vorn_animation_type_name(b.scene(), list[1]), "fbx_animation");
        const auto* clip = static_cast<FbxAnimation*>(list[1]);
        ASSERT_EQ(clip->matrices.size(), 2u);
        // Element 13 is the y part of the translation, 2 in the matrix that was written.
        EXPECT_EQ(clip->matrices[1].e[13], 2.0);
        ASSERT_EQ(clip->timestamps.size(), 2u);
        EXPECT_EQ(clip->timestamps[1], 500);
        // Fatal if missing, since comparing text through a null pointer would not show what was
        // lost.
        ASSERT_NE(clip->keys_t, nullptr);
        EXPECT_STREQ(clip->keys_t, "LL");
        ASSERT_EQ(clip->keys_p.size(), 12u);
        EXPECT_EQ(clip->keys_p[8], 1.0f);
        EXPECT_EQ(clip->duration, clip->clip_duration);  // built again: duration_active = duration
        if (!binary) {
            const auto on_camera = animations_of(item_named(b.scene(), "view"));
            ASSERT_EQ(on_camera.size(), 1u);
            EXPECT_EQ(static_cast<CameraMove*>(on_camera[0])->amount, -90.0f);
        }
    }
}

// ---- end to end ---------------------------------------------------------------------------------

struct Picture {
    // A size of 0 x 0 marks a picture that could not be made. The values are stored row by row.
    int width = 0, height = 0;
    std::vector<float> green;
};

Picture render(Session& s) {
    Picture p;
    // Setup has to succeed before rendering starts; if either fails the empty picture is returned,
    // and the caller notices by its size or centroid.
    if (!s.render->setup(VORN_SETUP_ALL) || !s.render->render()) return p;
    // The name must equal the one given to output_begin in lit_scene.
    const vornImage* image = vorn_image_load(s.scene(), "picture", true, nullptr);
    if (!image) return p;
    p.width = image->width;
    p.height = image->height;
    const auto* data = static_cast<const float*>(image->data);
    // Widened before the multiplication, so the product is not formed in int.
    p.green.resize(static_cast<size_t>(p.width) * p.height);
    // Pixels are three floats in r, g, b order, so the green value of pixel i is at 3 * i + 1.
    for (size_t i = 0; i < p.green.size(); ++i) p.green[i] = data[3 * i + 1];
    return p;
}

// Mean row weighted by brightness, with 0.5 added to measure from pixel centres. A square centred
// in 100 rows gives 50, and moving up in the scene lowers the value. A black picture yields -1,
// which no real row can match.
double centroid_row(const Picture& p) {
    double sum = 0.0, y = 0.0;
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c) {
            const double v = p.green[static_cast<size_t>(r) * p.width + c];
            sum += v;
            y += v * (r + 0.5);
        }
    return sum > 0.0 ? y / sum : -1.0;
}

// The emitting square at the origin under the camera at (0, 0, 10), 100 x 100 pixels.
void lit_scene(Session& s, int ease) {
    vornScene_api& api = s.api();
    // The emitter comes first because the square refers to it by name; it is the light that makes
    // the square visible.
    vorn_test::emitter(api, "light", 1.0f);
    square(api, "square", "light", [&] { translation(api, "rise", 1.0f, 0.0f, 1.0f, ease); });
    camera(api, [&] {
        api.animation_begin("orbit", "round");
        set_float(api, "duration", 4.0f);
        // Left active, the orbit would swing the camera round and the row checks would no longer
        // measure the square's motion alone.
        set_int(api, "flags", 0x1);  // muted until the orbit case
        api.animation_end();
    });
    api.image_begin();
    set_int(api, "width", 100);
    set_int(api, "height", 100);
    set_int(api, "samples", 4);
    api.output_begin("picture", "texture", "rgb");
    api.output_end();
    api.image_end();
    api.end_scene();
}

TEST(AnimationRender, TheRisingSquareLandsOnItsRows) {
    {
        Session s({"vornanimation.so"});
        ASSERT_TRUE(s.loaded);
        lit_scene(s, 0);
        // At distance 10 with 60 degrees, half the height is 10 * tan(30) = 5.77 units for 50
        // rows, or 8.66 rows per unit. Half a unit up gives 50 - 4.33 = 45.67 and a full unit
        // 41.34. At t = 2 the window is over and the end position holds.
        const struct { double t, row; } cases[] = {{0.0, 50.0}, {0.5, 45.67}, {1.0, 41.34}, {2.0, 41.34}};
        for (const auto& c : cases) {
            ASSERT_TRUE(vorn_animation_eval(s.scene(), c.t, 255));
            const Picture p = render(s);
            // Fatal, because a failed render gives width 0 and its centroid would mean nothing.
            ASSERT_EQ(p.width, 100);
            EXPECT_NEAR(centroid_row(p), c.row, 0.3) << c.t;
        }
        // The orbit of 360 degrees over 4 s on the camera: a quarter turn at 1 s.
        vornCamera* cam = vorn_camera_get(s.scene());
        ASSERT_NE(cam, nullptr);
        auto* orbit = static_cast<CameraMove*>(animations_of(item_named(s.scene(), "view"))[0]);
        // Clearing the flags unmutes the orbit for the camera checks.
        orbit->flags = 0;
        ASSERT_TRUE(vorn_animation_eval(s.scene(), 1.0, 2));
        vornVector p, d, up;
        cam->get_position_direction_up(p, d, up);
        // A quarter turn about y through the target takes (0, 0, 10) to (10, 0, 0), and the view
        // direction turns with it so the camera still faces the origin.
        expect_near(p, {10, 0, 0});
        expect_near(d, {-1, 0, 0});
        ASSERT_TRUE(vorn_animation_eval(s.scene(), 0.0, 2));
        cam->get_position_direction_up(p, d, up);
        // Back at progress 0 the camera must return to its base, with nothing left over from the
        // quarter turn.
        expect_near(p, {0, 0, 10});
    }
    Session s({"vornanimation.so"});
    ASSERT_TRUE(s.loaded);
    lit_scene(s, 3);
    ASSERT_TRUE(vorn_animation_eval(s.scene(), 0.25, 255));
    // Ease 3 changes the progress from 0.25 to 0.125: 50 - 0.125 * 8.66 = 48.92. Without easing
    // the row would be 47.83, well outside the tolerance, so the check tells the two apart.
    EXPECT_NEAR(centroid_row(render(s)), 48.92, 0.3);
}

}  // namespace
