#pragma once
// Texture-space helpers shared by the texture plug-in, the NURBS plug-in and the GPU back end:
// the basis matrix, the polar decomposition, and the projectors with their per-object caches,
// which give each object the matrix from world space into a texture's own space.
//
// A cache is a small hash table of 64 lists keyed by the low six bits of the object id. Readers
// walk a list without a lock; a miss fills a new entry under a spin lock and publishes it with
// release stores, so a reader that sees a link sees the entry complete. Entries live as long as
// the cache.

#include <atomic>
#include <cstdint>

#include "vorn/hierarchy.h"
#include "vorn/matrix.h"
#include "vorn/ray.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn::tex {

// The matrix that maps (x, y, z) to x a + y b + z c (row vectors: a, b, c are its first rows).
vornMatrix basisMatrix(const vornVectorf& a, const vornVectorf& b, const vornVectorf& c);

// A copy of m inverted; a matrix that cannot be inverted gives the identity (ok says which).
vornMatrix invertedCopy(const vornMatrix& m, bool* ok = nullptr);

struct PolarDecomposition {
    int64_t maxIterations = 100;
    double absoluteTolerance = 1e-6;
    double relativeTolerance = 1e-6;
    vornMatrix S;  // stretch
    vornMatrix Q;  // rotation
    vornMatrix A;  // input
    const vornMatrix& stretch() const { return S; }
    const vornMatrix& rotation() const { return Q; }
};

// Splits m (changed in place: its translation is cleared) into A = S x Q with Q a proper rotation
// and returns the translation in t. Without convergence within 100 iterations prints
// "Polar decomposition failed\n" (unless report is false) and gives S = Q = identity; answers
// false then.
bool polarDecompose(vornMatrix& m, vornMatrix& S, vornMatrix& Q, vornVector& t, bool report = true);

// Replaces the box (lo, hi) by the axis-aligned bounds of its corners transformed by m.
void transformBounds(vornVector& lo, vornVector& hi, const vornMatrix& m);

// Scene units per metre when positive, else 1.
double sceneUnit(const vornScene* scene);

// The centre of the item's geometry in the item's own space (the box of its object's vertices,
// or of its sphere); for a group, the centre of its children's boxes in its space. Zero when empty.
vornVector localCenter(const vornGroup_item* item);
// The box of an object's geometry in its own space; false when it has none.
bool objectBounds(const vornObject* object, vornVector& lo, vornVector& hi);

struct CacheData {
    vornMatrix M;        // world to texture space
    vornMatrix Minv;     // its inverse
    float scale = 1.0f;  // 1 / largest_scale_factor(Minv)
};

class ObjectCache {
public:
    enum { kLists = 64 };

    struct Entry {
        std::atomic<Entry*> next{nullptr};
        CacheData data;
        int32_t id = -1;
        std::atomic<uint8_t> hasNext{0};
    };

    ObjectCache();
    virtual ~ObjectCache();
    ObjectCache(const ObjectCache&) = delete;
    ObjectCache& operator=(const ObjectCache&) = delete;

    // Computes the entry for object (null: a hit without object). Runs under the cache's lock.
    virtual void fill(const vornObject* object, CacheData& data) = 0;

    // The entry of the object: lock-free on a hit.
    const CacheData& lookup(const vornObject* object) {
        const int32_t id = object ? object->id : -1;
        const Entry* e = heads_[id & 63].load(std::memory_order_acquire);
        while (e) {
            if (e->id == id) return e->data;
            if (!e->hasNext.load(std::memory_order_acquire)) break;
            e = e->next.load(std::memory_order_acquire);
        }
        return entry(object);
    }
    // The locked path of a lookup.
    const CacheData& entry(const vornObject* object);

    // data.M = m, data.Minv its inverse and data.scale; answers the scale.
    float setEntry(CacheData& data, const vornMatrix& m);

    // The ray's hit point in texture space.
    vornVectorf objectPoint(const vornRay& ray) {
        const CacheData& d = lookup(ray.hit_object);
        vornVector p;
        d.M.transform_pos(ray.hit_point, p);
        return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    }
    // The ray's normal in texture space (normal transform by the inverse), normalised.
    vornVectorf objectNormal(const vornRay& ray);
    const vornMatrix& objectMatrix(const vornRay& ray) { return lookup(ray.hit_object).M; }
    // A texture-space gradient v as a surface vector: transformed as a normal by the entry's
    // matrix, divided by the entry's scale, without its component along the unit normal n.
    static vornVectorf objectTangent(const CacheData& data, const vornVectorf& v, const vornVectorf& n) {
        vornVectorf out;
        data.M.transform_normal(v, out);
        out = out * (1.0f / data.scale);
        return out - n * (out.x * n.x + out.y * n.y + out.z * n.z);
    }
    // The same for the ray's hit object and its normal.
    vornVectorf objectTangent(const vornRay& ray, const vornVectorf& v) {
        const vornVectorf n{static_cast<float>(ray.normal.x), static_cast<float>(ray.normal.y),
                            static_cast<float>(ray.normal.z)};
        return objectTangent(lookup(ray.hit_object), v, n);
    }

    // Fills made so far (for tests and statistics).
    int64_t fills() const { return fills_.load(std::memory_order_relaxed); }

    // Makes a cache in vorn_malloc memory; destroy() releases it.
    template <class T, class... A>
    static T* create(A&&... args);
    static void destroy(ObjectCache* cache);

private:
    void lock();
    void unlock() { lock_.store(0, std::memory_order_release); }

    std::atomic<Entry*> heads_[kLists];
    std::atomic<int32_t> lock_{0};
    std::atomic<int64_t> fills_{0};
    bool warnedSingular_ = false;
};

class LegacyProjector : public ObjectCache {
public:
    LegacyProjector(const vornMatrix& matrix, double s);
    void fill(const vornObject* object, CacheData& data) override;
    vornMatrix P;
};

class ModelProjector : public ObjectCache {
public:
    ModelProjector(const vornScene* scene, const vornMatrix& matrix);
    void fill(const vornObject* object, CacheData& data) override;
    double unit;
    vornMatrix P;
};

class PartProjector : public ObjectCache {
public:
    PartProjector(const vornScene* scene, const vornMatrix& matrix);
    void fill(const vornObject* object, CacheData& data) override;
    double unit;
    vornMatrix P;
};

}  // namespace vorn::tex

#include <new>
#include <utility>

#include "vorn/memory.h"

template <class T, class... A>
T* vorn::tex::ObjectCache::create(A&&... args) {
    void* memory = vorn_malloc(sizeof(T));
    if (!memory) return nullptr;
    return new (memory) T(std::forward<A>(args)...);
}
