#pragma once
// Surface scattering: a shader's bsdf() fills a vornBSDF with components (samplers). The
// integrator adds value components, asks for direct light where a component wants it, and picks
// a component to continue the path.

#include <new>
#include <utility>

#include "vorn/color.h"
#include "vorn/ray.h"
#include "vorn/types.h"
#include "vorn/vector.h"

struct vornBSDF_lobe;

// Component flag bits.
enum : uint32_t {
    VORN_BSDF_MEASURING = 0x01,   // a receiver that measures the light arriving (illuminance)
    VORN_BSDF_TRANSMIT = 0x02,    // lets light through with its colour (visibility rays pass)
    VORN_BSDF_OWN_NORMAL = 0x04,  // carries its own shading normal (diffuse-type receivers)
    VORN_BSDF_GLOSSY = 0x08,
    VORN_BSDF_MIRROR = 0x10,
    VORN_BSDF_VALUE = 0x40,     // its colour is added (emission); never sampled
    VORN_BSDF_TERMINAL = 0x80,  // ends the path with a weighted contribution
    VORN_BSDF_EMITTING = 0xC0,
    VORN_BSDF_DIRECT = 0x200,  // asks for direct light (evaluate() gives f * cos)
    VORN_BSDF_REPLACE_DIFFUSE = 0x400,
    VORN_BSDF_PHOTONS = 0x800,    // photons are stored here
    VORN_BSDF_COMPUTED = 0x1000,  // the value comes from the sample operation
    // Ideal diffuse: evaluate() gives exactly color * (c / pi) for c = -direction . normal > 0
    // (c computed in double, the factor taken to float), and nothing otherwise; callers that
    // evaluate many directions may take it so without the call.
    VORN_BSDF_LAMBERT = 0x2000,
};

// A photon start of an emitter.
struct vornEmission_record {
    vornVector origin;
    vornVector direction;
    vornColor power;
};

struct vornEmitter_statistics {
    vornVector lo, hi;
    float power = 0.0f;
};

// One 36-byte description record of a component.
struct vornBSDF_description {
    int32_t kind = 0;
    float weight = 1.0f;
    float normal[3] = {0, 0, 0};
    int32_t flags = 0;
    float color[3] = {0, 0, 0};
};
static_assert(sizeof(vornBSDF_description) == 36, "a description record is 36 bytes");

struct vornBSDF_description_list {
    static constexpr int kMax = 16;
    vornBSDF_description items[kMax];
    int count = 0;
    bool append(const vornBSDF_description& d) {
        if (count >= kMax) return false;
        items[count++] = d;
        return true;
    }
};

// A component. Samplers live in the shaded ray's scratch memory and are never deleted one by
// one. Operations in this order.
class VORN_API vornBSDF_sampler {
public:
    // 0: picks a direction; fills out (origin, direction, type, flags, bsdf_pdf, reverse_pdf) and
    // weight = f * cos / pdf. Returns non-zero on success.
    virtual int sample(vornColor& weight, vornRay& ray, vornRay& out);
    // 1: value = f * cos for light arriving along d.direction; fills the densities. Non-zero when
    // light from there contributes.
    virtual int evaluate(vornColor& value, vornDirection_record& d);
    virtual int sample_emitter(vornEmission_record& out, vornRay& ray);  // 2: photon start
    virtual int emitter_statistics(vornEmitter_statistics& out);         // 3
    virtual int describe(vornBSDF_description_list& list);               // 4
    virtual ~vornBSDF_sampler();                                         // 5 (never called by the core)
    // 6: the component as one baked lobe (vorn/bake.h) at the ray's hit. The base derives the
    // lobe from the component's flags and colour: weight 1, the component's normal, kind by flags
    // (value: ambient, transmit: transmission, mirror or glossy: glossy reflection, else diffuse).
    // Non-zero when the lobe is valid.
    virtual int bake(vornBSDF_lobe& lobe, const vornRay& ray);

    uint32_t flags = 0;
    vornColor color{1.0f, 1.0f, 1.0f};
    float weight = 1.0f;  // selection weight
    vornVector normal;    // own shading normal (flag VORN_BSDF_OWN_NORMAL)
};

class VORN_API vornBSDF {
public:
    static constexpr int kMaxSamplers = 16;
    explicit vornBSDF(vornRay& shaded) : ray(&shaded) {}
    bool add_bsdf_sampler(vornBSDF_sampler* sampler);  // false when full or null
    int count() const { return n_; }
    vornBSDF_sampler* sampler(int i) const { return (i >= 0 && i < n_) ? samplers_[i] : nullptr; }
    void clear() { n_ = 0; }
    // Memory of the shaded ray's scratch stack (released with the ray's scratch).
    void* get_bsdf_memory(size_t bytes) { return ray->scratch(bytes); }
    // Constructs a sampler in the ray's scratch memory.
    template <class T, class... Args>
    T* make(Args&&... args) {
        void* m = ray->scratch(sizeof(T));
        return m ? new (m) T(std::forward<Args>(args)...) : nullptr;
    }

    vornRay* ray;
    float overall_weight = 1.0f;

private:
    vornBSDF_sampler* samplers_[kMaxSamplers] = {};
    int n_ = 0;
};

// The per-thread BSDF arena: memory for components in linked blocks, each {previous block, used
// bytes} and its data. A render thread's arena lives in its thread context; the core rewinds it
// after each shaded sample (when a primary ray gives back all its scratch memory), keeping one
// block, and frees it with the thread.
struct VORN_API vornBSDF_arena {
    struct Block {
        Block* previous;
        int64_t used;
    };
    Block* current = nullptr;
    int32_t blocks = 0;
    int32_t blockSize = 4096;

    // size raised to a multiple of 8 (at least 8); a new block of max(blockSize, size) + 16 bytes
    // is linked in front when the current one lacks room. Null when out of memory.
    void* alloc(size_t size);
    // Frees every block but the oldest and empties that one.
    void reset();
    void release();
    vornBSDF_arena() = default;
    vornBSDF_arena(const vornBSDF_arena&) = delete;
    vornBSDF_arena& operator=(const vornBSDF_arena&) = delete;
    ~vornBSDF_arena() { release(); }
};
static_assert(sizeof(vornBSDF_arena::Block) == 16, "an arena block starts with 16 bytes");

// The BSDF arena of the ray's thread; for a ray without a thread context (made outside the
// render threads) one arena of the calling thread, which the caller rewinds itself.
VORN_API vornBSDF_arena* vorn_bsdf_arena(vornRay& ray);

// Components of the shader (the ray's hit shader when null) for the ray's hit. Returns the
// number of components.
VORN_API int vorn_shader_bsdf(vornBSDF& bsdf, vornRay& ray, vornShader* shader = nullptr);

// The core's standard shading of a shader through its components, for shaders whose colour and
// light operations are their BSDF (slots 0 and 22 of vornShader).
// vorn_sample_shader: the radiance the shader sends back along the ray from its hit: emission,
// direct light through the components that ask for it, and one sampled continuation traced by
// the scene's module (light the direct part took is not counted again). Non-zero when valid.
VORN_API int vorn_sample_shader(vornColor& out, vornRay& ray, vornShader* shader);
// vorn_sample_illum: f * cos of the shader's components for light arriving along light_ray's
// direction (towards the hit of ray); non-zero when some component takes it.
VORN_API int vorn_sample_illum(vornColor& out, vornRay& ray, vornRay& light_ray, vornShader* shader);
// The shader object of an instance (in this core the instance itself).
inline vornShader* vorn_shader_get(vornShader* instance) {
    return instance;
}

// Orthonormal frame (t1, t2) about a unit normal, branch-free.
inline void vorn_frame(const vornVector& n, vornVector& t1, vornVector& t2) {
    const double s = n.z >= 0.0 ? 1.0 : -1.0;
    const double h = -1.0 / (s + n.z);
    t1 = {1.0 + s * n.x * n.x * h, s * n.x * n.y * h, -s * n.x};
    t2 = {n.x * n.y * h, s + n.y * n.y * h, -n.y};
}
