#include "photon_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/memory.h"
#include "vorn/messages.h"

namespace vorn::appm {

namespace {

constexpr int kMemoryTag = 16;
constexpr size_t kSlackBytes = 16384;  // reservations may run up to 31 slots past the capacity
constexpr int kLeafSize = 32;
constexpr int kInterior = 33;

inline float dot3(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline float dist2(const float a[3], const float b[3]) {
    const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}
inline void to_float(const vornVector& v, float out[3]) {
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

// Max-heap on squared distance over parallel arrays.
void sift_down(int* index, float* d2, int n, int i) {
    for (;;) {
        int largest = i;
        const int l = 2 * i + 1, r = 2 * i + 2;
        if (l < n && d2[l] > d2[largest]) largest = l;
        if (r < n && d2[r] > d2[largest]) largest = r;
        if (largest == i) return;
        std::swap(d2[i], d2[largest]);
        std::swap(index[i], index[largest]);
        i = largest;
    }
}

}  // namespace

// ---- arena --------------------------------------------------------------------------------

void* Arena::allocate(size_t bytes) {
    bytes = (bytes + 15) / 16 * 16;
    const size_t header = 16;  // the block link, keeping 16-byte alignment
    if (bytes + header > kBlockBytes) return nullptr;
    if (!blocks_ || used_ + bytes > kBlockBytes) {
        auto* b = static_cast<Block*>(vorn_malloc2(kBlockBytes, kMemoryTag));
        if (!b) return nullptr;
        b->next = blocks_;
        blocks_ = b;
        used_ = header;
    }
    void* p = reinterpret_cast<char*>(blocks_) + used_;
    used_ += bytes;
    return p;
}

void Arena::free_all() {
    while (blocks_) {
        Block* next = blocks_->next;
        vorn_free2(blocks_);
        blocks_ = next;
    }
    used_ = kBlockBytes;
}

// ---- life cycle ---------------------------------------------------------------------------

bool PhotonStore::allocate(uint32_t photons) {
    capacity_ = photons + 100;
    const size_t bytes = (static_cast<size_t>(capacity_) + 2) * sizeof(Photon) + kSlackBytes;
    // Zeroed by the system, page by page as photons arrive: a pass that stores few photons, or
    // is stopped, never touches (or waits for) the rest of a store sized for the worst case.
    photons_ = static_cast<Photon*>(vorn_calloc(1, bytes));
    if (!photons_) {
        vorn_critical("Out of memory initializing photon map with %u photons\n", photons);
        capacity_ = 0;  // every store attempt now fails the capacity test
        return false;
    }
    return true;
}

void PhotonStore::create(uint32_t photons, bool jitter_radius, int store_key, int block_offset) {
    destroy();
    jitter = jitter_radius;
    key = store_key;
    thread_block_offset = block_offset;
    k = 200;
    minimum_count = 1;
    flux_factor = 1.0f;
    allocate(photons);
    clear();
}

void PhotonStore::resize(uint32_t photons) {
    if (photons == 0) return;
    if (photons + 100 != capacity_ || !photons_) {
        vorn_free(photons_);
        photons_ = nullptr;
        allocate(photons);
    }
    clear();
}

void PhotonStore::clear() {
    stored_.store(0, std::memory_order_relaxed);
    built_count_ = 0;
    built_ = false;
    root_ = nullptr;
    nodes_.free_all();
    indices_.free_all();
}

void PhotonStore::destroy() {
    clear();
    vorn_free(photons_);
    photons_ = nullptr;
    capacity_ = 0;
}

// ---- storing ------------------------------------------------------------------------------

Photon* PhotonStore::store(PhotonThreadBlock& block, const vornVector& position, const vornVector& direction,
                           const vornVector& normal, const vornColor& power) {
    if (stored_.load(std::memory_order_relaxed) + 1 >= capacity_ || !photons_) {
        block.log_count = 0;
        return nullptr;
    }
    if (power.r < 0.0f || power.g < 0.0f || power.b < 0.0f) return nullptr;

    uint32_t slot;
    if (key == kMediaKey) {
        slot = stored_.fetch_add(1, std::memory_order_relaxed);
        if (slot >= capacity_) {
            stored_.fetch_sub(1, std::memory_order_relaxed);
            return nullptr;
        }
    } else {
        if (block.slots_left <= 0 && !reserve(block)) return nullptr;
        slot = static_cast<uint32_t>(block.next_slot);
        block.next_slot += 1;
        block.slots_left -= 1;
    }

    Photon& ph = photons_[slot];
    to_float(position, ph.position);
    to_float(direction, ph.direction);
    to_float(normal, ph.normal);
    ph.power[0] = power.r;
    ph.power[1] = power.g;
    ph.power[2] = power.b;
    ph.light = block.light;
    ph.cosine_weight = 1.0f / (std::fabs(dot3(ph.direction, ph.normal)) + 0.01f);
    ph.state = 0;

    block.path_photons += 1;
    if (block.log_count >= 0 && block.log_count < PhotonThreadBlock::kLogEntries) {
        PhotonLogEntry& e = block.log[block.log_count++];
        e.slot = static_cast<int32_t>(slot);
        e.power[0] = power.r;
        e.power[1] = power.g;
        e.power[2] = power.b;
        e.key = key;
    }
    return &ph;
}

bool PhotonStore::reserve(PhotonThreadBlock& block) {
    // One touch of the shared counter per 32 photons.
    const uint32_t start = stored_.fetch_add(kLeafSize, std::memory_order_relaxed);
    if (start >= capacity_) {
        vorn_warning("Photon map capacity reached %d\n", static_cast<int>(start));
        stored_.fetch_sub(kLeafSize, std::memory_order_relaxed);
        return false;
    }
    block.next_slot = static_cast<int32_t>(start);
    block.slots_left = kLeafSize;
    return true;
}

void PhotonStore::release_reserved(PhotonThreadBlock& block) {
    if (photons_ && block.slots_left > 0 && block.next_slot >= 0) {
        // A reservation starts below the capacity, so its slots stay inside the slack.
        for (int32_t i = 0; i < block.slots_left; ++i) photons_[block.next_slot + i].state = kPhotonEmpty;
    }
    block.slots_left = 0;
}

void PhotonStore::add_logged_power(PhotonThreadBlock& block, int log_key, int thread_id) {
    if (!photons_) return;
    const int n = std::min(block.log_count, static_cast<int32_t>(PhotonThreadBlock::kLogEntries));
    for (int i = 0; i < n; ++i) {
        const PhotonLogEntry& e = block.log[i];
        if (e.key != log_key) continue;
        if (e.slot < 0 || static_cast<uint32_t>(e.slot) >= capacity_) {
            vorn_warning("Thread = %d, tls = %p, invalid photon #%u (%u of %u photons)\n", thread_id,
                         static_cast<void*>(&block), static_cast<unsigned>(e.slot), static_cast<unsigned>(i),
                         static_cast<unsigned>(block.log_count));
            return;
        }
        Photon& ph = photons_[e.slot];
        ph.power[0] += e.power[0];
        ph.power[1] += e.power[1];
        ph.power[2] += e.power[2];
    }
}

// ---- pass end -----------------------------------------------------------------------------

void PhotonStore::scale_powers(const float* factors, int factor_count) {
    if (!photons_) return;
    const uint32_t n = std::min(stored_count(), capacity_ + kLeafSize);
    double total = 0.0;
    float largest = 0.0f;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        Photon& ph = photons_[i];
        if (ph.state == kPhotonEmpty) continue;
        const float f = (factors && ph.light >= 0 && ph.light < factor_count) ? factors[ph.light] : 0.0f;
        for (float& c : ph.power) c *= f;
        const float s = ph.power[0] + ph.power[1] + ph.power[2];
        total += s;
        largest = std::max(largest, s);
        ++count;
    }
    if (count == 0) return;
    // No photon carries more than 100 times the mean photon power.
    const float t = static_cast<float>(total / count * 100.0);
    if (largest < t) return;
    for (uint32_t i = 0; i < n; ++i) {
        Photon& ph = photons_[i];
        if (ph.state == kPhotonEmpty) continue;
        const float s = ph.power[0] + ph.power[1] + ph.power[2];
        if (s >= t && s > 0.0f)
            for (float& c : ph.power) c *= t / s;
    }
}

PhotonNode* PhotonStore::new_children(const PhotonNode& parent, const float quarter[3]) {
    auto* c = static_cast<PhotonNode*>(nodes_.allocate(8 * sizeof(PhotonNode)));
    if (!c) return nullptr;
    for (int i = 0; i < 8; ++i) {
        c[i].centre[0] = parent.centre[0] + ((i & 1) ? quarter[0] : -quarter[0]);
        c[i].centre[1] = parent.centre[1] + ((i & 2) ? quarter[1] : -quarter[1]);
        c[i].centre[2] = parent.centre[2] + ((i & 4) ? quarter[2] : -quarter[2]);
        c[i].size = parent.size * 0.5f;
        c[i].count = 0;
        c[i].link = nullptr;
    }
    return c;
}

void PhotonStore::build(float flux_scale) {
    nodes_.free_all();
    indices_.free_all();
    root_ = nullptr;
    built_count_ = photons_ ? std::min(stored_count(), capacity_ + kLeafSize) : 0;
    flux_factor = flux_scale > 0.0f ? 1.0f / flux_scale : 1.0f;
    built_ = false;
    if (built_count_ == 0) {
        built_ = true;
        return;
    }
    // Squeeze out the slots that were reserved and never filled, so that the built count is the
    // number of photons in the octree. The logs that refer to slots are done with by now.
    uint32_t live = 0;
    for (uint32_t i = 0; i < built_count_; ++i) {
        if (photons_[i].state == kPhotonEmpty) continue;
        if (live != i) photons_[live] = photons_[i];
        ++live;
    }
    built_count_ = live;
    if (live == 0) {
        built_ = true;
        return;
    }
    float lo[3] = {1e20f, 1e20f, 1e20f}, hi[3] = {-1e20f, -1e20f, -1e20f};
    for (uint32_t i = 0; i < built_count_; ++i) {
        const Photon& ph = photons_[i];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], ph.position[a]);
            hi[a] = std::max(hi[a], ph.position[a]);
        }
    }
    const float e = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const float h = 0.001f * e + 1e-5f;
    for (int a = 0; a < 3; ++a) {
        min_[a] = lo[a] - h;
        max_[a] = hi[a] + h;
        inv_extent_[a] = 1.0f / (max_[a] - min_[a]);
    }
    root_ = static_cast<PhotonNode*>(nodes_.allocate(sizeof(PhotonNode)));
    if (!root_) {
        built_count_ = 0;
        built_ = true;
        return;
    }
    float quarter[3];
    for (int a = 0; a < 3; ++a) {
        root_->centre[a] = 0.5f * (min_[a] + max_[a]);
        quarter[a] = 0.25f * (max_[a] - min_[a]);
    }
    const float ex = max_[0] - min_[0], ey = max_[1] - min_[1], ez = max_[2] - min_[2];
    root_->size = std::sqrt(ex * ex + ey * ey + ez * ez);
    root_->count = kInterior;
    root_->link = new_children(*root_, quarter);
    if (!root_->link) {
        root_ = nullptr;
        built_count_ = 0;
        built_ = true;
        return;
    }
    for (uint32_t i = 0; i < built_count_; ++i) insert(i);
    built_ = true;
}

void PhotonStore::insert(uint32_t index) {
    for (;;) {
        if (photons_[index].state == kPhotonEmpty) return;
        if (place(index) == Placed::kInTree) return;
        // Merged into a photon at the same place, or dropped: the last photon takes its slot and
        // is inserted in its place.
        const uint32_t last = built_count_ - 1;
        built_count_ -= 1;
        if (index == last) return;
        photons_[index] = photons_[last];
    }
}

void PhotonStore::grid_coordinates(const Photon& ph, uint32_t q[3]) const {
    for (int a = 0; a < 3; ++a) {
        const double t = static_cast<double>(ph.position[a] - min_[a]) * inv_extent_[a] * 1073741824.0;
        q[a] = t <= 0.0 ? 0u : (t >= 1073741823.0 ? 0x3FFFFFFFu : static_cast<uint32_t>(t));
    }
}

PhotonStore::Placed PhotonStore::place(uint32_t index) {
    uint32_t q[3];
    grid_coordinates(photons_[index], q);
    PhotonNode* node = root_;
    uint32_t bit = 1u << 29;
    float quarter[3];
    for (int a = 0; a < 3; ++a) quarter[a] = 0.25f * (max_[a] - min_[a]);
    while (node->count >= kInterior && bit != 0) {
        const int c = ((q[0] & bit) ? 1 : 0) | ((q[1] & bit) ? 2 : 0) | ((q[2] & bit) ? 4 : 0);
        node = static_cast<PhotonNode*>(node->link) + c;
        bit >>= 1;
        for (float& v : quarter) v *= 0.5f;
    }
    if (node->count >= kLeafSize) return merge(index, *node);  // full at the deepest level
    if (!node->link) {
        node->link = indices_.allocate(kLeafSize * sizeof(int32_t));
        if (!node->link) return Placed::kDropped;
    }
    static_cast<int32_t*>(node->link)[node->count++] = static_cast<int32_t>(index);
    if (node->count == kLeafSize) split(node, quarter, bit);
    return Placed::kInTree;
}

PhotonStore::Placed PhotonStore::merge(uint32_t index, const PhotonNode& leaf) {
    // Every photon of a full leaf at the deepest level lies within a billionth of the map's
    // extent of this one. Such piles come from one path stored again and again (a chain whose
    // mutation left its sample as it was), so the photon's power goes to the one of the leaf that
    // arrived from the closest direction on the same side. Dropped, it was light lost: a map of
    // many passes read several per cent low.
    const Photon& ph = photons_[index];
    const auto* idx = static_cast<const int32_t*>(leaf.link);
    int best = -1;
    float closest = -2.0f;
    for (int j = 0; j < leaf.count; ++j) {
        const Photon& other = photons_[idx[j]];
        if (dot3(other.normal, ph.normal) <= 0.0f) continue;
        const float d = dot3(other.direction, ph.direction);
        if (d > closest) {
            closest = d;
            best = j;
        }
    }
    if (best < 0) return Placed::kDropped;
    Photon& into = photons_[idx[best]];
    for (int c = 0; c < 3; ++c) into.power[c] += ph.power[c];
    return Placed::kMerged;
}

bool PhotonStore::split(PhotonNode* node, float quarter[3], uint32_t level_bit) {
    while (level_bit != 0) {
        PhotonNode* children = new_children(*node, quarter);
        if (!children) return false;
        const auto* idx = static_cast<const int32_t*>(node->link);
        for (int j = 0; j < kLeafSize; ++j) {
            // The same integer coordinates as the descent: float centres stop resolving the
            // deepest levels, and a photon must land where a later descent looks for it.
            uint32_t q[3];
            grid_coordinates(photons_[idx[j]], q);
            const int c =
                ((q[0] & level_bit) ? 1 : 0) | ((q[1] & level_bit) ? 2 : 0) | ((q[2] & level_bit) ? 4 : 0);
            PhotonNode& child = children[c];
            if (!child.link) {
                child.link = indices_.allocate(kLeafSize * sizeof(int32_t));
                if (!child.link) return false;  // the node stays a full leaf
            }
            static_cast<int32_t*>(child.link)[child.count++] = idx[j];
        }
        node->count = kInterior;
        node->link = children;
        PhotonNode* full = nullptr;
        for (int c = 0; c < 8; ++c)
            if (children[c].count == kLeafSize) full = &children[c];
        if (!full) return true;
        node = full;
        level_bit >>= 1;
        for (int a = 0; a < 3; ++a) quarter[a] *= 0.5f;
    }
    return true;
}

// ---- queries ------------------------------------------------------------------------------

void PhotonStore::search(const PhotonNode* node, const float p[3], const float* normal, float& radius2,
                         int kk, int* index, float* d2, int& count, bool& heap) const {
    if (node->count >= kInterior) {
        const auto* children = static_cast<const PhotonNode*>(node->link);
        int e = 0, d = 0;
        for (int a = 0; a < 3; ++a) {
            const float off = p[a] - node->centre[a];
            if (off >= 0.0f) e |= 1 << a;
            if (off * off >= radius2) d |= 1 << a;
        }
        for (int i = 0; i < 8; ++i) {
            if (d & i) continue;
            const PhotonNode& child = children[e ^ i];
            if (child.count == 0) continue;
            const float reach = 0.5f * child.size + std::sqrt(radius2);
            if (dist2(p, child.centre) > reach * reach) continue;
            search(&child, p, normal, radius2, kk, index, d2, count, heap);
        }
        return;
    }
    const auto* idx = static_cast<const int32_t*>(node->link);
    for (int j = 0; j < node->count; ++j) {
        const Photon& ph = photons_[idx[j]];
        const float f = dist2(p, ph.position);
        if (f >= radius2) continue;
        if (normal && dot3(normal, ph.normal) < 0.0f) continue;
        if (count < kk) {
            index[count] = idx[j];
            d2[count] = f;
            ++count;
            continue;
        }
        if (!heap) {
            for (int i = count / 2 - 1; i >= 0; --i) sift_down(index, d2, count, i);
            heap = true;
            radius2 = d2[0];
            if (f >= radius2) continue;
        }
        index[0] = idx[j];
        d2[0] = f;
        sift_down(index, d2, count, 0);
        radius2 = d2[0];
    }
}

int PhotonStore::nearest(const float p[3], const float* normal, float& radius2, int kk, int* index,
                         float* d2) const {
    if (!built_ || !root_ || kk <= 0) return 0;
    int count = 0;
    bool heap = false;
    search(root_, p, normal, radius2, kk, index, d2, count, heap);
    return count;
}

Estimate PhotonStore::radiance_estimate(const SurfaceQuery& q) const {
    Estimate est;
    if (!built_ || !root_) return est;
    const float j = jitter ? 0.85f + 0.15f * q.u : 1.0f;
    const float r = q.footprint * radius_factor * j;
    const int k_path = std::max(10, static_cast<int>(std::sqrt(std::max(0.0f, q.path_weight)) * k));
    const int kk = std::clamp(std::min(k, k_path), 1, kMaxK);
    int index[kMaxK + 1];
    float d2[kMaxK + 1];
    float p[3], ng[3], ns[3];
    to_float(q.position, p);
    to_float(q.geometric_normal, ng);
    to_float(q.shading_normal, ns);
    float radius2 = r * r;
    const int n = nearest(p, ng, radius2, kk, index, d2);
    est.found = n;
    if (n < minimum_count || n == 0) return Estimate{{}, n};
    float D = 0.0f;
    for (int i = 0; i < n; ++i) D = std::max(D, d2[i]);
    if (D <= 0.0f) return Estimate{{}, n};
    // Fewer than k photons: the whole disc was searched, and its area is the one to divide by.
    // The farthest photon's distance would overstate a sparse density many times over.
    if (n < kk) D = r * r;

    double S[3] = {0, 0, 0}, Sin[3] = {0, 0, 0}, off[3] = {0, 0, 0};
    int accepted = 0;
    for (int i = 0; i < n; ++i) {
        const Photon& ph = photons_[index[i]];
        const float dns = dot3(ph.direction, ns);
        if (dns > 0.0f || dot3(ph.direction, ng) >= 0.0f || dot3(ng, ph.normal) <= 0.01f) continue;
        const float w = (0.01f - dns) * ph.cosine_weight;
        for (int c = 0; c < 3; ++c) {
            S[c] += w * ph.power[c];
            if (d2[i] <= 0.25f * D) Sin[c] += w * ph.power[c];
            off[c] += ph.position[c] - p[c];
        }
        ++accepted;
    }
    // Near an edge the photons lie on one side of the query: lean on the inner disc.
    float g = 0.0f;
    if ((q.path_flags & ~0x101u) == 0 && accepted > 8) {
        // Mean offset of the photons in units of the search radius.
        const double s = std::sqrt((off[0] * off[0] + off[1] * off[1] + off[2] * off[2]) /
                                   (double(accepted) * accepted * double(D)));
        if (s > 0.4) g = static_cast<float>(std::min(1.0, (s - 0.4) * 5.0));
    }
    const double N = (1.0 / M_PI) / (double(q.footprint_scale) * q.footprint_scale * D);
    est.value = vornColor(static_cast<float>((S[0] * (1 - g) + Sin[0] * 4 * g) * N),
                          static_cast<float>((S[1] * (1 - g) + Sin[1] * 4 * g) * N),
                          static_cast<float>((S[2] * (1 - g) + Sin[2] * 4 * g) * N));
    return est;
}

Estimate PhotonStore::measured_estimate(const SurfaceQuery& q, float radius) const {
    Estimate est;
    if (!built_ || !root_ || !(radius > 0.0f)) return est;
    int index[kMaxK + 1];
    float d2[kMaxK + 1];
    float p[3], ng[3], ns[3];
    to_float(q.position, p);
    to_float(q.geometric_normal, ng);
    to_float(q.shading_normal, ns);
    float radius2 = radius * radius;
    const int n = nearest(p, ng, radius2, kMaxK, index, d2);
    est.found = n;
    if (n == 0) return est;
    // Every photon of the disc, divided by the disc's area: linear in the photons, so photons that
    // come in clusters (the chains' neighbouring paths) do not lift it. Only a disc holding more
    // than kMaxK photons falls back to the farthest one's distance.
    double D = double(radius) * radius;
    if (n == kMaxK) {
        D = 0.0;
        for (int i = 0; i < n; ++i) D = std::max(D, double(d2[i]));
    }
    if (!(D > 0.0)) return est;
    double S[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const Photon& ph = photons_[index[i]];
        const float dns = dot3(ph.direction, ns);
        if (dns > 0.0f || dot3(ph.direction, ng) >= 0.0f || dot3(ng, ph.normal) <= 0.01f) continue;
        const float w = (0.01f - dns) * ph.cosine_weight;
        for (int c = 0; c < 3; ++c) S[c] += w * ph.power[c];
    }
    const double N = (1.0 / M_PI) / (double(q.footprint_scale) * q.footprint_scale * D);
    est.value =
        vornColor(static_cast<float>(S[0] * N), static_cast<float>(S[1] * N), static_cast<float>(S[2] * N));
    return est;
}

bool PhotonStore::volume_estimate(const VolumeQuery& q, vornColor& out) const {
    out = vornColor();
    if (!built_ || !root_) return false;
    const float r = q.footprint * radius_factor;
    float radius2 = r * r * (q.u + 0.5f);
    int index[33];
    float d2[33];
    float p[3];
    to_float(q.position, p);
    const int n = nearest(p, nullptr, radius2, 32, index, d2);
    if (n < minimum_count || n == 0) return false;
    float D = 0.0f;
    for (int i = 0; i < n; ++i) D = std::max(D, d2[i]);
    if (D <= 0.0f) return false;
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const Photon& ph = photons_[index[i]];
        const vornVector dir(ph.direction[0], ph.direction[1], ph.direction[2]);
        const vornColor w = q.phase ? q.phase(dir) : vornColor(1.0f, 1.0f, 1.0f);
        sum[0] += w.r * ph.power[0];
        sum[1] += w.g * ph.power[1];
        sum[2] += w.b * ph.power[2];
    }
    const double norm = double(flux_factor) * (4.0 * M_PI / 3.0) * std::pow(double(D), 1.5) *
                        double(q.footprint_scale) * q.footprint_scale;
    out = vornColor(float(sum[0] / norm), float(sum[1] / norm), float(sum[2] / norm));
    return true;
}

}  // namespace vorn::appm
