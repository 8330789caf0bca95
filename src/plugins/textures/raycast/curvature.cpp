/*
 * Colours a hit by how strongly the surface bends around it, measured by probing the nearby
 * geometry with rays. init derives the reciprocal cutoff, the working radius and the memo offset
 * that evaluate relies on. evaluate answers from the scene switch or the thread's memo if it can;
 * otherwise it fires child rays in instance space, adds up weighted offsets and normals, and
 * passes the sums to curvatureOfFit. shade turns that number into a colour and leaves it in the
 * memo for the next request at the same hit.
 */
#include "raycast/curvature.h"

#include <cmath>
#include <cstddef>

#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/instance_space.h"
#include "mapping/scene_units.h"
#include "mapping/shared.h"
#include "mapping/vector_math.h"
#include "raycast/texture_rays.h"
#include "vorn/gpu.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/tex_area.h"

namespace vorn::tex {

// Entry order matters beyond the user interface: shade asks for the colours by index 0 to 2 and
// the installer's update reaches the radius by index 4. The entry of type none closes the table.
extern constexpr vornParameter_info kCurvatureParameters[] = {
    {VORN_TYPE_COLOR, "negative_curvature", "-varying--showsocket--nobump-:", {{1.0, 0.3, 0.3, 0.0}}},
    {VORN_TYPE_COLOR, "zero_curvature", "-varying--showsocket--nobump-:", {{1.0, 1.0, 1.0, 0.0}}},
    {VORN_TYPE_COLOR, "positive_curvature", "-varying--showsocket--nobump-:", {{0.3, 0.3, 1.0, 0.0}}},
    {VORN_TYPE_FLOAT, "cutoff", "-limits,0,inf--spin,0,100,1-:", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "radius", "-limits,0,inf--spin,0,5,0.1--unit/meter-:", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_FLOAT, "radius_map", ""},
    {VORN_TYPE_INT, "samples", "-limits,1,1024--slider,1,16--adv-:", {{8.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "adaptive_radius", "-adv-", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "sample_same_material_only", "-adv-", {{1.0, 0.0, 0.0, 0.0}}},
    {VORN_TYPE_BOOL, "sync", ""},
    {VORN_TYPE_NONE, "", ""},
};
VORN_STATIC_ASSERT_PARAMETER(kCurvatureParameters, 0, Curvature, negative_curvature)
VORN_STATIC_ASSERT_PARAMETER(kCurvatureParameters, 4, Curvature, radius)
VORN_STATIC_ASSERT_PARAMETER(kCurvatureParameters, 5, Curvature, radius_map)
VORN_STATIC_ASSERT_PARAMETER(kCurvatureParameters, 6, Curvature, samples)
VORN_STATIC_ASSERT_PARAMETER(kCurvatureParameters, 9, Curvature, sync)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Curvature, sceneRadius) + 4 - offsetof(Curvature, negative_curvature) == 80);
#pragma GCC diagnostic pop

namespace {

constexpr int kRadiusIndex = 4;

// Built once on first use and shared by all Curvature nodes, so their joins go through one mutex.
// The repository name differs from the one occlusion uses, which keeps the two kinds from evicting
// each other's results.
TextureRayMemoShare& memoShare() {
    static TextureRayMemoShare share("curvature_cache");
    return share;
}

vornVectorf toFloat(const vornVector& v) {
    return vec::toFloat(v);
}

}  // namespace

// Fits the field u0 + U.x + t|x|^2 so that its gradient U + 2tx follows the sampled normals, then
// reads the curvature off its zero sphere. For exact samples of a sphere of radius 2 with outward
// normals, t is 0.25, U is the hit's normal, u0 is 0 and D is 1, so the result is 0.5, which is
// 1/radius. W starts at 1, so the division is defined even without samples.
float curvatureOfFit(const CurvatureSums& s) {
    using vec::dot;
    const float k = 1.0f / s.W;
    const vornVectorf m = scaled(s.Sd, k);
    // Weighted variance of the offsets. It is 0 when the hit is the only sample, and rounding may
    // push it below 0; both cases take t = 0, a plane, and so give curvature 0.
    const float v = k * s.Sdd - dot(m, m);
    const vornVectorf kn = scaled(s.Sn, k);
    const float t = v <= 0.0f ? 0.0f : 0.5f * (k * s.Sdn - dot(kn, m)) / v;
    const vornVectorf U = difference(kn, scaled(m, 2.0f * t));
    const float u0 = -dot(U, m) - t * k * s.Sdd;
    // Squared gradient length on the fitted surface; dividing by its root makes the result
    // independent of the scale of the fit. Without a positive D there is no real sphere to
    // measure.
    const float D = dot(U, U) - 4.0f * u0 * t;
    return D > 0.0f ? 2.0f * t / std::sqrt(D) : 0.0f;
}

// The defaults repeat those of the parameter table. A memo offset of 0 means no memo until init
// has joined one.
Curvature::Curvature()
    : negative_curvature(1.0f, 0.3f, 0.3f),
      zero_curvature(1.0f, 1.0f, 1.0f),
      positive_curvature(0.3f, 0.3f, 1.0f),
      cutoff(1.0f),
      radius(1.0f),
      radius_map(nullptr),
      samples(8),
      adaptive_radius(1),
      sample_same_material_only(1),
      sync(0),
      inverseCutoff(1.0f),
      sceneRadius(1.0f),
      memoOffset(0) {}

int Curvature::init(vornRay& ray) {
    if (samples > kCurvatureSampleLimit) {
        vorn_warning("%s %d: samples %d lowered to %d\n", vorn_shader_name(this), vorn_shader_id(this),
                     samples, kCurvatureSampleLimit);
        samples = kCurvatureSampleLimit;
    }
    // A cutoff of 0 gives infinity here, which shade clamps, so every nonzero curvature then shows
    // a full end colour.
    inverseCutoff = 1.0f / cutoff;
    // With adaptive_radius the value stays a count of pixels, and evaluate multiplies it by the
    // pixel size at each hit; otherwise it becomes a scene length once, here.
    sceneRadius = adaptive_radius ? radius : sceneUnitScale(radius, ray);
    memoOffset = memoShare().join(ray);
    return 1;
}

void Curvature::exit(vornRay*) {
    // With offset 0 memoOf answers null, so recalls and stores do nothing until the next init.
    memoOffset = 0;
}

// Blends from the zero colour towards one end colour by |kappa| / cutoff: kappa 0.5 with cutoff 2
// goes a quarter of the way to the positive colour. Only the end colour that is needed gets
// evaluated.
vornColor Curvature::shade(float kappa, vornRay& ray) const {
    if (std::isnan(kappa)) return vornColor(0.0f, 1.0f, 0.0f);
    const vornColor zero = varying(this, 1, zero_curvature, ray);
    vornColor c = zero;
    if (kappa != 0.0f) {
        float s = std::fabs(kappa) * inverseCutoff;
        // Written as a negation so that NaN, from an infinite kappa times a zero reciprocal, also
        // becomes 1.
        if (!(s <= 1.0f)) s = 1.0f;
        const vornColor end = kappa > 0.0f ? varying(this, 2, positive_curvature, ray)
                                           : varying(this, 0, negative_curvature, ray);
        c = zero + (end - zero) * s;
    }
    memoStore(ray, memoOffset, this, c);
    return c;
}

int Curvature::evaluate(vornColor& out, vornRay& ray) {
    if (textureRaysOff(ray)) {
        out = varying(this, 1, zero_curvature, ray);
        return 1;
    }
    if (memoRecall(ray, memoOffset, this, out)) return 1;

    SavedRay saved;
    enterInstanceSpace(saved, ray);
    float r = sceneRadius;
    if (adaptive_radius) r *= ray.compute_approximate_pixel_size();
    // The map scales the radius through its first component only; the other components are
    // ignored.
    if (radius_map) {
        float map[VORN_SHADER_RESULT_BYTES / sizeof(float)] = {1.0f, 1.0f, 1.0f};
        vorn_call_shader_result(map, VORN_TYPE_COLOR, ray, radius_map);
        r *= map[0];
    }
    const vornVector P = ray.hit_point, N = ray.normal;
    vornVector T1, T2;
    tangentFrame(N, T1, T2);
    const vornVectorf Nf = toFloat(N);
    // Starts with the hit itself: weight 1, its own normal and a zero offset, which adds nothing
    // to the remaining sums. If no ray finds a neighbour, the fit sees this alone and answers 0.
    CurvatureSums sums;
    sums.Sn = Nf;
    const double r2 = static_cast<double>(r) * r;
    // A radius that is not a positive length finds no neighbours: the hit alone, flat.
    const int n = samples > 0 && r > 0.0f && std::isfinite(r) ? samples : 0;
    {
        // The inner scope gives the child ray back before the shading ray is restored. Without a
        // child the loop is skipped and the hit counts as flat.
        ChildRay child(ray, 0);
        if (child && n > 0) {
            // One random shift per hit turns the whole point table, so neighbouring hits use
            // different patterns while each keeps the table's even spacing.
            const float q1 = ray.uniform(), q2 = ray.uniform();
            for (int j = 0; j < n; ++j) {
                vornRay& c = *child.get();
                c.reset();
                // Origins lie 5r from the hit and targets at most r from it, so a target is at
                // most 6r away from its origin.
                c.max_distance = 6.0 * r;
                c.min_distance = ray.surface_offset;
                const int i = 2 * j;
                float a1, a2, b1, b2;
                // Each sample takes two table points, one for the origin and one for the target,
                // so the 256 points serve the first 128 samples. Later ones draw plain random
                // numbers.
                if (i < 256) {
                    const float* A = vorn::sequential_poisson_square_dist[i];
                    const float* B = vorn::sequential_poisson_square_dist[i + 1];
                    a1 = wrap01(q1 + A[0]), a2 = wrap01(q2 + A[1]);
                    b1 = wrap01(q1 + B[0]), b2 = wrap01(q2 + B[1]);
                } else {
                    a1 = ray.uniform(), a2 = ray.uniform(), b1 = ray.uniform(), b2 = ray.uniform();
                }
                // A uniform height and a uniform angle spread the origins evenly over the sphere's
                // area. The whole sphere is used, so some rays arrive from behind the surface.
                const double z = 2.0 * a1 - 1.0;
                const double s = std::sqrt(std::max(0.0, 1.0 - z * z)) * 5.0 * r;
                const double phi = kTwoPi * a2;
                const vornVector origin = P + vornVector(s * std::cos(phi), s * std::sin(phi), 5.0 * r * z);
                // The square root keeps the density even over the disk: b1 = 0.25 gives rho = r/2,
                // and the inner half of the radius holds a quarter of the area.
                const double rho = std::sqrt(std::max(0.0f, b1)) * static_cast<double>(r);
                const double psi = kTwoPi * b2;
                const vornVector target = P + T1 * (rho * std::cos(psi)) + T2 * (rho * std::sin(psi));
                vornVector dir = target - origin;
                dir.normalize();
                c.origin = origin;
                c.direction = dir;
                if (!c.intersect()) continue;
                if (sample_same_material_only && c.hit_shader != ray.hit_shader) continue;
                const vornVectorf d = toFloat(c.hit_point - P);
                const float e = vec::dot(d, d);
                // A ray aimed at the disk can still strike geometry far from the hit. Such points
                // are dropped, as is a NaN distance.
                if (!(e <= r2)) continue;
                const float q = static_cast<float>(e / r2) - 1.0f;
                // The weight (1 - e/r2)^2 fades smoothly to 0 at the radius: a point at half the
                // radius has e/r2 = 0.25 and weighs 0.5625.
                const float w = q * q;
                if (!(w > 0.0f)) continue;
                vornVectorf nn = toFloat(c.normal);
                normalizeInPlace(nn);
                // Turns normals to the hit's side, since rays from behind may report the opposite
                // facing and would cancel in the sums.
                if (vec::dot(Nf, nn) < 0.0f) nn = scaled(nn, -1.0f);
                sums.W += w;
                sums.Sd = sum(sums.Sd, scaled(d, w));
                sums.Sn = sum(sums.Sn, scaled(nn, w));
                sums.Sdn += w * vec::dot(nn, d);
                sums.Sdd += w * e;
            }
        }
    }
    // The colours are evaluated on the ray as the caller passed it, so the restore has to come
    // before shade.
    restoreRay(saved, ray);
    out = shade(curvatureOfFit(sums), ray);
    return 1;
}

// Widens the caller's range to include the radius and never narrows it. An adaptive radius depends
// on the pixel size, so the range is left untouched.
bool Curvature::info(vornRay*, int query, void* answer) {
    if (query == VORN_QUERY_CASTS_RAYS) return true;
    if (query == VORN_QUERY_SIZE_RANGE) {
        if (!adaptive_radius && answer) {
            auto* range = static_cast<float*>(answer);
            if (radius < range[0]) range[0] = radius;
            if (radius > range[1]) range[1] = radius;
        }
        return true;
    }
    return false;
}

int Curvature::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    const GpuProgram program = gpuProgram(GpuTexture::curvature);
    out->program = program.data;
    out->program_length = program.inflated_length;
    // Points into this node, not at a copy. The 80 bytes end with sceneRadius, so memoOffset stays
    // outside the block.
    out->parameters = &negative_curvature;
    out->parameters_size = 80;
    out->kind = VORN_GPU_BLOCK_INSTANCE;
    return 1;
}

// Scenes written before the radius took a map linked the map to the radius itself: the link
// moves to radius_map and the radius becomes 1.
class CurvatureInstaller : public TextureInstaller<Curvature> {
public:
    CurvatureInstaller()
        : TextureInstaller<Curvature>(kCurvatureParameters, VORN_TYPE_COLOR, 0x10800, 0x500) {}
    int update(vornScene&, void* instance) const override {
        vorn_vnote("Updating vorn_curvature\n");
        auto* self = static_cast<Curvature*>(static_cast<vornShader*>(instance));
        if (!self) return 0;
        // The link is fetched before it is cleared, since clearing the parameter drops it. With a
        // radius of 1 the map alone then sets the size, as evaluate multiplies the two.
        vornShader* linked = vorn_shader_parameter_get_subshader(self, kRadiusIndex);
        if (linked) {
            vorn_clear_subshader(self, kRadiusIndex);
            self->radius_map = linked;
            self->radius = 1.0f;
        }
        return 0;
    }
};

const vornInstaller* curvatureInstaller() {
    static const CurvatureInstaller installer;
    return &installer;
}

void registerCurvature(vornScene* scene) {
    vorn_register_shader(scene, "vorn_curvature", curvatureInstaller());
    vorn_register_shader(scene, "curvature", curvatureInstaller());
}

}  // namespace vorn::tex
