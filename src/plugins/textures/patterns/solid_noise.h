#pragma once
// Solid noise textures: granite, leather, marble and noise. Each carries the hit point into its
// own texture space through a per-object projector and colours it by a pattern of the core's
// noise; bump vectors come from finite differences of the same pattern (leather: from the
// cellular feature vectors).

#include <cstdint>

#include "mapping/texture_mapping.h"
#include "mapping/texture_space.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"

namespace vorn::tex {

// The texture matrix: transform_obj_to_uv scaled uniformly by factor / scale (1 when scale <= 0).
vornMatrix textureMatrix(const vornMatrix& transform, float scale, float factor);
// The texture matrix transposed, as sixteen floats (the GPU blocks' form).
void gpuMatrix(const vornMatrix& transform, float scale, float factor, float* out);

class Granite : public vornShader {
public:
    Granite();
    ~Granite() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The per-hit parameters: linked shaders' values at the hit or the stored fields.
    struct Inputs {
        vornColor color;
        float bump_height;
    };
    Inputs stored() const { return {color, bump_height}; }
    Inputs inputs(vornRay& ray) const;

    float value(const vornVectorf& p) const;  // the turbulence T
    vornColor colorAt(const vornVectorf& p) const { return colorAt(p, stored()); }
    vornVectorf bumpAt(const vornVectorf& p) const { return bumpAt(p, stored()); }
    vornColor colorAt(const vornVectorf& p, const Inputs& in) const;
    vornVectorf bumpAt(const vornVectorf& p, const Inputs& in) const;

    vornColor color;
    float bump_height;
    int32_t texture_space;
    float scale;
    vornMatrix transform_obj_to_uv;
    int32_t sync;
    ObjectCache* projector = nullptr;
    bool linked = false;  // some per-hit parameter takes its value from a shader (set by init)
};

class Leather : public vornShader {
public:
    Leather();
    ~Leather() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    struct Inputs {
        vornColor color1, color2;
        float bump_height;
    };
    Inputs stored() const { return {color1, color2, bump_height}; }
    Inputs inputs(vornRay& ray) const;

    vornColor colorAt(const vornVectorf& p) const { return colorAt(p, stored()); }
    vornVectorf bumpAt(const vornVectorf& p) const { return bumpAt(p, stored()); }
    vornColor colorAt(const vornVectorf& p, const Inputs& in) const;
    vornVectorf bumpAt(const vornVectorf& p, const Inputs& in) const;
    // The blend of the cell value t, clamped to [0, 1].
    vornColor colorFor(float t) const { return colorFor(t, stored()); }
    static vornColor colorFor(float t, const Inputs& in);

    vornColor color1;
    vornColor color2;
    float scale;
    float bump_height;
    int32_t texture_space;
    vornMatrix transform_obj_to_uv;
    int32_t sync;
    ObjectCache* projector = nullptr;
    bool linked = false;  // some per-hit parameter takes its value from a shader (set by init)
};

class Marble : public vornShader {
public:
    Marble();
    ~Marble() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    struct Inputs {
        vornColor color1, color2;
        float vein_noise, vein_noise_scale, bump_height;
        float veinPower;  // from vein_thickness
    };
    Inputs stored() const { return {color1, color2, vein_noise, vein_noise_scale, bump_height, veinPower}; }
    Inputs inputs(vornRay& ray) const;
    static float veinPowerOf(float thickness);

    float value(const vornVectorf& p) const { return value(p, stored()); }  // the vein function W
    vornColor colorAt(const vornVectorf& p) const { return colorAt(p, stored()); }
    vornVectorf bumpAt(const vornVectorf& p) const { return bumpAt(p, stored()); }
    static float value(const vornVectorf& p, const Inputs& in);
    vornColor colorAt(const vornVectorf& p, const Inputs& in) const;
    vornVectorf bumpAt(const vornVectorf& p, const Inputs& in) const;

    vornColor color1;
    vornColor color2;
    float vein_thickness;
    float vein_noise;
    float vein_noise_scale;
    float scale;
    float bump_height;
    int32_t texture_space;
    int32_t sync;
    vornMatrix transform_obj_to_uv;
    float veinPower = 2.0f;  // derived by init
    ObjectCache* projector = nullptr;
    bool linked = false;  // some per-hit parameter takes its value from a shader (set by init)
};

class Noise : public vornShader {
public:
    Noise();
    ~Noise() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    struct Inputs {
        vornColor color1, color2;
        float magnitude, bump_height;
    };
    Inputs stored() const { return {color1, color2, magnitude, bump_height}; }
    Inputs inputs(vornRay& ray) const;

    float value(const vornVectorf& p) const { return value(p, stored()); }  // V, unclamped
    vornColor colorAt(const vornVectorf& p) const { return colorAt(p, stored()); }
    vornVectorf bumpAt(const vornVectorf& p) const { return bumpAt(p, stored()); }
    static float value(const vornVectorf& p, const Inputs& in);
    vornColor colorAt(const vornVectorf& p, const Inputs& in) const;
    vornVectorf bumpAt(const vornVectorf& p, const Inputs& in) const;

    vornColor color1;
    vornColor color2;
    float scale;
    float magnitude;
    float bump_height;
    int32_t texture_space;
    vornMatrix transform_obj_to_uv;
    int32_t sync;
    ObjectCache* projector = nullptr;
    bool linked = false;  // some per-hit parameter takes its value from a shader (set by init)
};

extern const vornParameter_info kGraniteParameters[];
extern const vornParameter_info kLeatherParameters[];
extern const vornParameter_info kMarbleParameters[];
extern const vornParameter_info kNoiseParameters[];

const vornInstaller* graniteInstaller();
const vornInstaller* leatherInstaller();
const vornInstaller* marbleInstaller();
const vornInstaller* noiseInstaller();

void registerGranite(vornScene* scene);
void registerLeatherTex(vornScene* scene);
void registerMarble(vornScene* scene);
void registerNoise(vornScene* scene);

}  // namespace vorn::tex
