/*
 * Darkens a hit by the weighted share of short random rays that meet geometry within a radius.
 * init clamps the sample count and derives the falloff scale, the lobe exponent, the scene radius
 * and the memo offset, which evaluate reads. evaluate starts from the unoccluded colour, so every
 * early exit already has an answer, then asks samplingAxis and sampleCount where and how often to
 * shoot. The blended result goes into the thread's memo, where a repeated request for the same hit
 * finds it.
 */
#include "raycast/occlusion.h"

#include <cmath>
#include <cstddef>

#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/instance_space.h"
#include "mapping/scene_units.h"
#include "mapping/shared.h"
#include "raycast/texture_rays.h"
#include "vorn/gpu.h"
#include "vorn/messages.h"
#include "vorn/ray.h"

namespace vorn::tex {

// evaluate looks up the colours and the two maps by their position here (0, 1, 3 and 5), so a
// reordered table needs those calls changed too.
extern constexpr vornParameter_info kOcclusionParameters[] = {
    {VORN_TYPE_COLOR, "occluded", "-varying--showsocket-", {{0.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_COLOR, "unoccluded", "-varying--showsocket-", {{1.0, 1.0, 1.0, 0.0}}},
    {VORN_TYPE_FLOAT,
     "radius",
     "-limits,0,inf--unit/meter-:Amount of area affected by occluded color",
     {{0.25, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT,
     "radius_map",
     "-showsocket--varyingonly-:Radius multiplier map",
     {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "falloff", "-limits,0,inf-:Speed of transition between occluded and unoccluded areas"},
    {VORN_TYPE_FLOAT,
     "falloff_map",
     "-showsocket--varyingonly-:Falloff multiplier map",
     {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "normal",
     "-section,Bias--limits,-1,inf--spin,-1,1,0.1-:Force occlusion to narrow at contact edges"},
    {VORN_TYPE_FLOAT, "bias_x",
     "-spin,-1,1,0.01--limits,-1,1--section,Bias-:Force occlusion along the X axis"},
    {VORN_TYPE_FLOAT, "bias_y",
     "-spin,-1,1,0.01--limits,-1,1--section,Bias-:Force occlusion along the Y axis"},
    {VORN_TYPE_FLOAT, "bias_z",
     "-spin,-1,1,0.01--limits,-1,1--section,Bias-:Force occlusion along the Z axis"},
    {VORN_TYPE_INT, "samples", "-slider,0,10--section,Advanced-", {{8.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "sample_same_material_only",
     "-section,Advanced-:Ignore contact areas and edges of other geometry in scene"},
    {VORN_TYPE_BOOL, "inside", "-section,Advanced-:Invert calculation of surface normals"},
    {VORN_TYPE_BOOL,
     "fast",
     "-section,Advanced-:Ignore for Global Illumination calculations",
     {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kOcclusionParameters, 0, OcclusionTex, occluded)
VORN_STATIC_ASSERT_PARAMETER(kOcclusionParameters, 2, OcclusionTex, radius)
VORN_STATIC_ASSERT_PARAMETER(kOcclusionParameters, 3, OcclusionTex, radius_map)
VORN_STATIC_ASSERT_PARAMETER(kOcclusionParameters, 5, OcclusionTex, falloff_map)
VORN_STATIC_ASSERT_PARAMETER(kOcclusionParameters, 10, OcclusionTex, samples)
VORN_STATIC_ASSERT_PARAMETER(kOcclusionParameters, 14, OcclusionTex, sync)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(OcclusionTex, falloffScale) - offsetof(OcclusionTex, occluded) == 76);
// sceneRadius is the last member of the GPU block: offset 84 plus 4 bytes gives the 88 that
// gpu_program reports. memoOffset must stay behind it.
static_assert(offsetof(OcclusionTex, sceneRadius) - offsetof(OcclusionTex, occluded) == 84);
#pragma GCC diagnostic pop

namespace {
// One share for all nodes of this kind, built on first use; its mutex guards their joins.
TextureRayMemoShare& memoShare() {
    static TextureRayMemoShare share("occlusion_cache");
    return share;
}
}  // namespace

// lobeExponent 0.5 is what init computes for a normal of 0. sceneRadius stays 0 until init, and
// with it evaluate casts no rays.
OcclusionTex::OcclusionTex()
    : occluded(0.0f, 0.0f, 0.0f),
      unoccluded(1.0f, 1.0f, 1.0f),
      radius(0.25f),
      radius_map(1.0f),
      falloff(0.0f),
      falloff_map(1.0f),
      normal(0.0f),
      bias_x(0.0f),
      bias_y(0.0f),
      bias_z(0.0f),
      samples(8),
      sample_same_material_only(0),
      inside(0),
      fast(1),
      sync(0),
      falloffScale(0.0f),
      lobeExponent(0.5f),
      sceneRadius(0.0f),
      memoOffset(0) {}

int OcclusionTex::init(vornRay& ray) {
    // evaluate divides by the ray count, so at least one sample must remain.
    if (samples < 1) samples = 1;
    if (samples > kOcclusionSampleLimit) {
        vorn_warning("%s %d: samples %d lowered to %d\n", vorn_shader_name(this), vorn_shader_id(this),
                     samples, kOcclusionSampleLimit);
        samples = kOcclusionSampleLimit;
    }
    falloffScale = falloff * 10.0f;
    // Maps the narrowing to the power e of a cos^e lobe, drawn in evaluate as cosTheta =
    // u^(1/(e+1)). normal 0 gives e = 1 and exponent 1/2, the cosine-weighted lobe; normal 1 gives
    // exponent 1/3, which pulls rays towards the axis; normal -1 is held at e = 0.01, nearly
    // uniform over the hemisphere.
    float e = normal + 1.0f;
    if (e < 0.01f) e = 0.01f;
    // An infinite (or undefined) narrowing keeps the cosine-weighted lobe.
    lobeExponent = std::isfinite(e) ? 1.0f / (e + 1.0f) : 0.5f;
    sceneRadius = sceneUnitScale(radius, ray);
    memoOffset = memoShare().join(ray);
    return 1;
}

void OcclusionTex::exit(vornRay*) {
    memoOffset = 0;
}

// In fast mode the count follows the ray's importance: 8 samples at importance 0.1 give 3.92,
// rounded up to 4, while importance 1 gives 39.2 and is capped at 8.
int OcclusionTex::sampleCount(const vornRay& ray) const {
    if (!fast) return samples;
    const float x = static_cast<float>(samples) * usableImportance(ray.importance) * 4.9f;
    // Compared as a double before the cast, so a huge or infinite importance meets the cap and
    // never overflows an int.
    const double n = std::ceil(static_cast<double>(x));
    if (n < 2.0) return 2;
    return n < samples ? static_cast<int>(n) : samples;
}

// evaluate calls this after entering instance space, so the bias axes are those of that space. A
// normal of (0, 0, 1) with bias_x 1 tilts the axis by 45 degrees.
vornVector OcclusionTex::samplingAxis(const vornRay& ray) const {
    vornVector a = ray.normal + vornVector(bias_x, bias_y, bias_z);
    // A bias that cancels the normal leaves the normal.
    if (!(a.normalize() > 0.0)) return ray.normal;
    return a;
}

int OcclusionTex::evaluate(vornColor& out, vornRay& ray) {
    // Evaluated before anything else because the early returns below hand it out as it is;
    // memoRecall overwrites it only when it succeeds.
    out = varying(this, 1, unoccluded, ray);
    if (textureRaysOff(ray)) return 1;
    if (memoRecall(ray, memoOffset, this, out)) return 1;
    // In fast mode rays beyond the first level get the unoccluded colour without casting anything.
    if (fast && ray.depth > 0) return 1;

    SavedRay saved;
    enterInstanceSpace(saved, ray);
    // The sign of the map is dropped, so -0.5 and 0.5 both halve the radius.
    const double R = std::fabs(static_cast<double>(varying(this, 3, radius_map, ray))) * sceneRadius;
    // Catches NaN as well as 0. The ray is already in instance space here, so this exit has to
    // restore it too.
    if (!(R > 0.0)) {
        restoreRay(saved, ray);
        return 1;
    }
    const vornVector a = samplingAxis(ray);
    vornVector t1, t2;
    tangentFrame(a, t1, t2);
    // The map is evaluated only if a falloff is set, since the loop ignores it otherwise.
    const float falloffMap = falloff > 0.0f ? varying(this, 5, falloff_map, ray) : 1.0f;

    const int n = sampleCount(ray);
    const float w = 1.0f / static_cast<float>(n);
    float sum = 0.0f;
    {
        // The scope releases the child ray before the shading ray is restored. Without a child the
        // sum stays 0 and the hit counts as unoccluded.
        ChildRay child(ray, 0);
        for (int i = 0; child && i < n; ++i) {
            vornRay& c = *child.get();
            c.reset();
            c.max_distance = R;
            // Starts the ray just off its origin, so that it does not meet the surface it leaves
            // from.
            c.min_distance = 1e-5f;
            c.origin = ray.hit_point;
            const float u1 = ray.uniform(), u2 = ray.uniform();
            const float phi = kTwoPi * u1;
            const float cosTheta = std::pow(u2, lobeExponent);
            const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
            vornVector d = t1 * (std::cos(phi) * sinTheta) + t2 * (std::sin(phi) * sinTheta) + a * cosTheta;
            // Flipping the finished direction sends the same lobe to the other side of the
            // surface.
            c.direction = inside ? -d : d;
            if (!c.intersect()) continue;
            if (sample_same_material_only && c.hit_shader != ray.hit_shader) continue;
            // Without falloff a hit at any distance within the radius counts fully.
            if (falloff <= 0.0f) {
                sum += w;
            } else {
                // Distance as a fraction of the radius. With falloff 0.4 the scale is 4, so a hit
                // at half the radius with a map of 1 counts 1 / (0.25 * 4 + 1), half its weight.
                const float s = static_cast<float>(c.hit_distance / R);
                sum += w / (s * s * falloffScale * falloffMap + 1.0f);
            }
        }
    }
    restoreRay(saved, ray);
    // A full sum of n times 1/n may round past 1: only a sum that means nothing is refused.
    if (!std::isfinite(sum) || sum < 0.0f) return 1;
    if (sum > 1.0f) sum = 1.0f;
    // out still holds the unoccluded colour here. Four full hits out of eight give a sum of 0.5,
    // halfway to the occluded colour, which is evaluated on the restored ray.
    out = lerp3(sum, out, varying(this, 0, occluded, ray));
    memoStore(ray, memoOffset, this, out);
    return 1;
}

// Leaves the output vector untouched and answers 0, so a bump request costs no rays.
int OcclusionTex::bump(vornVectorf&, vornRay&) {
    return 0;
}

bool OcclusionTex::info(vornRay*, int query, void*) {
    return query == VORN_QUERY_CASTS_RAYS;
}

int OcclusionTex::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    const GpuProgram program = gpuProgram(GpuTexture::occlusion);
    out->program = program.data;
    out->program_length = program.inflated_length;
    // The block is read straight from this node's members, derived values included, so init has to
    // have filled them.
    out->parameters = &occluded;
    out->parameters_size = 88;
    out->kind = VORN_GPU_BLOCK_INSTANCE;
    return 1;
}

const vornInstaller* occlusionInstaller() {
    static const TextureInstaller<OcclusionTex> installer(kOcclusionParameters, VORN_TYPE_COLOR,
                                                          kTextureFlags, 0x600);
    return &installer;
}

void registerOcclusionTex(vornScene* scene) {
    vorn_register_shader(scene, "vorn_occlusion_tex", occlusionInstaller());
}

}  // namespace vorn::tex
