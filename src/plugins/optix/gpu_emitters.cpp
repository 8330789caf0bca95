/*
 * Turns the scene's light sources into tables for the GPU programs and draws emission samples from
 * them on the host. A conversion for the primary device gathers the emitter list; conversions for
 * other devices and the per-pass drawing reuse that list, so the primary device has to come first.
 * Records, samples and the selected sample all refer to emitters by their index in it. Each pass
 * then draws its samples before they are uploaded and their addresses written into the launch
 * block. The emission classes near the end produce the rays that the drawing step stores.
 */
#include "gpu_emitters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu_material_table.h"
#include "gpu_scene_managers.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/emitters.h"
#include "vorn/hierarchy.h"
#include "vorn/lights.h"
#include "vorn/material.h"
#include "vorn/matrix.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Slots per pass. At 72 bytes a sample they fill the 2304-byte device buffer, and the factor
// 0.03125 in draw_samples is 1/32, so these values have to change together.
constexpr int kSlots = 32;
constexpr int kAttempts = 10;
constexpr uint32_t kQueryIes = 10, kQueryMesh = 13;

// Writes a field by byte offset; callers name T explicitly because it fixes how many bytes are
// written. With the fields starting at 540, the last one, sample_count, ends at 588, inside the
// asserted 592.
template <class T>
void put(vornGPU_scene& params, size_t offset, T value) {
    static_assert(sizeof(vornGPU_scene) >= 592);
    std::memcpy(reinterpret_cast<unsigned char*>(&params) + offset, &value, sizeof(T));
}

// Works on a copy because transpose changes the matrix in place; out must hold 16 floats.
void toDevice(const vornMatrix& m, float* out) {
    vornMatrix t = m;
    t.transpose();
    t.copy_to_array(out);
}

// Aims the ray's hit state at one emitter so that the shader queries and samplers that follow
// refer to it. It writes through a const reference, so the ray itself must not be a const object.
// Callers reset the three pointers before they release the ray.
void point(const vornRay& ray, vornShader* shader, const vornOptix_emitter_info& e) {
    vornRay& r = const_cast<vornRay&>(ray);
    r.hit_object = e.object;
    r.hit_material = e.material;
    r.hit_shader = shader;
}

void store(const vornVector& v, float* out) {
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

}  // namespace

namespace vorn_optix {
void normaliseProbabilities(vornGPU_emitter* records, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += records[i].power;
    const double h = 0.05 * sum + 1e-10;
    const double total = static_cast<double>(count) * h + sum + 1e-10;
    double running = 0;
    for (size_t i = 0; i < count; ++i) {
        running += h + records[i].power;
        records[i].probability = static_cast<float>(running / total);
    }
}
}  // namespace vorn_optix

vornOptix_emitters::vornOptix_emitters() : gather_(&vornOptix_core_emitters) {
    // A negative index means that no emitter is selected; upload_samples then writes a null
    // address.
    selected_.emitter = -1;
}

vornOptix_emitters::~vornOptix_emitters() {
    clear();
}

// Adding a known device again drops its host records, which stay null until its next conversion.
void vornOptix_emitters::add_device(int device) {
    auto [it, added] = host_.try_emplace(device, nullptr);
    if (!added && it->second) {
        vorn_free(it->second);
        it->second = nullptr;
    }
}

// The array stays owned by this object and is freed by the device's next conversion, by add_device
// for that device and by clear.
vornGPU_emitter* vornOptix_emitters::records(int device) {
    auto it = host_.find(device);
    return it == host_.end() ? nullptr : it->second;
}

bool vornOptix_emitters::query_power(vornRay& ray, vornShader* shader, float* power) {
    return vorn_call_info_shader(&ray, shader, VORN_QUERY_LIGHT_POWER, power) != 0;
}

bool vornOptix_emitters::is_ies(vornShader* shader) const {
    const char* name = vorn_shader_name(shader);
    return name && std::strcmp(name, "vorn_ies_light") == 0;
}

// The leading int32 is the size of the whole block, itself included, because convert copies that
// many bytes from the block's start. The block is not copied here, so it has to stay valid until
// convert has concatenated it.
const void* vornOptix_emitters::query_ies(vornRay& ray, vornShader* shader, int32_t* bytes) {
    const void* block = nullptr;
    if (!vorn_call_info_shader(&ray, shader, kQueryIes, &block) || !block) return nullptr;
    std::memcpy(bytes, block, sizeof(int32_t));
    return block;
}

const void* vornOptix_emitters::query_mesh(vornRay& ray, vornShader* shader, int32_t* bytes) {
    const void* block = nullptr;
    if (!vorn_call_info_shader(&ray, shader, kQueryMesh, &block) || !block) return nullptr;
    int32_t n = 0;
    std::memcpy(&n, block, sizeof(n));
    // A negative count is treated as no block. Otherwise the size follows from n: 100 entries make
    // 1216 bytes, and none still leave 16.
    if (n < 0) return nullptr;
    *bytes = 12 * n + 16;
    return block;
}

void vornOptix_emitters::convert(vornScene* scene, vornGPU_materials* materials, vornGPU_instances* instances,
                                 vornGPU_buffer* buffers[3], vornGPU_scene& params, int device) {
    using F = vorn_optix::EmitterFieldOffsets;
    const bool primary = device == primary_;
    if (primary) {
        // Samples of earlier passes carry indices into the list that is about to be replaced.
        samples_.clear();
        selected_.color[0] = selected_.color[1] = selected_.color[2] = 0;
    }
    for (int i = 0; i < 3; ++i)
        if (buffers[i]) buffers[i]->free();

    vornRay* ray = scene ? vorn_get_primary_ray(scene, 0, 1) : nullptr;
    if (primary) {
        // The gather function appends, so the old entries must go first. Without a ray the list
        // stays empty and a count of zero is written.
        emitters_.clear();
        if (ray && gather_) gather_(*ray, emitters_);
    }
    const size_t n = emitters_.size();
    // A reference into the map, so the assignment below also replaces the stored pointer; the old
    // array has to be freed before that.
    vornGPU_emitter*& host = host_[device];
    if (host) vorn_free(host);
    // Cleared first: emitters at infinity and IES lights without a block leave fields unwritten.
    host = n ? static_cast<vornGPU_emitter*>(vorn_malloc(n * sizeof(vornGPU_emitter))) : nullptr;
    if (host) std::memset(host, 0, n * sizeof(vornGPU_emitter));

    struct Block {
        const void* data;
        int32_t bytes;
    };
    std::vector<Block> ies, meshes;
    int64_t iesBytes = 0, meshBytes = 0;
    for (size_t i = 0; host && i < n; ++i) {
        const vornOptix_emitter_info& e = emitters_[i];
        vornGPU_emitter& r = host[i];
        next_emitter(i);
        // Zero cannot stand for "none" here, because the first block of each table lies at offset
        // 0.
        r.ies_offset = -1;
        r.mesh_offset = -1;
        r.object_index = -1;
        r.medium = 0;
        r.material = 0;
        // Has to precede the power, IES and mesh queries, which are asked through this ray.
        if (ray) point(*ray, e.shader, e);
        r.flags = e.emission ? e.emission->flags : 0;
        const bool atInfinity = (r.flags & VORN_OPTIX_EMITTER_AT_INFINITY) != 0;
        if (!atInfinity && e.object) {
            toDevice(e.object->transform, r.transform);
            vornMatrix inverse = e.object->transform;
            inverse.invert();
            toDevice(inverse, r.inverse);
            store(e.object->get_center(), r.center);
            r.object_index = instances ? instances->objectIndex(e.object) : -1;
        }
        float power = 0;
        if (ray && e.shader) {
            vorn_call_init_shader(ray, e.shader);
            query_power(*ray, e.shader, &power);
        }
        // This core has no participating media: the medium address stays 0.
        r.power = power;
        r.power3[0] = r.power3[1] = r.power3[2] = power;
        // Only a placeholder: normaliseProbabilities overwrites it with the cumulative value once
        // all powers are known.
        r.probability = power;
        if (ray && e.shader && is_ies(e.shader)) {
            int32_t bytes = 0;
            const void* block = query_ies(*ray, e.shader, &bytes);
            if (block && bytes > 0) {
                // The offset is the running total before this block is added: blocks of 300 and
                // 500 bytes get offsets 0 and 300. The push order must match, since concatenate
                // lays the blocks out in that order.
                r.ies_offset = static_cast<int32_t>(iesBytes);
                iesBytes += bytes;
                ies.push_back({block, bytes});
            }
        }
        if (ray && (r.flags & VORN_OPTIX_EMITTER_MESH)) {
            int32_t bytes = 0;
            const void* block = query_mesh(*ray, e.shader, &bytes);
            if (block) {
                r.mesh_offset = static_cast<int32_t>(meshBytes);
                meshBytes += bytes;
                meshes.push_back({block, bytes});
            } else {
                // A missing mesh block does not stop the conversion: the emitter keeps offset -1
                // and the message names the material that point() put on the ray.
                const char* material = ray->hit_material ? ray->hit_material->name : nullptr;
                vorn_critical("Cannot get mesh sampler for light source material \"%s\"\n",
                              material ? material : "");
            }
        }
        if (!atInfinity && e.material && materials) {
            const uint32_t id = static_cast<uint32_t>(e.material->id);
            // When add returns true the material is reloaded before its record address is taken.
            // Without an object material the address stays 0.
            if (materials->add(id, -1)) materials->reloadMaterial(scene, id);
            r.material = materials->recordOf(id);
        }
    }

    // Joins the blocks and uploads them in one go. The address is read after the upload, and 0 is
    // written when there is nothing to upload, so that no address from an earlier conversion stays
    // in the launch block.
    auto concatenate = [&](const std::vector<Block>& blocks, int64_t bytes, vornGPU_buffer* buffer,
                           size_t field) {
        uint64_t address = 0;
        if (!blocks.empty() && buffer) {
            std::vector<unsigned char> all(static_cast<size_t>(bytes));
            size_t at = 0;
            for (const Block& b : blocks) {
                std::memcpy(all.data() + at, b.data, static_cast<size_t>(b.bytes));
                at += static_cast<size_t>(b.bytes);
            }
            buffer->upload(all.data(), all.size());
            address = reinterpret_cast<uint64_t>(buffer->data);
        }
        put<uint64_t>(params, field, address);
    };
    concatenate(ies, iesBytes, buffers[1], F::ies);
    concatenate(meshes, meshBytes, buffers[2], F::mesh);

    // Needs the powers of all emitters, so it follows the loop, and it precedes the upload so that
    // the device receives the cumulative values.
    if (host) vorn_optix::normaliseProbabilities(host, n);
    uint64_t records = 0;
    if (host && buffers[0]) {
        buffers[0]->upload(host, n * sizeof(vornGPU_emitter));
        records = reinterpret_cast<uint64_t>(buffers[0]->data);
    }
    put<uint64_t>(params, F::records, records);
    put<int32_t>(params, F::count, static_cast<int32_t>(n));
    if (ray) {
        ray->hit_object = nullptr;
        ray->hit_material = nullptr;
        ray->hit_shader = nullptr;
        vorn_release_primary_ray(scene, ray);
    }
    converted_ = 1;
    changed_ = true;
}

void vornOptix_emitters::draw_samples(vornScene* scene, int pass) {
    samples_.clear();
    selected_.color[0] = selected_.color[1] = selected_.color[2] = 0;
    selected_.emitter = -1;
    if (!scene) return;
    double sphere[4] = {0, 0, 0, 1};
    vorn_query(scene, VORN_QUERY_BOUNDING_SPHERE, sphere);
    const float r = static_cast<float>(sphere[3]);
    // One over the area of the bounding sphere's disc, used for emitters at infinity: radius 2
    // gives 1 / 12.57 = 0.0796. The radius is 1 if the query leaves the default in place.
    const float scaleInf = static_cast<float>(1.0 / (kPi * static_cast<double>(r) * static_cast<double>(r)));

    vornRay* primary = vorn_get_primary_ray(scene, 0, 1);
    if (!primary) return;
    vornRay* child = primary->new_ray(VORN_RAY_VISIBILITY);
    primary->reset_samples(static_cast<uint64_t>(pass));
    const size_t n = emitters_.size();
    // Accepted samples per emitter, needed for the weights once all slots are done.
    std::vector<int32_t> hits(n, 0);
    // Scratch memory taken by an attempt is given back at the top of the next one, which covers
    // every continue below; the last attempt's share is released after the loops.
    const size_t level = primary->scratch_level();
    for (int s = 0; n && child && s < kSlots; ++s) {
        // A slot whose attempts all fail stays empty, so samples_ can end up shorter than 32.
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            primary->release_scratch_to(level);
            size_t k = static_cast<size_t>(primary->uniform() * static_cast<float>(n));
            // The float product can round up to n, which would index past the end. Normally u =
            // 0.6 with 4 emitters gives 2.4, hence index 2.
            k = std::min(k, n - 1);
            const vornOptix_emitter_info& e = emitters_[k];
            point(*primary, e.shader, e);
            primary->type = VORN_RAY_PHOTON;
            primary->flags = VORN_RAYFLAG_EMISSION;
            if (!e.emission || !e.shader) continue;
            vornBSDF bsdf(*primary);
            // An emitter that needs a BSDF but gets none, or an empty one, uses up the attempt;
            // the next attempt draws an emitter afresh.
            if (e.emission->needs_bsdf && (!vorn_shader_bsdf(bsdf, *primary, e.shader) || bsdf.count() == 0))
                continue;
            // Gives each pair of pass and slot its own sample number: pass 3, slot 5 uses 101. It
            // is set just before emit, so the emission does not depend on how many random numbers
            // earlier attempts used.
            primary->reset_samples(static_cast<uint64_t>(pass) * kSlots + static_cast<uint64_t>(s));
            child->flags = 0;
            vornColor colour{0, 0, 0};
            if (!e.emission->emit(colour, *primary, *child)) continue;
            if (std::max({colour.r, colour.g, colour.b}) <= 0) continue;
            float scale = 1;
            if (e.emission->flags & VORN_OPTIX_EMITTER_AT_INFINITY) {
                if (child->bsdf_pdf == 0) continue;
                // For the environment this cancels the disc area that its emit multiplied in: at
                // radius 2 the factor 157.9 becomes 12.57, which is 4 pi.
                scale = scaleInf;
            }
            vornGPU_light_sample sample{};
            store(child->origin, sample.position);
            store(child->direction, sample.direction);
            // Bit 0x80000 of the child's flags moves down to 0x4000, while bit 0x1000000 keeps its
            // place.
            sample.flags = e.emission->flags | ((child->flags >> 5) & 0x4000u) | (child->flags & 0x1000000u);
            store(child->normal, sample.normal);
            sample.sample0 = child->bsdf_pdf;
            sample.sample1 = child->emission_pdf;
            sample.color[0] = colour.r * scale;
            sample.color[1] = colour.g * scale;
            sample.color[2] = colour.b * scale;
            sample.emitter = static_cast<int32_t>(k);
            samples_.push_back(sample);
            ++hits[k];
            break;
        }
    }
    primary->release_scratch_to(level);
    // An emitter hit 4 times among 3 emitters gets weight 1 / 4 per sample, so its samples
    // together count once. With 64 emitters the share is 2, since 32 slots reach at most half of
    // them in a pass. A stored sample has raised its emitter's hit count, so the division is never
    // by zero.
    const float share = n <= kSlots ? 1.0f : static_cast<float>(n) * 0.03125f;
    for (vornGPU_light_sample& sample : samples_) {
        const float weight = share / static_cast<float>(hits[static_cast<size_t>(sample.emitter)]);
        for (float& c : sample.color) c *= weight;
        sample.weight = weight;
    }
    if (n) {
        const float u = primary->uniform();
        int64_t chosen = static_cast<int64_t>(u * static_cast<float>(n - 1)) + 1;
        chosen = std::min<int64_t>(chosen, static_cast<int64_t>(n) - 1);
        selected_.emitter = static_cast<int32_t>(chosen);
        if (chosen > 0 && child) {
            const vornOptix_emitter_info& e = emitters_[static_cast<size_t>(chosen)];
            point(*primary, e.shader, e);
            // Restarts at the number slot 0 of this pass used. Unlike the slot samples, the colour
            // below is stored without weight or scale.
            primary->reset_samples(static_cast<uint64_t>(pass) * kSlots);
            child->flags = 0;
            vornColor colour{0, 0, 0};
            if (e.emission) e.emission->emit(colour, *primary, *child);
            store(child->origin, selected_.position);
            store(child->direction, selected_.direction);
            selected_.flags = (e.emission ? e.emission->flags : 0) | ((child->flags >> 5) & 0x4000u);
            store(child->normal, selected_.normal);
            selected_.sample0 = child->bsdf_pdf;
            selected_.sample1 = child->emission_pdf;
            selected_.color[0] = colour.r;
            selected_.color[1] = colour.g;
            selected_.color[2] = colour.b;
        }
    }
    primary->release_scratch_to(level);
    // The ray still points at the last emitter tried and must not carry those pointers when it is
    // released.
    primary->hit_object = nullptr;
    primary->hit_material = nullptr;
    primary->hit_shader = nullptr;
    vorn_release_primary_ray(scene, primary);
}

void vornOptix_emitters::upload_samples(vornScene*, cudaStream_t stream, vornGPU_buffer* samples,
                                        vornGPU_buffer* selected, vornGPU_scene& params) {
    using F = vorn_optix::EmitterFieldOffsets;
    const int32_t count = static_cast<int32_t>(samples_.size());
    // Tells the programs how many entries are valid: a shorter pass leaves older samples behind it
    // in the buffer.
    put<int32_t>(params, F::sample_count, count);
    // Nothing is allocated here: the buffer must already have its memory, and one that has failed
    // before is left alone. At most 32 samples exist, so the copy fits the buffer described in the
    // header.
    if (count > 0 && samples && samples->data && !vornGPU_failed(samples->status))
        checkCuda(samples->status, cudaMemcpyAsync(samples->data, samples_.data(),
                                                   static_cast<size_t>(count) * sizeof(vornGPU_light_sample),
                                                   cudaMemcpyHostToDevice, stream));
    put<uint64_t>(params, F::samples, samples ? reinterpret_cast<uint64_t>(samples->data) : 0);
    uint64_t chosen = 0;
    if (selected_.emitter > 0 && selected) {
        if (selected->data && !vornGPU_failed(selected->status))
            checkCuda(selected->status, cudaMemcpyAsync(selected->data, &selected_, sizeof(selected_),
                                                        cudaMemcpyHostToDevice, stream));
        chosen = reinterpret_cast<uint64_t>(selected->data);
    }
    put<uint64_t>(params, F::selected, chosen);
}

// Frees the host side only; the device buffers belong to the caller. Devices lose their map
// entries, so records() returns null until they are converted again.
void vornOptix_emitters::clear() {
    for (auto& [device, host] : host_)
        if (host) vorn_free(host);
    host_.clear();
    samples_.clear();
    selected_.color[0] = selected_.color[1] = selected_.color[2] = 0;
    emitters_.clear();
    emitters_.shrink_to_fit();
}

// The core's emitters.
namespace {

// Turns a core light sampler into a photon start: the sampler supplies the point and the colour,
// and the kind decides how the direction is drawn.
class CoreEmission final : public vornOptix_emission {
public:
    CoreEmission(std::shared_ptr<vornEmitter_sampler> sampler, uint32_t kind)
        : sampler_(std::move(sampler)), kind_(kind) {}
    int emit(vornColor& colour, vornRay& primary, vornRay& child) override {
        if (!sampler_) return 0;
        // The sampler works on a copy, so only the fields assigned below reach the child ray.
        vornRay shadow = child;
        vornColor le{0, 0, 0};
        if (!sampler_->sample(primary, shadow, le)) return 0;
        colour = le;
        const double u1 = primary.uniform(), u2 = primary.uniform();
        const double phi = 2 * kPi * u2;
        if (kind_ == VORN_EMITTER_DISTANT) {
            double sphere[4] = {0, 0, 0, 1};
            vorn_query(primary.scene, VORN_QUERY_BOUNDING_SPHERE, sphere);
            child.direction = shadow.direction;
            // Starts one radius upstream of the sphere's centre: with radius 10 about the origin
            // and direction (0, 0, -1) the origin is (0, 0, 10).
            child.origin = vornVector(sphere[0], sphere[1], sphere[2]) - shadow.direction * sphere[3];
            child.normal = shadow.direction;
            // Must not be zero, because draw_samples rejects emitters at infinity whose bsdf_pdf
            // is 0.
            child.bsdf_pdf = 1;
            child.emission_pdf = 1;
            return 1;
        }
        child.origin = shadow.hit_point;
        if (kind_ == VORN_EMITTER_AREA) {
            // Cosine-weighted about the emitter's normal.
            const vornVector nrm = shadow.normal;
            // Picks an axis that is not parallel to the normal; crossing the normal (1, 0, 0) with
            // the x axis would give a zero vector that cannot be normalised.
            const vornVector a = std::fabs(nrm.x) > 0.5 ? vornVector(0, 1, 0) : vornVector(1, 0, 0);
            vornVector t = a.cross(nrm);
            t.normalize();
            const vornVector b = nrm.cross(t);
            const double r = std::sqrt(u1);
            // The squared lengths u1 and 1 - u1 add up to 1, so no normalising is needed: u1 =
            // 0.25 gives 0.5 sideways and 0.866 along the normal.
            child.direction = t * (r * std::cos(phi)) + b * (r * std::sin(phi)) + nrm * std::sqrt(1 - u1);
            child.normal = nrm;
        } else {
            // A height drawn evenly gives directions spread evenly over the sphere: u1 = 0.25
            // gives z = 0.5 and s = 0.866. The max guards the root against a slightly negative
            // value from rounding.
            const double z = 1 - 2 * u1, s = std::sqrt(std::max(0.0, 1 - z * z));
            child.direction = vornVector(s * std::cos(phi), s * std::sin(phi), z);
            child.normal = child.direction;
        }
        // For these kinds the two fields carry the random numbers that chose the direction, not
        // densities.
        child.bsdf_pdf = static_cast<float>(u1);
        child.emission_pdf = static_cast<float>(u2);
        return 1;
    }

private:
    std::shared_ptr<vornEmitter_sampler> sampler_;
    uint32_t kind_;
};

// The environment: a direction drawn evenly over the sphere, the photon entering the scene's
// bounding sphere from there through a disc of its radius; the colour is the radiance seen that
// way times 4 pi (the direction's density) times pi r^2 (the disc).
class EnvironmentEmission final : public vornOptix_emission {
public:
    // The shader is neither owned nor checked: it must be non-null and outlive this object. The
    // core list creates one only when the camera has an environment.
    explicit EnvironmentEmission(vornShader* shader) : shader_(shader) {
        flags = VORN_OPTIX_EMITTER_AT_INFINITY;
        needs_bsdf = false;
    }
    int emit(vornColor& colour, vornRay& primary, vornRay& child) override {
        double sphere[4] = {0, 0, 0, 1};
        vorn_query(primary.scene, VORN_QUERY_BOUNDING_SPHERE, sphere);
        const double r = sphere[3];
        const double z = 1 - 2 * primary.uniform(), phi = 2 * kPi * primary.uniform();
        const double s = std::sqrt(std::max(0.0, 1 - z * z));
        const vornVector towards(s * std::cos(phi), s * std::sin(phi), z);  // where the light comes from
        vornColor radiance{0, 0, 0};
        if (!shader_->radiance(radiance, towards)) return 0;
        const vornVector a = std::fabs(towards.x) > 0.5 ? vornVector(0, 1, 0) : vornVector(1, 0, 0);
        vornVector t = a.cross(towards);
        t.normalize();
        const vornVector b = towards.cross(t);
        // The square root spreads points evenly over the disc: a random value of 0.25 gives half
        // the radius, and that inner disc holds a quarter of the area.
        const double d = r * std::sqrt(primary.uniform()), angle = 2 * kPi * primary.uniform();
        child.origin = vornVector(sphere[0], sphere[1], sphere[2]) + towards * r + t * (d * std::cos(angle)) +
                       b * (d * std::sin(angle));
        child.direction = -towards;
        child.normal = -towards;
        child.bsdf_pdf = static_cast<float>(1.0 / (4 * kPi));
        child.emission_pdf = static_cast<float>(1.0 / (kPi * r * r));
        // The factor is the reciprocal of the two densities' product: at radius 2 both are 0.0796,
        // so the radiance is multiplied by 157.9.
        colour = radiance * static_cast<float>(4 * kPi * kPi * r * r);
        return 1;
    }

private:
    vornShader* shader_;
};

}  // namespace

// Appends to out without clearing it and returns the number of entries added, not the length of
// the list.
int vornOptix_core_emitters(vornRay& ray, std::vector<vornOptix_emitter_info>& out) {
    std::vector<vornEmitter_info> core;
    vorn_get_emitters(ray, core, 0);
    for (vornEmitter_info& c : core) {
        vornOptix_emitter_info e;
        e.shader = c.shader;
        e.object = c.object;
        e.material = c.object ? c.object->material : nullptr;
        auto emission = std::make_shared<CoreEmission>(c.sampler, c.kind & VORN_EMITTER_KIND_MASK);
        const uint32_t kind = c.kind & VORN_EMITTER_KIND_MASK;
        // These flags steer convert: the first makes it skip transform and material, the second
        // makes it ask for a mesh block. Other kinds carry neither.
        emission->flags = kind == VORN_EMITTER_DISTANT ? VORN_OPTIX_EMITTER_AT_INFINITY
                          : kind == VORN_EMITTER_AREA  ? VORN_OPTIX_EMITTER_MESH
                                                       : 0u;
        emission->needs_bsdf = kind == VORN_EMITTER_AREA;
        e.emission = std::move(emission);
        out.push_back(std::move(e));
    }
    int added = static_cast<int>(core.size());
    // The environment comes after the core's emitters, so it takes the highest index of those
    // added here. Its object and material stay null.
    if (vornCamera* camera = ray.scene ? vorn_camera_get(ray.scene) : nullptr;
        camera && camera->environment) {
        vornOptix_emitter_info e;
        e.shader = camera->environment;
        e.emission = std::make_shared<EnvironmentEmission>(camera->environment);
        out.push_back(std::move(e));
        ++added;
    }
    return added;
}
