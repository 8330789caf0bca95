#pragma once
// Baking: the scene's baker (a plug-in registers one; clients reach it through the scene), the
// target base, the baked form of a material's components, and the services a baker needs from
// the core: per-thread texel data, geometry by level, the rendering mark and the render update.

#include <cstddef>
#include <cstdint>

#include "vorn/color.h"
#include "vorn/types.h"

class vornIllum_api;

// Options a baker copies into every target it adds (fields in this order, copied whole).
struct vornBake_options {
    double megapixels = 0.01;  // texel budget in millions of texels
    int32_t samples = 1;       // samples per texel (taken when > 0)
    float margin = 0.0f;       // border in texels (taken when >= 0)
    int32_t flags = 0;         // channel and translation bits
};
static_assert(sizeof(vornBake_options) == 24 && offsetof(vornBake_options, flags) == 16,
              "vornBake_options layout");

namespace vorn::bake {
class Target;
}

// The baker a plug-in registers with a scene. Slot 0 is an operation: the core releases a baker
// through release(), and the deleting destructor comes last.
class VORN_API vornBake_api {
public:
    vornBake_api();
    virtual void release() = 0;                                      // 0
    virtual void init(vornScene* scene) = 0;                         // 1
    virtual void exit() = 0;                                         // 2
    virtual void set_options(const vornBake_options& options) = 0;   // 3
    virtual void get_options(vornBake_options& options) = 0;         // 4
    virtual vorn::bake::Target* add_target(vornObject* object) = 0;  // 5
    virtual bool bake() = 0;                                         // 6
    virtual ~vornBake_api();                                         // 7
};

// The scene's baker: a later registration releases the earlier baker. The scene releases its
// baker when it ends. vorn_get_baker answers null when no baking plug-in is loaded.
VORN_API void vorn_register_baker(vornScene* scene, vornBake_api* baker);
VORN_API vornBake_api* vorn_get_baker(vornScene* scene);

namespace vorn::bake {

// Channel ids, unique in the process.
struct VORN_API TextureId {
    int32_t value = -1;
    static TextureId create();
    bool operator==(const TextureId& o) const { return value == o.value; }
    bool operator!=(const TextureId& o) const { return value != o.value; }
};

// Base of every bake target; the baker keeps ownership of its targets.
class VORN_API Target {
public:
    Target();
    virtual ~Target();
    virtual void print(int indent) const;
};

// The bake node tree: what a baked material is made of, for the client. Nodes name their
// channels by TextureId (-1: none) and own their children.
class VORN_API Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    // Writes the subtree through vorn_info, `indent` spaces in.
    virtual void print(int indent) const;
    virtual const char* kind_name() const;
};

class VORN_API FlatNode : public Node {
public:
    const char* kind_name() const override;
    void print(int indent) const override;
    TextureId color;
};

class VORN_API LightNode : public Node {
public:
    const char* kind_name() const override;
    void print(int indent) const override;
    int32_t light_kind = 0;  // 0 emissive, 1 mesh light, 2 point, 3 spot, 4 IES
    TextureId color;
    float color_value[3] = {0, 0, 0};
};

class VORN_API CutawayNode : public Node {
public:
    const char* kind_name() const override;
};

class VORN_API DielectricNode : public Node {
public:
    const char* kind_name() const override;
    void print(int indent) const override;
    TextureId color, roughness;
    float ior = 1.5f, roughness_value = 0.0f, scalar = 1.0f;
    float interior[3] = {1, 1, 1}, interior2[3] = {1, 1, 1};
    bool opacity_mode = false;
};

class VORN_API ExportBrdfNode : public Node {
public:
    const char* kind_name() const override;
    void print(int indent) const override;
    TextureId color, metalness, specular_reflection, roughness, transmission;
    float color_value[3] = {0, 0, 0};
    float metalness_value = 0.0f, roughness_value = 1.0f;
    float specular_value[3] = {0, 0, 0}, transmission_value[3] = {0, 0, 0};
    bool has_interior = false;
    float scalar = 1.0f, interior[3] = {1, 1, 1}, interior2[3] = {1, 1, 1};
};

class VORN_API SimpleBSDFNode : public Node {
public:
    const char* kind_name() const override;
    void print(int indent) const override;
    TextureId diffuse, ambient, specular, roughness, fresnel0, transmission;
    float diffuse_value[3] = {0, 0, 0}, ambient_value[3] = {0, 0, 0}, specular_value[3] = {0, 0, 0};
    float roughness_value = 0.0f, fresnel0_value[3] = {0, 0, 0}, transmission_value[3] = {0, 0, 0};
    // Of a glossy lobe kept only as constants: its mean F0 and roughness.
    float constant_f0 = 0.0f, constant_roughness = 0.0f;
};

class VORN_API DisplaceNode : public Node {
public:
    const char* kind_name() const override;
};

class VORN_API MaterialNode : public Node {
public:
    explicit MaterialNode(const char* name = nullptr);
    ~MaterialNode() override;
    const char* kind_name() const override;
    void print(int indent) const override;
    char* name = nullptr;  // own copy
    int32_t flags = 0;
    TextureId normal, opacity, label_alpha;
    Node* bsdf = nullptr;          // owned
    Node* export_child = nullptr;  // owned: the label layer
    Node* displacement = nullptr;  // owned
};

class VORN_API MultiMaterialNode : public Node {
public:
    explicit MultiMaterialNode(const char* name = nullptr);
    ~MultiMaterialNode() override;
    const char* kind_name() const override;
    void print(int indent) const override;
    void append(MaterialNode* child);  // takes ownership
    char* name = nullptr;
    MaterialNode** children = nullptr;
    int32_t count = 0;
    int32_t selected = -1;

private:
    int32_t capacity_ = 0;
};

}  // namespace vorn::bake

// ---- baked form of a material ----

// One lobe (52 bytes): kind 0 diffuse, 1 glossy reflection, 2 transmission, 3 opacity,
// 4 ambient or emission. flags: 0x200 the lobe belongs to a label layer, 0x400 a glossy lobe
// kept only as the material's constants. Sampler flags never appear here.
struct vornBSDF_lobe {
    int32_t kind = 0;
    float weight = 1.0f;
    float normal[3] = {0, 0, 1};
    int32_t flags = 0;
    float color[3] = {0, 0, 0};
    float f0[3] = {0, 0, 0};
    float roughness = 1.0f;
};
static_assert(sizeof(vornBSDF_lobe) == 52 && offsetof(vornBSDF_lobe, color) == 24 &&
                  offsetof(vornBSDF_lobe, f0) == 36,
              "vornBSDF_lobe layout");

enum : int32_t {
    VORN_LOBE_DIFFUSE = 0,
    VORN_LOBE_SPECULAR = 1,
    VORN_LOBE_TRANSMISSION = 2,
    VORN_LOBE_OPACITY = 3,
    VORN_LOBE_AMBIENT = 4,
};
enum : int32_t { VORN_LOBE_LABEL = 0x200, VORN_LOBE_CONSTANT = 0x400 };

// What a dielectric holds inside: colour, a scalar, a second colour. The first four floats read
// as an absorption colour and its distance.
struct vornBSDF_interior {
    float color[3] = {1, 1, 1};
    float scalar = 1.0f;
    float color2[3] = {1, 1, 1};
};

struct vornBSDF_baked {
    static constexpr int kMaxLobes = 256;
    vornBSDF_lobe* lobes[kMaxLobes] = {};
    int32_t count = 0;
    vornBSDF_interior* interior = nullptr;
};

// Bakes the shader (the ray's hit shader when null) at the ray's hit into lobes; the lobes live
// in the ray thread's scratch memory. Returns the number of lobes.
VORN_API int vorn_bake_shader(vornRay& ray, vornShader* shader, vornBSDF_baked& out);
// What a material gives a bake (bits of vorn_get_bake_info). A shader may answer the query
// VORN_QUERY_BAKE_INFO itself; otherwise the bits come from its lobes at the ray: diffuse ->
// DIFFUSE; glossy -> SPECULAR | FRESNEL (| ROUGHNESS when rough); transmission -> TRANSMISSION;
// opacity -> OPACITY; ambient -> AMBIENT; a label lobe -> LABEL; a lobe normal apart from the
// shading normal -> NORMAL.
enum : uint32_t {
    VORN_BAKE_INFO_NORMAL = 0x1,
    VORN_BAKE_INFO_OPACITY = 0x2,
    VORN_BAKE_INFO_LABEL = 0x4,
    VORN_BAKE_INFO_OPACITY_MODE = 0x8,
    VORN_BAKE_INFO_DIELECTRIC = 0x10,
    VORN_BAKE_INFO_DIFFUSE = 0x10000,
    VORN_BAKE_INFO_ROUGHNESS = 0x20000,
    VORN_BAKE_INFO_SPECULAR = 0x40000,
    VORN_BAKE_INFO_FRESNEL = 0x80000,
    VORN_BAKE_INFO_TRANSMISSION = 0x100000,
    VORN_BAKE_INFO_BASE_COLOR = 0x200000,
    VORN_BAKE_INFO_AMBIENT = 0x400000,
};
enum : int { VORN_QUERY_BAKE_INFO = 0x4241 };
VORN_API uint32_t vorn_get_bake_info(vornRay& ray, vornShader* shader, uint32_t& info);

// ---- per-thread bake data ----

// The texel record evaluators write into, and the thread's sample counter. One per thread-data
// slot of the scene; zero at first.
// A texel ray keeps beside the ray's own hit fields its distance outside the triangle (0 inside,
// > 0 in the margin) and its surface derivatives.
struct vornBake_thread_data {
    float* record = nullptr;
    int64_t length = 0;  // floats
    int64_t sample_counter = 0;
    float margin_distance = 0.0f;
    double dpdu[3] = {0, 0, 0};
    double dpdv[3] = {0, 0, 0};
};
VORN_API vornBake_thread_data* vorn_bake_thread_data(vornRay& ray);

// ---- geometry by level ----
// An object's geometry at levels 1 (as given), 2 (as shaded) and 3 (as traced). In this core the
// three levels are one record: an object's own mesh, an instance's that of its source. Level 3
// may be set apart for a scene: null leaves the object out of the acceleration structure at the
// next update (vorn_render_changed with VORN_RENDER_CHANGED_GEOMETRY, or a set-up).
struct vornGeometry;
VORN_API vornGeometry* vorn_object_geometry(vornObject* object, int level);
VORN_API void vorn_object_set_traced_geometry(vornScene* scene, vornObject* object, vornGeometry* geometry);
// The object whose mesh a geometry is.
VORN_API vornObject* vorn_geometry_object(vornGeometry* geometry);
// Use count: take and release a reference (the core owns the geometry either way).
VORN_API int vorn_geometry_ref(vornGeometry* geometry);
VORN_API int vorn_geometry_unref(vornGeometry* geometry);
VORN_API int vorn_geometry_use_count(vornGeometry* geometry);
// The object changed (its next set-up re-reads it).
VORN_API void vorn_object_changed(vornObject* object);
enum : int { VORN_RENDER_CHANGED_GEOMETRY = 64 };
// Change notification of a render object; with VORN_RENDER_CHANGED_GEOMETRY a pending geometry
// update rebuilds the acceleration structure at once.
VORN_API void vorn_render_changed(vornRender* render, int what);

// ---- the scene's rendering mark ----
VORN_API void vorn_scene_rendering_set(vornScene* scene, int rendering);
VORN_API int vorn_scene_rendering_get(vornScene* scene);

// Indirect irradiance at the ray's hit from the scene's current module (its compute_indirect);
// 0 and a black colour without one. mode 1: irradiance.
VORN_API int vorn_compute_indirect_irradiance(vornColor& out, vornRay& ray, int mode);

// The core's sample pattern within a pixel: index 0 is the centre (0.5, 0.5), later indices
// fill [0, 1)^2 evenly (a rank-1 lattice walk that never repeats).
VORN_API void vorn_pixel_offset(vornScene* scene, int64_t index, double& dx, double& dy);

// Fills a 64-byte bit sampler for a run of eight samples starting at `sample`: sixteen 32-bit
// scrambling words derived from the sample number (the same words for the same sample).
VORN_API void vorn_init_bit_sampler(void* sampler, int sample);
