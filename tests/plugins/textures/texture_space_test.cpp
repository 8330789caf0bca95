// Projectors, their per-object caches and the matrix helpers.

#include "mapping/texture_space.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "mapping/texture_mapping.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn_test_support.h"

namespace {

using namespace vorn::tex;

// A cache whose fill stores the object id as a translation, and counts its calls.
class CountingCache : public ObjectCache {
public:
    void fill(const vornObject* object, CacheData& data) override {
        vornMatrix m;
        // The id ends up in element 12, the x translation, which is why the tests read M.e[12] to
        // see whose entry they got. A null object is stored as -1.
        m.translate(object ? object->id : -1, 0, 0);
        setEntry(data, m);
        lastNull = object == nullptr;
    }
    bool lastNull = false;
};

void expectMatrixNear(const vornMatrix& a, const vornMatrix& b, double tol = 1e-9) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(a.e[k], b.e[k], tol) << "element " << k;
}

TEST(ObjectCache, IdsSharingAListGetTheirOwnEntries) {
    CountingCache cache;
    vornObject a, b;
    // Ids that differ by 64 share a list, as 5 and 69 do. The entry must therefore be found by the
    // full id and not by the list alone.
    a.id = 5;
    b.id = 69;
    EXPECT_DOUBLE_EQ(cache.lookup(&a).M.e[12], 5.0);
    EXPECT_DOUBLE_EQ(cache.lookup(&b).M.e[12], 69.0);
    // The second round must be answered from the cache: the values stay right and the fill count
    // stays at 2.
    EXPECT_DOUBLE_EQ(cache.lookup(&a).M.e[12], 5.0);
    EXPECT_DOUBLE_EQ(cache.lookup(&b).M.e[12], 69.0);
    EXPECT_EQ(cache.fills(), 2);
}

TEST(ObjectCache, HitWithoutObjectUsesIdMinusOne) {
    CountingCache cache;
    EXPECT_DOUBLE_EQ(cache.lookup(nullptr).M.e[12], -1.0);
    EXPECT_TRUE(cache.lastNull);
    vornObject far;
    far.id = 63;  // the same list as -1
    EXPECT_DOUBLE_EQ(cache.lookup(&far).M.e[12], 63.0);
    EXPECT_DOUBLE_EQ(cache.lookup(nullptr).M.e[12], -1.0);
    EXPECT_EQ(cache.fills(), 2);
}

TEST(ObjectCache, ManyThreadsFillEachObjectOnce) {
    CountingCache cache;
    std::vector<vornObject> objects(100);
    // The ids run from 0 to 693 in steps of 7, so some of them share a list, for example 0 and
    // 448.
    for (int i = 0; i < 100; ++i) objects[i].id = i * 7;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own seed and so visits the objects in another order. The
            // unsigned arithmetic below wraps by definition.
            uint32_t state = 12345u + t;
            for (int k = 0; k < 10000; ++k) {
                state = state * 1664525u + 1013904223u;
                // The low bits of such a generator repeat after a short period, so the lowest 8
                // are dropped before the remainder is taken.
                const vornObject& o = objects[(state >> 8) % 100];
                if (cache.lookup(&o).M.e[12] != o.id) ++wrong;
            }
        });
    // The threads use the cache, the objects and the counter by reference, so they must have ended
    // before the results are read and the locals go away.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // 32 threads make 320000 lookups, yet fill runs once per object, even when several threads ask
    // for a new object at the same time.
    EXPECT_EQ(cache.fills(), 100);
}

TEST(ObjectCache, SingularMatrixKeepsTheIdentityInverseAndWarnsOnce) {
    // The capture has to be in place before the first lookup, because that lookup is what sends
    // the warning.
    vorn_test::MessageCapture capture;
    class Singular : public ObjectCache {
    public:
        void fill(const vornObject*, CacheData& data) override {
            vornMatrix m;
            m.scale(0.0);
            setEntry(data, m);
        }
    } cache;
    vornObject a, b;
    a.id = 1, b.id = 2;
    EXPECT_TRUE(cache.lookup(&a).Minv.is_identity());
    // The second object has a singular matrix too. It gets the fallback scale of 1 but adds no
    // second warning.
    EXPECT_FLOAT_EQ(cache.lookup(&b).scale, 1.0f);
    EXPECT_EQ(capture.count_containing("cannot be inverted"), 1);
}

TEST(PolarDecompose, RotationMirrorAndFailure) {
    vornMatrix r;
    r.rotate_deg(20, 35, -70);
    // The function is given a copy, so r and later mirror remain available as the expected values.
    vornMatrix S, Q, copy = r;
    vornVector t;
    ASSERT_TRUE(polarDecompose(copy, S, Q, t));
    expectMatrixNear(S, vornMatrix{}, 1e-6);
    expectMatrixNear(Q, r, 1e-6);

    vornMatrix mirror;
    // A mirror has determinant -1 and cannot be a rotation. The reflection must end up in S, which
    // leaves Q a proper rotation, here the identity.
    mirror.e[10] = -1.0;
    copy = mirror;
    ASSERT_TRUE(polarDecompose(copy, S, Q, t));
    expectMatrixNear(Q, vornMatrix{}, 1e-9);
    expectMatrixNear(S, mirror, 1e-9);

    vorn_test::MessageCapture capture;
    vornMatrix singular;
    // Flattening y makes the determinant 0. The call then returns false, but S and Q still come
    // back as identities and not as leftovers of the calls before.
    singular.scale(1.0, 0.0, 1.0);
    copy = singular;
    EXPECT_FALSE(polarDecompose(copy, S, Q, t));
    expectMatrixNear(S, vornMatrix{});
    expectMatrixNear(Q, vornMatrix{});
    EXPECT_EQ(capture.count("Polar decomposition failed\n"), 1);
}

TEST(BasisMatrix, MapsCoordinatesToTheBasis) {
    const vornVectorf a{1, 2, 3}, b{-1, 0.5f, 4}, c{0, -2, 1};
    const vornMatrix m = basisMatrix(a, b, c);
    vornVector out;
    m.transform_pos(vornVector{1, 2, 3}, out);
    // The basis vectors are the rows, so the result is 1a + 2b + 3c = (-1, -3, 14).
    EXPECT_NEAR(out.x, 1 - 2 + 0, 1e-12);
    EXPECT_NEAR(out.y, 2 + 1 - 6, 1e-12);
    EXPECT_NEAR(out.z, 3 + 8 + 3, 1e-12);
    // Elements 12 to 14 are the translation and 3, 7 and 11 the last column; both stay zero, so
    // the matrix is purely linear.
    for (int k : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.e[k], 0.0);
    EXPECT_EQ(m.e[15], 1.0);
}

TEST(Projectors, TextureSpaceChoosesTheClassAndUnitDefaultsToOne) {
    vornScene* none = nullptr;
    const vornMatrix P;
    ObjectCache* legacy = TextureMapping::createProjector(0, none, P);
    ObjectCache* model = TextureMapping::createProjector(5, none, P);
    ObjectCache* part = TextureMapping::createProjector(2, none, P);
    EXPECT_NE(dynamic_cast<LegacyProjector*>(legacy), nullptr);
    EXPECT_NE(dynamic_cast<ModelProjector*>(model), nullptr);
    EXPECT_NE(dynamic_cast<PartProjector*>(part), nullptr);
    // Without a scene there is no unit to read, and 1 leaves sizes unchanged.
    EXPECT_DOUBLE_EQ(static_cast<ModelProjector*>(model)->unit, 1.0);
    ObjectCache::destroy(legacy);
    ObjectCache::destroy(model);
    ObjectCache::destroy(part);
    EXPECT_DOUBLE_EQ(sceneUnit(nullptr), 1.0);
}

// An object with one item directly under a root, with the given placement.
struct Placed {
    // The members point at each other and at the vertex array, so a Placed must stay where it was
    // built: a copy would still point into the original.
    vornGroup_item root, item;
    vornObject object;
    // The box is off the origin on purpose. Its centre is ((-1 + 3) / 2, 0, 0) = (1, 0, 0), so a
    // projector that failed to centre would be noticed.
    vornVectorf vertices[2] = {{-1, -1, -1}, {3, 1, 1}};
    explicit Placed(const vornMatrix& placement) {
        item.parent = &root;
        item.object = &object;
        item.local_transform = placement;
        item.transform = placement;
        object.item = &item;
        object.id = 3;
        object.transform = placement;
        object.geometry = VORN_GEOMETRY_TRIANGLES;
        object.vertices = vertices;
        object.vertex_count = 2;
    }
};

TEST(Projectors, ModelIgnoresAUniformScaleApartFromTheCentre) {
    vornMatrix scaled;
    scaled.scale(2.0);
    Placed plain{vornMatrix{}}, big{scaled};
    ModelProjector a(nullptr, vornMatrix{}), b(nullptr, vornMatrix{});
    vornMatrix ma = a.lookup(&plain.object).M, mb = b.lookup(&big.object).M;
    // Only the first 12 elements are compared. The translations differ, because the world centres
    // are (1, 0, 0) and, scaled by 2, (2, 0, 0).
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(ma.e[k], mb.e[k], 1e-9) << k;
    // The centre of the box (1, 0, 0) goes to the origin.
    vornVector c;
    ma.transform_pos(vornVector{1, 0, 0}, c);
    EXPECT_NEAR(c.x, 0, 1e-9);
    mb.transform_pos(vornVector{2, 0, 0}, c);
    EXPECT_NEAR(c.x, 0, 1e-9);
}

TEST(Projectors, ModelMirrorsZAfterTheCentreAndRotatesProperly) {
    vornMatrix mirrored;
    mirrored.scale(1.0, 1.0, -1.0);
    mirrored.rotate_deg(0, 0, 30);
    Placed obj{mirrored};
    ModelProjector p(nullptr, vornMatrix{});
    const vornMatrix M = p.lookup(&obj.object).M;
    // The linear part is the mirror in z followed by a proper rotation.
    vornMatrix linear = M;
    // The translation is cleared so that only the mirror and the rotation are left to examine.
    linear.e[12] = linear.e[13] = linear.e[14] = 0;
    vornMatrix F;
    F.e[10] = -1;
    // F is its own inverse, so putting it in front cancels the mirror. What remains must be a
    // rotation: determinant 1, and the product with its transpose the identity.
    const vornMatrix R = F * linear;
    EXPECT_NEAR(R.det4x4(), 1.0, 1e-9);
    vornMatrix RRt = R, Rt = R;
    Rt.transpose();
    RRt = R * Rt;
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(RRt.e[k], vornMatrix{}.e[k], 1e-9);
    EXPECT_NEAR(M.det4x4(), -1.0, 1e-9);
}

TEST(Projectors, ModelTextureFollowsItsObject) {
    vornMatrix moved;
    moved.rotate_deg(0, 0, 30);
    moved.translate(3, 0, 0);
    Placed still{vornMatrix{}}, turned{moved};
    ModelProjector a(nullptr, vornMatrix{}), b(nullptr, vornMatrix{});
    const vornVector local{0.3, -0.7, 0.2};
    vornVector world, ta, tb;
    moved.transform_pos(local, world);
    // The matrix takes world positions. For the unmoved object, world and local are the same, so
    // the two results must agree if the texture is fixed to the object.
    a.lookup(&still.object).M.transform_pos(local, ta);
    b.lookup(&turned.object).M.transform_pos(world, tb);
    EXPECT_NEAR(ta.x, tb.x, 1e-9);
    EXPECT_NEAR(ta.y, tb.y, 1e-9);
    EXPECT_NEAR(ta.z, tb.z, 1e-9);
}

TEST(Projectors, NoObjectGivesPScaledByTheUnit) {
    vornMatrix P;
    P.translate(1, 2, 3);
    ModelProjector m(nullptr, P);
    // The unit has to be set before the first lookup, since the entry is filled then and kept. A
    // unit of 4 gives the factor 1 / 4 = 0.25.
    m.unit = 4.0;
    vornMatrix expected = P;
    expected.scale(0.25);
    expectMatrixNear(m.lookup(nullptr).M, expected);
    LegacyProjector l(P, 1.0);
    expectMatrixNear(l.lookup(nullptr).M, P);
}

}  // namespace
