/*
 * Implements five small shader nodes whose arithmetic lives mostly in color_ops.h, so that CPU and
 * GPU compute from the same formulas. On a hit, evaluate or bump fetches the varying inputs, runs
 * the formula and writes the result; gpu_program instead copies a run of the node's data into a
 * new block. Two nodes derive constants in init that both paths read, so init has to run before
 * either of them and again after a parameter changes. The bump node also forwards init and exit to
 * the shaders it refers to.
 */
#include "utilities/color_utilities.h"

#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "utilities/color_ops.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace vorn::tex {

// Row order matters twice: evaluate passes the row number to varying, and the members stand in the
// same order for the GPU copy.
extern constexpr vornParameter_info kColorAdjustParameters[] = {
    {VORN_TYPE_COLOR_ALPHA, "color", "-color--varying--showsocket-"},
    {VORN_TYPE_COLOR, "colorize", "-varying--showsocket-"},
    {VORN_TYPE_FLOAT, "hue", "-varying--spin,0,1--limits,0,1-"},
    {VORN_TYPE_FLOAT, "saturation", "-varying--spin,0,1,0.01--limits,0,inf-"},
    {VORN_TYPE_FLOAT, "value", "-varying--spin,0,2,0.01--limits,0,inf--showsocket-"},
    {VORN_TYPE_FLOAT, "contrast", "-varying--spin,0,5,0.01--limits,0,inf--showsocket-"},
    {VORN_TYPE_NONE, "", ""},
};

extern constexpr vornParameter_info kColorInvertParameters[] = {
    {VORN_TYPE_COLOR_ALPHA, "source", "-color--varying--showsocket-"},
    {VORN_TYPE_NONE, "", ""},
};

// Only source varies per hit. The other values are fixed for the node, which is what lets init
// turn threshold and fuzziness into constants once.
extern constexpr vornParameter_info kColorDistanceParameters[] = {
    {VORN_TYPE_COLOR, "source", "-varyingonly--showsocket-:"},
    {VORN_TYPE_COLOR, "color_key", ":"},
    {VORN_TYPE_FLOAT, "threshold", "-spin,0,1,0.1--limits,0,1-:"},
    {VORN_TYPE_FLOAT, "fuzziness", "-spin,0,1,0.1--limits,0,1-:"},
    {VORN_TYPE_BOOL, "invert", ""},
    {VORN_TYPE_NONE, "", ""},
};

// There is no mode 5. The conversion takes 0 to 3 as channels and 6 as the mean, and treats every
// other number as luminance, so a stray value such as 5 or -1 also gives luminance.
extern constexpr vornParameter_info kConvertRgbaToFloatParameters[] = {
    {VORN_TYPE_COLOR_ALPHA, "input", "-varyingonly--showsocket-"},
    {VORN_TYPE_INT, "mode", "-combobox,Red;0,Green;1,Blue;2,Alpha;3,Luminance;4,Value;6-"},
    {VORN_TYPE_FLOAT, "input_from", "-spin,0,1,0.1-"},
    {VORN_TYPE_FLOAT, "input_to", "-spin,0,1,0.1-"},
    {VORN_TYPE_FLOAT, "output_from", "-spin,0,1,0.1-"},
    {VORN_TYPE_FLOAT, "output_to", "-spin,0,1,0.1-"},
    {VORN_TYPE_BOOL, "smooth", ""},
    {VORN_TYPE_NONE, "", ""},
};

extern constexpr vornParameter_info kBumpmapAddParameters[] = {
    {VORN_TYPE_SHADER_REF, "bump_1", "-showsocket--bumpshader-:"},
    {VORN_TYPE_SHADER_REF, "bump_2", "-showsocket--bumpshader-:"},
    {VORN_TYPE_FLOAT, "ratio", "-limits,0,1--showsocket--varying--bump-:Blending factor of bump maps."},
    {VORN_TYPE_FLOAT, "weight_1", "-varying--bump-:Multiply bump map 1 with this factor"},
    {VORN_TYPE_FLOAT, "weight_2", "-varying--bump-:Multiply bump map 2 with this factor"},
    {VORN_TYPE_NONE, "", ""},
};

// Each check names the last row that has a member behind it, so a row added or removed before it
// moves the index and should be caught here.
VORN_STATIC_ASSERT_PARAMETER(kColorAdjustParameters, 5, ColorAdjust, contrast)
VORN_STATIC_ASSERT_PARAMETER(kColorInvertParameters, 0, ColorInvert, source)
VORN_STATIC_ASSERT_PARAMETER(kColorDistanceParameters, 4, ColorDistance, invert)
VORN_STATIC_ASSERT_PARAMETER(kConvertRgbaToFloatParameters, 6, ConvertRgbaToFloat, smooth)
VORN_STATIC_ASSERT_PARAMETER(kBumpmapAddParameters, 4, BumpmapAdd, weight_2)

namespace {

// Writes 16 bytes through a vornColor reference, so the storage behind it must have room for an
// RGBA. That holds for nodes installed with VORN_TYPE_COLOR_ALPHA; the float node must not use
// this helper.
void writeRgba(vornColor& out, const float* rgba) {
    std::memcpy(static_cast<void*>(&out), rgba, 4 * sizeof(float));
}

// A new block holding `size` bytes of the node from `first` on, with the node's program.
int copyBlock(vornGPU_shader* out, const void* first, uint32_t size, GpuTexture which) {
    // A null output or a failed allocation returns 0 before any program is handed out.
    if (!out) return 0;
    void* b = vorn_malloc(size);
    if (!b) return 0;
    // The copy runs across neighbouring members, so `size` must equal their combined size and no
    // member may be inserted or moved without changing the block layout too.
    std::memcpy(b, first, size);
    return handOutBlock(out, which, b, size);
}

}  // namespace

// ---- vorn_color_adjust ----

vornColor_rgba ColorAdjust::adjust() const {
    float c[4] = {color.r, color.g, color.b, color.a}, z[3] = {colorize.r, colorize.g, colorize.b}, r[4];
    // With the other parameters at their defaults, hue 0.5 turns red (1, 0, 0) into cyan (0, 1,
    // 1): red has hue 0, saturation 1 and value 1, and the shifted hue 0.5 gives channels 0, 1 and
    // 1. Alpha passes through unchanged.
    ops::colorAdjust(c, z, hue, saturation, value, contrast, r);
    return {r[0], r[1], r[2], r[3]};
}

int ColorAdjust::evaluate(vornColor& out, vornRay& ray) {
    ColorAdjust at = *this;  // the per-hit values in a copy: the node is only read
    at.color = varying(this, 0, color, ray);
    at.colorize = varying(this, 1, colorize, ray);
    at.hue = varying(this, 2, hue, ray);
    at.saturation = varying(this, 3, saturation, ray);
    at.value = varying(this, 4, value, ray);
    at.contrast = varying(this, 5, contrast, ray);
    const vornColor_rgba c = at.adjust();
    const float r[4] = {c.r, c.g, c.b, c.a};
    writeRgba(out, r);
    return 1;
}

int ColorAdjust::bump(vornVectorf&, vornRay&) {
    return 0;
}

int ColorAdjust::gpu_program(vornGPU_shader* out, const vornScene&) {
    // 44 bytes are the RGBA (16), the tint (12) and four floats (16).
    return copyBlock(out, &color, 44, GpuTexture::color_adjust);
}

// ---- vorn_color_invert ----

int ColorInvert::evaluate(vornColor& out, vornRay& ray) {
    const vornColor_rgba s = varying(this, 0, source, ray);
    const float c[4] = {s.r, s.g, s.b, s.a};
    float r[4];
    // Colour is not clamped and alpha is kept: (0.2, 0.5, 1.5, 0.7) becomes (0.8, 0.5, -0.5, 0.7).
    ops::colorInvert(c, r);
    writeRgba(out, r);
    return 1;
}

int ColorInvert::bump(vornVectorf&, vornRay&) {
    return 0;
}

int ColorInvert::gpu_program(vornGPU_shader* out, const vornScene&) {
    return copyBlock(out, &source, 16, GpuTexture::color_invert);
}

// ---- vorn_color_distance ----

int ColorDistance::init(vornRay&) {
    constexpr float k = 0.57735026f;
    // Fuzziness below 1e-5, zero and negatives included, is treated as 1e-5, which avoids a
    // division by zero and gives a nearly hard edge.
    inverseFuzziness = fuzziness >= 1e-5f ? k / fuzziness : k * 100000.0f;
    // Limits the threshold to 1e-5 through 1; a NaN fails the first comparison and also ends up at
    // 1e-5.
    const float t = threshold >= 1e-5f ? (threshold < 1.0f ? threshold : 1.0f) : 1e-5f;
    thresholdDistance = k * t;
    return 1;
}

float ColorDistance::mask(const vornColor& s) const {
    const float a[3] = {s.r, s.g, s.b}, key[3] = {color_key.r, color_key.g, color_key.b};
    // With the default parameters, black against the red key has distance 1. The threshold
    // distance is about 0.144, so (1 - 0.144) * 0.577 is about 0.494 and the mask is about 0.506.
    return ops::colorDistance(a, key, thresholdDistance, inverseFuzziness, invert != 0);
}

int ColorDistance::evaluate(vornColor& out, vornRay& ray) {
    const float m = mask(varying(this, 0, source, ray));
    // The mask goes into alpha as well as colour, so a reader gets the same value from whichever
    // channel it picks.
    const float r[4] = {m, m, m, m};
    writeRgba(out, r);
    return 1;
}

int ColorDistance::bump(vornVectorf&, vornRay&) {
    return 0;
}

int ColorDistance::gpu_program(vornGPU_shader* out, const vornScene&) {
    // The 44 bytes run from source to thresholdDistance and so include the two values derived in
    // init.
    return copyBlock(out, &source, 44, GpuTexture::color_distance);
}

// ---- convert_rgba_to_float ----

int ConvertRgbaToFloat::init(vornRay&) {
    // Clears the stored constant, so a value set on the parameter itself does not survive init.
    input = {0.0f, 0.0f, 0.0f, 0.0f};
    // An empty or reversed input range falls back to a factor of 1 instead of dividing by zero or
    // a negative width.
    const float q = input_to - input_from > 0.0f ? 1.0f / (input_to - input_from) : 1.0f;
    // These two are read only when smooth is set, so they may keep old values otherwise.
    if (smooth) {
        smoothScale = q;
        outputRange = output_to - output_from;
    }
    remapSlope = (output_to - output_from) * q;
    // Places the line so that input_to maps to output_to. For input 0.25 to 0.75 and output 0 to
    // 10, q is 2, the slope 20 and the offset -5, so 0.5 maps to 5. If both input ends are equal,
    // the clamp leaves a single x and this linear path always returns output_to.
    remapOffset = output_to - remapSlope * input_to;
    return 1;
}

float ConvertRgbaToFloat::convert(const vornColor_rgba& c) const {
    const float v[4] = {c.r, c.g, c.b, c.a};
    return ops::convertRgbaToFloat(v, mode, input_from, input_to, output_from, smooth != 0, smoothScale,
                                   outputRange, remapSlope, remapOffset);
}

int ConvertRgbaToFloat::evaluate(vornColor& out, vornRay& ray) {
    const float x = convert(varying(this, 0, input, ray));
    // Only one float is written, matching VORN_TYPE_FLOAT in the installer; the rest of out is
    // left untouched.
    std::memcpy(static_cast<void*>(&out), &x, sizeof x);
    return 1;
}

int ConvertRgbaToFloat::bump(vornVectorf&, vornRay&) {
    return 0;
}

int ConvertRgbaToFloat::gpu_program(vornGPU_shader* out, const vornScene&) {
    // 56 bytes reach from input to remapOffset, so init must have filled the derived values first.
    return copyBlock(out, &input, 56, GpuTexture::convert_rgba_to_float);
}

// ---- vorn_bumpmap_add ----

int BumpmapAdd::init(vornRay& ray) {
    // Either reference may be empty. Each one set here is initialised through this node and
    // released again in exit.
    if (bump_1) vorn_call_init_shader(ray, bump_1);
    if (bump_2) vorn_call_init_shader(ray, bump_2);
    return 1;
}

void BumpmapAdd::exit(vornRay* ray) {
    // exit can be called without a ray, in which case the scene comes from the node itself.
    vornScene* scene = ray ? ray->scene : vorn_shader_scene(this);
    if (bump_1) vorn_call_exit_shader(scene, bump_1);
    if (bump_2) vorn_call_exit_shader(scene, bump_2);
}

int BumpmapAdd::evaluate(vornColor&, vornRay&) {
    return 1;  // a bump node has no colour
}

int BumpmapAdd::bump(vornVectorf& out, vornRay& ray) {
    // A missing shader counts as a zero vector, so with one input connected and the default ratio
    // 0.5 the result is half of that input's weighted vector.
    vornVectorf b1{0.0f, 0.0f, 0.0f}, b2{0.0f, 0.0f, 0.0f};
    if (bump_1) vorn_call_bump_shader(b1, ray, bump_1);
    if (bump_2) vorn_call_bump_shader(b2, ray, bump_2);
    // The ratio is held to 0 through 1, with NaN read as 0, but the weights are not limited and
    // may be negative or above 1.
    const float t = ops::clamp01(varying(this, 2, ratio, ray));
    const float w1 = varying(this, 3, weight_1, ray), w2 = varying(this, 4, weight_2, ray);
    // Weights are applied before the blend. With b1.x 0.2, w1 1, b2.x 0.6, w2 0.5 and t 0.25 this
    // is (0.3 - 0.2) * 0.25 + 0.2 = 0.225.
    out.x = (w2 * b2.x - w1 * b1.x) * t + w1 * b1.x;
    out.y = (w2 * b2.y - w1 * b1.y) * t + w1 * b1.y;
    out.z = (w2 * b2.z - w1 * b1.z) * t + w1 * b1.z;
    return 1;
}

int BumpmapAdd::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    unsigned char b[32] = {};
    // Ratio and the two weights take bytes 16 to 27, and the last four bytes remain zero. A local
    // array is enough because copyBlock copies it into its own allocation.
    std::memcpy(b + 16, &ratio, 12);  // the two bump slots stay zero: the back end fills them
    return copyBlock(out, b, 32, GpuTexture::bumpmap_add);
}

// ---- installers ----

const vornInstaller* colorAdjustInstaller() {
    // The static is built on the first call and lives until the program ends, so the returned
    // pointer stays valid and must not be freed. The other installer functions here work the same
    // way.
    static const TextureInstaller<ColorAdjust> installer(kColorAdjustParameters, VORN_TYPE_COLOR_ALPHA);
    return &installer;
}
const vornInstaller* colorInvertInstaller() {
    static const TextureInstaller<ColorInvert> installer(kColorInvertParameters, VORN_TYPE_COLOR_ALPHA);
    return &installer;
}
const vornInstaller* colorDistanceInstaller() {
    static const TextureInstaller<ColorDistance> installer(kColorDistanceParameters, VORN_TYPE_COLOR_ALPHA,
                                                           kTextureFlags, 0x600);
    return &installer;
}
const vornInstaller* convertRgbaToFloatInstaller() {
    static const TextureInstaller<ConvertRgbaToFloat> installer(kConvertRgbaToFloatParameters,
                                                                VORN_TYPE_FLOAT, kTextureFlags, 0x600);
    return &installer;
}
const vornInstaller* bumpmapAddInstaller() {
    // Unlike the colour nodes this one yields a vector, and it passes 0 where two others pass
    // kTextureFlags.
    static const TextureInstaller<BumpmapAdd> installer(kBumpmapAddParameters, VORN_TYPE_VECTOR, 0u, 0x600);
    return &installer;
}

void registerColorAdjust(vornScene* scene) {
    vorn_register_shader(scene, "vorn_color_adjust", colorAdjustInstaller());
}
void registerColorInvert(vornScene* scene) {
    vorn_register_shader(scene, "vorn_color_invert", colorInvertInstaller());
}
void registerColorDistance(vornScene* scene) {
    vorn_register_shader(scene, "vorn_color_distance", colorDistanceInstaller());
}
void registerConvertRgbaToFloat(vornScene* scene) {
    // This name lacks the "vorn_" prefix the other four carry; scenes look nodes up by the exact
    // string, so it has to stay as it is.
    vorn_register_shader(scene, "convert_rgba_to_float", convertRgbaToFloatInstaller());
}
void registerBumpmapAdd(vornScene* scene) {
    vorn_register_shader(scene, "vorn_bumpmap_add", bumpmapAddInstaller());
}

}  // namespace vorn::tex
