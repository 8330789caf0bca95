#pragma once
// Indirect daylight coefficients of evaluation points for many sources at once, by backward
// paths from the points: each path is shared by every source, takes the light of each sun
// direction at every surface vertex by a shadow ray towards it (next-event estimation), and
// counts the ground patch where it leaves the scene downwards after a reflection. One run fills
// the whole matrix, with no photon map and no cache between the points and the paths.
//
// Paths go out in chunks of stratified cosine-weighted first directions. Chunk means are
// independent estimates, so their spread gives each point's standard error; points get more
// chunks, round by round, until their coefficients meet the error target of the quality.
//
// Units as the coefficients': irradiance per unit source (the sun's normal irradiance, or the
// ground patch's emission, radiance times 2 pi), luminance-weighted over the channels.

#include <QObject>
#include <cstddef>
#include <functional>
#include <vector>

#include "vorn/color.h"
#include "vorn/vector.h"

class vornBSDF;
class vornRay;
struct vornScene;

namespace render {

struct RenderSession;

// What the sources give to a surface vertex of a path.
class IndirectSources {
public:
    virtual ~IndirectSources() = default;
    virtual std::size_t size() const = 0;
    // Adds, per source, the luminance the vertex reflects back along the path per unit source,
    // times the path's throughput. `vertex` is the ray that hit it, `bsdf` its components.
    virtual void reflect(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                         double* out) const = 0;
};

// The sun from each of a list of directions (unit vectors towards the sun), of normal
// irradiance 1 per channel, with shadow rays through what lets light pass.
class SunDirections : public IndirectSources {
public:
    explicit SunDirections(const std::vector<vornVector>& directions) : directions_(directions) {}
    std::size_t size() const override { return directions_.size(); }
    void reflect(vornRay& vertex, vornBSDF& bsdf, const vornColor& throughput, vornRay& probe,
                 double* out) const override;

private:
    const std::vector<vornVector>& directions_;
};

struct IndirectDcmSettings {
    // Relative standard error the coefficients of a point aim at (root mean square over the
    // sources that carry at least a tenth of the point's brightest).
    double error_target = 0.03;
    // Chunks per point: at least (for a first error estimate), at most.
    int min_chunks = 4;
    int max_chunks = 48;
    // Paths per chunk: strata per side of the first directions, squared.
    int strata = 16;
    std::uint64_t seed = 1;
};

// The settings of a render quality f in [0, 1].
IndirectDcmSettings indirect_dcm_settings(double quality);

// Statistics of the run, for the benchmark.
struct IndirectDcmStatistics {
    std::size_t paths = 0;
    int rounds = 0;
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
