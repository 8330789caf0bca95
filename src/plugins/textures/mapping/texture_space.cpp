/*
 * Works out, for each scene object, the matrix that carries points into a texture's projection
 * space, and caches it with its inverse and a scale factor. A cache miss takes a spin lock, lets
 * the projector's fill() build the matrix, and stores the result through setEntry() under the
 * object's id. The projectors differ in the node or bounds they centre on and in whether they keep
 * only the rotation of the placement. Points are row vectors, so in a product the left factor acts
 * first and the translation sits in elements 12 to 14.
 */
#include "mapping/texture_space.h"

#include <cmath>

#include "mapping/texture_mapping.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace vorn::tex {

// The vectors become rows 0 to 2, so the x, y and z axes map to a, b and c, with no translation.
vornMatrix basisMatrix(const vornVectorf& a, const vornVectorf& b, const vornVectorf& c) {
    vornMatrix m;
    m.e[0] = a.x, m.e[1] = a.y, m.e[2] = a.z, m.e[3] = 0.0;
    m.e[4] = b.x, m.e[5] = b.y, m.e[6] = b.z, m.e[7] = 0.0;
    m.e[8] = c.x, m.e[9] = c.y, m.e[10] = c.z, m.e[11] = 0.0;
    m.e[12] = m.e[13] = m.e[14] = 0.0;
    m.e[15] = 1.0;
    return m;
}

// An inverse holding an infinity or NaN counts as a failure too. Callers that pass no ok pointer
// simply carry on with the identity.
vornMatrix invertedCopy(const vornMatrix& m, bool* ok) {
    vornMatrix r = m;
    bool inverted = r.invert();
    if (inverted)
        for (double v : r.e)
            if (!std::isfinite(v)) inverted = false;
    if (!inverted) r.make_identity();
    if (ok) *ok = inverted;
    return r;
}

// Splits m into S * Q, stretch first and then a proper rotation, by averaging Q with its inverse
// transpose until it stops changing. A uniform scale of 2 runs 2, 1.25, 1.025 and on towards 1,
// which leaves S = 2. The caller's m loses its translation, which moves to t, even on failure. A
// singular matrix ends the loop early and gives identities.
bool polarDecompose(vornMatrix& m, vornMatrix& S, vornMatrix& Q, vornVector& t, bool report) {
    PolarDecomposition pd;
    t = {m.e[12], m.e[13], m.e[14]};
    m.e[12] = m.e[13] = m.e[14] = 0.0;
    m.e[3] = m.e[7] = m.e[11] = 0.0;
    m.e[15] = 1.0;
    pd.A = m;
    pd.Q = m;
    bool converged = false;
    for (int64_t k = 0; k < pd.maxIterations && !converged; ++k) {
        vornMatrix X = pd.Q;
        if (!X.invert()) break;
        X.transpose();
        double maxAbs = 0.0, maxDiff = 0.0;
        vornMatrix Y;
        for (int i = 0; i < 16; ++i) {
            Y.e[i] = (pd.Q.e[i] + X.e[i]) * 0.5;
            maxAbs = std::fmax(maxAbs, std::fabs(Y.e[i]));
            maxDiff = std::fmax(maxDiff, std::fabs(Y.e[i] - pd.Q.e[i]));
        }
        pd.Q = Y;
        converged = maxAbs * pd.relativeTolerance + pd.absoluteTolerance >= maxDiff;
    }
    if (!converged) {
        if (report) vorn_warning("Polar decomposition failed\n");
        S.make_identity();
        Q.make_identity();
        return false;
    }
    pd.S = pd.A * invertedCopy(pd.Q);
    // The iteration keeps the sign of the determinant, so a mirroring input ends in a reflection.
    // F is its own inverse, so putting it into both factors makes Q a pure rotation and leaves S *
    // Q unchanged.
    if (pd.Q.det4x4() < 0.0) {
        vornMatrix F;
        F.e[10] = -1.0;
        pd.Q = F * pd.Q;
        pd.S = pd.S * F;
    }
    S = pd.S;
    Q = pd.Q;
    return true;
}

void transformBounds(vornVector& lo, vornVector& hi, const vornMatrix& m) {
    const double big = static_cast<double>(1e20f);
    vornVector nlo{big, big, big}, nhi{-big, -big, -big};
    for (int c = 0; c < 8; ++c) {
        // The bits of c pick the corner: c = 5 takes hi.x, lo.y and hi.z. Results gather in nlo
        // and nhi because lo and hi are still read for the remaining corners.
        const vornVector p{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
        vornVector q;
        m.transform_pos(p, q);
        for (int k = 0; k < 3; ++k) {
            nlo[k] = std::fmin(nlo[k], q[k]);
            nhi[k] = std::fmax(nhi[k], q[k]);
        }
    }
    lo = nlo;
    hi = nhi;
}

double sceneUnit(const vornScene* scene) {
    if (!scene) return 1.0;
    const double unit = scene->options.meter_scale;
    // A NaN fails the comparison as well, so callers can divide by the result.
    return unit > 0.0 ? unit : 1.0;
}

bool objectBounds(const vornObject* object, vornVector& lo, vornVector& hi) {
    return vorn_object_local_bounds(object, lo, hi);
}

namespace {

// From the object's node up to the top-level model node (the walk stops below the root and at a
// node carrying the stop flag). B collects the local matrices of the nodes left behind.
const vornGroup_item* topModelNode(const vornGroup_item* node, vornMatrix* B) {
    // With root > T > G > L, starting at L multiplies B by the local matrices of L and then G and
    // returns T. T's own matrix stays out, so B leads from L's space to T's space.
    while (node && node->parent && node->parent->parent && !(node->parent->flags & VORN_GROUP_FLAG_20000)) {
        if (B) *B = *B * node->local_transform;
        node = node->parent;
    }
    return node;
}

// Moves to the centre, mirrors z for a mirroring placement, rotates with the placement, converts
// to scene units, then projects.
vornMatrix centredRotation(const vornVector& centre, const vornMatrix& placement, double unit,
                           const vornMatrix& P) {
    const double d = placement.det4x4();
    vornMatrix copy = placement, S, Q;
    vornVector t;
    // The result is not checked: when the decomposition fails Q is the identity, and the
    // placement's rotation is dropped while the centring stays.
    polarDecompose(copy, S, Q, t);
    vornMatrix E;
    E.translate(-centre.x, -centre.y, -centre.z);
    // Q comes back with any reflection taken out, so the mirroring is put back here, ahead of the
    // rotation.
    if (d < 0.0) E.scale(1.0, 1.0, -1.0);
    vornMatrix M = E * Q;
    M.scale(1.0 / unit);
    return M * P;
}

vornMatrix unitOnly(double unit, const vornMatrix& P) {
    vornMatrix M = P;
    M.scale(1.0 / unit);
    return M;
}

}  // namespace

vornVector localCenter(const vornGroup_item* item) {
    return item ? item->get_local_center() : vornVector{0.0, 0.0, 0.0};
}

// ---- cache ----------------------------------------------------------------------------------

ObjectCache::ObjectCache() {
    for (auto& h : heads_) h.store(nullptr, std::memory_order_relaxed);
}

ObjectCache::~ObjectCache() {
    for (auto& h : heads_) {
        Entry* e = h.load(std::memory_order_relaxed);
        while (e) {
            Entry* next = e->next.load(std::memory_order_relaxed);
            // Entries are built by placement new in aligned memory, so they need an explicit
            // destructor call and the matching aligned free.
            e->~Entry();
            vorn_free_aligned(e);
            e = next;
        }
    }
}

void ObjectCache::destroy(ObjectCache* cache) {
    if (!cache) return;
    cache->~ObjectCache();
    vorn_free(cache);
}

// Spins with one pause per try for the first ten tries, then 50. The lock is not recursive: fill()
// runs while it is held and must not call entry() on the same cache.
void ObjectCache::lock() {
    for (int attempt = 0;; ++attempt) {
        if (lock_.exchange(1, std::memory_order_acquire) == 0) return;
        const int pauses = attempt < 10 ? 1 : 50;
        for (int k = 0; k < pauses; ++k) __builtin_ia32_pause();
    }
}

// Finds or creates the entry for an object. A null object uses id -1, which lands in bucket 63
// beside ids such as 63 and 127, so the full id is compared. Once an id has an entry, fill() is
// not run for it again, and a later change to the object's transform does not show.
const CacheData& ObjectCache::entry(const vornObject* object) {
    const int32_t id = object ? object->id : -1;
    lock();
    std::atomic<Entry*>& head = heads_[id & 63];
    Entry* last = nullptr;
    for (Entry* e = head.load(std::memory_order_acquire); e;) {
        if (e->id == id) {
            unlock();
            return e->data;
        }
        last = e;
        e = e->hasNext.load(std::memory_order_acquire) ? e->next.load(std::memory_order_acquire) : nullptr;
    }
    void* memory = vorn_malloc_aligned(sizeof(Entry), 16);
    if (!memory) {
        unlock();
        // Nothing is linked on this path, so the next request for the object tries the allocation
        // again.
        static const CacheData identity{};
        return identity;
    }
    Entry* e = new (memory) Entry();
    e->id = id;
    fill(object, e->data);
    fills_.fetch_add(1, std::memory_order_relaxed);
    if (last) {
        // The entry is complete before it is linked, and next is stored before hasNext, so a
        // reader that sees hasNext set also sees a valid pointer to finished data.
        last->next.store(e, std::memory_order_release);
        last->hasNext.store(1, std::memory_order_release);
    } else {
        head.store(e, std::memory_order_release);
    }
    unlock();
    return e->data;
}

float ObjectCache::setEntry(CacheData& data, const vornMatrix& m) {
    data.M = m;
    bool ok = false;
    data.Minv = invertedCopy(m, &ok);
    // A matrix that enlarges by 2 has an inverse with factor 0.5, which gives scale 2. A singular
    // matrix is still stored in M, but with an identity inverse and scale 1.
    double s = ok ? data.Minv.largest_scale_factor() : 1.0;
    if (!ok) {
        // Called under the cache's lock: one warning per cache.
        if (!warnedSingular_) vorn_warning("Texture matrix cannot be inverted\n");
        warnedSingular_ = true;
    }
    if (!(s > 0.0) || !std::isfinite(s)) s = 1.0;
    data.scale = static_cast<float>(1.0 / s);
    return data.scale;
}

vornVectorf ObjectCache::objectNormal(const vornRay& ray) {
    const CacheData& d = lookup(ray.hit_object);
    vornVector n;
    d.Minv.transform_normal(ray.normal, n);
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A zero-length result is returned as it is, avoiding a division by zero.
    if (len > 0.0) n = n / len;
    return {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)};
}

// ---- projectors ----------------------------------------------------------------------------

LegacyProjector::LegacyProjector(const vornMatrix& matrix, double s) : P(matrix) {
    P.scale(s);
}

void LegacyProjector::fill(const vornObject* object, CacheData& data) {
    if (!object) {
        setEntry(data, P);
        return;
    }
    const vornMatrix O = invertedCopy(object->transform);
    const vornMatrix W = object->item ? object->item->transform : object->transform;
    // Without an item W is the object's own transform, so for an invertible transform O * W
    // cancels and M starts out as P.
    vornMatrix M = O * W * P;
    const vornGroup_item* top = topModelNode(object->item, nullptr);
    const vornVector g = top ? localCenter(top) : vornVector{0.0, 0.0, 0.0};
    vornVector g2;
    W.transform_pos(g, g2);
    M.translate(-g2.x, -g2.y, -g2.z);
    setEntry(data, M);
}

ModelProjector::ModelProjector(const vornScene* scene, const vornMatrix& matrix)
    : unit(sceneUnit(scene)), P(matrix) {}

void ModelProjector::fill(const vornObject* object, CacheData& data) {
    if (!object) {
        setEntry(data, unitOnly(unit, P));
        return;
    }
    vornMatrix B;
    const vornGroup_item* top = topModelNode(object->item, &B);
    const vornVector g = top ? localCenter(top) : localCenter(nullptr);
    // H undoes the object's transform and then climbs to the top node's space. Its inverse
    // therefore brings that node's centre back to the space in which M receives its points.
    const vornMatrix H = invertedCopy(object->transform) * B;
    vornVector centre;
    invertedCopy(H).transform_pos(g, centre);
    setEntry(data, centredRotation(centre, H, unit, P));
}

PartProjector::PartProjector(const vornScene* scene, const vornMatrix& matrix)
    : unit(sceneUnit(scene)), P(matrix) {}

void PartProjector::fill(const vornObject* object, CacheData& data) {
    if (!object) {
        setEntry(data, unitOnly(unit, P));
        return;
    }
    const vornMatrix O = invertedCopy(object->transform);
    // Oinv is the transform itself, the inverse of O, and needs no second inversion.
    const vornMatrix& Oinv = object->transform;
    vornVector centre{0.0, 0.0, 0.0};
    vornVector lo, hi;
    // A flagged item supplies its own centre. Otherwise the middle of the transformed bounds is
    // used: x from 0 to 2 moved by 5 gives 5 to 7, centre 6. Without bounds the centre stays at
    // the origin.
    if (object->item && (object->item->flags & VORN_GROUP_FLAG_10000)) {
        Oinv.transform_pos(localCenter(object->item), centre);
    } else if (objectBounds(object, lo, hi)) {
        transformBounds(lo, hi, Oinv);
        centre = (lo + hi) * 0.5;
    }
    setEntry(data, centredRotation(centre, O, unit, P));
}

ObjectCache* TextureMapping::createProjector(int type, const vornScene* scene, const vornMatrix& matrix) {
    // The legacy projector gets a fixed factor of 1 and no scene, so the scene unit does not
    // affect it.
    if (type == 0) return ObjectCache::create<LegacyProjector>(matrix, 1.0);
    if (type == 2) return ObjectCache::create<PartProjector>(scene, matrix);
    return ObjectCache::create<ModelProjector>(scene, matrix);
}

}  // namespace vorn::tex
