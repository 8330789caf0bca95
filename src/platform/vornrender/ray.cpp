// Rays, thread contexts, scratch memory, BSDF lists.

#include "vorn/ray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene_impl.h"
#include "vorn/bsdf.h"
#include "vorn/illum.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace vorn::core {

constexpr size_t kArenaBytes = 2u << 20;

void ContextDeleter::operator()(vornThread_context* c) const {
    delete c;
}

// The seed depends on the slot alone, so a reset slot repeats its random sequence. Ray ids start
// at 1, which leaves 0 for rays without a context.
void reset_thread_context(vornThread_context& c) {
    c.arena_used = 0;
    c.rng.seed(static_cast<uint64_t>(c.slot) * 0x9E3779B97F4A7C15ULL, static_cast<uint64_t>(c.slot));
    c.primary = vornRay();
    c.primary.scene = c.scene;
    c.primary.thread_id = c.slot;
    c.primary.thread_data = c.data;
    c.primary.context = &c;
    c.primary.random = &c.rng;
    c.next_ray_id = 1;
    c.next_hit_stamp = 0;
    c.sampling_mode = 0;
    c.sample_dimension = 0;
    c.bsdf_arena.reset();
}

// Finds or builds the context of a slot; slots of 0 and below are refused. The lock is not held
// while the context is built, so the map is looked at again before storing. The scene keeps
// ownership of the result.
vornThread_context* thread_context(vornScene* scene, int slot) {
    if (!scene || !scene->impl || slot <= 0) return nullptr;
    vornScene_impl& impl = *scene->impl;
    {
        std::lock_guard<std::mutex> lock(impl.slot_mutex);
        auto it = impl.contexts.find(slot);
        if (it != impl.contexts.end()) return it->second.get();
    }
    if (!vorn_thread_data(scene, slot) && !vorn_scene_thread_init(scene, slot)) return nullptr;
    std::unique_ptr<vornThread_context, ContextDeleter> c(new (std::nothrow) vornThread_context);
    if (!c) return nullptr;
    c->scene = scene;
    c->slot = slot;
    c->data = vorn_thread_data(scene, slot);
    c->arena.reset(new (std::nothrow) unsigned char[kArenaBytes]);
    if (!c->arena) return nullptr;
    c->arena_size = kArenaBytes;
    reset_thread_context(*c);
    std::lock_guard<std::mutex> lock(impl.slot_mutex);
    auto& cell = impl.contexts[slot];
    // If another thread stored a context for this slot in the meantime, that one is returned and
    // the one built here is freed on return.
    if (!cell) cell = std::move(c);
    return cell.get();
}

}  // namespace vorn::core

// ---- the ray ------------------------------------------------------------------------------

namespace {
// Scratch level a ray gives back to, kept in the ray itself.
thread_local vornRandom t_fallback_random;
}  // namespace

float vornRay::fallback_uniform() {
    return t_fallback_random.uniform();
}

void vornRay::reset_samples(uint64_t seed) {
    sample_index = 0;
    if (context) context->sample_dimension = 0;
    if (random) random->seed(seed, static_cast<uint64_t>(thread_id));
}

// Bump allocation from the thread's arena, with each start rounded up to a multiple of 16: with 20
// bytes used, a request for 40 starts at 32 and leaves 72 used. A request that does not fit
// returns null and leaves the level as it was. No destructors run when the memory is given back.
void* vornRay::scratch(size_t bytes) const {
    if (!context) return nullptr;
    vornThread_context& c = *context;
    const size_t start = (c.arena_used + 15) / 16 * 16;
    if (start + bytes > c.arena_size) {
        vorn_error("Ray scratch memory exhausted\n");
        return nullptr;
    }
    c.arena_used = start + bytes;
    return c.arena.get() + start;
}

void vornRay::mark_scratch() {
    if (context) carried_mark_ = context->arena_used;
}

// Gives back everything the thread took from the arena since this ray's mark, whichever ray asked
// for it, so rays must release in the reverse order of their marks.
void vornRay::release_scratch() {
    if (!context) return;
    context->arena_used = carried_mark_;
    // The thread's primary ray, or everything given back: the shaded sample is over, and its
    // components with it.
    if (carried_mark_ == 0 || this == &context->primary) context->bsdf_arena.reset();
}

size_t vornRay::scratch_level() const {
    return context ? context->arena_used : 0;
}

// Can only lower the level; a level above the current one is ignored. The BSDF arena is left
// alone, unlike in release_scratch.
void vornRay::release_scratch_to(size_t level) {
    if (context && level <= context->arena_used) context->arena_used = level;
}

uint64_t vornRay::next_ray_id() const {
    return context ? context->next_ray_id++ : 0;
}

// The child lives in the scratch arena and is never deleted; its memory returns when an earlier
// mark is released. It starts at the parent's hit point, or at the parent's origin after a miss,
// and keeps the parent's direction until the caller sets another. The distance bounds are not
// inherited.
vornRay* vornRay::new_ray(int32_t child_type) const {
    void* m = scratch(sizeof(vornRay));
    if (!m) return nullptr;
    auto* r = new (m) vornRay();
    r->scene = scene;
    r->thread_id = thread_id;
    r->thread_data = thread_data;
    r->context = context;
    r->random = random;
    r->parent = const_cast<vornRay*>(this);
    r->type = child_type;
    r->depth = depth + 1;
    r->diffuse_depth = diffuse_depth;
    // The type bits add up along the path, so path_flags tells which kinds of ray led here, while
    // type holds the last one alone.
    r->path_flags = path_flags | static_cast<uint32_t>(child_type);
    r->pixel_x = pixel_x;
    r->pixel_y = pixel_y;
    r->sample_index = sample_index;
    r->importance = importance;
    r->weight = weight;
    r->footprint = footprint;
    r->footprint_width = footprint_width;
    r->medium = medium;
    r->origin = hit ? hit_point : origin;
    r->direction = direction;
    r->ray_id = context ? context->next_ray_id++ : 0;
    // The mark is taken after the child's own bytes, so release_scratch on the child frees what it
    // allocated later but not the child itself.
    r->mark_scratch();
    return r;
}

// Forgets the hit but keeps origin, direction, bounds and type, so the ray can be traced again.
// The hit point and normals keep their old values and mean nothing until the next hit.
void vornRay::reset() {
    hit = false;
    hit_stamp = 0;
    hit_distance = 0.0;
    hit_object = nullptr;
    hit_material = nullptr;
    hit_shader = nullptr;
    primitive = -1;
    flags &= ~VORN_RAYFLAG_CURVE_HIT;
}

namespace {
thread_local uint64_t t_intersect_count = 0;
thread_local uint32_t t_fallback_stamp = 0;
}  // namespace

uint64_t vorn_intersect_count() {
    return t_intersect_count;
}

bool vornRay::intersect() {
    ++t_intersect_count;
    reset();
    if (!scene || !vorn::core::accel_intersect(scene, *this)) return false;
    uint32_t& counter = context ? context->next_hit_stamp : t_fallback_stamp;
    // A stamp of 0 means no hit, so the counter skips it on wrapping: 4294967295 goes to 0 and
    // then to 1.
    if (++counter == 0) ++counter;
    hit_stamp = counter;
    return true;
}

bool vornRay::occluded() const {
    if (!scene) return false;
    return vorn::core::accel_occluded(scene, *this);
}

void vornRay::occluded_many(std::size_t count, const vornVector* origins, const vornVector* directions,
                            const double* far_distances, std::uint8_t* blocked) const {
    if (!scene) {
        std::fill(blocked, blocked + count, std::uint8_t{0});
        return;
    }
    vorn::core::accel_occluded_many(scene, *this, count, origins, directions, far_distances, blocked);
}

bool vornRay::make_primary_ray(double x, double y, double dx, double dy) {
    if (!scene) return false;
    const vornColor keep = weight;
    // The camera overwrites the weight and bounds, so the caller's are saved first. The result is
    // the overlap of both ranges: a caller's near of 0.5 against the camera's 0.1 gives 0.5, and a
    // far of 1e20 against 1000 gives 1000.
    const double near_distance = min_distance, far_distance = max_distance;
    if (!vorn_make_primary_ray(scene, *this, x, y, dx, dy)) return false;
    weight = keep;
    // A caller's own bounds are kept when it set them tighter than the camera's.
    if (near_distance > min_distance) min_distance = near_distance;
    if (far_distance < max_distance) max_distance = far_distance;
    return true;
}

bool vornRay::intersect_primary(double x, double y, double dx, double dy) {
    if (!make_primary_ray(x, y, dx, dy)) return false;
    return intersect();
}

bool vornRay::intersect_light() {
    return false;
}

// Multiplies transmission by what each crossed surface lets through, so the caller must set it
// beforehand. After a false result it may already hold part of the product and should not be used.
bool vornRay::visible(vornColor& transmission) {
    if (!scene) return true;
    // One occlusion query where the surfaces' shaders tell their transmission themselves.
    const int quick = vorn::core::accel_visible(scene, *this, transmission);
    // A negative answer means the query could not decide, and the walk below takes over; 0 is
    // blocked and a positive value is visible.
    if (quick >= 0) return quick != 0;
    // Otherwise walk through surfaces that let light pass; anything else blocks.
    vornRay probe = *this;
    probe.type = VORN_RAY_VISIBILITY;
    probe.parent = this;
    // The limit ends the walk in deep stacks of transparent surfaces: a ray still meeting surfaces
    // after 64 crossings counts as blocked.
    for (int step = 0; step < 64; ++step) {
        if (!vorn::core::accel_intersect(scene, probe)) return true;
        vornColor t{0.0f, 0.0f, 0.0f};
        bool passes = false;
        if (probe.hit_shader && probe.hit_shader->shadow(t, probe)) {
            passes = t.max_component() > 0.0f;
        } else {
            // When the shader gives no shadow answer, its BSDF is built and the colours of the
            // transmitting samplers are summed. The arena level is put back afterwards, so a long
            // walk does not use up the scratch memory.
            const size_t mark = context ? context->arena_used : 0;
            vornBSDF bsdf(probe);
            vorn_shader_bsdf(bsdf, probe);
            t = vornColor(0.0f);
            for (int i = 0; i < bsdf.count(); ++i) {
                const vornBSDF_sampler* s = bsdf.sampler(i);
                if (s->flags & VORN_BSDF_TRANSMIT) {
                    passes = true;
                    t += s->color;
                }
            }
            if (context) context->arena_used = mark;
        }
        if (!passes || t.max_component() <= 0.0f) return false;
        transmission *= t;
        // The origin stays put and only the near bound moves past the surface, so max_distance
        // keeps its meaning. The step grows with distance to stay above rounding: 1e-5 for a hit
        // at 2, 1e-4 for one at 100.
        probe.min_distance = probe.hit_distance + std::max(1e-5, probe.hit_distance * 1e-6);
        probe.reset();
    }
    return false;
}

// Scales color by the transmission between the two points and leaves it unchanged when the way is
// blocked. The light direction and distance are stored on this ray in either case.
bool vornRay::trace_shadow(const vornVector& from, const vornVector& to, vornColor& color) {
    vornVector d = from - to;  // from the receiving end towards the light
    const double length = d.normalize();
    light_direction = d;
    light_distance = length;
    if (length <= 0.0) return true;
    vornRay shadow;
    shadow.scene = scene;
    shadow.context = context;
    shadow.random = random;
    shadow.thread_id = thread_id;
    shadow.thread_data = thread_data;
    shadow.origin = to;
    shadow.direction = d;
    // Both ends are pulled in so that the surfaces at the end points do not block the ray
    // themselves. At length 10 the margin is 1e-5, at 1000 it is 1e-4; points too close to leave a
    // range between the margins count as visible.
    const double eps = std::max(1e-5, length * 1e-7);
    shadow.min_distance = eps;
    shadow.max_distance = length - eps;
    shadow.type = VORN_RAY_VISIBILITY;
    if (shadow.max_distance <= shadow.min_distance) return true;
    vornColor t{1.0f, 1.0f, 1.0f};
    if (!shadow.visible(t)) return false;
    color *= t;
    return true;
}

int vornRay::trace(vornColor& out) {
    out = vornColor();
    if (!scene) return 0;
    // A module set on the scene takes precedence over the built-in one.
    vornIllum_api* module =
        scene->illum ? scene->illum : (scene->impl ? scene->impl->core_module.get() : nullptr);
    return module ? module->compute_radiance(out, *this) : 0;
}

void vornRay::set_visibility(const vornVector& from, const vornVector& dir, double near_distance,
                             double far_distance) {
    reset();
    origin = from;
    direction = dir;
    direction.normalize();
    min_distance = near_distance;
    max_distance = far_distance;
    type = VORN_RAY_VISIBILITY;
}

// Makes the ray look as if it had just struck the surface from 1e-4 above it. For position (0, 0,
// 0) and normal (0, 0, 1) it starts at (0, 0, 1e-4) and points down, so origin plus direction
// times hit_distance gives the position again. No object, material or shader is set.
void vornRay::set_receiver(const vornVector& position, const vornVector& surface_normal) {
    reset();
    vornVector n = surface_normal;
    n.normalize();
    hit = true;
    hit_point = position;
    normal = geometric_normal = n;
    origin = position + n * 1e-4;
    direction = -n;
    hit_distance = 1e-4;
    min_distance = 1e-5;
    max_distance = 1e20;
}

void vornRay::set_surface_hit(const vornVector& p, const vornVector& n) {
    set_receiver(p, n);
    type = VORN_RAY_DIFFUSE;
}

namespace {
// The pixel's width at a distance along its path: the ray's own cone, else one pixel of a 60
// degree view.
double pixel_width_at(const vornRay& ray, double distance) {
    if (ray.footprint > 0.0f || ray.footprint_width > 0.0f)
        return ray.footprint_width + distance * ray.footprint;
    // With a width of 640, a distance of 10 gives 10 * 2 * tan(30 degrees) / 640, about 0.018.
    const double w = ray.scene && ray.scene->options.width > 0 ? ray.scene->options.width : 640;
    return distance * 2.0 * std::tan(M_PI / 6.0) / w;
}
}  // namespace

float vornRay::compute_direct_pixel_size() const {
    return static_cast<float>(pixel_width_at(*this, hit ? hit_distance : 1.0));
}

// Uses the length of the whole path: a hit at 2 whose parent hit at 3 is measured at 5. Rays that
// missed add nothing, and the floor of 1e-3 keeps the distance above zero.
float vornRay::compute_approximate_pixel_size() const {
    double d = hit ? hit_distance : 0.0;
    for (const vornRay* p = parent; p; p = p->parent) d += p->hit ? p->hit_distance : 0.0;
    return static_cast<float>(pixel_width_at(*this, std::max(d, 1e-3)));
}

// Each slot has a single primary ray, so a second call for the same slot rewrites the ray handed
// out before. Ids of 0 and below share slot 1. The mark is the current level, so scratch memory
// already taken survives the release.
vornRay* vorn_get_primary_ray(vornScene* scene, int thread_id, int type) {
    vornThread_context* c = vorn::core::thread_context(scene, thread_id <= 0 ? 1 : thread_id);
    if (!c) return nullptr;
    vornRay& r = c->primary;
    const size_t mark = c->arena_used;
    r = vornRay();
    r.scene = scene;
    r.thread_id = c->slot;
    r.thread_data = c->data;
    r.context = c;
    r.random = &c->rng;
    r.type = type;
    r.path_flags = static_cast<uint32_t>(type);
    r.ray_id = c->next_ray_id++;
    r.mark_scratch();
    (void)mark;
    return &r;
}

void vorn_release_primary_ray(vornScene*, vornRay* ray) {
    if (ray) ray->release_scratch();
}

// ---- BSDF lists ---------------------------------------------------------------------------

void* vornBSDF_arena::alloc(size_t size) {
    // Sizes go up to a multiple of 8: 13 becomes 16, and 0 becomes 8 so that each call gets its
    // own address. A request larger than blockSize gets a block of its own size.
    size = size ? (size + 7) & ~size_t(7) : 8;
    if (!current || current->used + static_cast<int64_t>(size) > blockSize) {
        const size_t bytes =
            std::max<size_t>(static_cast<size_t>(blockSize > 0 ? blockSize : 0), size) + sizeof(Block);
        auto* block = static_cast<Block*>(vorn_malloc(bytes));
        if (!block) return nullptr;
        block->previous = current;
        block->used = 0;
        current = block;
        ++blocks;
    }
    char* data = reinterpret_cast<char*>(current + 1) + current->used;
    current->used += static_cast<int64_t>(size);
    return data;
}

// Keeps the oldest block for reuse, so steady shading does not allocate again for each sample.
// Pointers handed out before are invalid from here on, and no destructors are run.
void vornBSDF_arena::reset() {
    while (current && current->previous) {
        Block* previous = current->previous;
        vorn_free(current);
        current = previous;
        --blocks;
    }
    if (current) current->used = 0;
}

void vornBSDF_arena::release() {
    while (current) {
        Block* previous = current->previous;
        vorn_free(current);
        current = previous;
    }
    blocks = 0;
}

vornBSDF_arena* vorn_bsdf_arena(vornRay& ray) {
    if (ray.context) return &ray.context->bsdf_arena;
    static thread_local vornBSDF_arena own;
    return &own;
}

int vornBSDF_sampler::sample(vornColor&, vornRay&, vornRay&) {
    return 0;
}
// The value is cleared as well, so a caller that ignores the returned 0 adds no leftover colour.
int vornBSDF_sampler::evaluate(vornColor& value, vornDirection_record&) {
    value = vornColor();
    return 0;
}
int vornBSDF_sampler::sample_emitter(vornEmission_record&, vornRay&) {
    return 0;
}
int vornBSDF_sampler::emitter_statistics(vornEmitter_statistics&) {
    return 0;
}
int vornBSDF_sampler::describe(vornBSDF_description_list& list) {
    vornBSDF_description d;
    d.weight = weight;
    d.flags = static_cast<int32_t>(flags);
    d.normal[0] = float(normal.x), d.normal[1] = float(normal.y), d.normal[2] = float(normal.z);
    d.color[0] = color.r, d.color[1] = color.g, d.color[2] = color.b;
    return list.append(d) ? 1 : 0;
}
vornBSDF_sampler::~vornBSDF_sampler() = default;

// Refuses null and a full list. A null from a failed arena allocation can therefore be passed
// straight in.
bool vornBSDF::add_bsdf_sampler(vornBSDF_sampler* sampler) {
    if (!sampler || n_ >= kMaxSamplers) return false;
    samplers_[n_++] = sampler;
    return true;
}

// A shader passed in wins over the one that was hit. The result counts the whole list, including
// samplers that were in it before the call.
int vorn_shader_bsdf(vornBSDF& bsdf, vornRay& ray, vornShader* shader) {
    vornShader* s = shader ? shader : ray.hit_shader;
    if (!s) return 0;
    bsdf.ray = &ray;
    s->bsdf(bsdf, ray);
    return bsdf.count();
}
