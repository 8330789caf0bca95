/*
 * Shoots photons from the scene's lights pass by pass and keeps them in photon stores. start_pass
 * empties the stores, on pass 1 also collects the lights and deals them to the chains, then queues
 * the tasks. run_chain draws or mutates a sample, trace_path follows it through the scene and
 * store_visible decides which hits are kept. finish_pass turns the chains' statistics into
 * per-light factors, builds the stores and advances pass_, so it must run after the tasks are
 * done. Within a pass each chain belongs to one task, so chain state needs no lock.
 */
#include "photon_map_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/lights.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/random.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace vorn::appm {

namespace {

constexpr uint32_t kEmissionRay = 0x8000;
constexpr uint32_t kPhotonRay = 0x10000000;
constexpr int kEnvironmentHit = 741;

// A thread-data slot of our own.
int fresh_slot(vornScene* scene) {
    // Ids of 0 or below count as failure here, so callers test for a positive slot before they
    // give one back.
    const int id = vorn_thread_id_get(scene);
    return id > 0 && vorn_scene_thread_init(scene, id) ? id : -1;
}

// The block lives inside the core's per-thread data at an offset fixed when the set was made; a
// negative offset means that no block was reserved, and the result is null.
PhotonThreadBlock* thread_block(vornScene* scene, int slot, int offset) {
    if (offset < 0) return nullptr;
    char* data = vorn_thread_data(scene, slot);
    return data ? reinterpret_cast<PhotonThreadBlock*>(data + offset) : nullptr;
}

float light_power(vornShader* shader) {
    float answer[32] = {0};
    if (vorn_call_info_shader(nullptr, shader, VORN_QUERY_LIGHT_POWER, answer)) return answer[0];
    // A negative value keeps "no answer" apart from a true power of 0: build_lights then estimates
    // the flux of a sky or mesh itself, while a light with its own emission sampler is clamped to
    // 0 and dropped.
    return -1.0f;  // not answered
}

// Reads a parameter of a shader instance by name through the core's reflection.
template <class T>
bool parameter(const vornShader* shader, const char* name, T& out) {
    const int index = vorn_shader_parameter_find(shader, name);
    if (index < 0) return false;
    const char* n = nullptr;
    int type = 0, offset = 0;
    if (!vorn_shader_parameter_data(shader, index, &n, &type, &offset)) return false;
    // Copies sizeof(T) raw bytes out of the instance, so T must match the parameter's layout. On
    // any earlier return out is untouched, which lets callers preset a default, such as white for
    // a missing "color".
    std::memcpy(&out, reinterpret_cast<const char*>(shader) + offset, sizeof(T));
    return true;
}

// The component of an emitter that starts photons: the first one that ends paths with a
// weighted contribution.
vornBSDF_sampler* emission_sampler(vornBSDF& bsdf) {
    for (int i = 0; i < bsdf.count(); ++i)
        if (bsdf.sampler(i)->flags & VORN_BSDF_TERMINAL) return bsdf.sampler(i);
    return nullptr;
}

// The numbers a photon path consumes: the chain's eight sample dimensions first, then the
// thread's generator (seeded from those dimensions, so that a path follows from its sample).
struct PathNumbers {
    const float* sample;
    vornRay* ray;
    int used = 0;
    float next() { return used < kSampleDimensions ? sample[used++] : ray->uniform(); }
};

// Hashes the exact bit patterns of the floats: equal samples give equal seeds, which retracing an
// accepted sample depends on, and a change in the last bit of one number already gives another
// sequence.
uint64_t sample_hash(const float* s, uint64_t salt) {
    uint64_t h = 1469598103934665603ULL ^ salt;
    for (int i = 0; i < kSampleDimensions; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &s[i], sizeof bits);
        h = (h ^ bits) * 1099511628211ULL;
    }
    return h;
}

}  // namespace

// ---- tasks --------------------------------------------------------------------------------

class PhotonTask final : public vornTask {
public:
    PhotonTask(PhotonMapSet* set, vornScene* scene, int index, int count)
        : set(set), scene(scene), index(index), count(count) {
        slot = fresh_slot(scene);
    }
    void run(int) override {
        // Chains are dealt out by stride, so each one runs in exactly one task. With 4 tasks, task
        // 1 takes chains 1, 5, 9 and so on up to 253.
        for (int a = index; a < kChainCount; a += count) set->run_chain(*this, a);
    }
    PhotonMapSet* set;
    vornScene* scene;
    int index, count;
    int slot = -1;
    vornRandom random;  // the path generator that stands in for the thread's own
};

// ---- life cycle ---------------------------------------------------------------------------

PhotonMapSet::PhotonMapSet(vornScene* scene, int thread_block_offset, uint32_t photons, unsigned flags)
    : scene_(scene), thread_block_offset_(thread_block_offset), caustic_rule_((flags & kCausticRule) != 0) {
    requested_photons_ = photons;
    // An inactive set still remembers the request in requested_photons_; start_pass copies it over
    // on pass 1 once the scene options make the set active.
    if (active(scene)) photons_per_pass_ = photons;
    main_.create(16, caustic_rule_, PhotonStore::kMainKey, thread_block_offset);
    main_.k = 40;
    main_.minimum_count = 1;
    main_.radius_factor = 8.0f;
    if (flags & kMediaStore) {
        media_ = new PhotonStore;
        media_->create(16, caustic_rule_, PhotonStore::kMediaKey, thread_block_offset);
        media_->k = 40;
        media_->minimum_count = 4;
        media_->radius_factor = 8.0f;
    }
    grid_ = static_cast<uint8_t*>(vorn_calloc(size_t(kGrid) * kGrid * kGrid, 1));
    if (grid_) reset_grid(scene);
    // PhotonChain is alignas(64), so the array needs memory aligned to 64 bytes. The block comes
    // without constructors having run; reset_chain gives the records their first state.
    chains_ = static_cast<PhotonChain*>(vorn_malloc_aligned(sizeof(PhotonChain) * kChainCount, 64));
    if (chains_)
        for (int k = 0; k < kChainCount; ++k) reset_chain(chains_[k], -1, photons_per_pass_, k, pass_);
    make_tasks(scene);
}

PhotonMapSet::~PhotonMapSet() {
    // clear leaves the chains alone, so they are freed here, after the tasks that use them have
    // been deleted.
    clear(scene_);
    vorn_free_aligned(chains_);
    chains_ = nullptr;
}

// Each set serves one of two options: caustics when the caustic rule is on, indirect illumination
// otherwise. A null scene counts as inactive.
bool PhotonMapSet::active(const vornScene* scene) const {
    if (!scene) return false;
    return (caustic_rule_ && scene->options.caustics) ||
           (!caustic_rule_ && scene->options.indirect_illumination);
}

void PhotonMapSet::set_photon_count(vornScene* scene, uint32_t photons) {
    requested_photons_ = photons;
    if (active(scene)) photons_per_pass_ = photons;
    restart();
}

void PhotonMapSet::end_tasks(vornScene* scene) {
    for (PhotonTask* t : tasks_) {
        // A task holds its thread slot for its whole life, so the slot goes back to the scene just
        // before the task is deleted. Without a scene there is nothing to give it back to.
        if (t->slot > 0 && scene) vorn_scene_thread_exit(scene, t->slot);
        delete t;
    }
    tasks_.clear();
}

void PhotonMapSet::make_tasks(vornScene* scene) {
    if (!scene) return;
    const vornOptions& o = scene->options;
    // A thread setting of 0 means one per core in this core.
    int n = (o.preview && o.preview_threads > 0) ? o.preview_threads : o.threads;
    if (n <= 0) n = vorn_thread_count(scene);
    // More tasks than chains would leave some with nothing to run, hence the upper limit of 256.
    n = std::clamp(n, 1, kChainCount);
    // With an unchanged count the old tasks stay, together with their thread slots, so a normal
    // pass start allocates nothing here.
    if (static_cast<int>(tasks_.size()) == n) return;
    end_tasks(scene);
    for (int i = 0; i < n; ++i) tasks_.push_back(new PhotonTask(this, scene, i, n));
}

void PhotonMapSet::clear(vornScene* scene) {
    lock_.lock();
    end_tasks(scene);
    main_.destroy();
    if (media_) {
        media_->destroy();
        delete media_;
        media_ = nullptr;
    }
    vorn_free(grid_);
    // A null grid turns the visibility test off: mark_visible returns early and store_visible
    // skips its lookup.
    grid_ = nullptr;
    lock_.unlock();
}

// ---- visibility grid ----------------------------------------------------------------------

void PhotonMapSet::reset_grid(vornScene* scene) {
    if (!grid_) return;
    // The unit box stands in if the query leaves the array unwritten.
    double box[6] = {0, 0, 0, 1, 1, 1};
    vorn_query(scene, VORN_QUERY_BOX, box);
    for (int a = 0; a < 3; ++a) {
        // The box is padded by a sliver so that points on its faces fall inside the grid. The +
        // 1.0 also covers a flat scene: for an extent of 0, f is 1e-5 and the inverse size 1e5
        // instead of a division by zero.
        const double f = (box[3 + a] - box[a] + 1.0) * 1e-5;
        grid_origin_[a] = static_cast<float>(box[a] - f / 2.0);
        grid_inv_size_[a] = static_cast<float>(1.0 / (box[3 + a] - box[a] + f));
    }
    // The flag is cleared and tested in one step, so a grid that nobody marked since the last
    // reset is not wiped again.
    if (grid_marked_.exchange(false)) std::memset(grid_, 0, size_t(kGrid) * kGrid * kGrid);
}

// Maps a point to its grid index with x running fastest, the same layout that mark_visible writes.
// The mask holds each coordinate within 0..127, so a point outside the box wraps round instead of
// being clamped.
uint32_t PhotonMapSet::cell(const vornVector& p) const {
    const double P[3] = {p.x, p.y, p.z};
    uint32_t c[3];
    for (int a = 0; a < 3; ++a)
        c[a] = static_cast<uint32_t>(static_cast<int>((P[a] - grid_origin_[a]) * grid_inv_size_[a] * kGrid)) &
               127u;
    return c[0] + kGrid * (c[1] + kGrid * c[2]);
}

namespace {
// Reduces a normal to one of six bits by its dominant axis and sign: 1 and 2 for +x and -x, 4 and
// 8 for y, 16 and 32 for z. For example (0.1, -0.9, 0.2) gives 8. A tie between x and y for the
// largest goes to y, one with z goes to z.
uint8_t direction_bit(const vornVector& n) {
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az) return n.x >= 0 ? 1 : 2;
    if (ay > az) return n.y >= 0 ? 4 : 8;
    return n.z >= 0 ? 16 : 32;
}
}  // namespace

void PhotonMapSet::mark_visible(const vornVector& position, const vornVector& geometric_normal,
                                float radius) {
    // Without the filter no photon asks where the camera looked.
    if (!grid_ || !visibility_filter_) return;
    // Reading before writing keeps render threads from contending for the flag's cache line once
    // it is set.
    if (!grid_marked_.load(std::memory_order_relaxed)) grid_marked_.store(true, std::memory_order_relaxed);
    const uint8_t bit = direction_bit(geometric_normal);
    const double P[3] = {position.x, position.y, position.z};
    const double N[3] = {std::fabs(geometric_normal.x), std::fabs(geometric_normal.y),
                         std::fabs(geometric_normal.z)};
    // These comparisons mirror direction_bit, so the axis left flat below is the one whose bit is
    // set.
    const int axis = (N[0] > N[1] && N[0] > N[2]) ? 0 : (N[1] > N[2] ? 1 : 2);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        // The footprint has no thickness along the normal's main axis, so a disc marks a flat
        // square of cells and not a cube. A radius that is zero, negative or NaN marks only the
        // cell of the point itself.
        const double r = (a == axis || !(radius > 0.0f)) ? 0.0 : radius;
        auto index = [&](double x) {
            const int i = static_cast<int>(std::floor((x - grid_origin_[a]) * grid_inv_size_[a] * kGrid));
            return std::clamp(i, 0, kGrid - 1);
        };
        lo[a] = index(P[a] - r);
        hi[a] = index(P[a] + r);
        // A disc wider than the grid allows is marked round its centre only so far.
        constexpr int kMaxHalfWidth = 12;
        const int c = index(P[a]);
        // With 12 cells to either side, one call touches at most 25 x 25 cells, however large the
        // radius is.
        lo[a] = std::max(lo[a], c - kMaxHalfWidth);
        hi[a] = std::min(hi[a], c + kMaxHalfWidth);
    }
    for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x) {
                // Render threads mark the grid together: a lost bit would drop the photons there.
                uint8_t& c = grid_[x + kGrid * (y + kGrid * z)];
                // The plain load comes first because most of the cost is in the atomic write,
                // which a cell that already has the bit can do without.
                if (!(__atomic_load_n(&c, __ATOMIC_RELAXED) & bit))
                    __atomic_fetch_or(&c, bit, __ATOMIC_RELAXED);
            }
}

Photon* PhotonMapSet::store_visible(PhotonThreadBlock& block, const vornVector& position,
                                    const vornVector& direction, const vornVector& normal,
                                    uint32_t path_flags, const vornColor& power) {
    // Early passes keep every photon, as the grid needs camera hits before it can be used to
    // reject anything.
    if (visibility_filter_ && pass_ >= visibility_start_pass() && grid_) {
        const uint8_t opposite = direction_bit(-normal);
        // A photon is dropped if its cell has no mark, or only marks from surfaces facing the
        // other way. For a normal along +x the opposite bit is 2: cell values 0 and 2 reject the
        // photon, while 3 (both sides seen) or 4 (a surface facing +y) keep it.
        if ((grid_[cell(position)] & ~opposite) == 0) return nullptr;
    }
    // Under the caustic rule bit 8, the one trace_path counts as diffuse depth, rules a path out.
    if (caustic_rule_ && (path_flags & 8u)) return nullptr;
    return main_.store(block, position, direction, normal, power);
}

// ---- lights -------------------------------------------------------------------------------

void PhotonMapSet::build_lights(vornScene* scene) {
    lights_.clear();
    const int id = fresh_slot(scene);
    if (id <= 0) return;
    vornRay* ray = vorn_get_primary_ray(scene, id, VORN_RAY_PHOTON);
    if (!ray) {
        vorn_scene_thread_exit(scene, id);
        return;
    }
    ray->flags |= kEmissionRay;

    double sphere[4] = {0, 0, 0, 1};
    vorn_query(scene, VORN_QUERY_BOUNDING_SPHERE, sphere);
    // The lower bound keeps the emitting disc from vanishing in a scene whose sphere has no
    // radius.
    const double R = std::max(sphere[3], 1e-6);

    float env_power = 0.0f;
    vornCamera* camera = vorn_camera_get(scene);
    if (camera && camera->environment) {
        vornShader* env = camera->environment;
        ray->release_scratch();
        vornBSDF bsdf(*ray);
        vorn_shader_bsdf(bsdf, *ray, env);
        LightSource l;
        l.shader = env;
        if (emission_sampler(bsdf)) {
            l.emitter = LightSource::kShaderSampler;
            l.power = std::max(0.0f, light_power(env));
        } else {
            // Flux of the environment through the scene's bounding sphere.
            l.emitter = LightSource::kEnvironment;
            double sum = 0.0;
            const int nt = 32, np = 64;
            for (int i = 0; i < nt; ++i)
                for (int j = 0; j < np; ++j) {
                    // Midpoints in z and phi split the sphere into 32 x 64 cells of equal solid
                    // angle, so a plain average of the samples needs no sine weight.
                    const double z = 1.0 - 2.0 * (i + 0.5) / nt, phi = 2.0 * M_PI * (j + 0.5) / np;
                    const double s = std::sqrt(std::max(0.0, 1.0 - z * z));
                    vornColor c;
                    if (env->radiance(c, vornVector(s * std::cos(phi), s * std::sin(phi), z)))
                        sum += c.average();
                }
            const float answered = light_power(env);
            // Mean radiance times the solid angle 4 pi times the disc area pi R^2, the same
            // product emit uses for a single environment photon.
            l.power =
                answered >= 0.0f ? answered : static_cast<float>(sum / (nt * np) * 4.0 * M_PI * M_PI * R * R);
        }
        if (l.power > 0.0f) {
            env_power = l.power;
            // The environment goes in before any object, so when present it is lights_.front();
            // the cap further down relies on that.
            lights_.push_back(std::move(l));
        }
    }

    double total = 0.0;
    vornObject* const* objects = vorn_get_emissive_objects(scene);
    const int count = vorn_get_emissive_object_count(scene);
    for (int i = 0; objects && i < count; ++i) {
        vornObject* o = objects[i];
        vornShader* shader = o && o->material ? o->material->surface() : nullptr;
        if (!shader) continue;
        ray->release_scratch();
        ray->hit_object = o;
        ray->hit_shader = shader;
        vornBSDF bsdf(*ray);
        vorn_shader_bsdf(bsdf, *ray, shader);
        LightSource l;
        l.shader = shader;
        l.object = o;
        l.hit_shader = shader;
        l.medium = vorn_find_object_medium(o);
        if (emission_sampler(bsdf)) {
            l.emitter = LightSource::kShaderSampler;
            l.power = std::max(0.0f, light_power(shader));
        } else if (o->vertices && o->indices && o->index_count >= 3) {
            // An emitting mesh: photons leave its triangles with its radiance.
            l.emitter = LightSource::kMesh;
            vornColor color(1.0f);
            float intensity = 1.0f;
            int32_t two = 0;
            parameter(shader, "color", color);
            parameter(shader, "intensity", intensity);
            parameter(shader, "two_sided", two);
            l.radiance = color * intensity;
            l.two_sided = two != 0;
            double area = 0.0;
            for (int64_t t = 0; t + 2 < o->index_count; t += 3) {
                vornVector p[3];
                for (int k = 0; k < 3; ++k) {
                    const int32_t vi = o->indices[t + k];
                    // One bad index skips the whole triangle before anything is appended, so
                    // triangles keeps exactly three points for each entry of triangle_cdf.
                    if (vi < 0 || vi >= o->vertex_count) goto next_triangle;
                    const vornVectorf& v = o->vertices[vi];
                    o->transform.transform_pos(vornVector(v.x, v.y, v.z), p[k]);
                }
                area += 0.5 * (p[1] - p[0]).cross(p[2] - p[0]).length();
                l.triangles.insert(l.triangles.end(), p, p + 3);
                // The table holds running sums of world-space area, not normalised: triangles of
                // area 1 and 3 give 1 and 4. emit scales its random number by the last entry.
                l.triangle_cdf.push_back(area);
            next_triangle:;
            }
            const float answered = light_power(shader);
            l.power = answered >= 0.0f
                          ? answered
                          : static_cast<float>(area * M_PI * l.radiance.average() * (l.two_sided ? 2 : 1));
            // Without area there is no point to start a photon from, even if the shader answered
            // with a positive power.
            if (area <= 0.0) continue;
        } else {
            vorn_warning("Could not get bsdf sampler for shader \"%s\"\n", vorn_shader_name(shader));
            continue;
        }
        if (l.power <= 0.0f) continue;
        total += l.power;
        lights_.push_back(std::move(l));
    }
    ray->hit_object = nullptr;
    ray->hit_shader = nullptr;
    // A bright sky must not starve the lights inside: it gets at most three times their power.
    const bool has_env = env_power > 0.0f;
    // With inside lights of 10 in total and a sky of 100, the sky is cut to 30 and the total
    // becomes 40. When there are no inside lights the sky keeps its full power.
    if (has_env && total > 0.0 && env_power > 3.0 * total) {
        lights_.front().power = static_cast<float>(3.0 * total);
        env_power = lights_.front().power;
    }
    total_light_power_ = static_cast<float>(env_power + total);
    vorn_release_primary_ray(scene, ray);
    vorn_scene_thread_exit(scene, id);
}

// Deals a light to each chain by power and resets the chains. lights_ must be final by then,
// because chains refer to their light by index.
void PhotonMapSet::assign_lights() {
    std::vector<float> powers;
    for (const LightSource& l : lights_) powers.push_back(l.power);
    light_table_ = initial_light_table(powers);
    int32_t lights[kChainCount];
    if (lights_.empty()) {
        std::fill(lights, lights + kChainCount, -1);
    } else {
        assign_initial_lights(
            light_table_, [] { return process_generator_next(); }, lights);
    }
    for (int k = 0; k < kChainCount; ++k) reset_chain(chains_[k], lights[k], photons_per_pass_, k, pass_);
    if (const uint32_t seed = random_seed_) {
        // Another run: every chain starts from another point of its generator.
        for (int k = 0; k < kChainCount; ++k) {
            PhotonChain& c = chains_[k];
            const uint32_t shift = seed * 0x9E3779B9u + static_cast<uint32_t>(k) * 0x85EBCA6Bu;
            // The shift is added after reset_chain, which would overwrite it. It depends on k so
            // that chains also stay apart from one another; a seed of 0 leaves the default
            // sequences as they are.
            for (uint32_t& lane : c.vector.lane) lane += shift;
            c.scalar += shift;
            // Both scalars move by the same amount, which keeps scalar2 at scalar + 1234567,
            // modulo 2^32.
            c.scalar2 += shift;
        }
    }
}

// ---- passes -------------------------------------------------------------------------------

void PhotonMapSet::start_pass(vornScene* scene) {
    // The photons of the last pass go first, so a store holds one pass at a time; what carries
    // over between passes is the state and statistics of the chains.
    main_.clear();
    if (media_) media_->clear();
    make_tasks(scene);
    // Lights, store sizes and grid are set up on the first pass only, so a change to any of them
    // takes effect after a restart.
    if (pass_ == 1 && active(scene)) {
        photons_per_pass_ = requested_photons_;
        build_lights(scene);
        if (chains_) assign_lights();
        main_.resize(5 * photons_per_pass_);
        if (media_) media_->resize(5 * photons_per_pass_);
        reset_grid(scene);
    }
    // Fewer than 256 photons per pass leave each chain zero paths, so nothing is queued.
    if (!chains_ || lights_.empty() || photons_per_pass_ / kChainCount == 0) return;
    for (PhotonTask* t : tasks_) vorn_add_thread_task(scene, t, false);
}

void PhotonMapSet::finish_pass(vornScene* scene) {
    // A stopped pass is incomplete, so it is neither weighted nor built and pass_ stays put; the
    // next start_pass clears the stores and traces the same pass number again.
    if (!scene || scene->stop_request.load(std::memory_order_relaxed)) return;
    std::vector<float> factors;
    // Fills one factor per light. It also may move chains to other lights, so it must not overlap
    // with running tasks.
    if (chains_) reassign_lights(chains_, static_cast<int>(lights_.size()), factors);
    const int n = static_cast<int>(factors.size());
    main_.scale_powers(factors.data(), n);
    // Powers are scaled by their light's factor before the build, so what gets built already
    // carries the weights of this pass.
    main_.build(scene->options.photon_flux_scale);
    if (media_) {
        media_->scale_powers(factors.data(), n);
        media_->build(scene->options.photon_flux_scale);
    }
    pass_ += 1;
}

// ---- chains -------------------------------------------------------------------------------

namespace {

// One Metropolis mutation of the accepted sample into the current one.
void mutate(PhotonChain& c, bool emission_only) {
    VectorDrawer draw(c.vector);
    float exponent[kSampleDimensions];
    if (emission_only) {
        c.emission_tries += 1;
        const float gain = c.emission_tries > 9 ? 1.0f / c.emission_tries : 0.1f;
        // Acceptance above the target enlarges the size, which lowers the exponent and so
        // lengthens the steps. The gain falls as 1 / tries, so the size settles; during the first
        // nine tries it is fixed.
        c.emission_size += (c.emission_acceptance - 0.234f) * gain;
        // The tiny addend keeps a size of 0 from dividing by zero. A size of 0.1 gives an exponent
        // of 18 here, and since v lies below 1, a higher exponent means a shorter step.
        const float e = 1.0f / (std::fabs(c.emission_size) + 1e-10f) + 8.0f;
        exponent[0] = exponent[1] = e;
    } else {
        c.full_tries += 1;
        const float gain = c.full_tries > 9 ? 0.1f / c.full_tries : 0.01f;
        c.full_size += (c.full_acceptance - 0.234f) * gain;
        const float e = 1.0f / (std::fabs(c.full_size) + 1e-10f);
        for (int d = 0; d < kSampleDimensions; ++d) exponent[d] = d < 2 ? e + 8.0f : e + 1.0f;
    }
    const int dims = emission_only ? 2 : kSampleDimensions;
    // All eight numbers are copied first, so those an emission mutation leaves alone keep their
    // accepted values.
    for (int d = 0; d < kSampleDimensions; ++d) c.current[d] = c.accepted[d];
    for (int d = 0; d < dims; ++d) {
        const float v = draw.next();
        const float sign = draw.next() >= 0.5f ? 1.0f : -1.0f;
        float x = c.accepted[d] + sign * fast_pow01(v, exponent[d]);
        // Steps past either end are reflected back into the range: 0.9 + 0.3 = 1.2 becomes 0.8,
        // and -0.1 becomes 0.1. The clamp then keeps the result strictly below 1.
        if (x < 0.0f) x = -x;
        if (x >= 1.0f) x = 2.0f - x;
        c.current[d] = std::clamp(x, 0.0f, 0.99999994f);
    }
}

void count_accept(uint32_t& tries, uint32_t& accepts, float& acceptance) {
    accepts += 1;
    // Halving both counters long before they overflow keeps their ratio and gives newer tries more
    // weight.
    if (tries > 0x0FFFFFFEu) {
        tries /= 2;
        accepts /= 2;
    }
    acceptance = tries ? static_cast<float>(accepts) / tries : 0.0f;
}

}  // namespace

// Runs one chain for its share of the pass. Each turn first tries a fresh uniform sample; if that
// stores nothing, it tries a mutation of the accepted sample, and if that fails too, it counts the
// accepted path again.
void PhotonMapSet::run_chain(PhotonTask& task, int a) {
    if (a >= kChainCount || !chains_) return;
    PhotonChain& c = chains_[a];
    if (c.light < 0 || c.light >= static_cast<int>(lights_.size())) return;
    vornScene* scene = task.scene;
    PhotonThreadBlock* block = thread_block(scene, task.slot, thread_block_offset_);
    vornRay* ray = vorn_get_primary_ray(scene, task.slot, VORN_RAY_PHOTON);
    if (!block || !ray) {
        if (ray) vorn_release_primary_ray(scene, ray);
        return;
    }
    // Integer division: 10000 photons give 39 paths per chain, 9984 in all.
    const uint32_t paths = photons_per_pass_ / kChainCount;
    const uint32_t g = chain_seed(photons_per_pass_, a, pass_) + random_seed_ * 0x9E3779B9u;
    ray->sample_index = g;
    vornRandom* own = ray->random;
    // Paths draw from the task's own generator, which trace_path reseeds. The ray's generator must
    // be put back before the ray is released, on the plain route as well.
    ray->random = &task.random;

    // Photons stored from now on belong to this light, whose factor finish_pass applies to them.
    block->light = c.light;
    block->stored_power = 0.0f;
    block->log_count = 0;
    if (!visibility_filter_) {
        trace_plainly(task, c, *ray, *block, paths);
        main_.release_reserved(*block);
        ray->random = own;
        vorn_release_primary_ray(scene, ray);
        return;
    }
    // The patience before a chain is set waiting grows with the pass: 70 failed turns in a row on
    // pass 1, 970 on pass 19, 1000 after that.
    const int limit = pass_ > 19 ? 1000 : 50 * pass_ + 20;
    uint32_t visible_run = 0;
    int streak = 0;
    // Tells whether the log in the block describes a path of this pass. An accepted sample may
    // come from an earlier pass, whose photons are gone from the stores.
    bool have_accepted = false;
    int32_t remembered_log = 0;
    // Turns of a waiting chain whose fresh sample was not seen: they store nothing, so they do
    // not count among the pass's paths (counted, the pass lost their share of the power).
    uint32_t idle = 0;
    for (uint32_t p = 0; p < paths; ++p) {
        if (scene->stop_request.load(std::memory_order_relaxed)) break;
        // Uniform proposal: a fresh sample; a visible one replaces the chain's state.
        VectorDrawer draw(c.vector);
        for (float& d : c.current) d = draw.next();
        if (trace_path(task, c, *ray, *block) > 0) {
            std::memcpy(c.accepted, c.current, sizeof c.accepted);
            ++visible_run;
            c.waiting = 0;
            streak = 0;
            have_accepted = true;
            remembered_log = block->log_count;
            continue;
        }
        // A waiting chain has no state worth mutating, for instance just after a reset, so it only
        // goes on trying fresh samples.
        if (c.waiting) {
            ++idle;
            continue;
        }
        // Every fourth turn, starting with the first, mutates only the emission numbers.
        const bool emission = p % 4 == 0;
        mutate(c, emission);
        block->log_count = 0;
        if (trace_path(task, c, *ray, *block) > 0) {
            if (emission)
                count_accept(c.emission_tries, c.emission_accepts, c.emission_acceptance);
            else
                count_accept(c.full_tries, c.full_accepts, c.full_acceptance);
            std::memcpy(c.accepted, c.current, sizeof c.accepted);
            streak = 0;
            have_accepted = true;
            remembered_log = block->log_count;
            continue;
        }
        if (++streak > limit) c.waiting = 1;
        // trace_path zeroed the log count for the failed proposal; putting it back makes the log
        // describe the accepted path once more.
        block->log_count = remembered_log;
        if (have_accepted) {
            // The chain stays where it was: its photons count once more.
            main_.add_logged_power(*block, PhotonStore::kMainKey, task.slot);
            if (media_) media_->add_logged_power(*block, PhotonStore::kMediaKey, task.slot);
        } else {
            // No path of this pass has been logged yet, so the sample kept from before is traced
            // again to put its photons into the current stores. Later failures can then repeat
            // them from the log.
            std::memcpy(c.current, c.accepted, sizeof c.current);
            trace_path(task, c, *ray, *block);
            have_accepted = true;
            remembered_log = block->log_count;
        }
    }
    // Statistics build up only once the filter has settled. Earlier passes overwrite them, since
    // their share of visible paths was measured under other conditions.
    if (pass_ > visibility_start_pass() + 1) {
        c.path_count += paths;
        // Each turn makes exactly one uniform proposal, so visible_count / path_count estimates
        // how much of the sample space stores photons. Successful mutations are left out, as they
        // cluster round visible samples and would raise the share.
        c.visible_count += visible_run;
        c.stored_power += block->stored_power;
        // All three totals are halved together, so their ratios hold while older passes slowly
        // lose weight.
        if (c.path_count > 0x200000u) {
            c.path_count /= 2;
            c.visible_count /= 2;
            c.stored_power *= 0.5f;
        }
    } else {
        c.path_count = paths;
        c.visible_count = visible_run;
        c.stored_power = block->stored_power;
    }
    // With 39 turns, 10 of them idle, the chain reports 29 paths.
    c.paths_this_pass = paths - idle;
    main_.release_reserved(*block);
    ray->random = own;
    vorn_release_primary_ray(scene, ray);
}

// Without the filter there is nothing to steer towards, so the chain traces independent uniform
// samples and neither mutates nor waits.
void PhotonMapSet::trace_plainly(PhotonTask& task, PhotonChain& c, vornRay& ray, PhotonThreadBlock& block,
                                 uint32_t paths) {
    uint32_t traced = 0;
    for (; traced < paths; ++traced) {
        if (task.scene->stop_request.load(std::memory_order_relaxed)) break;
        VectorDrawer draw(c.vector);
        for (float& d : c.current) d = draw.next();
        trace_path(task, c, ray, block);
    }
    // Every traced path counts as seen: the pass's factor V / (N P) becomes 1 / N.
    c.path_count = traced;
    c.visible_count = traced;
    c.stored_power = block.stored_power;
    c.paths_this_pass = traced;
    c.waiting = 0;
}

// Starts one photon: fills in origin, direction and a power already divided by the density of the
// choice. False means that the light gives nothing for this sample, and trace_path then reports no
// photons.
bool PhotonMapSet::emit(PhotonTask&, const LightSource& light, vornRay& ray, const float* sample,
                        vornVector& origin, vornVector& direction, vornColor& power) {
    if (light.emitter == LightSource::kShaderSampler) {
        ray.hit_object = light.object;
        ray.hit_shader = light.hit_shader;
        ray.medium = light.medium;
        ray.flags |= kEmissionRay;
        vornBSDF bsdf(ray);
        vorn_shader_bsdf(bsdf, ray, light.shader);
        ray.flags &= ~kEmissionRay;
        vornBSDF_sampler* s = emission_sampler(bsdf);
        if (!s) {
            vorn_warning("Could not get bsdf sampler for shader \"%s\"\n", vorn_shader_name(light.shader));
            return false;
        }
        vornEmission_record rec;
        if (!s->sample_emitter(rec, ray)) {
            vorn_critical("Cannot create photon path?\n");
            return false;
        }
        origin = rec.origin;
        direction = rec.direction;
        power = rec.power;
        return true;
    }
    if (light.emitter == LightSource::kEnvironment) {
        double sphere[4] = {0, 0, 0, 1};
        vorn_query(scene_, VORN_QUERY_BOUNDING_SPHERE, sphere);
        const vornVector centre(sphere[0], sphere[1], sphere[2]);
        // A slightly larger radius places the starting disc just outside the scene's bounding
        // sphere.
        const double R = std::max(sphere[3], 1e-6) * 1.001;
        const double z = 1.0 - 2.0 * sample[0], phi = 2.0 * M_PI * sample[1];
        const double s = std::sqrt(std::max(0.0, 1.0 - z * z));
        direction = vornVector(s * std::cos(phi), s * std::sin(phi), z);
        vornColor L;
        // direction is the way the photon travels, so the sky is looked up the opposite way.
        if (!light.shader->radiance(L, -direction) || L.max_component() <= 0.0f) return false;
        vornVector t1, t2;
        vorn_frame(direction, t1, t2);
        // The square root spreads points evenly over the disc; without it they would crowd at the
        // centre.
        const double r = R * std::sqrt(sample[2]), th = 2.0 * M_PI * sample[3];
        origin = centre - direction * R + t1 * (r * std::cos(th)) + t2 * (r * std::sin(th));
        // The disc point has density 1 / (pi R^2) and the direction 1 / (4 pi), so the radiance is
        // multiplied by both areas.
        power = L * static_cast<float>(M_PI * R * R * 4.0 * M_PI);
        return true;
    }
    // An emitting mesh: a point by area, a cosine-weighted direction about its normal.
    if (light.triangle_cdf.empty()) return false;
    const double area = light.triangle_cdf.back();
    // For running areas 1 and 4, a sample of 0.5 gives pick = 2, and the first entry not below it
    // is the second triangle. The min guards the index against a pick past the last entry.
    const double pick = sample[0] * area;
    const size_t t =
        std::min<size_t>(std::lower_bound(light.triangle_cdf.begin(), light.triangle_cdf.end(), pick) -
                             light.triangle_cdf.begin(),
                         light.triangle_cdf.size() - 1);
    const vornVector& p0 = light.triangles[3 * t];
    const vornVector e1 = light.triangles[3 * t + 1] - p0, e2 = light.triangles[3 * t + 2] - p0;
    double b1 = sample[1], b2 = sample[2];
    // Folds the unit square onto the triangle and stays uniform: (0.8, 0.7) becomes (0.2, 0.3).
    if (b1 + b2 > 1.0) {
        b1 = 1.0 - b1;
        b2 = 1.0 - b2;
    }
    vornVector n = e1.cross(e2);
    n.normalize();
    float u3 = sample[3];
    double sides = 1.0;
    if (light.two_sided) {
        sides = 2.0;
        // One number chooses the side and is then stretched back to the full range: 0.3 flips the
        // normal and goes on as 0.6. This spares a further sample dimension.
        if (u3 < 0.5f) {
            n = -n;
            u3 *= 2.0f;
        } else {
            u3 = (u3 - 0.5f) * 2.0f;
        }
    }
    vornVector t1, t2;
    vorn_frame(n, t1, t2);
    const double r = std::sqrt(u3), th = 2.0 * M_PI * sample[4];
    // The square-root radius on the disc, lifted to the hemisphere, gives a density of cos / pi.
    // The cosine cancels, which is why the power below holds just pi times the area and the number
    // of sides.
    direction = t1 * (r * std::cos(th)) + t2 * (r * std::sin(th)) + n * std::sqrt(std::max(0.0, 1.0 - u3));
    direction.normalize();
    // The small lift along the normal keeps the photon from hitting its own triangle at once.
    origin = p0 + e1 * b1 + e2 * b2 + n * 1e-5;
    power = light.radiance * static_cast<float>(M_PI * area * sides);
    return true;
}

// Follows one photon from the chain's light and returns how many photons the path stored;
// run_chain takes a result above 0 as a visible sample. At each hit it stores first, then picks
// one scattering component, samples it and plays Russian roulette.
int PhotonMapSet::trace_path(PhotonTask& task, PhotonChain& chain, vornRay& photon,
                             PhotonThreadBlock& block) {
    // Restarted from the sample alone, so that tracing an accepted sample again gives its path.
    task.random.seed(sample_hash(chain.current, 0));
    block.log_count = 0;
    block.path_photons = 0;
    photon.release_scratch();
    photon.sample_index += 1;
    const uint32_t base_events = caustic_rule_ ? 0x5000u : 0x3000u;
    PathNumbers numbers{chain.current, &photon};

    const LightSource& light = lights_[static_cast<size_t>(chain.light)];
    photon.reset();
    photon.type = VORN_RAY_PHOTON;
    photon.flags = (photon.flags & ~kEmissionRay) | kPhotonRay;
    photon.path_flags = base_events;
    photon.depth = 0;
    photon.diffuse_depth = 0;
    vornVector origin, direction;
    vornColor power;
    float emitter_sample[kSampleDimensions];
    // Uses up all eight sample numbers whatever the emitter needs, so every later choice comes
    // from the reseeded generator.
    for (float& d : emitter_sample) d = numbers.next();
    if (!emit(task, light, photon, emitter_sample, origin, direction, power)) return 0;
    photon.reset();
    photon.hit_object = nullptr;
    photon.hit_shader = nullptr;
    photon.origin = origin;
    photon.direction = direction;
    photon.direction.normalize();
    photon.min_distance = 1e-5;
    photon.max_distance = 1e20;
    numbers.used = kSampleDimensions;  // the emitter consumed the sample; go on with the generator

    vornCamera* camera = vorn_camera_get(scene_);
    vornShader* env = camera ? camera->environment : nullptr;
    // Throughput since emission; a stored photon carries power * T.
    vornColor T(1.0f);
    vornRay* ray = &photon;
    int bounce = 0;
    for (; bounce < trace_depth_; ++bounce) {
        if (!ray->intersect()) {
            // The last test needs a flag outside the masked bits. A fresh path has only its base
            // bits, 0x5000 or 0x3000, which the mask removes entirely, so light straight from the
            // source is not stored until a bounce has added a flag.
            if (caustic_rule_ && (ray->path_flags & 0x4000u) && env && (ray->path_flags & ~0x7300u)) {
                float answer[32] = {0};
                if (vorn_call_info_shader(ray, env, kEnvironmentHit, answer)) {
                    const vornColor p = power * T;
                    // The path left the scene, so the photon is placed far out along the ray, with
                    // the reversed direction as its normal.
                    if (store_visible(block, ray->origin + ray->direction * 1e6, ray->direction,
                                      -ray->direction, ray->path_flags, p))
                        block.stored_power += p.r + p.g + p.b;
                }
            }
            break;
        }
        vornRay* child = ray->new_ray(0);
        if (!child) break;
        child->depth = bounce + 1;
        if (!ray->hit_shader) break;

        vornBSDF bsdf(*ray);
        vorn_shader_bsdf(bsdf, *ray);
        float W = 0.0f;
        bool stores = false;
        for (int i = 0; i < bsdf.count(); ++i) {
            const vornBSDF_sampler* s = bsdf.sampler(i);
            if (s->flags & VORN_BSDF_VALUE) continue;
            // The floor of 0.1 gives components of small or zero weight a chance to be picked; the
            // loop that picks and the scale must use the same floor.
            W += std::max(0.1f, s->weight);
            if ((s->flags & VORN_BSDF_PHOTONS) && s->color.max_component() > 0.0f) stores = true;
        }
        if (stores && (ray->path_flags & ~0x7300u)) {
            const vornColor p = power * T;
            if (p.r + p.g + p.b > 0.0f && store_visible(block, ray->hit_point, ray->direction,
                                                        ray->geometric_normal, ray->path_flags, p))
                block.stored_power += p.r + p.g + p.b;
        }
        if (W <= 0.0f) break;
        const float u = numbers.next() * W;
        vornBSDF_sampler* chosen = nullptr;
        float run = 0.0f;
        for (int i = 0; i < bsdf.count(); ++i) {
            vornBSDF_sampler* s = bsdf.sampler(i);
            if (s->flags & VORN_BSDF_VALUE) continue;
            run += std::max(0.1f, s->weight);
            // Remembers the latest candidate, so rounding that leaves run at or below u still ends
            // with the last valid one.
            chosen = s;
            if (run > u) break;
        }
        if (!chosen) break;
        vornColor weight;
        const int ok = chosen->sample(weight, *ray, *child);
        // Inverse of the probability of the pick. With weights 0.5 and 0 the sum W is 0.6, so the
        // first component is scaled by 1.2 and the second by 6; the densities are divided by the
        // same number.
        const float scale = W / std::max(0.1f, chosen->weight);
        weight *= scale;
        child->bsdf_pdf /= scale;
        child->light_pdf /= scale;
        if (!ok) break;
        // The new ray must leave on the side of the geometric normal, unless its type has one of
        // the bits 0x1104.
        const bool leaves = child->direction.dot(ray->geometric_normal) > 0.0 || (child->type & 0x1104);
        if (!leaves || (chosen->flags & 0xC0u) || ((child->type & 8) && caustic_rule_)) break;
        if (weight.r < 0.0f || weight.g < 0.0f || weight.b < 0.0f) break;
        // A path survives with probability q and is divided by q, which keeps the expected power:
        // a weight of 0.25 survives one time in four and goes on as 1. The floor of 0.1 limits the
        // boost to ten times.
        const float q = std::min(1.0f, std::max(0.1f, weight.max_component()));
        if (numbers.next() >= q) break;
        weight *= 1.0f / q;
        T *= weight;
        child->diffuse_depth = ray->diffuse_depth + ((child->type & 8) ? 1 : 0);
        child->min_distance = 1e-5;
        child->max_distance = 1e20;
        // Flags pile up along the path, so one bounce of a kind marks everything after it; the
        // storing tests above and store_visible read this history.
        child->path_flags = static_cast<uint32_t>(child->type) | ray->path_flags;
        child->flags |= kPhotonRay;
        child->hit = false;
        ray = child;
    }
    photon.release_scratch();
    return block.path_photons;
}

}  // namespace vorn::appm
