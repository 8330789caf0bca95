#pragma once
// First-bounce gather cache: records of gathered radiance in a spatial hash grid keyed by
// position and by direction from the eye. A new gather sample updates the records near it and is
// replaced by their interpolated value, or becomes a new record where too few cover it.

#include <cstdint>
#include <vector>

#include "spin_lock.h"
#include "vorn/color.h"
#include "vorn/types.h"
#include "vorn/vector.h"

namespace vorn::appm {

struct GatherRecord {
    GatherRecord* next;
    float position[3];
    float normal[3];
    float inv_radius;
    float min_radius;
    float max_radius;
    float last[3];
    float mean[3];
    uint32_t plain_count;
    float harmonic;
    float radius;
    float min_distance;  // smallest gather distance seen
    uint8_t on_free_list;
    uint8_t busy;  // held while a thread reads or updates the fields below the position
    uint16_t has_successor;
    int32_t vector_count;
    float mean_vector[3][3];  // per colour channel, a direction vector
    float last_vector[3][3];
};

struct GatherCell {
    GatherRecord* first;
    GatherRecord* last;
    int32_t count;
};

// A gather sample at the first diffuse bounce of a camera path.
struct GatherSample {
    vornVector position;          // hit position
    vornVector geometric_normal;  // of the hit, facing the camera ray
    vornVector shading_normal;
    vornVector direction;      // gather ray direction
    double distance = 1e20;    // gather hit distance; 1e20 when it escaped
    bool transmitted = false;  // the gather ray left through the surface: normals flip
    int depth = 0;             // the hit ray's depth
    float path_weight = 1.0f;
    uint32_t path_flags = 0;
    float direct_footprint = 0.0f;
    float approximate_footprint = 0.0f;
    float u = 0.5f;
};

class GatherCache {
public:
    static constexpr int kCellBits = 20;
    static constexpr uint32_t kCellMask = (1u << kCellBits) - 1;
    static constexpr int kBlockRecords = 8192;
    static constexpr int kFullCell = 501;

    GatherCache() = default;
    GatherCache(const GatherCache&) = delete;
    GatherCache& operator=(const GatherCache&) = delete;
    ~GatherCache() { destroy(); }

    // Allocates the grid; false when out of memory. Hash parameters from the scene's eye point
    // (query 0) and hash scales (query 1).
    bool create(vornScene* scene);
    // Empties the grid; keep re-hashes the well-sampled records for the scene's current view.
    void reset(vornScene* scene, bool keep);
    void destroy();

    // The same without a scene: eye point and the two hash scales.
    bool create(const vornVector& eye, float s0, float s1);
    void set_view(const vornVector& eye, float s0, float s1);
    void reset(bool keep);

    // Replaces value by the records' interpolation; non-zero when it did. pass ages the reach.
    int smooth(vornColor& value, const GatherSample& sample, int pass);

    int record_count() const;  // records in the grid
    int cell_of(const vornVector& p) const;
    const GatherCell* cells() const { return cells_; }
    float mean_brightness() const { return mean_brightness_; }

private:
    struct Mode;
    uint32_t hash(const vornVector& p) const;
    void update(GatherRecord& r, const vornColor& v, const float V[3][3], float t, bool vector_mode);
    GatherRecord* take_record();
    void insert(vornColor& value, const float V[3][3], const GatherSample& s, bool vector_mode, float a,
                float t, uint32_t centre);
    void append(GatherCell& cell, GatherRecord* r);

    GatherCell* cells_ = nullptr;
    std::vector<GatherRecord*> blocks_;
    int block_used_ = kBlockRecords;  // records used in the newest block
    GatherRecord* free_ = nullptr;
    float a_ = 0.0f, b_ = 0.0f;  // hash scales of direction and position
    float eye_[3] = {0, 0, 0};
    int grid_scale_ = 8;
    float search_scale_ = 12.0f;
    float mean_brightness_ = 0.0f;
    float new_records_ = 0.0f;
    SpinLock lock_;
};

// The module's smoothing of a first-bounce gather value: cache interpolation blended back
// towards the unsmoothed value as passes progress; huge or NaN values become 0.
void smooth_first_bounce(GatherCache& cache, vornColor& value, const GatherSample& sample, int pass_index,
                         int frame);

}  // namespace vorn::appm
