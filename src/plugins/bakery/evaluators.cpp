/*
 * Computes the per-texel values of a bake and stores them in the texel record of the current ray.
 * Each evaluate() works from the ray's hit point, normals and thread data, builds one or three
 * floats and passes them to write(). Lighting values come from the illumination module and stay
 * black without one, while occlusion and thickness shoot probe rays of their own. Probes and baked
 * lobes live in the ray's scratch memory, which is rolled back to a mark before the method
 * returns.
 */
#include "evaluators.h"

#include <algorithm>
#include <cmath>

#include "vorn/bake.h"
#include "vorn/illum.h"
#include "vorn/ray.h"

namespace vorn::bake {

// Turns a channel id into an offset that is known to fit. Three components at offset 6 need nine
// floats per texel; with eight the result is -1. The sum is widened to 64 bits so that a large
// offset can't overflow.
int32_t bindOffset(ChannelRegistry& registry, TextureId id, int components) {
    const int32_t offset = registry.channel_offset(id);
    if (offset < 0 || static_cast<int64_t>(offset) + components > registry.floats_per_texel()) return -1;
    return offset;
}

// Writes all n values or none; the length is checked again because the record belongs to the
// thread, not to the registry.
void writeTexel(vornRay& ray, int32_t offset, const float* values, int n) {
    if (offset < 0) return;
    vornBake_thread_data* td = vorn_bake_thread_data(ray);
    if (!td || !td->record || static_cast<int64_t>(offset) + n > td->length) return;
    for (int i = 0; i < n; ++i) td->record[offset + i] = values[i];
}

// Maps the unit square to the unit disc while keeping areas in proportion, so even samples stay
// even. The radius may be negative, which reaches the opposite side: (0, 0.5) gives r = -1, phi =
// 0 and the point (-1, 0).
void concentricDisk(float a, float b, float& x, float& y) {
    constexpr float kPi4 = 0.78539816f, kPi2 = 1.5707963f;
    const float a2 = 2.0f * a - 1.0f, b2 = 2.0f * b - 1.0f;
    float r, phi;
    if (a2 * a2 > b2 * b2) {
        r = a2;
        phi = (b2 / a2) * kPi4;
    } else {
        r = b2;
        // Both coordinates are zero only at the centre of the square, which lands in this branch;
        // the test avoids 0 / 0 there.
        phi = b2 != 0.0f ? kPi2 - (a2 / b2) * kPi4 : 0.0f;
    }
    x = r * std::cos(phi);
    y = r * std::sin(phi);
}

// Derives a repeatable colour from the index by scrambling its bits, each channel continuing from
// the state of the last. The upper 32 bits are scaled to the range 0 to 1. Index 0 stays 0
// throughout and comes out almost black.
void triangleColor(uint64_t triangle, float out[3]) {
    uint64_t x = triangle;
    for (int c = 0; c < 3; ++c) {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        x *= 0x2545F4914F6CDD1DULL;
        out[c] = static_cast<float>(static_cast<double>(x >> 32) * 0x1p-32 + 0x1p-33);
    }
}

namespace {
// The frame about Ns = (x, y, z).
void frame(const vornVector& n, vornVector& T, vornVector& B) {
    // Taking the sign of n.z keeps the divisor at magnitude 1 or more, so a normal of (0, 0, -1)
    // works too: a = 0.5, T = (1, 0, 0), B = (0, -1, 0). The normal must have unit length.
    const double s = std::copysign(1.0, n.z), a = -1.0 / (s + n.z);
    T = {1.0 + s * n.x * n.x * a, s * n.x * n.y * a, -s * n.x};
    B = {n.x * n.y * a, s + n.y * n.y * a, -n.y};
}
}  // namespace

void IrradianceEvaluator::evaluate(vornRay& ray) {
    float c[3] = {0, 0, 0};
    if (module_) {
        if (indirect_) {
            vornColor col;
            module_->compute_indirect(col, ray);
            c[0] = col.r, c[1] = col.g, c[2] = col.b;
        } else {
            module_->compute_direct(c, ray, nullptr);
        }
    }
    write(ray, c);
}

// Starts the texel as fully open, the value it keeps if evaluate() is never run for it.
void OcclusionEvaluator::prepare(vornRay& ray) {
    const float one = 1.0f;
    write(ray, &one);
}

// Stores the share of cosine-distributed probe rays that hit nothing: 48 escapes out of 64 give
// 0.75. With a ray count of zero the texel counts as open.
void OcclusionEvaluator::evaluate(vornRay& ray) {
    const size_t mark = ray.scratch_level();
    vornRay* probe = ray.new_ray(16);
    int open = 0;
    if (probe) {
        vornVector T, B;
        frame(ray.normal, T, B);
        const vornVector origin = ray.hit_point + ray.geometric_normal * 1e-5;
        for (int i = 0; i < rays_; ++i) {
            const float xi1 = ray.uniform(), xi2 = ray.uniform();
            float dx, dy;
            concentricDisk(xi2, xi1, dx, dy);
            // Lifting a uniform disc point onto the hemisphere yields the cosine weighting, so the
            // rays can be counted equally. fabs absorbs rounding at the rim.
            const double dz = std::sqrt(std::fabs(1.0 - double(dx) * dx - double(dy) * dy));
            probe->origin = origin;
            probe->direction = T * dx + B * dy + ray.normal * dz;
            probe->direction.normalize();
            probe->min_distance = 1e-5;
            probe->max_distance = 1e20;
            // The same probe serves every sample, so the state of the previous hit is cleared
            // before tracing again.
            probe->reset();
            if (!probe->intersect()) ++open;
        }
    }
    ray.release_scratch_to(mark);
    const float v = rays_ > 0 ? static_cast<float>(open) / rays_ : 1.0f;
    write(ray, &v);
}

// Averages the distance to the first hit of probe rays sent inwards, in a cone about the reversed
// normal. Rays that hit nothing are left out, and with no hit at all the result is 0.
void ThicknessEvaluator::evaluate(vornRay& ray) {
    const size_t mark = ray.scratch_level();
    vornRay* probe = ray.new_ray(16);
    double mean = 0.0;
    int hits = 0;
    if (probe) {
        const vornBake_thread_data* td = vorn_bake_thread_data(ray);
        const double m = td ? td->margin_distance : 0.0;
        vornVector T, B;
        frame(ray.normal, T, B);
        const vornVector origin = ray.hit_point - ray.geometric_normal * m;
        for (int i = 0; i < rays_; ++i) {
            const double xi1 = ray.uniform(), xi2 = ray.uniform();
            // Cosines spread evenly between 1 and about 0.878 cover the cone, roughly 28.6 degrees
            // wide from its axis, evenly by solid angle.
            const double cos_t = 1.0 - xi1 * 0.12241745;
            const double sin_t = std::sqrt(std::clamp(1.0 - cos_t * cos_t, 0.0, 1.0));
            const double phi = 2.0 * M_PI * xi2;
            probe->origin = origin;
            probe->direction = T * (std::cos(phi) * sin_t) + B * (std::sin(phi) * sin_t) - ray.normal * cos_t;
            probe->min_distance = 1e-5;
            probe->max_distance = 1e20;
            probe->reset();
            if (probe->intersect()) {
                ++hits;
                // Running mean over hits only: distances 2 and 4 give 2, then 2 + (4 - 2) / 2 = 3.
                mean += (probe->hit_distance - mean) / hits;
            }
        }
    }
    ray.release_scratch_to(mark);
    const float v = static_cast<float>(mean);
    write(ray, &v);
}

void SurfaceInfoEvaluator::evaluate(vornRay& ray) {
    float c[3] = {0, 0, 0};
    const vornBake_thread_data* td = vorn_bake_thread_data(ray);
    switch (mode_) {
        case 0:
            c[0] = ray.u, c[1] = ray.v;
            break;
        case 1:
        case 2: {
            if (!td) break;
            const double* d = mode_ == 1 ? td->dpdu : td->dpdv;
            vornVector v{d[0], d[1], d[2]};
            v.normalize();
            // Moves a unit vector's components from -1..1 into 0..1, so 0 is stored as 0.5.
            // Without thread data the texel stays black.
            c[0] = static_cast<float>(0.5 * v.x + 0.5);
            c[1] = static_cast<float>(0.5 * v.y + 0.5);
            c[2] = static_cast<float>(0.5 * v.z + 0.5);
            break;
        }
        case 3:
            triangleColor(static_cast<uint32_t>(ray.primitive), c);
            break;
        case 4:
            // Marks texels with no margin distance as 1 and those in the margin as 0; missing
            // thread data counts as no margin.
            c[0] = (td ? td->margin_distance : 0.0f) <= 0.0f ? 1.0f : 0.0f;
            break;
    }
    write(ray, c);
}

// Light reflected by the material's diffuse lobes: direct plus indirect light, times albedo, times
// factor. Light of 3.1416 on an albedo of 0.5 gives 0.5, or 1.0 when two-sided, where the factor
// doubles.
void LitDiffuseEvaluator::evaluate(vornRay& ray) {
    float factor = 0.31830987f;
    bool flipped = false;
    if (two_sided_) {
        factor = 0.63661975f;
        // The back side is lit from behind: look from there unless the ray already does.
        if (!ray.backside) {
            ray.normal = -ray.normal;
            ray.geometric_normal = -ray.geometric_normal;
            flipped = true;
        }
    }
    vornColor indirect;
    float direct[3] = {0, 0, 0};
    if (module_) {
        module_->compute_indirect(indirect, ray);
        module_->compute_direct(direct, ray, nullptr);
    }
    float albedo[3] = {0, 0, 0};
    if (material_) {
        const size_t mark = ray.scratch_level();
        vornBSDF_baked baked;
        vorn_bake_shader(ray, material_, baked);
        // Adds up the weighted colours of the diffuse lobes only. They are read before the scratch
        // memory is released below.
        for (int i = 0; i < baked.count; ++i)
            if (baked.lobes[i]->kind == VORN_LOBE_DIFFUSE)
                for (int k = 0; k < 3; ++k) albedo[k] += baked.lobes[i]->weight * baked.lobes[i]->color[k];
        ray.release_scratch_to(mark);
    }
    // The ray belongs to the caller, so normals turned above are turned back before anyone else
    // uses them.
    if (flipped) {
        ray.normal = -ray.normal;
        ray.geometric_normal = -ray.geometric_normal;
    }
    const float c[3] = {(direct[0] + indirect.r) * albedo[0] * factor,
                        (direct[1] + indirect.g) * albedo[1] * factor,
                        (direct[2] + indirect.b) * albedo[2] * factor};
    write(ray, c);
}

}  // namespace vorn::bake
