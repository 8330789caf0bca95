/*
 * Lets nearby shading samples share light through records kept in a hashed grid laid out relative
 * to the eye. smooth() takes a fresh sample, updates matching records in up to 27 cells around it
 * and replaces the sample with their weighted mean; when too few match, insert() stores it as a
 * new record. One lock serialises insertion and a busy byte guards each record's contents, while
 * lists are walked without the insertion lock, relying on the order in which append() publishes
 * links. smooth() does nothing until create() has succeeded, and stored records follow a new view
 * only through reset().
 */
#include "gather_cache.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/memory.h"
#include "vorn/scene.h"

namespace vorn::appm {

namespace {

// The hash is a wrapping 32-bit sum of cell coordinate times multiplier, so a neighbour's hash is
// the centre's hash plus offset times multiplier. smooth() depends on this to reach the other 26
// cells without hashing again.
constexpr uint32_t kHx = 73856093u, kHy = 83492791u, kHz = 29303u;
constexpr int kCells = 1 << GatherCache::kCellBits;
constexpr size_t kCellBytes = sizeof(GatherCell) * kCells;

// The 27 neighbourhood offsets: the cell itself, the six face neighbours, then the others.
struct Offsets {
    int d[27][3];
    Offsets() {
        int n = 0;
        d[n][0] = d[n][1] = d[n][2] = 0;
        ++n;
        const int faces[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (auto& f : faces) {
            d[n][0] = f[0], d[n][1] = f[1], d[n][2] = f[2];
            ++n;
        }
        for (int z = -1; z <= 1; ++z)
            for (int y = -1; y <= 1; ++y)
                for (int x = -1; x <= 1; ++x) {
                    // Skips the centre and the six faces already listed; the remaining 20 offsets
                    // fill the table exactly.
                    if (std::abs(x) + std::abs(y) + std::abs(z) <= 1) continue;
                    d[n][0] = x, d[n][1] = y, d[n][2] = z;
                    ++n;
                }
    }
};
const Offsets kOffsets;

// Spins: a record is held only for one update and a few reads. A byte of the record itself, not
// a SpinLock: there is one per record, and the records are many and packed.
class RecordLock {
public:
    explicit RecordLock(GatherRecord& r) : busy_(r.busy) {
        // Waiters spin on a relaxed load and retry the exchange only once the byte reads 0, which
        // avoids pulling the cache line from the holder. The acquire pairs with the destructor's
        // release, so the next holder sees the whole update.
        while (__atomic_exchange_n(&busy_, uint8_t(1), __ATOMIC_ACQUIRE))
            while (__atomic_load_n(&busy_, __ATOMIC_RELAXED)) spin_pause();
    }
    ~RecordLock() { __atomic_store_n(&busy_, uint8_t(0), __ATOMIC_RELEASE); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

private:
    uint8_t& busy_;
};

inline float fdot(const float a[3], const vornVector& b) {
    return static_cast<float>(a[0] * b.x + a[1] * b.y + a[2] * b.z);
}

}  // namespace

// ---- life cycle ---------------------------------------------------------------------------

bool GatherCache::create(const vornVector& eye, float s0, float s1) {
    destroy();
    // Must be set before set_view(), which divides by it.
    grid_scale_ = 8;
    search_scale_ = 12.0f;
    // Zeroed pages straight from the system, taken only where touched: most evaluations never use
    // the cache, and a calloc of its 24 MB after an earlier one was freed comes from the heap and
    // is cleared whole (2-4 ms of every session's start, twice).
    void* cells = mmap(nullptr, kCellBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (cells == MAP_FAILED) return false;
    // Only a hint: if it fails, the mapping still works with ordinary pages, so the result is not
    // checked.
    madvise(cells, kCellBytes, MADV_HUGEPAGE);
    cells_ = static_cast<GatherCell*>(cells);
    set_view(eye, s0, s1);
    mean_brightness_ = new_records_ = 0.0f;
    return true;
}

namespace {
void scene_view(vornScene* scene, vornVector& eye, float& s0, float& s1) {
    float e[3] = {0, 0, 0}, s[2] = {0, 0};
    vorn_query(scene, VORN_QUERY_EYE, e);
    vorn_query(scene, VORN_QUERY_HASH_SCALES, s);
    eye = vornVector(e[0], e[1], e[2]);
    s0 = s[0];
    s1 = s[1];
}
}  // namespace

bool GatherCache::create(vornScene* scene) {
    vornVector eye;
    float s0, s1;
    scene_view(scene, eye, s0, s1);
    return create(eye, s0, s1);
}

void GatherCache::reset(vornScene* scene, bool keep) {
    vornVector eye;
    float s0, s1;
    scene_view(scene, eye, s0, s1);
    // The view must change first, because reset(keep) rehashes the kept records against the new
    // eye and scales.
    set_view(eye, s0, s1);
    reset(keep);
}

// Precomputes the factors hash() multiplies by. A scale of zero or less switches its term off;
// with both off, every point lands in the same cell. Records already linked are not moved.
void GatherCache::set_view(const vornVector& eye, float s0, float s1) {
    a_ = s0 > 0.0f ? 1.0f / (grid_scale_ * s0) : 0.0f;
    b_ = s1 > 0.0f ? 1.0f / (grid_scale_ * s1) : 0.0f;
    eye_[0] = static_cast<float>(eye.x);
    eye_[1] = static_cast<float>(eye.y);
    eye_[2] = static_cast<float>(eye.z);
}

void GatherCache::destroy() {
    if (cells_) munmap(cells_, kCellBytes);
    cells_ = nullptr;
    for (GatherRecord* b : blocks_) vorn_free(b);
    blocks_.clear();
    // With no blocks, the "block full" value forces take_record() to allocate before it touches
    // blocks_.back().
    block_used_ = kBlockRecords;
    free_ = nullptr;
}

// Takes no lock and relinks every list, so no smooth() call may be running.
void GatherCache::reset(bool keep) {
    if (!cells_) return;
    std::memset(cells_, 0, sizeof(GatherCell) * kCells);
    mean_brightness_ = new_records_ = 0.0f;
    if (!keep) {
        for (GatherRecord* b : blocks_) vorn_free(b);
        blocks_.clear();
        block_used_ = kBlockRecords;
        free_ = nullptr;
        return;
    }
    // Well-sampled records are found again from the new view; the others are recycled.
    for (size_t bi = 0; bi < blocks_.size(); ++bi) {
        // A new block is started only when the previous one is full, so only the last can be
        // partly used; entries past block_used_ are uninitialised.
        const int used = bi + 1 == blocks_.size() ? block_used_ : kBlockRecords;
        for (int i = 0; i < used; ++i) {
            GatherRecord* r = &blocks_[bi][i];
            // Already recycled records must not be pushed twice, which would tie the free list
            // into a loop.
            if (r->on_free_list) continue;
            // The count drops by one per kept reset, so a record that gets no new samples ages
            // out: one with 12 survives four resets (12, 11, 10, 9) and is recycled at the fifth.
            // Vector samples do not count towards survival.
            if (r->plain_count > 8) {
                const vornVector p(r->position[0], r->position[1], r->position[2]);
                append(cells_[hash(p) & kCellMask], r);
                r->plain_count -= 1;
            } else {
                r->on_free_list = 1;
                r->plain_count = 0;
                r->next = free_;
                free_ = r;
            }
        }
    }
}

// ---- hashing ------------------------------------------------------------------------------

uint32_t GatherCache::hash(const vornVector& p) const {
    const float P[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    const float d[3] = {P[0] - eye_[0], P[1] - eye_[1], P[2] - eye_[2]};
    const float largest = std::max({d[0] * d[0], d[1] * d[1], d[2] * d[2]});
    const float m = largest > 0.0f ? 1.0f / std::sqrt(largest) : 0.0f;
    int32_t c[3];
    // Dividing by the largest component puts m * d[i] in -1 to 1, and the 1.1 keeps that term
    // positive so truncation does not fold two cells together at zero. With a_ = 12.5 and b_ = 0,
    // a direction component of 0.2 gives 1.3 * 12.5 = 16.25, cell 16. Such cells widen with
    // distance from the eye, and points along one ray share a cell.
    for (int i = 0; i < 3; ++i) c[i] = static_cast<int32_t>((m * d[i] + 1.1f) * a_ + P[i] * b_);
    return static_cast<uint32_t>(c[2]) * kHz + static_cast<uint32_t>(c[0]) * kHx +
           static_cast<uint32_t>(c[1]) * kHy;
}

int GatherCache::cell_of(const vornVector& p) const {
    return static_cast<int>(hash(p) & kCellMask);
}

int GatherCache::record_count() const {
    if (!cells_) return 0;
    long n = 0;
    for (int i = 0; i < kCells; ++i) n += cells_[i].count;
    return static_cast<int>(n);
}

// ---- records ------------------------------------------------------------------------------

GatherRecord* GatherCache::take_record() {
    if (free_) {
        GatherRecord* r = free_;
        free_ = r->next;
        return r;
    }
    if (block_used_ >= kBlockRecords) {
        auto* b = static_cast<GatherRecord*>(vorn_malloc(sizeof(GatherRecord) * kBlockRecords));
        if (!b) return nullptr;
        blocks_.push_back(b);
        block_used_ = 0;
    }
    return &blocks_.back()[block_used_++];
}

// Writers are serialised by the caller, but readers may be walking the list. The link is written
// before has_successor is released, and first before count, so a reader that sees the flag or a
// nonzero count also sees a finished record.
void GatherCache::append(GatherCell& cell, GatherRecord* r) {
    r->next = nullptr;
    __atomic_store_n(&r->has_successor, uint16_t(0), __ATOMIC_RELAXED);
    if (cell.last) {
        cell.last->next = r;
        __atomic_store_n(&cell.last->has_successor, uint16_t(1), __ATOMIC_RELEASE);
    } else {
        __atomic_store_n(&cell.first, r, __ATOMIC_RELEASE);
    }
    cell.last = r;
    __atomic_store_n(&cell.count, cell.count + 1, __ATOMIC_RELEASE);
}

// The caller holds the record's lock. Both modes keep separate means and counts but share one
// distance estimate.
void GatherCache::update(GatherRecord& r, const vornColor& v, const float V[3][3], float t,
                         bool vector_mode) {
    if (!vector_mode) {
        const float f = 1.0f / (r.plain_count + 1.0f);
        // last changes only in the other branch, so a held-back sample waits for a still brighter
        // one. From mean and last 2 with count 1, a sample of 10 leaves the mean at 2 and is held;
        // a following 4 moves the mean to 2 + 2/3, and 10 stays held.
        const bool some_last_brighter = r.last[0] >= v.r || r.last[1] >= v.g || r.last[2] >= v.b;
        if (t >= 1e20f || some_last_brighter) {
            for (int k = 0; k < 3; ++k) r.mean[k] += (v[k] - r.mean[k]) * f;
        } else {
            // A sample brighter than the last one in every channel enters the mean one update later.
            for (int k = 0; k < 3; ++k) {
                r.mean[k] += (r.last[k] - r.mean[k]) * f;
                r.last[k] = v[k];
            }
        }
    } else {
        const float f = 1.0f / (r.vector_count + 1.0f);
        const bool brighter = v.r > r.last[0] && v.g > r.last[1] && v.b > r.last[2];
        if (brighter) {
            for (int k = 0; k < 3; ++k) {
                for (int j = 0; j < 3; ++j) {
                    r.mean_vector[k][j] += (r.last_vector[k][j] - r.mean_vector[k][j]) * f;
                    r.last_vector[k][j] = V[k][j];
                }
                r.last[k] = v[k];
            }
        } else if (r.vector_count < 2) {
            std::memcpy(r.mean_vector, V, sizeof r.mean_vector);
        } else {
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j) r.mean_vector[k][j] += (V[k][j] - r.mean_vector[k][j]) * f;
        }
    }
    const float n = static_cast<float>(r.plain_count) + static_cast<float>(r.vector_count);
    // Running mean of inverse distances, so near hits dominate: distances 2 and 8 give (0.5 +
    // 0.125) / 2 = 0.3125, a radius of about 3.2 rather than 5. The small term keeps the inverse
    // finite at t = 0.
    r.harmonic = (1.0f / (1e-4f * r.min_radius + t) - r.harmonic) / (n + 1.0f) + r.harmonic;
    float R = r.harmonic > 0.0f ? 1.0f / r.harmonic : r.max_radius;
    R = std::min(R, r.max_radius * (1.0f / 0.999755859375f));
    R = std::max(R, r.min_radius);
    r.radius = R;
    r.inv_radius = 1.0f / R;
    r.min_distance = std::min(r.min_distance, t);
    if (vector_mode)
        r.vector_count += 1;
    else
        r.plain_count += 1;
}

void GatherCache::insert(vornColor& value, const float V[3][3], const GatherSample& s, bool vector_mode,
                         float a, float t, uint32_t centre) {
    lock_.lock();
    GatherCell& cell = cells_[centre];
    // Checked under the same lock as the append, so concurrent inserts cannot overfill the cell. A
    // full cell leaves the sample unsmoothed.
    if (cell.count >= kFullCell) {
        lock_.unlock();
        return;
    }
    GatherRecord* r = take_record();
    if (!r) {
        lock_.unlock();
        return;
    }
    // Also clears busy and on_free_list. No record lock is needed, since nobody can reach the
    // record before append().
    std::memset(r, 0, sizeof *r);
    r->position[0] = static_cast<float>(s.position.x);
    r->position[1] = static_cast<float>(s.position.y);
    r->position[2] = static_cast<float>(s.position.z);
    vornVector ng = s.geometric_normal;
    if (s.transmitted) ng = -ng;
    r->normal[0] = static_cast<float>(ng.x);
    r->normal[1] = static_cast<float>(ng.y);
    r->normal[2] = static_cast<float>(ng.z);
    std::memcpy(r->mean_vector, V, sizeof r->mean_vector);
    std::memcpy(r->last_vector, V, sizeof r->last_vector);
    if (!vector_mode)
        for (int k = 0; k < 3; ++k) r->mean[k] = r->last[k] = value[k];
    // A new record much brighter than the new records so far is probably a firefly: keep it, but
    // hand back only a tenth of it.
    const float sum = value.r + value.g + value.b;
    // The record already holds the full value; only the caller's copy is dimmed. After a reset the
    // average is 0, so the first nonblack record is dimmed too. With an average of 3.5, a sum of
    // 10 is dimmed (3.5 < 5) and a sum of 4 is not.
    if (mean_brightness_ < 0.5f * sum) value *= 0.1f;
    new_records_ += 1.0f;
    mean_brightness_ += (sum - mean_brightness_) / new_records_;
    r->max_radius = 16.0f * a;
    r->min_radius = a;
    r->min_distance = t;
    r->radius = std::clamp(t, a, 16.0f * a);
    r->inv_radius = r->radius > 0.0f ? 1.0f / r->radius : 0.0f;
    r->harmonic = 1.0f / t;
    r->plain_count = vector_mode ? 0u : 1u;
    r->vector_count = vector_mode ? 1 : 0;
    append(cell, r);
    lock_.unlock();
}

// ---- smoothing ----------------------------------------------------------------------------

int GatherCache::smooth(vornColor& value, const GatherSample& s, int pass) {
    if (!cells_) return 0;
    vornVector ng = s.geometric_normal, ns = s.shading_normal;
    if (s.transmitted) {
        ng = -ng;
        ns = -ns;
    }
    const vornVector& P = s.position;
    const vornVector& D = s.direction;
    const double t = s.distance;

    float a, b;
    bool approximate;
    if (s.depth <= 1 && s.path_weight > 0.05f && (s.path_flags & 0x28u) == 0) {
        a = s.direct_footprint;
        b = s.approximate_footprint;
        approximate = true;
    } else {
        a = b = s.direct_footprint;
        approximate = false;
    }
    const float search2 = (search_scale_ * b) * (search_scale_ * b);
    const float tp = static_cast<float>(std::max(t, 2.0 * b));
    // Narrows the reach as passes go on: 1.0 at pass 0, 0.8 at pass 2, and 0.5 from pass 5.
    const float w = std::max(0.5f, 1.0f - 0.1f * pass);
    const float u = s.u;

    const double kappa = D.x * ns.x + D.y * ns.y + D.z * ns.z;
    // For hits closer than the footprint, the light is stored with its direction. Dividing by the
    // cosine means that dotting V with a normal gives the value for that normal: with a cosine of
    // 0.5 and value 2, the same normal returns about 2, and one with cosine 0.25 about 1.
    const bool vector_mode = kappa > 0.01 && a > t;
    float V[3][3];
    const double inv = 1.0 / (std::fabs(kappa) + 1e-5);
    for (int k = 0; k < 3; ++k) {
        V[k][0] = static_cast<float>(value[k] * D.x * inv);
        V[k][1] = static_cast<float>(value[k] * D.y * inv);
        V[k][2] = static_cast<float>(value[k] * D.z * inv);
    }

    const uint32_t h = hash(P);
    const bool early_stop = (s.path_flags & ~0x301u) != 0;
    double sum[3] = {0, 0, 0}, sum_w = 0.0;
    int usable = 0;
    float smallest_radius = 1e30f;
    // Example for the check after the loop: if the usable records have radius 4 at least and the
    // nearest rejected one 1.5, then 1.5 < 2 discards them and a new record is made.
    float nearest_unusable_r2 = 1e30f, nearest_unusable_radius = -1.0f;
    for (int c = 0; c < 27; ++c) {
        if (c > 0 && usable >= 2 && early_stop) break;
        const uint32_t hc = h + static_cast<uint32_t>(kOffsets.d[c][0]) * kHx +
                            static_cast<uint32_t>(kOffsets.d[c][1]) * kHy +
                            static_cast<uint32_t>(kOffsets.d[c][2]) * kHz;
        const GatherCell& cell = cells_[hc & kCellMask];
        if (__atomic_load_n(&cell.count, __ATOMIC_ACQUIRE) == 0) continue;
        for (GatherRecord* r = __atomic_load_n(&cell.first, __ATOMIC_ACQUIRE); r;) {
            const float delta[3] = {static_cast<float>(P.x - r->position[0]),
                                    static_cast<float>(P.y - r->position[1]),
                                    static_cast<float>(P.z - r->position[2])};
            const float r2 = delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2];
            const float hgt = fdot(delta, ng);
            const float cosine = fdot(r->normal, ng);
            // Position and normal are fixed before a record is linked, so these tests need no
            // lock. They also reject unrelated points whose hashes collide. The cosine limit
            // allows about 11 degrees.
            if (cosine > 0.98f && r2 < search2 && hgt > -0.5f * a && hgt < 2.4f * a) {
                // Render threads share the records: each reads and updates one whole, so none
                // sees another's update half done or loses it.
                RecordLock held(*r);
                const float R = r->radius;
                // Error grows with distance relative to the record's radius and with normal
                // difference, and u loosens the limit. At R = 1, r2 = 1 and equal normals eps is
                // 1: rejected for u = 0 (limit 0.5), within the limit for u = 0.8 (1.3).
                const float eps = r2 / (R * R) + (1.0f - cosine);
                const float reach = std::max(4.0f * w * r->min_distance, 2.0f * a);
                if (eps >= u + 0.5f || reach * reach <= (0.5f * u + 0.75f) * r2) {
                    if (r2 < nearest_unusable_r2) {
                        nearest_unusable_r2 = r2;
                        nearest_unusable_radius = R;
                    }
                    // Somewhat too distant records still learn from the sample, though they add
                    // nothing to this result.
                    if (eps < 2.0f && r2 < 4.0f * reach * reach) update(*r, value, V, tp, vector_mode);
                } else {
                    update(*r, value, V, tp, vector_mode);
                    // Weights by inverse distance; the small term caps the weight near 316 when
                    // the points coincide.
                    const double om = 1.0 / std::sqrt(r2 + 1e-5);
                    const float np = static_cast<float>(r->plain_count),
                                nv = static_cast<float>(r->vector_count);
                    for (int k = 0; k < 3; ++k) {
                        const float along = std::fabs(fdot(r->mean_vector[k], ns));
                        sum[k] += om * (nv * along + np * r->mean[k]) / (np + nv);
                    }
                    sum_w += om;
                    smallest_radius = std::min(smallest_radius, R);
                    ++usable;
                }
            }
            if (!__atomic_load_n(&r->has_successor, __ATOMIC_ACQUIRE)) break;
            r = r->next;
        }
    }
    // A much finer record nearby says the usable ones are too coarse here.
    if (approximate && usable < 3 && nearest_unusable_radius >= 0.0f &&
        nearest_unusable_radius < 0.5f * smallest_radius)
        usable = 0;
    // Approximate lookups need two agreeing records, others one. The records visited above keep
    // their updates even when a new one is inserted.
    if (usable < (approximate ? 2 : 1)) {
        insert(value, V, s, vector_mode, a, tp, h & kCellMask);
        return 0;
    }
    for (int k = 0; k < 3; ++k) value[k] = static_cast<float>(sum[k] / sum_w);
    return usable;
}

void smooth_first_bounce(GatherCache& cache, vornColor& value, const GatherSample& sample, int pass_index,
                         int frame) {
    // Huge values become black before they can enter any record.
    if (value.r > 1e10f || value.g > 1e10f || value.b > 1e10f) {
        value = vornColor();
        return;
    }
    const vornColor unsmoothed = value;
    // Clearing the low bit gives each pair of passes the same reach.
    const int smoothed = cache.smooth(value, sample, pass_index & ~1);
    if (smoothed && frame > 8) {
        // The smoothed share shrinks as passes accumulate, fading out the error of sharing light
        // between points: e is 1 at pass 0 and 0.5 at pass 4000.
        const float e = 1.0f / (2.5e-4f * pass_index + 1.0f);
        value = value * e + unsmoothed * (1.0f - e);
    }
    if (std::isnan(value.r) || std::isnan(value.g) || std::isnan(value.b)) value = vornColor();
}

}  // namespace vorn::appm
