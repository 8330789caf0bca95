#pragma once
// "vorn_spots": circular, square or diamond spots scattered through 3D texture space on the
// feature points of the Worley cell scheme, soft or hard edged, optionally distorted and layered
// over several levels; the bump sums the analytic slopes of the same spots.

#include <cstdint>

#include "mapping/texture_space.h"
#include "patterns/host_math.h"
#include "patterns/spots_base.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

class Spots : public vornShader, public spots_base<HostMath> {
public:
    Spots();
    ~Spots() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The hit in texture space (the projector's frame of the hit object).
    vornVectorf texturePoint(const vornRay& ray) const { return projector->objectPoint(ray); }
    // A texture-space gradient as a surface vector at the hit.
    vornVectorf bumpToWorld(const vornRay& ray, const vornVectorf& g) const {
        return projector->objectTangent(ray, g);
    }

    // The Poisson counts of the density (scaled by 0.39815 to the cells' mean), shuffled when
    // seed is not 0.
    static void buildCountTable(float density, int32_t seed, uint32_t* table);

    enum { kMaxLevels = 64 };

    ObjectCache* projector = nullptr;
};

extern const vornParameter_info kSpotsParameters[];
const vornInstaller* spotsInstaller();
void registerSpots(vornScene* scene);

}  // namespace vorn::tex
