/*
 * Implements four noise-based textures that follow one path. init records whether inputs are
 * linked and builds a projector from the scaled texture matrix; evaluate and bump then gather the
 * per-hit inputs, carry the hit into texture space and run the class's pattern there. Without a
 * projector the result is a flat colour and a zero bump. Granite, marble and noise get their bump
 * by sampling their value function at shifted points, while leather applies its cell weights to
 * vectors. For the GPU each class packs stored fields and the same scaled matrix into a block.
 */
#include "patterns/solid_noise.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/noise.h"
#include "vorn/ray.h"

namespace vorn::tex {

namespace {

// These two helpers are constexpr so that the parameter tables can be too. A single number goes in
// the first of the four slots, and the rest stay zero.
constexpr vornParameter_value rgb(double r, double g, double b) {
    return {{r, g, b, 0.0}, nullptr, nullptr};
}
constexpr vornParameter_value num(double v) {
    return {{v, 0.0, 0.0, 0.0}, nullptr, nullptr};
}

// In the tables below, the entries marked varying are exactly those that the inputs methods look
// up per hit. The scale, texture space and matrix go into the projector at init, so they cannot
// change from hit to hit.
const char* const kColorHint = "-nobump--varying-:";
const char* const kBumpHint = "-spin,-0.5,0.5,0.01--bump--varying-:height multiplier";

// Extrapolates when t is outside [0, 1], which is why Leather and Noise pass t through clamp01
// first.
vornColor blend(const vornColor& a, const vornColor& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// t clamped to [0, 1]; NaN gives 0.
float clamp01(float t) {
    // The negated test is deliberate: NaN fails every ordered comparison, so t <= 0.0f would let
    // it through to the next line.
    if (!(t > 0.0f)) return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

vornVectorf moved(const vornVectorf& p, int axis) {
    vornVectorf q = p;
    // The factor of 10 that callers give differenceBump is 1 / 0.1, so it has to change with this
    // step.
    q[axis] += 0.1f;
    return q;
}

// The finite-difference bump of a pattern f at p, times factor.
template <class F>
vornVectorf differenceBump(const vornVectorf& p, float factor, F f) {
    // The pattern runs four times per bump, and v0 is shared by the three axes. With v0 = 0.30, a
    // value of 0.34 one step along x and a factor of 1, the x component is 0.04.
    const float v0 = f(p);
    return {(f(moved(p, 0)) - v0) * factor, (f(moved(p, 1)) - v0) * factor, (f(moved(p, 2)) - v0) * factor};
}

// Only an instance the core made can have links; a texture without them reads its fields.
bool hasLinkedInputs(const vornShader* self) {
    // The order matters: the subshader count is asked for only once self is known to be a shader
    // of the core.
    return vorn_is_shader(self) && vorn_get_num_subshaders(self) > 0;
}

// Lets init run again without an exit in between: the old projector is released here instead of
// leaking. If creation yields null, the slot becomes null and evaluate falls back to the flat
// colour.
void replaceProjector(ObjectCache*& slot, int type, const vornScene* scene, const vornMatrix& m) {
    ObjectCache* fresh = TextureMapping::createProjector(type, scene, m);
    ObjectCache::destroy(slot);
    slot = fresh;
}

void dropProjector(ObjectCache*& slot) {
    ObjectCache::destroy(slot);
    // Both exit and the destructor come through here, so the slot must not keep the destroyed
    // pointer for the second call.
    slot = nullptr;
}

// A kind-5 GPU form: a vorn_malloc block of `size` bytes filled by the caller.
void* gpuForm(vornGPU_shader* out, const GpuProgram& program, size_t size) {
    if (!out) return nullptr;
    void* block = vorn_malloc(size);
    if (!block) return nullptr;
    // Zeroing gives the gaps that callers leave between fields a defined value. out is first
    // written after this point, so a failed allocation leaves it untouched and the caller returns
    // 0.
    std::memset(block, 0, size);
    out->program = program.data;
    out->program_length = program.inflated_length;
    out->parameters = block;
    out->parameters_size = static_cast<uint32_t>(size);
    out->kind = VORN_GPU_BLOCK_COPY;
    return block;
}

}  // namespace

vornMatrix textureMatrix(const vornMatrix& transform, float scale, float factor) {
    vornMatrix m = transform;
    // A smaller scale gives a larger multiplier and so a finer pattern: granite's default gives 4
    // / 0.4 = 10. Zero, negative and NaN scales fail the test and leave the transform at its own
    // size, which also avoids a division by zero.
    m.scale(scale > 0.0f ? static_cast<double>(factor) / scale : 1.0);
    return m;
}

void gpuMatrix(const vornMatrix& transform, float scale, float factor, float* out) {
    // Goes through textureMatrix so that the GPU gets the mapping init gives the projector. That
    // holds only while both calls of a class pass the same factor: 1000 for leather, 4 for the
    // others.
    vornMatrix m = textureMatrix(transform, scale, factor);
    m.transpose();
    m.copy_to_array(out);
}

// ---- granite --------------------------------------------------------------------------------

extern constexpr vornParameter_info kGraniteParameters[] = {
    {VORN_TYPE_COLOR, "color", kColorHint, rgb(0.4, 0.2, 0.05)},
    {VORN_TYPE_FLOAT, "bump_height", kBumpHint, num(0.1)},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_FLOAT, "scale", "-unit/meter-", num(0.4)},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
// These indices are also the literal numbers passed to varying in the inputs methods. After
// inserting or moving a table entry, renumber both.
VORN_STATIC_ASSERT_PARAMETER(kGraniteParameters, 0, Granite, color)
VORN_STATIC_ASSERT_PARAMETER(kGraniteParameters, 1, Granite, bump_height)
VORN_STATIC_ASSERT_PARAMETER(kGraniteParameters, 2, Granite, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kGraniteParameters, 3, Granite, scale)
VORN_STATIC_ASSERT_PARAMETER(kGraniteParameters, 4, Granite, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kGraniteParameters, 5, Granite, sync)

Granite::Granite() : color(0.4f, 0.2f, 0.05f), bump_height(0.1f), texture_space(0), scale(0.4f), sync(0) {
    transform_obj_to_uv.make_identity();
}
Granite::~Granite() {
    dropProjector(projector);
}
int Granite::init(vornRay& ray) {
    // Decided once here, so that an unlinked texture skips the parameter lookups on every hit.
    // Until init has run, linked is false and the stored fields are used.
    linked = hasLinkedInputs(this);
    replaceProjector(projector, texture_space, ray.scene, textureMatrix(transform_obj_to_uv, scale, 4.0f));
    return 1;
}
void Granite::exit(vornRay*) {
    dropProjector(projector);
}
float Granite::value(const vornVectorf& p) const {
    float sum = 0.0f, weight = 1.0f, freq = 1.0f;
    for (int k = 0; k < 6; ++k) {
        // Six octaves with weights 1 down to 1/32 and frequencies 1 up to 32. The weights add up
        // to 1.96875, so where the noise is 0 throughout, the result is 0.2 * 1.96875 = 0.39375.
        // The sum is not clamped, and colorAt can therefore go above the input colour.
        sum += weight * std::fabs(0.2f - vorn_noise(scaled(p, freq)));
        weight *= 0.5f;
        freq *= 2.0f;
    }
    return sum;
}
Granite::Inputs Granite::inputs(vornRay& ray) const {
    if (!linked) return stored();
    return {varying(this, 0, color, ray), varying(this, 1, bump_height, ray)};
}
vornColor Granite::colorAt(const vornVectorf& p, const Inputs& in) const {
    return in.color * value(p);
}
vornVectorf Granite::bumpAt(const vornVectorf& p, const Inputs& in) const {
    // The minus sign reverses the slope, so granite's bump points towards falling values, opposite
    // to marble and noise for the same bump_height.
    return differenceBump(p, -10.0f * in.bump_height, [this](const vornVectorf& q) { return value(q); });
}
int Granite::evaluate(vornColor& out, vornRay& ray) {
    const Inputs in = inputs(ray);
    // The inputs are read before the projector test because the fallback needs the colour too. It
    // is the plain colour, not multiplied by the pattern.
    out = projector ? colorAt(projector->objectPoint(ray), in) : in.color;
    return 1;
}
int Granite::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? bumpAt(projector->objectPoint(ray), inputs(ray)) : vornVectorf{};
    return 1;
}
int Granite::gpu_program(vornGPU_shader* out, const vornScene&) {
    auto* b = static_cast<unsigned char*>(gpuForm(out, gpuProgram(GpuTexture::granite), 84));
    if (!b) return 0;
    // The block holds the stored fields, not values from linked shaders. scale has no slot of its
    // own because it is already part of the matrix, which fills bytes 20 to 83.
    std::memcpy(b, &color, 12);
    std::memcpy(b + 12, &bump_height, 4);
    std::memcpy(b + 16, &texture_space, 4);
    gpuMatrix(transform_obj_to_uv, scale, 4.0f, reinterpret_cast<float*>(b + 20));
    return 1;
}

// ---- leather --------------------------------------------------------------------------------

extern constexpr vornParameter_info kLeatherParameters[] = {
    {VORN_TYPE_COLOR, "color1", kColorHint, rgb(0.1, 0.1, 0.1)},
    {VORN_TYPE_COLOR, "color2", kColorHint, rgb(0.14, 0.14, 0.14)},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,10,5--unit/meter--limits,0,100000-:scale of texture", num(0.45)},
    {VORN_TYPE_FLOAT, "bump_height", kBumpHint, num(0.1)},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kLeatherParameters, 0, Leather, color1)
VORN_STATIC_ASSERT_PARAMETER(kLeatherParameters, 1, Leather, color2)
VORN_STATIC_ASSERT_PARAMETER(kLeatherParameters, 2, Leather, scale)
VORN_STATIC_ASSERT_PARAMETER(kLeatherParameters, 3, Leather, bump_height)
VORN_STATIC_ASSERT_PARAMETER(kLeatherParameters, 4, Leather, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kLeatherParameters, 5, Leather, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kLeatherParameters, 6, Leather, sync)

Leather::Leather()
    : color1(0.1f, 0.1f, 0.1f),
      color2(0.14f, 0.14f, 0.14f),
      scale(0.45f),
      bump_height(0.1f),
      texture_space(0),
      sync(0) {
    transform_obj_to_uv.make_identity();
}
Leather::~Leather() {
    dropProjector(projector);
}
int Leather::init(vornRay& ray) {
    linked = hasLinkedInputs(this);
    replaceProjector(projector, texture_space, ray.scene, textureMatrix(transform_obj_to_uv, scale, 1000.0f));
    return 1;
}
void Leather::exit(vornRay*) {
    dropProjector(projector);
}
Leather::Inputs Leather::inputs(vornRay& ray) const {
    if (!linked) return stored();
    // bump_height is index 3 because scale sits at 2 in the table and is not read per hit.
    return {varying(this, 0, color1, ray), varying(this, 1, color2, ray), varying(this, 3, bump_height, ray)};
}
vornColor Leather::colorAt(const vornVectorf& p, const Inputs& in) const {
    float F[3] = {0.0f, 0.0f, 0.0f};
    vornVectorf V[3];
    uint32_t ids[3];
    vorn_cellular(p, 3, F, V, ids);
    // Distances of 0.5, 0.8 and 1.0 give 0.5 - 0.16 - 0.2 = 0.14, which is 14 percent of the way
    // from color1 to color2. The value can be negative, and colorFor then clamps it to color1.
    return colorFor(F[0] - 0.2f * F[1] - 0.2f * F[2], in);
}
vornColor Leather::colorFor(float t, const Inputs& in) {
    return blend(in.color1, in.color2, clamp01(t));
}
vornVectorf Leather::bumpAt(const vornVectorf& p, const Inputs& in) const {
    float F[3] = {0.0f, 0.0f, 0.0f};
    vornVectorf V[3];
    uint32_t ids[3];
    vorn_cellular(p, 3, F, V, ids);
    // Uses the same weights as colorAt (1, -0.2, -0.2), on the feature vectors instead of the
    // distances, so change them in both places. One cellular lookup is enough, and with no 0.1
    // step to divide out there is no factor of 10.
    return scaled(difference(V[0], sum(scaled(V[1], 0.2f), scaled(V[2], 0.2f))), in.bump_height);
}
int Leather::evaluate(vornColor& out, vornRay& ray) {
    const Inputs in = inputs(ray);
    out = projector ? colorAt(projector->objectPoint(ray), in) : in.color1;
    return 1;
}
int Leather::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? bumpAt(projector->objectPoint(ray), inputs(ray)) : vornVectorf{};
    return 1;
}
int Leather::gpu_program(vornGPU_shader* out, const vornScene&) {
    auto* b = static_cast<unsigned char*>(gpuForm(out, gpuProgram(GpuTexture::leather), 100));
    if (!b) return 0;
    std::memcpy(b, &color1, 12);
    std::memcpy(b + 12, &color2, 12);
    // Unlike granite's block, this one carries scale as well as the matrix it is already folded
    // into. The matrix fills bytes 36 to 99.
    std::memcpy(b + 24, &scale, 4);
    std::memcpy(b + 28, &bump_height, 4);
    std::memcpy(b + 32, &texture_space, 4);
    gpuMatrix(transform_obj_to_uv, scale, 1000.0f, reinterpret_cast<float*>(b + 36));
    return 1;
}

// ---- marble ---------------------------------------------------------------------------------

extern constexpr vornParameter_info kMarbleParameters[] = {
    {VORN_TYPE_COLOR, "color1", kColorHint, rgb(0.7, 0.7, 0.7)},
    {VORN_TYPE_COLOR, "color2", kColorHint, rgb(0.2, 0.1, 0.1)},
    {VORN_TYPE_FLOAT, "vein_thickness", "-spin,0,5,0.1--varying-:", num(1.0)},
    {VORN_TYPE_FLOAT, "vein_noise", "-spin,0,5,0.1--varying-:", num(1.0)},
    {VORN_TYPE_FLOAT, "vein_noise_scale", "-spin,0,5,0.1--varying-:", num(0.5)},
    {VORN_TYPE_FLOAT, "scale", "-spin,0,5,0.1--unit/meter-:", num(0.2)},
    {VORN_TYPE_FLOAT, "bump_height", kBumpHint, num(0.1)},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 0, Marble, color1)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 1, Marble, color2)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 2, Marble, vein_thickness)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 3, Marble, vein_noise)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 4, Marble, vein_noise_scale)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 5, Marble, scale)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 6, Marble, bump_height)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 7, Marble, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 8, Marble, sync)
VORN_STATIC_ASSERT_PARAMETER(kMarbleParameters, 9, Marble, transform_obj_to_uv)
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static_assert(
    offsetof(Marble, veinPower) - offsetof(Marble, color1) == 184, "marble's GPU copy ends at veinPower");
_Pragma("GCC diagnostic pop")

    Marble::Marble()
    : color1(0.7f, 0.7f, 0.7f),
      color2(0.2f, 0.1f, 0.1f),
      vein_thickness(1.0f),
      vein_noise(1.0f),
      vein_noise_scale(0.5f),
      scale(0.2f),
      bump_height(0.1f),
      texture_space(0),
      sync(0) {
    transform_obj_to_uv.make_identity();
}
Marble::~Marble() {
    dropProjector(projector);
}
int Marble::init(vornRay& ray) {
    linked = hasLinkedInputs(this);
    // stored and gpu_program read veinPower, not vein_thickness, so a new thickness takes effect
    // only after this line has run again.
    veinPower = veinPowerOf(vein_thickness);
    replaceProjector(projector, texture_space, ray.scene, textureMatrix(transform_obj_to_uv, scale, 4.0f));
    return 1;
}
void Marble::exit(vornRay*) {
    dropProjector(projector);
}
float Marble::veinPowerOf(float thickness) {
    // A thickness of 1 gives a power of about 2, matching the member's initial value. The small
    // term keeps a thickness of 0 from dividing by zero; the power is then about 1e10, and value
    // is practically 0 except where the wave peaks.
    return static_cast<float>(1.0 / (0.5 * thickness + 1e-10));
}
Marble::Inputs Marble::inputs(vornRay& ray) const {
    Inputs in = stored();
    if (!linked) return in;
    in.color1 = varying(this, 0, color1, ray);
    in.color2 = varying(this, 1, color2, ray);
    float thickness = vein_thickness;
    // Calls the core directly because it needs to know whether a value was supplied: the power is
    // recomputed only then, and otherwise the one from init stays.
    if (vorn_shader_parameter_varying(this, 2, ray, &thickness)) in.veinPower = veinPowerOf(thickness);
    in.vein_noise = varying(this, 3, vein_noise, ray);
    in.vein_noise_scale = varying(this, 4, vein_noise_scale, ray);
    in.bump_height = varying(this, 6, bump_height, ray);
    return in;
}
float Marble::value(const vornVectorf& q, const Inputs& in) {
    // The y coordinate makes bands that repeat every unit along y, and the turbulence bends them.
    // The added 1e-5 keeps a noise scale of 0 from reaching the turbulence as 0.
    const float t = vorn_turbulence(q, in.vein_noise_scale + 1e-5f) * in.vein_noise + q.y;
    const float f = t - std::floor(t);
    // Folds the fraction into a triangle wave that is 0 at whole numbers and 1 halfway. For t =
    // 3.2, f is 0.2 and b is 0.4, and a power of 2 then gives 0.16.
    const float b = f < 0.5f ? 2.0f * f : 2.0f - 2.0f * f;
    // Written as a negation so that NaN, which an infinite t also produces through f, returns 0
    // instead of reaching pow.
    if (!(b >= 0.0f)) return 0.0f;
    if (b > 1.0f) return 1.0f;
    return std::pow(b, in.veinPower);
}
vornColor Marble::colorAt(const vornVectorf& p, const Inputs& in) const {
    return blend(in.color1, in.color2, value(p, in));
}
vornVectorf Marble::bumpAt(const vornVectorf& p, const Inputs& in) const {
    return differenceBump(p, 10.0f * in.bump_height, [&in](const vornVectorf& q) { return value(q, in); });
}
int Marble::evaluate(vornColor& out, vornRay& ray) {
    const Inputs in = inputs(ray);
    out = projector ? colorAt(projector->objectPoint(ray), in) : in.color1;
    return 1;
}
int Marble::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? bumpAt(projector->objectPoint(ray), inputs(ray)) : vornVectorf{};
    return 1;
}
int Marble::gpu_program(vornGPU_shader* out, const vornScene&) {
    auto* b = static_cast<unsigned char*>(gpuForm(out, gpuProgram(GpuTexture::marble), 256));
    if (!b) return 0;
    // Copies color1 through veinPower in one piece: the offset of 184 asserted above plus 4 bytes
    // for the float. Bytes 188 to 191 stay zero, and the matrix starts at 192. Members in this
    // range cannot move without changing the block, and init has to run first so that veinPower is
    // current.
    std::memcpy(b, &color1, 188);
    gpuMatrix(transform_obj_to_uv, scale, 4.0f, reinterpret_cast<float*>(b + 192));
    return 1;
}

// ---- noise ----------------------------------------------------------------------------------

extern constexpr vornParameter_info kNoiseParameters[] = {
    {VORN_TYPE_COLOR, "color1", kColorHint, rgb(0.0, 0.0, 0.0)},
    {VORN_TYPE_COLOR, "color2", kColorHint, rgb(1.0, 1.0, 1.0)},
    {VORN_TYPE_FLOAT, "scale", "-unit/meter-:scale of texture", num(0.01)},
    {VORN_TYPE_FLOAT, "magnitude", "-nobump--varying-:magnitude of noise", num(1.0)},
    {VORN_TYPE_FLOAT, "bump_height", kBumpHint, num(0.1)},
    {VORN_TYPE_INT, "texture_space", ""},
    {VORN_TYPE_MATRIX, "transform_obj_to_uv", "transformation matrix"},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 0, Noise, color1)
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 1, Noise, color2)
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 2, Noise, scale)
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 3, Noise, magnitude)
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 4, Noise, bump_height)
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 5, Noise, texture_space)
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 6, Noise, transform_obj_to_uv)
VORN_STATIC_ASSERT_PARAMETER(kNoiseParameters, 7, Noise, sync)

Noise::Noise()
    : color1(0.0f, 0.0f, 0.0f),
      color2(1.0f, 1.0f, 1.0f),
      scale(0.01f),
      magnitude(1.0f),
      bump_height(0.1f),
      texture_space(0),
      sync(0) {
    transform_obj_to_uv.make_identity();
}
Noise::~Noise() {
    dropProjector(projector);
}
int Noise::init(vornRay& ray) {
    linked = hasLinkedInputs(this);
    replaceProjector(projector, texture_space, ray.scene, textureMatrix(transform_obj_to_uv, scale, 4.0f));
    return 1;
}
void Noise::exit(vornRay*) {
    dropProjector(projector);
}
Noise::Inputs Noise::inputs(vornRay& ray) const {
    if (!linked) return stored();
    return {varying(this, 0, color1, ray), varying(this, 1, color2, ray), varying(this, 3, magnitude, ray),
            varying(this, 4, bump_height, ray)};
}
float Noise::value(const vornVectorf& q, const Inputs& in) {
    // Maps noise from [-1, 1] to [0, 1] before the magnitude applies: noise of 0.2 gives 0.6 at
    // magnitude 1 and 1.2 at magnitude 2.
    return in.magnitude * (vorn_noise(q) + 1.0f) * 0.5f;
}
vornColor Noise::colorAt(const vornVectorf& p, const Inputs& in) const {
    // Only the colour is clamped. bumpAt differences the raw value, so the relief goes on where a
    // high magnitude has already saturated the colour at color2.
    return blend(in.color1, in.color2, clamp01(value(p, in)));
}
vornVectorf Noise::bumpAt(const vornVectorf& p, const Inputs& in) const {
    return differenceBump(p, 10.0f * in.bump_height, [&in](const vornVectorf& q) { return value(q, in); });
}
int Noise::evaluate(vornColor& out, vornRay& ray) {
    const Inputs in = inputs(ray);
    out = projector ? colorAt(projector->objectPoint(ray), in) : in.color1;
    return 1;
}
int Noise::bump(vornVectorf& out, vornRay& ray) {
    out = projector ? bumpAt(projector->objectPoint(ray), inputs(ray)) : vornVectorf{};
    return 1;
}
int Noise::gpu_program(vornGPU_shader* out, const vornScene&) {
    auto* b = static_cast<unsigned char*>(gpuForm(out, gpuProgram(GpuTexture::noise), 240));
    if (!b) return 0;
    // The 172 bytes run from color1 through sync, so the order of these members is the block's
    // layout. Bytes 172 to 175 stay zero, and the matrix fills 176 to 239.
    std::memcpy(b, &color1, 172);
    gpuMatrix(transform_obj_to_uv, scale, 4.0f, reinterpret_cast<float*>(b + 176));
    return 1;
}

// ---- installers -----------------------------------------------------------------------------

const vornInstaller* graniteInstaller() {
    // Built on the first call and kept until the program ends, so the pointer stays valid after
    // registration and repeated calls return the same object.
    static const TextureInstaller<Granite> installer(kGraniteParameters);
    return &installer;
}
const vornInstaller* leatherInstaller() {
    static const TextureInstaller<Leather> installer(kLeatherParameters);
    return &installer;
}
const vornInstaller* marbleInstaller() {
    static const TextureInstaller<Marble> installer(kMarbleParameters);
    return &installer;
}
const vornInstaller* noiseInstaller() {
    static const TextureInstaller<Noise> installer(kNoiseParameters);
    return &installer;
}

void registerGranite(vornScene* scene) {
    // Both names get the same installer, so they create one and the same texture type.
    vorn_register_shader(scene, "vorn_granite", graniteInstaller());
    vorn_register_shader(scene, "granite", graniteInstaller());
}
void registerLeatherTex(vornScene* scene) {
    vorn_register_shader(scene, "vorn_leather_tex", leatherInstaller());
}
void registerMarble(vornScene* scene) {
    vorn_register_shader(scene, "vorn_marble", marbleInstaller());
    vorn_register_shader(scene, "marble", marbleInstaller());
}
void registerNoise(vornScene* scene) {
    vorn_register_shader(scene, "vorn_noise", noiseInstaller());
    vorn_register_shader(scene, "noise", noiseInstaller());
}

}  // namespace vorn::tex
