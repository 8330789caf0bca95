#pragma once
// The MatCap texture "matcap": a captured material sphere looked up with the surface normal as
// the camera sees it, tinted by the hit object's vertex colours or by an image through the
// object's UV set, then shaped by a contrast exponent and scaled by a brightness.

#include <cstdint>

#include "mapping/image_lookup.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/values.h"

namespace vorn::tex {

// Tints: stored scenes mean 1 vertex colour (the default) and 2 texture; other values no tint.
enum : int32_t { kMatcapNoTint = 0, kMatcapVertexColor = 1, kMatcapTexture = 2 };

class Matcap : public vornShader {
public:
    Matcap() = default;
    ~Matcap() override = default;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // Where the MatCap image is looked up for a view direction D, the camera's up vector U and
    // the normal N: ((R.N + 1) / 2, (U.N + 1) / 2) with R = D x U normalised.
    static void sphereCoordinates(const vornVector& D, const vornVector& U, const vornVector& N, float& s,
                                  float& t);
    // The result for a MatCap colour m and a tint (four channels each).
    vornColor finish(const vornColor_rgba& m, const vornColor_rgba& tint) const;

    const char* matcap = nullptr;
    const char* texture = nullptr;
    int32_t mode = kMatcapVertexColor;
    int32_t apply_matcap = 1;
    float brightness = 1.0f;
    float contrast = 1.0f;

    float contrastExponent = 2.0f;
    int32_t reserved = 0;  // keeps the GPU block's last word defined
    ImageLookup lookup;
    vornImage* matcapImage = nullptr;
    vornImage* textureImage = nullptr;
    vornScene* scene = nullptr;  // where the images came from

private:
    void release();
};

extern const vornParameter_info kMatcapParameters[];
const vornInstaller* matcapInstaller();
void registerMatcap(vornScene* scene);

}  // namespace vorn::tex
