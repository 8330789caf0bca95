#pragma once
// Photon store of one photon pass: photon tracing threads append photons concurrently, the pass
// end scales their powers and builds an octree, and the eye path asks for radiance estimates.

#include <atomic>
#include <cstdint>
#include <functional>

#include "arena.h"
#include "vorn/color.h"
#include "vorn/vector.h"

namespace vorn::appm {

struct Photon {
    float position[3];
    float direction[3];  // travel direction at arrival
    float normal[3];     // surface normal at the hit, as the core reports it
    float power[3];
    float cosine_weight;  // 1 / (|direction . normal| + 0.01)
    int32_t light;        // index into the map set's light list
    int32_t state;        // kEmpty: a reserved slot that was never filled
};
static_assert(sizeof(Photon) == 60, "photon record layout");
constexpr int32_t kPhotonEmpty = 2;

struct PhotonNode {
    float centre[3];
    float size;     // the root's: the bounding box's diagonal; halved per level
    int32_t count;  // >= 33: interior (link = 8 children), else leaf (link = 32 indices)
    void* link;
};

struct PhotonLogEntry {
    int32_t slot;
    float power[3];
    int32_t key;  // 0 main store, 1 media store
};

// Per-thread photon block, shared by the stores and the photon tracer of a thread.
struct PhotonThreadBlock {
    static constexpr int kLogEntries = 31;
    int32_t log_count;
    int32_t path_photons;  // photons stored on the current path
    int32_t light;         // index of the light being traced
    int32_t next_slot;     // next slot of the thread's reservation
    int32_t slots_left;    // slots left in the reservation
    float stored_power;    // power stored by the current chain run
    PhotonLogEntry log[kLogEntries + 1];
};
static_assert(sizeof(PhotonThreadBlock) == 664, "per-thread photon block is 664 bytes");

// What an estimate needs to know about the surface hit it is made for.
struct SurfaceQuery {
    vornVector position;
    vornVector geometric_normal;  // facing the incoming ray
    vornVector shading_normal;
    float footprint = 0.0f;        // direct pixel footprint at the hit
    float path_weight = 1.0f;      // the ray's path weight
    float footprint_scale = 1.0f;  // sigma
    uint32_t path_flags = 0;       // OR of the ray types along the path
    float u = 0.5f;                // uniform number for the radius jitter
};

// What a volume estimate needs to know about the point inside a medium.
struct VolumeQuery {
    vornVector position;
    float footprint = 0.0f;  // approximate pixel footprint
    float footprint_scale = 1.0f;
    float u = 0.5f;
    // Phase weight per channel for a photon travelling along the given direction.
    std::function<vornColor(const vornVector& photon_direction)> phase;
};

struct Estimate {
    vornColor value;
    int found = 0;
};

class PhotonStore {
public:
    static constexpr int kMainKey = 0;
    static constexpr int kMediaKey = 1;
    static constexpr int kMaxK = 256;

    PhotonStore() = default;
    PhotonStore(const PhotonStore&) = delete;
    PhotonStore& operator=(const PhotonStore&) = delete;
    ~PhotonStore() { destroy(); }

    // Room for `photons` photons; k 200, minimum count 1 (4 for the media store).
    void create(uint32_t photons, bool jitter, int key, int thread_block_offset);
    // At the first pass of a set: a new array when the capacity changes, then clear.
    void resize(uint32_t photons);
    void clear();
    void destroy();

    // Stores a photon into a slot of this pass; null when the store is full or the power is
    // negative. The thread block supplies the light index and keeps the reservation and log.
    Photon* store(PhotonThreadBlock& block, const vornVector& position, const vornVector& direction,
                  const vornVector& normal, const vornColor& power);
    // A new reservation of 32 slots for the thread; false (with a warning) when the store's
    // slots are all handed out. Main stores only.
    bool reserve(PhotonThreadBlock& block);
    // Marks the thread's unused reserved slots empty and drops the reservation.
    void release_reserved(PhotonThreadBlock& block);
    // Adds the logged powers of the given key to their photons again (a rejected mutation keeps
    // the chain's previous state).
    void add_logged_power(PhotonThreadBlock& block, int key, int thread_id);
    // Per-light factors, then no photon above 100 times the mean photon power.
    void scale_powers(const float* factors, int factor_count);
    // Builds the octree; flux_scale is the scene's photon-flux scale.
    void build(float flux_scale);

    Estimate radiance_estimate(const SurfaceQuery& q) const;
    // The estimate of a measured value: every photon within the radius over the disc's area
    // (linear in the photons, so clustered photons do not lift it as they lift a k-nearest
    // estimate); only a disc holding more than kMaxK photons divides by the farthest one's.
    Estimate measured_estimate(const SurfaceQuery& q, float radius) const;
    bool volume_estimate(const VolumeQuery& q, vornColor& out) const;

    // k nearest photons within radius2 whose normal faces the query normal (null: no normal
    // test). Returns the count; indices and squared distances into the arrays (size >= k);
    // radius2 becomes the largest squared distance held when the list filled up.
    int nearest(const float p[3], const float* normal, float& radius2, int k, int* index, float* dist2) const;

    // Settings.
    float radius_factor = 8.0f;
    float flux_factor = 1.0f;
    int k = 200;
    int minimum_count = 1;
    bool jitter = false;
    int key = kMainKey;
    int thread_block_offset = -1;

    // State, readable for the map set and the tests.
    bool built() const { return built_; }
    uint32_t built_count() const { return built_count_; }  // photons in the octree
    uint32_t stored_count() const { return stored_.load(std::memory_order_relaxed); }
    uint32_t capacity() const { return capacity_; }
    const Photon* photons() const { return photons_; }
    Photon* photons() { return photons_; }
    const PhotonNode* root() const { return root_; }

private:
    bool allocate(uint32_t photons);
    void insert(uint32_t index);
    enum class Placed { kInTree, kMerged, kDropped };
    Placed place(uint32_t index);
    // A photon that finds its leaf full at the deepest level gives its power to one there.
    Placed merge(uint32_t index, const PhotonNode& leaf);
    void grid_coordinates(const Photon& ph, uint32_t q[3]) const;
    bool split(PhotonNode* node, float quarter[3], uint32_t level_bit);
    PhotonNode* new_children(const PhotonNode& parent, const float quarter[3]);
    void search(const PhotonNode* node, const float p[3], const float* normal, float& radius2, int kk,
                int* index, float* dist2, int& count, bool& heap) const;

    PhotonNode* root_ = nullptr;
    Photon* photons_ = nullptr;
    float min_[3] = {0, 0, 0}, max_[3] = {0, 0, 0}, inv_extent_[3] = {0, 0, 0};
    uint32_t built_count_ = 0;
    Arena nodes_, indices_;
    bool built_ = false;
    uint32_t capacity_ = 0;
    std::atomic<uint32_t> stored_{0};
};

}  // namespace vorn::appm
