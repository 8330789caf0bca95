#pragma once
// The unobstructed sky's horizontal illuminance (the reference of daylight factors), the output
// mapper of a rendering, illuminance and daylight factor at evaluation points, and the daylight
// components (diffuse horizontal, direct normal, global horizontal) for a list of normals, run
// on the renderer's worker threads.

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "one_sky_points.h"
#include "sensor_point_simulation.h"
#include "vorn/color.h"
#include "vorn/vector.h"

class RenderOutputEmitter;
class VornRayThreadProgressEmitter;
class vornScene_api;
class vornShader;
struct vornOptions;

namespace render {

class ExportModel;

// The diffuse irradiance on a horizontal plane per channel (render units) and the global
// horizontal illuminance (lux, direct sun included).
struct SkyIlluminance {
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    float global_horizontal = 0.0f;
};

// In a session of its own; the zero record when there is none.
SkyIlluminance compute_sky_illuminance(ExportModel& model);
// In an open session: a "cie2003_sky" of the project is defined and sampled over the horizontal
// hemisphere; the direct part comes from the scene's lights at a receiver above the model.
bool evaluate_sky_illuminance(vornScene* scene, vornScene_api& api, ExportModel& model, SkyIlluminance& out);

// Daylight-factor results get the daylight-factor mapper (pass-through when the reference cannot
// be had), all others pass-through; then the drivers are registered with the emitter, spreading
// the rendered blocks over the shown size where one is given. The session must not hold the scene
// yet: the reference is then the same as compute_sky_illuminance's (a daylight factor has no sun).
// Returns whether the reference was computed; it goes to `reference` when one is given.
bool install_output_mapper(vornScene* scene, vornScene_api& api, ExportModel& model,
                           std::shared_ptr<RenderOutputEmitter> emitter, int shown_width = 0,
                           int shown_height = 0, SkyIlluminance* reference = nullptr);

// How a sensor-point run samples. The default is the program's: paths traced from the points
// (one_sky_points.h) with the fixed seed. With photon_maps the points are read through the
// photon-mapping module instead, as a rendering reads its work plane: every photon kept (no
// visibility filter) unless a test compares with the filter on, and a test may watch each photon
// pass's own irradiance of every point (render units). A test averages runs of other seeds.
struct SensorPointRun {
    bool photon_maps = false;
    uint32_t seed = 0;
    bool photon_visibility_filter = false;
    std::function<void(int pass, const std::vector<vornColor>& values)> pass_observer;
    // The points from this index on are samples of zones (see one_sky_settings).
    std::size_t zone_samples_from = static_cast<std::size_t>(-1);
    // For tests of the traced paths: a change of their settings before the run, and the run's
    // statistics with each point's direct part.
    std::function<void(OneSkySettings&)> adjust_one_sky;
    OneSkyStatistics* one_sky_statistics = nullptr;
};

// Illuminance (lux) or, for daylight-factor results, daylight factor (percent) at the points;
// with standard_errors, each value's standard error in the same unit (the traced paths; the
// photon-mapping module gives none and leaves them 0).
bool compute_sensor_point_illuminance(ExportModel& model, const std::vector<vornVector>& positions,
                                      const std::vector<std::size_t>& normal_indices,
                                      const std::vector<vornVector>& normals, std::vector<float>& values,
                                      float diffuse_horizontal[3], float& sky_illuminance, QObject* context,
                                      const ProgressFunction& progress,
                                      const std::function<void(vornOptions*)>& options_callback,
                                      const SensorPointRun& run = {},
                                      std::vector<float>* standard_errors = nullptr);

// ---- simulations over normals -----------------------------------------------------------------------

class NormalVectorSimulation {
public:
    virtual ~NormalVectorSimulation() = default;
    virtual bool prepare(vornScene& scene, std::size_t normal_count) = 0;
    virtual void compute(vornRay& ray, const std::vector<vornVector>& normals, std::size_t start,
                         std::size_t end, const ProgressFunction& progress) = 0;
    // Adds the values of normals [start, end) into output.
    virtual void computeInto(vornRay& ray, const std::vector<vornVector>& normals,
                             std::vector<vornColor>& output, std::size_t start, std::size_t end,
                             const ProgressFunction& progress) = 0;
};

namespace daylight {

// Computes into its own output (when it has one).
class ComponentSimulation : public NormalVectorSimulation {
public:
    explicit ComponentSimulation(std::vector<vornColor>* output = nullptr) : output_(output) {}
    void compute(vornRay& ray, const std::vector<vornVector>& normals, std::size_t start, std::size_t end,
                 const ProgressFunction& progress) override;

protected:
    // Sizes the own output to n zero colours.
    void clear_output(std::size_t n);
    std::vector<vornColor>* output_;
};

// The camera's environment over the hemisphere of each normal, unshadowed.
class DiffuseHorizontalComponentSimulation : public ComponentSimulation {
public:
    explicit DiffuseHorizontalComponentSimulation(float quality, std::vector<vornColor>* output = nullptr)
        : ComponentSimulation(output), quality_(quality) {}
    bool prepare(vornScene& scene, std::size_t normal_count) override;
    void computeInto(vornRay& ray, const std::vector<vornVector>& normals, std::vector<vornColor>& output,
                     std::size_t start, std::size_t end, const ProgressFunction& progress) override;
    static int rings(float quality);

private:
    vornShader* environment_ = nullptr;
    float quality_;
};

// The scene's lights at a receiver outside the model.
class DirectNormalComponentSimulation : public ComponentSimulation {
public:
    explicit DirectNormalComponentSimulation(std::vector<vornColor>* output = nullptr)
        : ComponentSimulation(output) {}
    bool prepare(vornScene& scene, std::size_t normal_count) override;
    void computeInto(vornRay& ray, const std::vector<vornVector>& normals, std::vector<vornColor>& output,
                     std::size_t start, std::size_t end, const ProgressFunction& progress) override;
};

// Direct plus diffuse.
class GlobalHorizontalComponentSimulation : public ComponentSimulation {
public:
    GlobalHorizontalComponentSimulation(float quality, std::vector<vornColor>* output)
        : ComponentSimulation(output), diffuse_(quality) {}
    bool prepare(vornScene& scene, std::size_t normal_count) override;
    void computeInto(vornRay& ray, const std::vector<vornVector>& normals, std::vector<vornColor>& output,
                     std::size_t start, std::size_t end, const ProgressFunction& progress) override;

private:
    DirectNormalComponentSimulation direct_;
    DiffuseHorizontalComponentSimulation diffuse_;
};

}  // namespace daylight

// Runs a normal-vector simulation on the workers: contiguous chunks of the normals, in the order
// the workers arrive; the last to arrive also takes the remainder.
class NormalVectorThread : public VornRayThreadWithProgress {
public:
    NormalVectorThread(std::unique_ptr<NormalVectorSimulation> simulation,
                       const std::vector<vornVector>& normals);
    ~NormalVectorThread() override;

    void run(vornRay& ray, int index) override;
    std::weak_ptr<VornRayThreadProgressProvider> start(vornScene& scene, unsigned thread_count) override;
    bool failed() const override { return failed_; }

private:
    int thread_count_ = 1;
    std::unique_ptr<NormalVectorSimulation> simulation_;
    const std::vector<vornVector>& normals_;
    bool failed_ = false;
    std::size_t chunk_ = 1;
    std::mutex mutex_;
    int taken_ = 0;
    std::shared_ptr<VornRayThreadProgressEmitter> emitter_;
};

}  // namespace render
