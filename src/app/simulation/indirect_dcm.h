#pragma once
// Indirect daylight coefficients of evaluation points for many sources at once, by backward
// paths from the points: each path is shared by every source, takes the light of each sun
// direction at every surface vertex by a shadow ray towards it (next-event estimation), and
// counts the ground patch where it leaves the scene downwards after a reflection. One run fills
// the whole matrix, with no photon map and no cache between the points and the paths.
//
// A shadow ray that finds its source blocked at a surface is the common case (of the sun
// directions, only those through the windows reach a vertex inside). Each round notes, per small
// cell of surface and per source, whether the shadow rays from there ever passed; the next round
// sends the ray of a source that was always blocked from a cell only now and then, weighted up by
// one over its chance. Every source keeps a chance everywhere, so the estimate stays unbiased, and
// the notes of a round are used only from the next one on, so a run still repeats.
//
// Neighbouring points (a work plane's grid, a zone's samples) share their paths: a path whose
// first hit is a diffuse surface counts for every point of its group that sees that hit, weighted
// by the balance heuristic over the points' samplings (indirect_dcm.cpp), so each point has the
// paths of the whole group at the cost of a visibility ray per point and path.
//
// Paths go out in chunks of stratified cosine-weighted first directions. Chunk means are
// independent estimates, so their spread gives each point's standard error; points get more
// chunks, round by round, until their coefficients meet the error target of the quality.
//
// Units as the coefficients': irradiance per unit source (the sun's normal irradiance, or the
// ground patch's emission, radiance times 2 pi), luminance-weighted over the channels.

#include <QObject>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vorn/color.h"
#include "vorn/vector.h"

class vornBSDF;
class vornRay;
struct vornScene;

namespace render {

struct RenderSession;

// What the shadow rays towards each source found, per cell of surface: one byte per source and
// cell, bit 7 set once a ray passed, the low bits counting the rays (up to 127). Cells are made
// on first use by any thread; a full table takes no more cells.
class VisibilityTable {
public:
    static constexpr std::uint8_t passed = 0x80;
    static constexpr std::uint8_t count_mask = 0x7f;

    // At most max_cells cells of `sources` bytes each.
    VisibilityTable(std::size_t sources, std::size_t max_cells);
    ~VisibilityTable();
    VisibilityTable(const VisibilityTable&) = delete;
    VisibilityTable& operator=(const VisibilityTable&) = delete;

    // The cell of a surface point with the given geometric normal.
    static std::uint64_t cell(const vornVector& point, const vornVector& normal);
    // The same with cells of the given side (metres; the default is 0.25 m).
    static std::uint64_t cell(const vornVector& point, const vornVector& normal, double side);
    // The cell's bytes, made when new (thread-safe); null when the table is full.
    std::uint8_t* record(std::uint64_t key);
    // The cell's bytes as the last snapshot() left them; null for a cell not seen before it.
    const std::uint8_t* guide(std::uint64_t key) const;
    // Makes what the rays found so far the guide (while no thread records).
    void snapshot();
    // Adds a ray's outcome to a record byte (thread-safe; the result does not depend on order).
    static void note(std::uint8_t* record, bool through);
    // Whether another ray's outcome would not change what the guide's byte of source k tells
    // (so the shared record need not be touched): it already counts as many rays as a record
    // holds, or the source counts as blocked throughout and the ray was blocked again.
    static bool settled(const std::uint8_t* guide, std::size_t k, bool through) {
        return guide && (((guide[k] & count_mask) == count_mask && ((guide[k] & passed) || !through)) ||
                         (!through && blocked_throughout(guide[k])));
    }
    // Rays, none of them passing, after which a source counts as blocked from a cell, and after
    // which it counts as blocked throughout. In the window room's annual evaluation the blocked
    // sources' turns took a quarter of all shadow rays for one pass in 60,000 while blocked
    // throughout waited for a record's full count (127); fewer rays to count a source blocked
    // (8 or 24) let a cell's rare passes through the edge of a window weigh so much that points
    // of a room took up to six times the paths.
    static constexpr std::uint8_t blocked_after = 32;
    static constexpr std::uint8_t settled_after = 48;
    // A byte that says the source was always blocked from the cell, after enough rays.
    static bool blocked(std::uint8_t value) {
        return !(value & passed) && (value & count_mask) >= blocked_after;
    }
    // A blocked byte that counts many rays more.
    static bool blocked_throughout(std::uint8_t value) {
        return !(value & passed) && (value & count_mask) >= settled_after;
    }

    // A cell's guide with its sources sorted: first the `open` ones (not blocked), then the
    // `blocked` ones that are not blocked_throughout, then those that are. Order is null for a
    // cell that sort_guide() did not sort; guide is null for a cell not seen before the snapshot.
    struct Sorted {
        const std::uint8_t* guide = nullptr;
        const std::uint16_t* order = nullptr;
        std::uint16_t open = 0, blocked = 0;
    };
    Sorted sorted(std::uint64_t key) const;
    // record(key), and the cell's sorted guide into `sorted` when the guide holds the cell (one
    // look-up for both).
    std::uint8_t* record(std::uint64_t key, Sorted* sorted);
    // Sorts the sources of every cell of the guide (after snapshot(), while no thread records);
    // tables of more than 65,535 sources stay unsorted.
    void sort_guide();

private:
    std::size_t find_slot(std::uint64_t key) const;
    // The guide's cell number of a key, or -1.
    long guide_cell(std::uint64_t key) const;
    Sorted sorted_cell(std::size_t cell) const;

    std::size_t sources_, slots_, max_cells_;
    std::atomic<std::size_t> cells_{0};
    std::atomic<std::uint64_t>* keys_ = nullptr;
    // Per slot: its cell's number plus one once written (all ones when the table was full).
    std::atomic<std::uint32_t>* index_ = nullptr;
    std::uint8_t* frozen_ = nullptr;  // 1 for slots the guide holds
    std::uint8_t* live_ = nullptr;
    std::uint8_t* guide_ = nullptr;
    std::vector<std::uint16_t> order_, counts_;  // sources_ and 2 per sorted cell
    std::size_t sorted_cells_ = 0;
};

// What the sources give to a surface vertex of a path.
class IndirectSources {
public:
    virtual ~IndirectSources() = default;
    virtual std::size_t size() const = 0;
    // Adds, per source, the luminance the vertex reflects back along the path per unit source,
    // times the path's throughput. `vertex` is the ray that hit it, `bsdf` its components.
    virtual void reflect(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                         double* out) const = 0;
    // The same with a table of where the shadow rays passed before (may be null): sources with
    // shadow rays of their own take it as their guide and add to it.
    virtual void reflect_guided(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                                double* out, VisibilityTable*) const {
        reflect(vertex, bsdf, throughput, probe, out);
    }
    // Whether reflect_guided makes use of a table, and how many bytes a cell of it takes (sources
    // may share one).
    virtual bool guided() const { return false; }
    virtual std::size_t guide_size() const { return size(); }
    // Whether a slot's coefficient counts in the run's error (slots of signed moments do not).
    virtual bool counts(std::size_t slot) const {
        (void)slot;
        return true;
    }
    // What the first round of chunks takes. Sources that learn from a round what the next uses
    // begin with less: with a table of the shadow rays (guided()), one small chunk per point,
    // enough for the table; with a guide of their own, half the minimum chunks, so that a point
    // whose chunks agree early (one of a group of points close together) still takes the rest
    // with the guide.
    enum class FirstRound { learning_chunk, half, minimum };
    virtual FirstRound first_round() const {
        return guided() ? FirstRound::learning_chunk : FirstRound::minimum;
    }
    // After each round of chunks, while no thread traces (sources that learn from a round make
    // what it found their guide for the next).
    virtual void end_round() const {}
    // A path left the scene along `ray` with the given throughput. `covered`: the light it would
    // find there was already counted, by reflect at the vertex it left through a component that
    // takes direct light, or (before any vertex) by the point's own direct part; otherwise (a
    // mirror or a refraction sent it) the sources that light paths on leaving add it here.
    virtual void escaped(vornRay& ray, const vornColor& throughput, bool covered, double* out) const {
        (void)ray;
        (void)throughput;
        (void)covered;
        (void)out;
    }
};

// The sun from each of a list of directions (unit vectors towards the sun), of normal
// irradiance 1 per channel, with shadow rays through what lets light pass.
class SunDirections : public IndirectSources {
public:
    // A patch of the sky: the directions of zenith angles whose cosines run from cos_low to
    // cos_high and of azimuths (from +x towards +y) from azimuth to azimuth + width, radians;
    // its centre's altitude.
    struct Patch {
        double cos_low = 1.0, cos_high = 1.0, azimuth = 0.0, width = 0.0, altitude = 0.0;
    };

    // The directions are kept as unit vectors.
    explicit SunDirections(const std::vector<vornVector>& directions);
    // The directions first, then the patches: a patch is a source of uniform radiance over its
    // solid angle whose coefficient is per unit normal irradiance (radiance times solid angle),
    // the mean of a sun's over the patch: each vertex takes it from a direction drawn uniformly
    // over the patch. The directions within a patch share its byte of the table of shadow rays:
    // a cell learns whether light passes from the patch's part of the sky once for them all (a
    // sun direction of its own took as many rays as a patch to learn, and a sun path's hundreds
    // of directions made the annual evaluation four times as dear), and from a cell where the
    // patch was always blocked, one of them by chance takes the patch's rare ray.
    // With moments, the first `moments` patches also fill a slot each after the patches: the
    // mean of their light times the altitude of the direction above the patch's centre (radians).
    SunDirections(const std::vector<vornVector>& directions, const std::vector<Patch>& patches,
                  std::size_t moments = 0);
    // The patches of a scheme of the sky division (1 to its patch count).
    static std::vector<Patch> sky_patches(int scheme);
    std::size_t size() const override { return directions_.size() + patches_.size() + moments_; }
    // The moments' slots carry signed light: they do not count in the run's error; with patches,
    // neither do the sun directions (they take the patches' paths, a ray at one vertex in as many
    // as their patch holds, and their error follows the patches').
    bool counts(std::size_t slot) const override {
        if (slot >= size()) return true;
        if (patches_.empty()) return true;
        return slot >= directions_.size() && slot < directions_.size() + patches_.size();
    }
    void reflect(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                 double* out) const override;
    void reflect_guided(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                        double* out, VisibilityTable* table) const override;
    bool guided() const override { return true; }
    std::size_t guide_size() const override { return patches_.empty() ? size() : patches_.size(); }

private:
    std::vector<vornVector> directions_;
    std::vector<Patch> patches_;
    std::size_t moments_ = 0;
    // With patches: each source's patch, and each patch's sources (its own first).
    std::vector<std::uint16_t> group_;
    std::vector<std::vector<std::uint32_t>> members_;
};

struct IndirectDcmSettings {
    // Relative standard error the coefficients of a point aim at (root mean square over the
    // sources that carry at least a tenth of the point's brightest).
    double error_target = 0.03;
    // Chunks per point: at least (for a first error estimate), at most.
    int min_chunks = 4;
    int max_chunks = 48;
    // Paths per chunk and point: strata per side of the first directions, squared.
    int strata = 16;
    // Points of one normal within a cube of this side (metres) form groups of at most group_size
    // that share their paths' first hits on diffuse surfaces; 1: each point alone. Since only the
    // members that still want chunks take part in one, large groups cost a point that needs
    // more no more than its own paths would (2 m and 64 took a zone's room a fifth less than 1 m
    // and 16).
    double group_cell = 2.0;
    int group_size = 64;
    std::uint64_t seed = 1;
    // Points from this index on aim at relaxed_error_target within relaxed_max_chunks instead: the
    // samples of zones, read together as a zone's grid and statistics rather than one by one, each
    // a sample of the lowest quality (a higher quality makes a zone's grid finer).
    std::size_t relaxed_from = static_cast<std::size_t>(-1);
    double relaxed_error_target = 0.03;
    int relaxed_min_chunks = 4;
    int relaxed_max_chunks = 48;
    // The group cell and size of the points from relaxed_from on; where the cell differs from
    // group_cell, they never share a group with those before (zone samples lie close together,
    // sensor points may lie metres apart).
    double relaxed_group_cell = 2.0;
    int relaxed_group_size = 64;
    // Their strata per side of a chunk when above 0 (else strata); where it differs from strata,
    // they never share a group with those before either.
    int relaxed_strata = 0;
    // With total_weights, the points before relaxed_from judge their error on one total instead
    // of source by source: the slots weighted so (the channels' luminance weights, say) plus the
    // light known beside them (known[i], whose variance is known_variance[i]). The total's
    // standard error aims at error_target times the larger of the total and error_floor, so that
    // dim points aim at an absolute error.
    std::vector<double> total_weights;
    std::vector<double> known, known_variance;
    double error_floor = 0.0;
    // Chunks before such a point's error counts (the spread of a few chunk means can be small by
    // chance: one of the example house's points stopped at 4 chunks 14 % low).
    int total_min_chunks = 8;
    // With total_weights: when above 0, the total's variance is judged by the chunks' spread plus
    // this many standard errors of that spread (from the chunks' fourth moment) instead of the
    // spread taken larger while the chunks are few.
    double total_variance_bound = 0.0;
    // For compute_indirect_all_dcm (sensor_point_dcm.h): with sky_weights (the ground's, then each
    // of the 145 sky patches' luminance times solid angle), the points before relaxed_from judge
    // their error on their illuminance under that sky, its direct part known: total_weights and
    // known are made there from them.
    std::vector<double> sky_weights;
};

// The settings of a render quality f in [0, 1] (the render quality over 10), in three steps:
// 0 to 0.3, 0.4 to 0.7 and 0.8 to 1 each take one.
IndirectDcmSettings indirect_dcm_settings(double quality);
// The settings of coefficients that feed annual metrics (daylight autonomy and the metrics read
// like it), at a render quality f in [0, 1] in the same three steps: each sensor point's error on
// its illuminance under a CIE overcast sky of unit horizontal illuminance (sky_weights), the
// target derived from what the metrics report, in chunks of 100 paths (indirect_dcm.cpp).
IndirectDcmSettings annual_indirect_dcm_settings(double quality);

// Statistics of the run, for the benchmark, and the standard errors of the coefficients (per
// point and slot, in the coefficients' units; from the spread of the point's chunk means) and,
// with total_weights, of each point's weighted total (its known light left out).
struct IndirectDcmStatistics {
    std::size_t paths = 0;
    int rounds = 0;
    std::vector<std::vector<float>> standard_errors;
    std::vector<double> total_standard_errors;
    // Each point's chunks.
    std::vector<int> chunks;
};

// Fills coefficients[i] with one value per source, plus the ground patch last when `ground`;
// `sources` may be empty. Runs on the session's renderer threads in rounds; progress in [0, 1].
// False when the session has no scene or a stop was requested (the coefficients are then
// incomplete).
bool compute_indirect_dcm(const RenderSession& session, const std::vector<vornVector>& positions,
                          const std::vector<std::size_t>& normal_indices,
                          const std::vector<vornVector>& normals, const IndirectSources& sources, bool ground,
                          const IndirectDcmSettings& settings, std::vector<std::vector<float>>& coefficients,
                          QObject* context, const std::function<void(double)>& progress,
                          IndirectDcmStatistics* statistics = nullptr);

}  // namespace render
