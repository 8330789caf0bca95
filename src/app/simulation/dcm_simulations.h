#pragma once
// The visibility parts of the daylight coefficients, as simulations over evaluation points on the
// renderer's worker threads: the direct sun (one coefficient per sun direction) and the direct sky
// (one per sky patch). Coefficients are luminance-weighted ratios: per colour channel the light
// reaching the point over the light of its source, combined with 0.299, 0.587 and 0.114.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "geometry_providers.h"
#include "sensor_point_simulation.h"
#include "vorn/color.h"
#include "vorn/vector.h"

class vornShader;
struct vornScene;

namespace render {

struct RenderSession;

// Ground (patch 0) and the 145 sky patches of the daylight-coefficient sky division.
constexpr int dcm_patch_slots = 146;

// The coefficients of one point by patch number: 0 the ground, 1 to 145 the sky.
using DcmRecord = std::array<float, dcm_patch_slots>;
using DcmRecordMatrix = std::vector<DcmRecord>;
// Per point, one coefficient per direction, in the order of the directions.
using DirectionCoefficientMatrix = std::vector<std::vector<float>>;

// The sky patches but the zenith cap (1 to 144): their coefficients' first moments in altitude,
// per patch the mean over it of the light per unit patch emission times the direction's altitude
// above the patch centre's (radians). Combined with the sky's gradient in altitude they give the
// light of a patch whose luminance is not uniform (under the overcast sky it rises by a third
// from the horizon to 12 degrees): where a window's edge cuts a patch, the point sees only the
// patch's darker or brighter part.
constexpr int dcm_moment_patches = 144;
using DcmMoments = std::array<float, dcm_moment_patches>;
using DcmMomentMatrix = std::vector<DcmMoments>;

// The emission of every patch under the session's sky: entry p (1 to 145) is the radiance
// towards the zenith times the patch's solid angle, entry 0 the radiance towards the nadir times
// the ground's 2 pi. Under the uniform sky showing all patches this is each patch's emission.
using PatchEmissionTable = std::array<vornColor, dcm_patch_slots>;
PatchEmissionTable sky_patch_emission_table(vornScene* scene, vornShader* sky);
PatchEmissionTable sky_patch_emission_table(const RenderSession& session);

}  // namespace render

namespace sensor_point_simulation {

// Direct sun: for each direction, the luminance-weighted transmission towards it times the
// cosine to the point's normal; a direction behind the surface gives 0 (and is not traced). The
// work items are the points, each cut into as many shares of the directions as keep every worker
// busy when the points are few.
class DirectSunDcmSimulation : public Simulation {
public:
    DirectSunDcmSimulation(render::DirectionCoefficientMatrix& matrix,
                           const std::vector<vornVector>& directions)
        : matrix_(matrix), directions_(directions) {}

    // Every entry, old or new, becomes zeros, one per direction.
    bool prepare(vornScene& scene, std::size_t point_count) override;
    void compute(int thread, int thread_count, vornRay& ray, const std::vector<vornVector>& positions,
                 const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
                 std::size_t block_count, std::size_t block_size, std::atomic<std::size_t>& counter,
                 const ProgressFunction& progress) override;
    void finish() override {}
    std::size_t work_items(std::size_t point_count, unsigned threads) const override;

private:
    // Shares of the directions per point.
    std::size_t shares(std::size_t point_count, unsigned threads) const;

    render::DirectionCoefficientMatrix& matrix_;
    const std::vector<vornVector>& directions_;
    ItemProgress done_;
};

// Direct sky: each sky patch sampled by 30 x 30 directions over its area, the ground (index 0,
// the lower hemisphere, which the scene holds no geometry for) by 60 x 60 over its own; the record
// at the patch's number is the illuminance per unit patch emission. Only the directions in front of
// the point count, each by its cosine to the point's normal.
//
// The rays are aimed at what the point sees of the sky: the samples are taken in cells of 5 x 5,
// and a cell's four corners and centre are traced first. A cell they all find blocked counts
// nothing; one they all see through alike (the same transmission within 2 %) counts their mean
// transmission times the cosines of its samples; only a cell whose pilots differ (at the edge of
// an opening, or of a pane) traces each of its samples, and so does a cell beside a traced one
// whose samples along their common side disagree. So a point's rays go to the edges of what it
// sees, not to the walls around it; an opening or bar narrower than the pilots' spacing (a fifth
// of a patch) that none of them meets is missed. every_ray traces every sample instead.
//
// Each sample stands for its square of the grid; where two neighbouring samples, one seen
// through and one blocked, lie either side of an edge, the edge is found between them by
// bisection (edge_steps) and the light between it and the halfway mark added or taken away, along
// the rows and along the columns, each cell weighing the two by how its edge crossings lie. A
// vertical edge (a window's jamb) runs along a column of samples, the columns being meridians,
// and was otherwise counted at the halfway mark in every row alike.
template <int Scheme>
class DirectSkyDcmSimulation : public Simulation {
    static_assert(Scheme == 2 || Scheme == 3, "the records hold the 145 sky patches of schemes 2 and 3");

public:
    static constexpr int samples_per_side = 30;
    static constexpr int ground_samples_per_side = 60;
    static constexpr int cell_side = 5;
    // Bisections that find an edge between two neighbouring samples of a row (to 1/64 of their
    // spacing).
    static constexpr int edge_steps = 6;

    // rays (may be null) gets the number of visibility rays traced once the workers are done;
    // moments (may be null) the records' first moments in altitude (render::DcmMoments).
    DirectSkyDcmSimulation(render::DcmRecordMatrix& matrix, const render::PatchEmissionTable& table,
                           bool every_ray = false, std::size_t* rays = nullptr,
                           render::DcmMomentMatrix* moments = nullptr);

    // Added records are zero; existing records keep their values.
    bool prepare(vornScene& scene, std::size_t point_count) override;
    // One item per point and patch (the ground included), patch by patch.
    void compute(int thread, int thread_count, vornRay& ray, const std::vector<vornVector>& positions,
                 const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
                 std::size_t block_count, std::size_t block_size, std::atomic<std::size_t>& counter,
                 const ProgressFunction& progress) override;
    void finish() override;
    std::size_t work_items(std::size_t point_count, unsigned threads) const override;

    const std::vector<vornVector>& samples(int patch) const { return samples_[patch]; }

    float weight(int patch) const { return weight_[patch]; }

    // A patch's samples as a grid: rows x columns from sample `first` on, row by row, and the
    // (rows / cell_side + 1) x (columns / cell_side + 1) corners of its cells.
    struct Grid {
        int rows = 0, columns = 0;
        std::size_t first = 0;
        std::vector<vornVector> corners;
        // The direction at grid coordinates (row, column), 0 to rows and 0 to columns (sample (i, j)
        // at (i + 0.5, j + 0.5)): equal steps of the vertical component and of the azimuth.
        double z0 = 0.0, dz = 0.0, phi0 = 0.0, dphi = 0.0;
        vornVector direction(double row, double column) const;
    };
    // Every patch's sample directions and cell grid, the same for every run: made on first use.
    struct Directions {
        std::array<std::vector<vornVector>, render::dcm_patch_slots> samples;
        std::array<Grid, render::dcm_patch_slots> grids;
        // For the patches with moments, each sample's altitude above its patch centre's (radians).
        std::array<std::vector<float>, render::dcm_moment_patches + 1> above;
    };
    static const Directions& directions();

private:
    // The patch's illuminance per unit radiance and transmission, per channel. sums: each
    // cell's cosine sum for the point's normal (cell_sums), or null to take them here.
    // With moment, also the same weighted by the samples' altitude above the patch centre (the
    // patches with moments).
    vornColor patch_light(vornRay& child, const render::SensorPointSample& s, int patch, const float* sums,
                          std::size_t& rays, vornColor* moment = nullptr) const;
    // One call of patch_light, stage by stage.
    struct PatchTrace;
    // The cosines of cell (a, b)'s samples to the normal, and the sum of those in front of it.
    float cell_cosines(int patch, const vornVector& normal, int a, int b, float* cosines) const;

    // Each cell's cosine sum is the same for every point facing the same way, and reading a
    // patch's 900 directions for every point took a third of the stage: the sums of the normals
    // that several points share are kept, made by the first worker that needs them.
    struct CellSums {
        std::atomic<int> state{0};  // 0 none, 1 being made, 2 ready
        std::unique_ptr<float[]> sums;
    };
    // The cell sums of the normal and patch, or null when not kept (yet).
    const float* cell_sums(std::size_t normal_index, int patch, const vornVector& normal) const;
    void keep_cell_sums(const std::vector<std::size_t>& normal_indices, std::size_t normal_count) const;

    render::DcmRecordMatrix& matrix_;
    render::DcmMomentMatrix* moments_;
    const render::PatchEmissionTable& table_;
    const bool every_ray_;
    const std::array<std::vector<vornVector>, render::dcm_patch_slots>& samples_;
    const std::array<Grid, render::dcm_patch_slots>& grids_;
    const std::array<std::vector<float>, render::dcm_moment_patches + 1>& above_;
    std::array<vornColor, render::dcm_patch_slots> radiance_{};
    std::array<float, render::dcm_patch_slots> weight_{};
    ItemProgress done_;
    std::atomic<std::size_t> rays_{0};
    mutable std::once_flag keep_once_;
    mutable std::vector<std::unique_ptr<CellSums[]>> kept_;  // per normal: null, or one per patch
    std::size_t* rays_out_;
};

extern template class DirectSkyDcmSimulation<3>;

}  // namespace sensor_point_simulation
