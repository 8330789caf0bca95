#pragma once
// "vorn_scratches_worley": short thin scratches scattered through 3D texture space, one flat
// double cone per feature point of a cellular point process, over several levels; the coverage
// blends outside_color into inside_color and its analytic gradient is the bump.

#include <cstdint>

#include "mapping/texture_space.h"
#include "patterns/host_math.h"
#include "patterns/scratches_worley_base.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class ScratchesWorley : public vornShader, public scratches_worley_base<HostMath> {
public:
    // Writes the defaults (none for direction_field: a fresh instance reads what its memory held,
    // which the core has zeroed, so it is linear).
    ScratchesWorley();
    ~ScratchesWorley() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    // Uploads the count table through the scene's GPU interface (0 without one) and hands over a
    // 296-byte block.
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The 256 Poisson counts of mean density (single precision, nearest counts).
    static void buildCountTable(float density, int32_t* table);

    enum { kMaxLevels = 64 };
    static constexpr float kMaxDensity = 1000.0f;
    static constexpr float kScaleFactor = 0.62790406f;

    ObjectCache* projector = nullptr;
    int32_t poissonCount[256];
};

extern const vornParameter_info kScratchesWorleyParameters[];
const vornInstaller* scratchesWorleyInstaller();
void registerScratchesWorley(vornScene* scene);

}  // namespace vorn::tex
