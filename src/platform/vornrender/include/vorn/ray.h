#pragma once
// Rays of the renderer core. A ray carries its geometry, what it hit, its place in a path, and
// the thread it belongs to (scratch memory, random generator, per-thread data).
//
// Ray types (the event that created the ray), bits:
//   1 camera, 2 specular reflection, 4 transmission, 8 diffuse bounce, 16 visibility / shadow,
//   0x20 glossy, 64 scattered in a medium, 0x100 pass-through, 0x1000 photon.
//   Nodes that tell rays apart by kind read them so: a reflection ray is specular or glossy, a
//   shadow ray is a visibility ray, a global-illumination ray is a diffuse bounce or a photon.
// Control bits (flags): 8 cleared on branch restore, 0x400 no environment ambient / gather done,
//   0x800 no gather-slot output, 0x1000 medium child / gather, 0x4000 mesh-light-only gathers,
//   0x8000 emission ray, 0x80000 / 0x100000 light sampled at the origin (weighted / in full),
//   0x2000000 geometry term 1, 0x10000000 photon ray, 0x20000000 gather uses its own origin.
//   The emitter samplers of vorn/emitters.h write light-kind bits (0xF0000, two-sided 0x300000)
//   that share values with 0x80000 and 0x100000; they write them only into the shadow ray they
//   were handed, which no integrator continues.

#include <cstddef>

#include "vorn/color.h"
#include "vorn/random.h"
#include "vorn/types.h"
#include "vorn/vector.h"

enum : int32_t {
    VORN_RAY_CAMERA = 1,
    VORN_RAY_SPECULAR = 2,
    VORN_RAY_TRANSMISSION = 4,
    VORN_RAY_DIFFUSE = 8,
    VORN_RAY_VISIBILITY = 16,
    VORN_RAY_GLOSSY = 0x20,
    VORN_RAY_MEDIUM = 64,
    VORN_RAY_PASS_THROUGH = 0x100,
    VORN_RAY_PHOTON = 0x1000,
};

enum : uint32_t {
    VORN_RAYFLAG_GATHER_DONE = 0x400,
    VORN_RAYFLAG_EMISSION = 0x8000,
    VORN_RAYFLAG_GEOMETRY_TERM_ONE = 0x2000000,
    // The ray left a measuring component (VORN_BSDF_MEASURING: a sensor square, the work plane of
    // an illuminance rendering): what it gathers is a measured value, not to be smoothed. The
    // integrator sets it after the component's sample.
    VORN_RAYFLAG_MEASURING = 0x1000000,
    VORN_RAYFLAG_PHOTON = 0x10000000,
    // The core's gather rays: emission met at the first hit is direct light, counted elsewhere.
    VORN_RAYFLAG_NO_EMISSION = 0x40000000,
    // The direct sampler took light at this ray's origin for the component the ray was sampled
    // from: weighted (emission it meets is weighted against it) or in full (emission it meets and
    // the sampler can reach is not counted again). See vornDirect_sampler.
    VORN_RAYFLAG_LIGHT_SAMPLED = 0x80000,
    VORN_RAYFLAG_LIGHT_TAKEN = 0x100000,
    // No position differentials can be given for this ray (set by compute_ray_differentials).
    VORN_RAYFLAG_NO_DIFFERENTIALS = 0x200000,
    // The hit is on a curve (tube or ribbon): the curve fields of the ray describe it.
    VORN_RAYFLAG_CURVE_HIT = 0x20000,
};

struct vornThread_context;

// A direction handed to a BSDF component's evaluate: the direction light travels (towards the
// surface), and the densities the evaluation fills in.
struct vornDirection_record {
    vornVector direction;
    double distance = 1e20;
    float bsdf_pdf = 0.0f;     // density of sampling -direction from the component
    float reverse_pdf = 0.0f;  // density of the reverse direction
};

class VORN_API vornRay {
public:
    vornRay() = default;
    vornRay(const vornRay&) = default;
    vornRay& operator=(const vornRay&) = default;

    // ---- geometry ----
    vornVector origin;
    vornVector direction{0.0, 0.0, 1.0};  // unit length
    double min_distance = 1e-5;
    double max_distance = 1e20;

    // ---- what it hit (valid after intersect() returned true) ----
    bool hit = false;
    double hit_distance = 0.0;
    vornVector hit_point;
    vornVector normal;            // shading normal, facing against the ray
    vornVector geometric_normal;  // facing against the ray
    bool backside = false;        // the ray hit the side opposite the geometry's own normal
    float surface_offset = 1e-5f;
    float u = 0.0f, v = 0.0f;  // barycentric coordinates of the hit
    int32_t primitive = -1;
    vornObject* hit_object = nullptr;
    vornMaterial* hit_material = nullptr;
    vornShader* hit_shader = nullptr;
    int32_t hit_slot = 1;  // the material slot whose shader is the hit shader
    // Identifies the current hit: every successful intersect() takes a new stamp from its
    // thread's counter (never 0), so a per-thread memo keyed by it knows a hit it has seen.
    uint32_t hit_stamp = 0;

    // ---- path ----
    int32_t type = VORN_RAY_CAMERA;
    uint32_t flags = 0;       // control bits
    uint32_t path_flags = 0;  // OR of the types along the path
    uint32_t first_flags = 0, second_flags = 0;
    int32_t depth = 0;
    int32_t diffuse_depth = 0;
    // Path throughput from the camera (or the ray the path started from) to this ray; children
    // start with their parent's and the integrator multiplies in what the scattering did.
    vornColor weight{1.0f, 1.0f, 1.0f};
    float importance = 1.0f;
    // The pixel's cone: its width per unit of distance (perspective cameras) and its width where
    // the camera ray starts (orthographic cameras, whose pixels keep their size); children keep
    // both. Both 0 when unknown.
    float footprint = 0.0f;
    float footprint_width = 0.0f;
    float roughness = 0.0f;
    float alpha = 1.0f;
    float bsdf_pdf = 0.0f, light_pdf = 0.0f, emission_pdf = 0.0f;
    float reverse_pdf = 0.0f;
    float cosine = 0.0f;
    // Index of refraction of the medium the ray travels in (1 outside every refracting surface);
    // refracting components hand their child the index of the side it enters.
    float ior = 1.0f;
    int32_t pixel_x = 0, pixel_y = 0;
    int64_t sample_index = 0;
    float carried[2] = {0.0f, 0.0f};
    uint64_t ray_id = 0;
    vornRay* parent = nullptr;
    vornMedium* medium = nullptr;
    float medium_weight = 1.0f;

    // Direction to the light of the last trace_shadow() from this ray (unit, from the hit towards
    // the light) and the distance.
    vornVector light_direction;
    double light_distance = 0.0;

    // ---- thread ----
    vornScene* scene = nullptr;
    int thread_id = 0;            // thread-data slot
    char* thread_data = nullptr;  // the slot's per-thread storage (vorn_tls_alloc offsets)
    vornThread_context* context = nullptr;
    vornRandom* random = nullptr;  // the thread's generator; replaceable

    // ---- operations ----
    // The cosine between the incoming ray and the shading normal into `cosine` (positive when
    // the ray arrives against the normal).
    void compute_cosi() { cosine = static_cast<float>(-direction.dot(normal)); }
    // Uniform in [0, 1) from the ray's generator (inline: the paths draw several at every vertex).
    float uniform() { return random ? random->uniform() : fallback_uniform(); }
    // Restarts the sample counter and seeds the thread's generator.
    void reset_samples(uint64_t seed);
    // A ray without a generator draws from one of its thread's.
    static float fallback_uniform();

    // A child ray from the thread's ray stack: same thread, parent = this, the given type.
    // Released with the scratch memory of this ray.
    vornRay* new_ray(int32_t child_type) const;
    // Memory from the thread's scratch stack (16-byte aligned), given back as a whole with
    // release_scratch(); null when the stack is full.
    void* scratch(size_t bytes) const;
    // Gives the scratch memory taken since this ray was handed out back to the thread.
    void release_scratch();
    // Remembers the current scratch level as this ray's own.
    void mark_scratch();
    // The thread's scratch level now, and giving back everything taken since such a level (a
    // probe ray made with new_ray and dropped again, say).
    size_t scratch_level() const;
    void release_scratch_to(size_t level);
    // A fresh id from the thread's ray counter (new_ray gives one; a ray reused for another
    // segment takes a new one).
    uint64_t next_ray_id() const;

    // Closest hit along the ray within [min_distance, max_distance]; fills the hit data.
    bool intersect();
    // Whether any surface lies along the ray within [min_distance, max_distance], whatever it
    // is (no hit data; cheaper than intersect).
    bool occluded() const;
    // occluded() for count rays like this one (its scene and near distance) from origins[i] along
    // the unit directions[i] up to far_distances[i]: blocked[i] is 1 where something lies between,
    // else 0. The rays are traced together, in one stream, in less time than one by one.
    void occluded_many(std::size_t count, const vornVector* origins, const vornVector* directions,
                       const double* far_distances, std::uint8_t* blocked) const;
    // The camera ray through image position (x + dx, y + dy) of the ray's scene (a primary ray
    // of the current camera, its lens included), then intersect(). False when the camera made no
    // ray or nothing was hit; the ray keeps its weight.
    bool intersect_primary(double x, double y, double dx, double dy);
    // Makes this ray the camera ray through (x + dx, y + dy); false without a camera.
    bool make_primary_ray(double x, double y, double dx, double dy);
    // Lights without geometry of their own along the ray. The core's lights are all either
    // surfaces (found by intersect) or points, which a ray never meets: always false.
    bool intersect_light();
    // Forgets the hit.
    void reset();
    // Visibility along the ray within [min_distance, max_distance]: true when light passes;
    // transmission is multiplied by the colour of surfaces that let light through.
    bool visible(vornColor& transmission);
    // Shadow ray from `from` to `to` (a light point to this ray's hit, or the reverse). On
    // success color is multiplied by the transmission and light_direction/light_distance are
    // set; false when blocked.
    bool trace_shadow(const vornVector& from, const vornVector& to, vornColor& color);
    // Radiance arriving along the ray (through the scene's illumination module); 0 when nothing.
    int trace(vornColor& out);

    // Set-ups the program uses.
    void set_visibility(const vornVector& from, const vornVector& dir, double near_distance,
                        double far_distance);
    // A receiver: a point with a normal, as if the ray had hit a surface there.
    void set_receiver(const vornVector& position, const vornVector& surface_normal);
    // A surface hit at p with normal n: origin p + 1e-4 n, direction -n, hit at p.
    void set_surface_hit(const vornVector& p, const vornVector& n);

    // The changes of the hit point for a one-pixel step in x and in y, on the hit's tangent plane
    // (dPdx, dPdy): camera rays through the camera's neighbouring pixels, other rays from their
    // footprint. Sets VORN_RAYFLAG_NO_DIFFERENTIALS (and zero vectors) when none can be given.
    void compute_ray_differentials();
    vornVectorf dPdx, dPdy;
    // Image position (pixels) a camera ray was made through by vorn_make_primary_ray; negative
    // when unknown.
    double screen_x = -1.0, screen_y = -1.0;
    // The same position as pixel_x, pixel_y and the offsets within the pixel, as the camera's lens
    // sees them; and the two densities a lens gives its ray (1 / aperture area; 0 for a pinhole).
    float pixel_dx = 0.0f, pixel_dy = 0.0f;
    float lens_density[2] = {0.0f, 0.0f};

    // Footprint of a pixel at the hit distance (camera rays), for caches and photon radii.
    float compute_direct_pixel_size() const;
    float compute_approximate_pixel_size() const;

    // ---- curve hits (VORN_RAYFLAG_CURVE_HIT) ----
    // Written by curve geometries when they finish a hit; the core carries them to the world ray
    // (the tangent taken to world space).
    void set_curve_tangent(const vornVector& t) { curve_tangent = t; }
    vornVector get_curve_tangent() const { return curve_tangent; }
    vornVector curve_tangent;
    int32_t shading_id = 0;         // the curve's shading id
    int32_t curve_tag = 0;          // the curve's tag (its flags shifted right by 8)
    float curve_arc_length = 0.0f;  // length along the curve from its start to the hit
    float curve_length = 0.0f;      // the whole curve's length
    float curve_radius = 0.0f;      // radius (half-width) at the hit

    // ---- the triangle under a point that is no traced hit ----
    // Corners (object space) of the triangle a shader is called on when the point was not
    // reached by tracing (a fibre's root); set by the caller for bump shaders that need them.
    vornVectorf triangle_corners[3];

private:
    size_t carried_mark_ = 0;  // scratch level this ray gives back to
};

// intersect() calls made on the calling thread so far (for tests that count a shader's rays).
VORN_API uint64_t vorn_intersect_count();

// The primary ray of a thread-data slot (created with the slot when needed), set to the given
// type. Give it back with vorn_release_primary_ray when done.
VORN_API vornRay* vorn_get_primary_ray(vornScene* scene, int thread_id, int type);
VORN_API void vorn_release_primary_ray(vornScene* scene, vornRay* ray);
// Camera ray through the image position (x, y in pixels, fractions dx, dy within the pixel);
// false when the camera produced no ray. Uses the camera's lens shader.
VORN_API bool vorn_make_primary_ray(vornScene* scene, vornRay& ray, double x, double y, double dx, double dy,
                                    vornColor* lens_weight = nullptr);
