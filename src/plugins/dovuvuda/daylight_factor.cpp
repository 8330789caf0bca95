/*
 * Shows at camera hits how much daylight a surface gets, as a fraction of what the open sky gives
 * a plane facing up, or as plain illuminance. init finds the camera's environment; the first
 * camera hit to reach ready, from evaluate or bsdf, then integrates that sky while other threads
 * wait. evaluate divides the indirect light by the result, and bsdf builds the same ratio into a
 * Receiver. Rays of other types carry on through the surface as if it were not there.
 */
#include "daylight_factor.h"

#include <cmath>
#include <cstddef>

#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

namespace vorn::dovuvuda {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr unsigned kInstallerFlags = 133;
constexpr uint32_t kPassThroughFlags = 2090;
constexpr uint32_t kReceiverFlags = 2565;
// An absolute distance that keeps a continued ray from meeting the surface it has just left.
constexpr double kSurfaceOffset = 1e-5;

constexpr vornParameter_info kTable[] = {
    {VORN_TYPE_VECTOR, "up", "", {{0.0, 0.0, 1.0}}},
    {VORN_TYPE_BOOL, "illuminance", "", {{0.0}}},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kTable, 0, DaylightFactor, up)
VORN_STATIC_ASSERT_PARAMETER(kTable, 1, DaylightFactor, illuminance)

class Installer final : public vornInstaller_shader<DaylightFactor> {
public:
    Installer() : vornInstaller_shader<DaylightFactor>(kTable, kInstallerFlags) {}
};

// Continues a ray through the surface, unchanged.
class PassThrough final : public vornBSDF_sampler {
public:
    PassThrough() {
        flags = kPassThroughFlags;
        color = vornColor(1.0f);
    }
    int sample(vornColor& weight_out, vornRay& ray, vornRay& out) override {
        // Steps to the far side of the surface, against the normal. The densities are copied from
        // the incoming ray and the weight is 1, so the path goes on as though nothing had been
        // hit.
        out.origin = ray.hit_point - ray.normal * kSurfaceOffset;
        out.direction = ray.direction;
        out.type = VORN_RAY_PASS_THROUGH;
        out.min_distance = 0.0;
        out.bsdf_pdf = ray.bsdf_pdf;
        out.reverse_pdf = ray.reverse_pdf;
        weight_out = color;
        return 1;
    }
};

// Turns the light arriving at a camera hit into a multiple of the unobstructed sky's irradiance:
// a cosine receiver whose value is scaled by the factors.
class Receiver final : public vornBSDF_sampler {
public:
    Receiver(const vornVector& n, const vornColor& f, double incoming_cosine)
        : factors_(f), cos_in_(incoming_cosine) {
        flags = kReceiverFlags;
        normal = n;
        color = f;
    }

    int sample(vornColor& weight_out, vornRay& ray, vornRay& out) override {
        double x, y, r2;
        // Draws points in the square until one falls in the unit disc, about 1.27 tries on
        // average. Lifting it onto the hemisphere gives cosine-distributed directions: x = 0.6, y
        // = 0 gives z = 0.8 and a density of 0.8 / pi.
        do {
            x = 2.0 * ray.uniform() - 1.0;
            y = 2.0 * ray.uniform() - 1.0;
            r2 = x * x + y * y;
        } while (r2 > 1.0);
        vornVector t1, t2;
        vorn_frame(normal, t1, t2);
        const double z = std::sqrt(std::fabs(1.0 - r2));
        out.origin = ray.hit_point + normal * kSurfaceOffset;
        out.direction = t1 * x + t2 * y + normal * z;
        out.direction.normalize();
        out.type = VORN_RAY_DIFFUSE;
        out.bsdf_pdf = static_cast<float>(z / kPi);
        out.reverse_pdf = static_cast<float>(cos_in_ / kPi);
        // The value times cosine, factors * z / pi, over the density z / pi leaves the factors
        // alone. evaluate must keep the same value and density for this to hold.
        weight_out = factors_;
        return 1;
    }

    int evaluate(vornColor& value, vornDirection_record& d) override {
        // The record's direction runs towards the surface, hence the minus sign. The cosine is
        // already part of value. For light from behind, the result is 0 and the negative value and
        // density written here must not be used.
        const double c = -d.direction.dot(normal);
        value = factors_ * static_cast<float>(c / kPi);
        d.bsdf_pdf = static_cast<float>(c / kPi);
        d.reverse_pdf = static_cast<float>(cos_in_ / kPi);
        return c > 0.0 ? 1 : 0;
    }

private:
    vornColor factors_;
    double cos_in_;
};

}  // namespace

const vornInstaller* daylight_factor_installer() {
    static const Installer installer;
    return &installer;
}

DaylightFactor::~DaylightFactor() {
    exit(nullptr);
}

// Returns 1 even without a camera or environment; sky_ then stays null, which ready takes as the
// sign of failure. Clearing computed_ makes the next rendering integrate its sky afresh.
int DaylightFactor::init(vornRay& ray) {
    computed_ = false;
    reported_ = false;
    sky_ = nullptr;
    sky_irradiance_ = vornColor();
    vornCamera* camera = ray.scene ? vorn_camera_get(ray.scene) : nullptr;
    if (!camera) {
        vorn_error("No camera available?\n");
        return 1;
    }
    sky_ = camera->environment;
    if (!sky_) {
        vorn_warning("No daylight available for the daylight factor computation\n");
        return 1;
    }
    // The lock is kept when init runs again and freed in exit.
    if (!lock_) lock_ = vorn_lock_alloc();
    up.normalize();
    return 1;
}

void DaylightFactor::exit(vornRay*) {
    if (lock_) vorn_lock_free(lock_);
    lock_ = nullptr;
    sky_ = nullptr;
}

bool DaylightFactor::ready(vornRay& ray) {
    if (!sky_ || !lock_) {
        // After a failed init the result is zero; say so once per rendering.
        if (!reported_.exchange(true)) vorn_error("No daylight factor without a camera and its daylight\n");
        return false;
    }
    // Plain illuminance is not divided by anything, so the sky need not be integrated.
    if (!illuminance) compute_sky_irradiance(ray);
    return true;
}

void DaylightFactor::compute_sky_irradiance(vornRay& ray) {
    // The acquire pairs with the release store below: a thread that reads true here also sees the
    // finished sky_irradiance_, without taking the lock.
    if (computed_.load(std::memory_order_acquire)) return;
    if (!vorn_try_lock(lock_)) {
        // Another thread computes it.
        while (!computed_.load(std::memory_order_acquire)) vorn_sleep(50);
        return;
    }
    // Another thread may have finished between the first test and the lock, so look again before
    // integrating.
    if (!computed_.load(std::memory_order_acquire)) {
        vornVector t1, t2;
        vorn_frame(up, t1, t2);
        vornColor sum;
        vornRay* probe = ray.new_ray(2);
        for (int i = 0; i < 32 && probe; ++i)
            for (int j = 0; j < 64; ++j) {
                // One jittered sample in each of 32 x 64 cells. With radius sqrt(q) and height
                // sqrt(1 - q) the directions are cosine-distributed about up, which init has
                // normalised.
                const double q = (ray.uniform() + i) / 32.0;
                const double phi = (ray.uniform() + j) / 64.0 * 2 * kPi;
                probe->origin = ray.hit_point;
                probe->direction = t2 * (std::sqrt(q) * std::sin(phi)) + t1 * (std::sqrt(q) * std::cos(phi)) +
                                   up * std::sqrt(std::fabs(1 - q));
                vornColor c;
                // The sky's shader is called directly and the probe is not traced, so no geometry
                // can block it: this is the unobstructed sky.
                vorn_call_shader(probe, sky_, &c);
                sum += c;
            }
        // pi over the 2048 samples; a uniform sky of radiance L gives pi L. Without a probe the
        // sum is 0, yet computed_ must still be set below, or the waiting threads would loop
        // forever.
        sky_irradiance_ = sum * static_cast<float>(kPi / 2048.0);
        computed_.store(true, std::memory_order_release);
    }
    vorn_unlock(lock_);
}

int DaylightFactor::evaluate(vornColor& out, vornRay& ray) {
    out = vornColor();
    if (ray.type == VORN_RAY_CAMERA) {
        if (!ready(ray)) return 0;
        vornIllum_api* module = ray.scene ? ray.scene->illum : nullptr;
        vornColor indirect;
        if (!module || !module->compute_indirect(indirect, ray)) indirect = vornColor();
        if (illuminance) {
            out = indirect;
        } else {
            // Channel by channel: 0.5 under a sky of 10 gives 0.05, a daylight factor of 5
            // percent. A channel the sky does not light gives 0 instead of infinity.
            for (int k = 0; k < 3; ++k)
                out[k] = sky_irradiance_[k] > 0.0f ? indirect[k] / sky_irradiance_[k] : 0.0f;
        }
        return 1;
    }
    // A ray of the same type goes on in the same direction. Here the origin stays on the surface
    // and min_distance does the work of the offset.
    vornRay* next = ray.new_ray(ray.type);
    if (!next) return 0;
    next->origin = ray.hit_point;
    next->direction = ray.direction;
    next->min_distance = kSurfaceOffset;
    next->max_distance = 1e20;
    if (!next->trace(out)) out = vornColor();
    return 1;
}

bool DaylightFactor::info(vornRay*, int query, void*) {
    // The answer is the return value alone; nothing is written through the pointer.
    return query == VORN_QUERY_EMITS_LIGHT;
}

int DaylightFactor::bsdf(vornBSDF& bsdf, vornRay& ray) {
    if (ray.type != VORN_RAY_CAMERA) {
        if (PassThrough* p = bsdf.make<PassThrough>()) bsdf.add_bsdf_sampler(p);
        return 1;
    }
    // After a failed init no sampler is added.
    if (!ready(ray)) return 1;
    // The pi cancels the 1 / pi in Receiver. With a sky irradiance of 10 the factor is 0.314, so a
    // point that receives the full 10 comes out as 10 / pi * 0.314 = 1.
    vornColor factors(1.0f);
    if (!illuminance)
        for (int k = 0; k < 3; ++k)
            factors[k] = sky_irradiance_[k] > 0.0f ? static_cast<float>(kPi / sky_irradiance_[k]) : 0.0f;
    // Cosine of the viewing direction, which Receiver needs for its reverse density.
    const double incoming = -ray.direction.dot(ray.normal);
    if (Receiver* r = bsdf.make<Receiver>(ray.normal, factors, incoming)) bsdf.add_bsdf_sampler(r);
    return 1;
}

}  // namespace vorn::dovuvuda
