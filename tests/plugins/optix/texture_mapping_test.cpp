// The image-texture mapping set-up, from parameter lists laid out as the RT API lays them out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "gpu_records_support.h"
#include "gpu_texture_mapping.h"
#include "mapping/texture_space.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

using vorn::optix::ImageTextureMapping;

namespace {

// A test sets just the values it cares about, listOf turns them into a parameter list, and
// ImageTextureMapping reads its fields from that list. setupObjectTransform, where a test needs an
// object, comes before setupDeviceMapping, which fills words and G and answers whether the
// projection can be mapped. The untouched defaults stand for projection 2 at unit scale, without
// shift, depth, angle or dpi.
struct Values {
    int32_t project = 2;
    float scaleU = 1, scaleV = 1, shiftU = 0, shiftV = 0, depth = 0, angle = 0, dpi = 0;
    bool wrap = false, twoSided = false;
    const char* texture = "";
    vornMatrix objToUv, transform;
    // Any type other than VORN_TYPE_FLOAT makes listOf store dpi as an int32_t under that type,
    // which is how a test provokes a failed read.
    int32_t dpiType = VORN_TYPE_FLOAT;
};

// Copies the raw bytes of value, so T must have the size and layout that type promises; nothing
// here converts or checks it. strncpy fills up with zeros, so names shorter than 30 characters end
// terminated; the longest one used here has 19.
template <class T>
void add(vornParameter_edit& list, const char* name, int32_t type, const T& value) {
    vornParameter_entry e;
    std::strncpy(e.name, name, 30);
    e.type = type;
    std::memcpy(e.value, &value, sizeof(T));
    list.entries.push_back(e);
}

// A matrix entry carries a pointer to the matrix, not its 16 elements.
void addMatrix(vornParameter_edit& list, const char* name, const vornMatrix& m) {
    vornParameter_entry e;
    std::strncpy(e.name, name, 30);
    e.type = VORN_TYPE_MATRIX;
    auto copy = std::make_shared<vornMatrix>(m);
    // The entry shares ownership of the heap copy, so the pointer in value stays good when the
    // vector moves its entries and after the caller's matrix is gone.
    e.storage = copy;
    void* p = copy.get();
    std::memcpy(e.value, &p, sizeof p);
    list.entries.push_back(e);
}

// Builds the 14 entries of one shader's list. The texture string is stored as a bare pointer and
// must outlive the list, while the matrices are copied; a temporary Values holding a string
// literal is therefore fine.
std::unique_ptr<vornParameter_edit> listOf(const Values& v, void* shader) {
    auto list = std::make_unique<vornParameter_edit>();
    list->target = shader;
    addMatrix(*list, "transform_obj_to_uv", v.objToUv);
    addMatrix(*list, "transform", v.transform);
    add(*list, "project", VORN_TYPE_INT, v.project);
    add(*list, "scale_u", VORN_TYPE_FLOAT, v.scaleU);
    add(*list, "scale_v", VORN_TYPE_FLOAT, v.scaleV);
    add(*list, "shift_u", VORN_TYPE_FLOAT, v.shiftU);
    add(*list, "shift_v", VORN_TYPE_FLOAT, v.shiftV);
    add(*list, "texture_depth", VORN_TYPE_FLOAT, v.depth);
    add(*list, "angle", VORN_TYPE_FLOAT, v.angle);
    if (v.dpiType == VORN_TYPE_FLOAT)
        add(*list, "dpi", VORN_TYPE_FLOAT, v.dpi);
    else
        add(*list, "dpi", v.dpiType, static_cast<int32_t>(v.dpi));
    // Widened to int32_t because add copies sizeof(T) bytes: a plain bool would set one byte of
    // the value and leave the rest as it was.
    add(*list, "wrap", VORN_TYPE_BOOL, static_cast<int32_t>(v.wrap));
    add(*list, "two_sided", VORN_TYPE_BOOL, static_cast<int32_t>(v.twoSided));
    add(*list, "texture", VORN_TYPE_STRING, v.texture);
    add(*list, "texture2", VORN_TYPE_STRING, v.texture);
    // count is a field of its own and does not follow the vector, so it is taken after the last
    // entry has been added.
    list->count = static_cast<uint32_t>(list->entries.size());
    return list;
}

vornVector apply(const vornMatrix& m, vornVector p) {
    vornVector out;
    m.transform_pos(p, out);
    return out;
}

// c has to stay declared before rgb, because members are initialised in that order and the shader
// is made from c.
struct MappingTest : ::testing::Test {
    optix_test::Conversion c;
    vornShader* rgb = c.shader("texture_rgb");
};

}  // namespace

TEST_F(MappingTest, PlanarProjectionTwoWithIdentities) {
    Values v;
    v.scaleU = 2.0f;
    v.scaleV = 3.0f;
    // The scene's factor multiplies the shader's own scales: 0.5 * 2 gives 1 for u and 0.5 * 3
    // gives 1.5 for v.
    c.scene()->options.texture_scale = 0.5f;
    auto list = listOf(v, rgb);
    ImageTextureMapping m(c.scene(), list.get());
    ASSERT_NE(m.kindName, nullptr);
    EXPECT_STREQ(m.kindName, "texture_rgb");
    EXPECT_EQ(m.valueKind(), 1);
    EXPECT_TRUE(m.setupDeviceMapping());
    EXPECT_EQ(m.words.kind, 0);
    EXPECT_FLOAT_EQ(m.words.scaleU, 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(m.words.scaleV, 0.5f * 3.0f);
    EXPECT_EQ(m.words.depth, 0.0f);
    EXPECT_EQ(m.words.flags, 0);
    // Projection 2 turns the axes round and centres two of them: (x, y, z) becomes (y - 0.5, z, x
    // - 0.5), so (1, 2, 3) lands on (1.5, 3, 0.5).
    for (const vornVector p : {vornVector{0.5, 0.5, 0}, vornVector{1, 2, 3}, vornVector{-1, 0.25, 7}}) {
        const vornVector g = apply(m.G, p);
        EXPECT_NEAR(g.x, p.y - 0.5, 1e-12);
        EXPECT_NEAR(g.y, p.z, 1e-12);
        EXPECT_NEAR(g.z, p.x - 0.5, 1e-12);
    }
}

TEST_F(MappingTest, FlagsMirrorsAndDpiSize) {
    Values v;
    v.scaleU = -1.0f;
    v.scaleV = -2.0f;
    v.wrap = v.twoSided = true;
    v.dpi = 300.0f;
    auto list = listOf(v, rgb);
    ImageTextureMapping m(c.scene(), list.get());
    EXPECT_TRUE(m.setupDeviceMapping());
    // With both scales negative, wrap and twoSided on, the flags come to 0x5F. The test pins the
    // sum and does not tell which bit belongs to which switch.
    EXPECT_EQ(m.words.flags, 0x5C | 1 | 2);
    EXPECT_GT(m.words.scaleU, 0.0f);
    EXPECT_GT(m.words.scaleV, 0.0f);
    // setupDeviceMapping also changes the mapping's own fields: -1 and -2 have become 1 and 2. The
    // size checks below rely on this, as they expect a unit scale of 1.
    EXPECT_EQ(m.scaleU, 1.0f);
    EXPECT_EQ(m.scaleV, 2.0f);

    // dpi 300 over a 3000-pixel-wide picture at unit scale 1: 0.254 scene units.
    vornImage* picture = vorn_image_create_rgba_float(3000, 2);
    ASSERT_TRUE(vorn_image_db_add(c.scene(), "wide", picture));
    c.scene()->options.meter_scale = 1.0f;
    m.texture = "wide";
    // 3000 pixels at 300 per inch are 10 inches, and 10 * 0.0254 gives 0.254. The width counts;
    // the height of 2 would give about 0.00017.
    EXPECT_FLOAT_EQ(m.textureSize(), 0.254f);
    m.texture = "no such image";
    EXPECT_FLOAT_EQ(m.textureSize(), 1.0f / 300.0f * 0.0254f);  // one pixel wide
}

TEST_F(MappingTest, DepthOriginAndPassThroughKinds) {
    vornObject object;
    vornGroup_item node, group, root;
    group.parent = &root;
    // Only the parent pointers are wired here, which is enough to lead from the object's item up
    // to the root.
    node.parent = &group;
    object.item = &node;
    object.local_transform.translate(1.0, 2.0, 3.0);
    node.transform.make_identity();
    struct Case {
        int project;
        int kind;
        bool depth;
    };
    // Projections 0, 1, 2 and 8 share kind 0. Depth is 2 in every case, yet only projection 8 lets
    // it through to the words, so depth is what sets 8 apart from the other three here.
    for (const Case k :
         {Case{0, 0, false}, Case{1, 0, false}, Case{2, 0, false}, Case{8, 0, true}, Case{3, 4, false},
          Case{7, 5, false}, Case{4, 1, false}, Case{5, 3, false}, Case{6, 2, false}}) {
        Values v;
        v.project = k.project;
        v.depth = 2.0f;
        v.shiftU = 0.25f;
        v.angle = 30.0f;
        auto list = listOf(v, rgb);
        ImageTextureMapping m(c.scene(), list.get());
        m.setupObjectTransform(&object);
        EXPECT_TRUE(m.setupDeviceMapping()) << k.project;
        EXPECT_EQ(m.words.kind, k.kind) << k.project;
        EXPECT_EQ(m.words.depth != 0.0f, k.depth) << k.project;
        // These two kinds get shift and angle handed on as they were read, with G left as
        // identity, so neither value has been worked into the matrix.
        if (k.kind == 4 || k.kind == 5) {
            EXPECT_EQ(m.words.shiftU, 0.25f);
            EXPECT_EQ(m.words.angle, 30.0f);
            EXPECT_TRUE(m.G.is_identity());
        }
        if (k.project == 8) {
            // The 1.0 is the x by which local_transform was moved; a centre shift would have been
            // added to it.
            EXPECT_NEAR(m.O.e[12], 1.0, 1e-12);  // no local-centre shift
        }
    }
}

TEST_F(MappingTest, CylinderTakesShiftUAsAnAngle) {
    Values v;
    v.project = 6;
    auto list = listOf(v, rgb);
    ImageTextureMapping m(c.scene(), list.get());
    vornMatrix plain;
    m.textureTransform(plain);
    // The plain transform must be taken before this change. The list itself keeps a shift of 0, so
    // n, built from it further down, serves as the unshifted mapping to compare with.
    m.shiftU = 0.3f;
    vornMatrix shifted;
    m.textureTransform(shifted);
    EXPECT_TRUE(plain == shifted);  // shift u stays out of the texture transform
    ASSERT_TRUE(m.setupDeviceMapping());
    ImageTextureMapping n(c.scene(), list.get());
    ASSERT_TRUE(n.setupDeviceMapping());
    EXPECT_FALSE(m.G == n.G);  // but turns the frame
    // The shift is already part of G, so the word has to be zero or it would be passed on a second
    // time.
    EXPECT_EQ(m.words.shiftU, 0.0f);
}

TEST_F(MappingTest, MatcapUnknownProjectionsAndFailedReads) {
    for (int p : {9, 10, 11}) {
        Values v;
        v.project = p;
        auto list = listOf(v, rgb);
        ImageTextureMapping m(c.scene(), list.get());
        EXPECT_EQ(m.valueKind(), 3);
        // For these projections the set-up gives up before it touches the words, so flags still
        // holds the 60 it started with.
        EXPECT_FALSE(m.setupDeviceMapping());
        EXPECT_EQ(m.words.flags, 60);  // nothing written
    }
    Values v;
    v.project = 12;
    v.wrap = true;
    auto list = listOf(v, rgb);
    ImageTextureMapping m(c.scene(), list.get());
    // Here the answer is false as well, but flags and kind have been written by then. A false
    // result therefore does not mean that the words are unchanged.
    EXPECT_FALSE(m.setupDeviceMapping());
    EXPECT_EQ(m.words.flags, 0xC);
    EXPECT_EQ(m.words.kind, 1);

    // "dpi" of another type: the read fails, the other values stay.
    Values bad;
    // The value 300 goes into the list as an int32_t. The scale comes earlier in the list and is
    // kept, while the null kindName and parameters mark the mapping as unread.
    bad.dpiType = VORN_TYPE_INT;
    bad.dpi = 300;
    bad.scaleU = 4.0f;
    auto badList = listOf(bad, rgb);
    ImageTextureMapping failed(c.scene(), badList.get());
    EXPECT_EQ(failed.kindName, nullptr);
    EXPECT_EQ(failed.parameters, nullptr);
    EXPECT_EQ(failed.scaleU, 4.0f);
    EXPECT_EQ(failed.valueKind(), 0);
    // kindName is null at this point, so the name test has to answer false without comparing
    // strings.
    EXPECT_FALSE(failed.isBumpmapNormal());
}

TEST_F(MappingTest, KindsOfShaders) {
    struct Case {
        const char* type;
        int kind;
        bool bump, normal;
    };
    // Static, so the address handed to vorn_register_shader stays valid after the test returns.
    // The same installer stands behind all three names, so the differing answers below come from
    // the type name.
    static const optix_test::TestInstaller<optix_test::TestShader> plain(optix_test::kTestTable,
                                                                         VORN_TYPE_COLOR);
    for (const char* name : {"texture_rgba", "texture_bumpmap_normal", "texture_normalmap_normal"})
        vorn_register_shader(c.scene(), name, &plain);
    for (const Case k :
         {Case{"texture_rgb", 1, false, false}, Case{"texture_rgba", 2, false, false},
          Case{"texture_bumpmap_normal", 1, true, false}, Case{"texture_normalmap_normal", 1, false, true}}) {
        vornShader* s = c.shader(k.type);
        ASSERT_NE(s, nullptr) << k.type;
        auto list = listOf(Values{}, s);
        ImageTextureMapping m(c.scene(), list.get());
        EXPECT_EQ(m.valueKind(), k.kind) << k.type;
        EXPECT_EQ(m.isBumpmapNormal(), k.bump) << k.type;
        EXPECT_EQ(m.isNormalmapNormal(), k.normal) << k.type;
    }
}

TEST(ParameterList, FindMatrixTakesTheFirstMatrixOfThatExactName) {
    vornParameter_edit list;
    vornMatrix a, b;
    a.translate(1, 0, 0);
    b.translate(2, 0, 0);
    // A decoy: the right name but a float, so the search must look at the type too and go on to
    // the first matrix.
    add(list, "transform", VORN_TYPE_FLOAT, 1.0f);
    addMatrix(list, "transform_obj_to_uv", b);
    addMatrix(list, "transform", a);
    addMatrix(list, "transform", b);
    vornMatrix out;
    ASSERT_TRUE(list.findMatrix("transform", out));
    EXPECT_TRUE(out == a);
    // A mere prefix of a stored name must not match.
    EXPECT_FALSE(list.findMatrix("transfor", out));
}

// An object inside a rotated, scaled and translated group: the mapping's object frame is the
// texture helpers' model frame of that object, and O is centred on the group's local centre.
TEST_F(MappingTest, ObjectFrameInAPlacedGroup) {
    vornGroup_item root, group, node;
    // The tree is linked before the group receives its placement. The test never sets
    // node.transform itself, yet reads it below.
    root.add_group_item(&group);
    group.add_group_item(&node);
    vornMatrix placement;
    placement.rotate_deg(10.0, 20.0, 30.0);
    placement.scale(2.0, 2.0, 2.0);
    placement.translate(1.0, -2.0, 3.0);
    group.set_local_transform(placement);
    // The triangle lies to one side of the origin, so its centre is not zero and a missing centre
    // shift would show.
    const vornVectorf vertices[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}};
    const int32_t indices[3] = {0, 1, 2};
    vornObject object;
    object.id = 77;
    object.item = &node;
    node.object = &object;
    object.geometry = VORN_GEOMETRY_TRIANGLES;
    object.vertices = vertices;
    object.vertex_count = 3;
    object.indices = indices;
    object.index_count = 3;
    object.local_transform.make_identity();
    // The object's world matrix is put together by hand; with an identity local transform it
    // equals node.transform.
    object.transform = object.local_transform * node.transform;

    auto list = listOf(Values{}, rgb);
    ImageTextureMapping m(c.scene(), list.get());
    m.setupObjectTransform(&object);
    vorn::tex::ModelProjector projector(c.scene(), vornMatrix());
    vorn::tex::CacheData expected;
    projector.fill(&object, expected);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(m.F.e[k], expected.M.e[k], 1e-12) << k;
    // Guards the loop above, which would also pass if both frames had been left as identity.
    EXPECT_FALSE(m.F.is_identity());
    // O moves the group's centre (in world space) to the origin.
    vornVector centre;
    // The centre is given in the group's own space. The node adds no transform of its own, so
    // node.transform takes it to world space.
    node.transform.transform_pos(group.get_local_center(), centre);
    vornVector mapped;
    m.O.transform_pos(vornVector{0, 0, 0}, mapped);
    const vornVector origin = apply(node.transform, {0, 0, 0});
    EXPECT_NEAR(mapped.x, origin.x - centre.x, 1e-9);
    EXPECT_NEAR(mapped.z, origin.z - centre.z, 1e-9);
    // The items live on the stack and go in reverse order, node before group and group before
    // root. Clearing the links keeps anything that runs at scope exit from reaching a neighbour
    // through them.
    node.object = nullptr;
    group.first_child = nullptr;
    root.first_child = nullptr;
}
