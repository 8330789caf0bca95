#pragma once
// Inside of a scene: what the statements defined, the registries and the thread data. Private to
// the core library.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "environment_light.h"
#include "image_file.h"
#include "vorn/animation.h"
#include "vorn/archive.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/gpu.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/output_driver.h"
#include "vorn/random.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/values.h"

namespace vorn::core {

// One parameter slot of a shader instance.
struct ParameterSlot {
    std::string name;
    std::string description;
    int32_t type = 0;
    int32_t offset = -1;
    int32_t size = 0;
    vornShader* sub = nullptr;  // value taken from this shader
    vornShader* sub_const = nullptr;
    char* owned_string = nullptr;  // copy behind a string value
    // An array value's block is the one the instance holds (a node may replace it); the core
    // frees that block when it releases the instance.
};

// Bookkeeping of one shader instance. The instance memory starts 16 bytes into `block`, whose
// first word points back here.
struct ShaderNode {
    int id = 0;
    std::string type;
    const vornInstaller* installer = nullptr;
    vornScene* scene = nullptr;
    void* block = nullptr;
    vornShader* shader = nullptr;
    std::vector<ParameterSlot> slots;
    std::unique_ptr<vornMatrix> transform;
    std::string attributes;
    bool initialized = false;
    int init_result = 0;    // what init answered; a second call before exit answers it again
    bool replaced = false;  // its installer's update defined a shader in its place
    // Animations given inside the shader's block: they write their values into its parameters.
    std::vector<vornAnimation*> animations;

    int find(const char* name) const;
    ~ShaderNode();
};

constexpr size_t kShaderPrefix = 16;
ShaderNode* node_of(const vornShader* shader);
// Points every reference to `old` (material slots and light shaders, sub-shader links and shader
// values of every shader, the cameras' shaders) at `fresh`.
void replace_shader_references(vornScene* scene, const vornShader* old, vornShader* fresh);
// Makes an instance of the installer; null when it has no instance or memory runs out.
std::unique_ptr<ShaderNode> make_shader_node(vornScene* scene, const char* type,
                                             const vornInstaller* installer, int id);
// Writes a statement value into a parameter of the instance. False (after a warning) when the
// name is unknown or the value does not fit the parameter.
bool set_shader_parameter(ShaderNode& node, const char* name, int type, const void* value);
bool store_array_value(ParameterSlot& slot, char* dst, int from, const void* src);
// A shader given as a statement value of a shader type (id, reference or pointer); null if none.
vornShader* resolve_shader(vornScene* scene, int type, const void* value);
// The result type of a shader instance (its installer's answer; colour without one).
int32_t result_type_of(const vornShader* shader);
// Whether a shader of that result type can give the value of a parameter of that type: the
// number and colour parameters take colour, colour-with-alpha and float results. The parameter
// value function reads no other link, so a parameter whose link does not fit keeps its own value.
bool link_fits(int32_t parameter_type, int32_t result_type);
// The shader whose result parameter `index` of the instance takes at each hit: its link when
// the link fits, else null.
vornShader* fitting_link(const vornShader* shader, int index);
// Warns once of every link of the scene's shaders that does not fit its parameter (such links
// are not read), naming the linked shader, the parameter, its shader and the first material
// that uses it (`material_of`; null: none). Links to shaders that say they are disabled
// (VORN_QUERY_DISABLED) stand for no link and are passed over silently.
void warn_unfitting_links(vornScene* scene,
                          const std::unordered_map<const vornShader*, const vornMaterial*>& material_of);

// Keeps the world box of every group below item (vornGroup_item::world_min/max); false when
// the item has no geometry.
bool update_world_bounds(vornGroup_item* item, vornVector& lo, vornVector& hi, int depth);

// Converts a statement value into the storage of a plain (not array, not shader) parameter.
bool store_plain_value(ParameterSlot& slot, char* dst, int from, const void* src);

// An animation the scene built: its memory (16-byte aligned, from vorn_malloc_aligned), its
// parameter slots and the entry that stands for it in its item's animation list.
struct AnimationNode {
    AnimationNode() = default;
    AnimationNode(const AnimationNode&) = delete;
    AnimationNode& operator=(const AnimationNode&) = delete;
    ~AnimationNode();  // destroys the instance (its destructor frees its arrays), then the memory
    std::string type, name;
    const vornInstaller* installer = nullptr;
    void* block = nullptr;
    vornAnimation* animation = nullptr;
    std::vector<ParameterSlot> slots;
    std::unique_ptr<vornGroup_item> entry;
    int find(const char* name) const;
};

struct MaterialRecord {
    MaterialRecord() = default;
    MaterialRecord(const MaterialRecord&) = delete;
    MaterialRecord& operator=(const MaterialRecord&) = delete;
    ~MaterialRecord();  // deletes the information chain
    vornMaterial pub;
    std::string name;
    std::vector<int32_t> sub_ids;
    std::vector<std::string> keys, values;
    std::vector<const char*> key_ptrs, value_ptrs;
    std::string meta;
    bool has_meta = false;
    std::shared_ptr<const vorn::json_wrapper> meta_doc;  // the same meta data as a document
    void publish();                                      // points pub's lists at the vectors
};

struct ObjectRecord {
    ObjectRecord() = default;
    ObjectRecord(const ObjectRecord&) = delete;
    ObjectRecord& operator=(const ObjectRecord&) = delete;
    ~ObjectRecord();  // exits and destroys the plug-in object
    vornObject pub;
    // Geometry of a plug-in type (pub.geometry VORN_GEOMETRY_PLUGIN): the installer, the instance
    // being filled between geometry_begin and geometry_end, then the built object. plugin_ready:
    // its init answered true.
    const vornInstaller* plugin_installer = nullptr;
    void* plugin_instance = nullptr;
    vornObject* plugin = nullptr;
    bool plugin_ready = false;
    void drop_plugin();     // releases the instance or object
    void publish_plugin();  // copies the core's members of pub into the plug-in object
    std::string name;
    std::string material_name;
    std::string original_material_name;
    std::vector<vornVectorf> vertices;
    std::vector<int32_t> indices;
    std::vector<vornVectorf> normals;
    std::vector<float> uvs;              // two per vertex
    std::vector<vornColor_rgba> colors;  // one per vertex, when given
    std::vector<vornMaterial*> material_slots;
    std::string geometry_type;
    std::string source_name;  // instances: the source object's name
    void publish();           // points pub's arrays at the vectors
};

struct ItemRecord {
    vornGroup_item pub;
    std::string name;
};

struct CameraRecord {
    vornCamera pub;
    std::string name;
    std::string projection;
};

struct OutputRecord {
    vornOutput pub{};
    std::string name, driver, channels;
    const vornInstaller* installer = nullptr;
    void* memory = nullptr;
    vornOutput_driver* instance = nullptr;
    bool started = false;                            // init answered true: the driver takes part in the chain
    bool taken_over = false;                         // a filter in front of it calls it itself
    bool transient = false;                          // defined after the scene ended
    std::vector<struct StoredParameter> parameters;  // given inside the output block
};

// A statement value kept by name (modules, outputs, groups).
struct StoredParameter {
    std::string name;
    int32_t type = 0;
    std::vector<unsigned char> bytes;
    std::string text;
    bool from_file = false;  // read from a scene file or package, not given by the host
};

struct ModuleRecord {
    std::string file;
    std::vector<StoredParameter> parameters;
    // The node a plug-in built for the block (null when no installer serves the file name).
    const vornInstaller* installer = nullptr;
    void* instance = nullptr;
};

struct DsoNode {
    const vornInstaller* installer = nullptr;
    void* memory = nullptr;
};

struct ThreadSlot {
    std::unique_ptr<char[]> data;
};

constexpr size_t kThreadDataBytes = 64 * 1024;
constexpr int32_t kFirstTlsOffset = 16;

// Worker threads of a scene for vorn_add_thread_task.
class TaskPool {
public:
    TaskPool(vornScene* scene, int threads);
    ~TaskPool();
    void add(vornTask* task, bool delete_when_done);
    void wait_idle();
    int size() const { return static_cast<int>(workers_.size()); }

private:
    void work(int slot);
    vornScene* scene_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::pair<vornTask*, bool>> queue_;
    int busy_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

class Accel;
struct AccelDeleter {
    void operator()(Accel* accel) const;
};

// A triangle of an emitting mesh, in world space.
struct EmitterTriangle {
    vornVector p0, e1, e2;  // p0 + a e1 + b e2
    vornVector normal;      // unit, the geometry's own side
    double area = 0.0;
    // The radiance; for an emitter whose colour is linked to a shader, the weight it is picked
    // by (its intensity), its radiance being read at the point sampled.
    vornColor radiance;
    vornObject* object = nullptr;
    int32_t primitive = -1;  // the triangle of the object's geometry
    bool linked = false;
    double cumulative = 0.0;  // running sum of area x max(radiance)
};

struct Emitters {
    std::vector<vornShader*> lights;   // light shaders on objects
    std::vector<vornObject*> objects;  // every emitting object
    std::vector<EmitterTriangle> triangles;
    double total = 0.0;  // sum of area x max(radiance)
    void clear() {
        lights.clear();
        objects.clear();
        triangles.clear();
        total = 0.0;
    }
};

struct ContextDeleter {
    void operator()(vornThread_context* c) const;
};

struct Renderer {
    vornIllum_api* module = nullptr;
    vornImage_sampler* sampler = nullptr;
};

}  // namespace vorn::core

class vornRender;

// One named entry of a scene's repository; open holds the scene's repository lock until close.
struct vornRepository {
    std::mutex* guard = nullptr;
    void* pointer = nullptr;
};

namespace vorn::core {
void archive_delete(vornArchive* archive);
struct ArchiveDeleter {
    void operator()(vornArchive* a) const { archive_delete(a); }
};
// An entry of the scene's package by name; false when there is none.
bool archive_read(vornScene* scene, const char* name, std::string& bytes);
}  // namespace vorn::core

struct vornScene_impl {
    vornScene* scene = nullptr;
    vornRender* render = nullptr;
    int image_releases = 0;  // releases of the scene's images asked for (vorn_image_free_mode)
    std::vector<vornObject*> pushed_layers;  // vorn_push_scene: rendered in place of the model
    std::unique_ptr<vornArchive, vorn::core::ArchiveDeleter> archive;  // the scene package

    std::map<std::string, const vornInstaller*> shader_installers;
    std::map<std::string, const vornInstaller*> output_installers;
    std::map<std::string, const vornInstaller*> animation_installers;
    std::vector<std::unique_ptr<vorn::core::AnimationNode>> animations;
    std::unordered_map<const vornAnimation*, vorn::core::AnimationNode*> animation_nodes;

    std::vector<std::unique_ptr<vorn::core::ShaderNode>> shaders;
    std::unordered_map<int, vorn::core::ShaderNode*> shader_ids;
    int anonymous_shader_id = 0;  // counts down from -1

    std::vector<std::unique_ptr<vorn::core::MaterialRecord>> materials;
    std::shared_ptr<void> painter_factory;  // vornPainter_factory, made on first use
    // What GPU back ends read of the scene (vorn/gpu.h).
    vornGPU_settings gpu_settings;
    vornCamera_state camera_state;
    vornGPU_changes gpu_changes;
    std::shared_ptr<void> node_definer;  // vorn_get_scene_api: owns the nodes it defined
    std::shared_ptr<void> sky;           // vorn_get_sky: the sky over the environment shader
    std::vector<std::unique_ptr<vorn::core::MaterialRecord>> extra_materials;      // material-file reads
    std::vector<std::unique_ptr<vorn::core::MaterialRecord>> temporary_materials;  // preview clones
    std::vector<std::unique_ptr<vorn::core::MaterialRecord>> removed_materials;    // kept alive
    std::vector<vornMaterial*> project_list;  // filled by vorn_in_project_materials
    std::vector<vornMaterial*> extra_list;
    int next_material_id = 1;
    void* material_library = nullptr;
    std::set<int> geometry_dirty;  // materials whose geometry shaders must run again
    // What the last run of the geometry shaders made: the generated objects and the base
    // objects it hid (both undone before the next run).
    std::vector<vornObject*> generated_objects;
    std::vector<vornObject*> hidden_by_geometry_shaders;
    std::vector<std::unique_ptr<vorn::core::ObjectRecord>> objects;
    std::vector<std::unique_ptr<vorn::core::ObjectRecord>> removed_objects;  // kept alive
    std::vector<std::unique_ptr<vorn::core::ItemRecord>> items;
    std::vector<std::unique_ptr<vornGroup_item>> adopted_items;  // vorn_group_item_id_add
    std::deque<std::string> adopted_names;
    std::unordered_map<int, vornGroup_item*> item_ids;
    std::map<int, int> remapped_ids;  // saved id -> id given
    int next_item_id = 1;             // the root has 0; ids are never handed out twice
    std::set<int> inactive_layers;
    uint64_t visibility_signature = 0;  // of the hidden/deleted flags the structure was built with
    vornHierarchy hierarchy;
    std::vector<std::unique_ptr<vorn::core::CameraRecord>> cameras;
    vornCamera* current_camera = nullptr;
    std::vector<std::unique_ptr<vorn::core::OutputRecord>> outputs;
    // Render threads hand blocks to the drivers one call at a time (drivers take no locks).
    std::recursive_mutex output_mutex;
    // Offline rendering bookkeeping (output_control.cpp).
    std::vector<vornOutput_layer> output_layers;
    double render_time = 0.0;
    int rendering_done = 0;
    std::atomic<bool> save_request{false};
    int saved_images = 0;
    std::atomic<int> save_failures{0};  // images the drivers could not write at the last save
    bool shared_shader_output = false;
    // The image database: images by name (textures rendered by outputs), owned by the scene.
    // Each of its images has a use count: one for every name that holds it and one for every
    // load (vorn_image_load) not yet released; the last release frees it. An image that lost its
    // names lives on in image_uses until the loads that hold it are released.
    std::mutex image_mutex;
    std::map<std::string, vornImage*> images;
    std::map<const vornImage*, int> image_uses;
    // Image files shaders loaded, by resolved path, with their use counts; the reasons loads of
    // names failed, and the names whose missing-texture message was given.
    std::map<std::string, vorn::core::FileImageUse> file_images;
    std::map<std::string, std::string> image_failures;
    std::map<std::string, vornImage_io*> image_loaders;  // by lower-case extension
    std::set<std::string> missing_textures_reported;
    std::vector<vorn::core::ModuleRecord> modules;
    std::string accel_type;
    bool scene_ended = false;
    bool geometry_changed = true;
    // The box of the geometry as last set up; valid while nothing changed since (lights and
    // skies ask for it per emitted ray).
    bool box_cached = false;
    bool box_any = false;
    vornVector box_lo, box_hi;

    std::vector<std::string> paths;
    std::string application_path = ".";
    std::set<std::string> initialized_plugins;
    // Module installers by the plug-in file name a module block names, and the file names a
    // module block has tried to load (each once per scene).
    std::map<std::string, const vornInstaller*> module_installers;
    std::set<std::string> module_files_tried;
    // Geometry installers of plug-ins by type name (vorn/geometry.h).
    std::map<std::string, const vornInstaller*> geometry_installers;
    std::set<std::string> no_reload;
    std::vector<void*> auto_free;
    std::vector<vorn::core::DsoNode> dso_nodes;
    std::vector<vornIllum_api*> illum_modules;
    std::vector<void*> module_storage;  // the core's own registered modules (operator new blocks)

    // Real-time interface: the registered session, the named repository and the error record.
    vornRT_api* rt_api = nullptr;
    std::mutex repository_mutex;
    std::map<std::string, std::unique_ptr<vornRepository>> repository;
    std::unique_ptr<vornError_info> error_info;

    std::mutex slot_mutex;
    std::map<int, std::unique_ptr<vorn::core::ThreadSlot>> slots;
    int next_slot = 1;
    std::set<int> spare_worker_slots;  // set up, with their contexts, for the next ray-thread job
    int32_t tls_used = vorn::core::kFirstTlsOffset;
    std::unique_ptr<vorn::core::TaskPool> tasks;
    std::mutex task_mutex;

    std::atomic<float> progress{0.0f};
    // Rays refused for a non-finite origin or a direction without length (reported once).
    std::atomic<uint64_t> invalid_rays{0};

    // Rendering state (set-up and rendering).
    std::unique_ptr<vorn::core::Accel, vorn::core::AccelDeleter> accel;
    std::map<int, std::unique_ptr<vornThread_context, vorn::core::ContextDeleter>>
        contexts;  // under slot_mutex
    vorn::core::Emitters emitters;
    vorn::core::EnvironmentLight environment_light;  // the camera's environment as a light
    std::vector<vornImage_sampler*> image_samplers;
    vornImage_sampler* image_sampler = nullptr;
    std::unique_ptr<vornImage_sampler> progressive;
    std::unique_ptr<vornImage_sampler> rtrt;
    std::unique_ptr<vornImage_sampler> adaptive;  // "adaptive_progressive", for offline images
    std::unique_ptr<vornIllum_api> core_module;
    std::map<std::string, vorn::core::Renderer> renderers;
    bool set_up = false;
    std::string mode;

    vorn::core::ShaderNode* find_shader(int id) const;
    vorn::core::MaterialRecord* find_material(const char* name) const;
    vorn::core::MaterialRecord* new_material(const std::string& name);  // in the scene's list
    // Gives the item a fresh id (or wanted, when it is free) and enters it in the id map.
    int register_item(vornGroup_item* item, int wanted = -1);
    uint64_t current_visibility_signature() const;
    void destroy();  // ends instances, drivers and nodes; frees scene memory
};

namespace vorn::core {
// Scene creation and destruction for render objects.
vornScene* create_scene(vornRender* render);
void destroy_scene(vornScene* scene);
// Constructs the output drivers of the scene's outputs; false when one failed to start.
bool start_output_drivers(vornScene* scene);
void stop_output_drivers(vornScene* scene);

// Layer of light transport.
void register_core_shaders(vornScene* scene);
void register_core_outputs(vornScene* scene);   // "texture"
void create_render_services(vornScene* scene);  // "progressive", the core module "pt"
bool build_accel(vornScene* scene, std::string& error);
// Notes which of the structure's meshes are opaque to visibility rays; called at the end of a
// set-up, once the shaders are initialised and linked.
void note_accel_opacity(vornScene* scene);
// Runs the geometry shaders of the objects of `only` (all materials when null) before the
// acceleration structure is built; answers how many ran.
int run_geometry_shaders(vornScene* scene, const vornMaterial* only);
// False for a ray Embree cannot take: an origin or direction component that is not finite or
// lies beyond float's range, a direction without length in float, or NaN or inverted bounds.
bool ray_is_valid(const vornRay& ray);
bool accel_intersect(vornScene* scene, vornRay& ray);
// Any hit within the ray's bounds; true (blocked) for an invalid ray.
bool accel_occluded(vornScene* scene, const vornRay& ray);
// accel_occluded for count rays like `like` (its bounds' near end) from origins[i] along the unit
// directions[i] up to far_distances[i]: blocked[i] 1 or 0.
void accel_occluded_many(vornScene* scene, const vornRay& like, std::size_t count, const vornVector* origins,
                         const vornVector* directions, const double* far_distances, std::uint8_t* blocked);
// Visibility through what lets light pass (vornRay::visible) in one query: 1 passes, 0 blocked,
// -1 undecided (the caller walks the hits).
int accel_visible(vornScene* scene, const vornRay& ray, vornColor& transmission);
bool layer_intersect(vornObject& layer, vornRay& ray);  // the pushed preview sphere
void collect_emitters(vornScene* scene);
// Builds the environment light from the camera's environment (after its shader's init).
void build_environment_light(vornScene* scene);
vornThread_context* thread_context(vornScene* scene, int slot);
// Slots of the ray-thread workers, kept between jobs with their blocks and contexts: a fresh
// slot costs a zeroed block and a scratch arena its worker faults in anew, and a daylight
// computation runs dozens of jobs. A slot taken is as a fresh one (zeroed block, context as
// new); -1 when none can be set up.
int take_worker_slot(vornScene* scene);
void give_back_worker_slot(vornScene* scene, int slot);
// Puts a context back as thread_context made it.
void reset_thread_context(vornThread_context& context);
bool scene_box(vornScene* scene, vornVector& lo, vornVector& hi);
}  // namespace vorn::core

// Per-thread rendering state: scratch stack, random generator, the slot's primary ray.
struct vornThread_context {
    vornScene* scene = nullptr;
    int slot = 0;
    char* data = nullptr;
    std::unique_ptr<unsigned char[]> arena;
    size_t arena_size = 0;
    size_t arena_used = 0;
    vornRandom rng;
    vornRay primary;
    uint64_t next_ray_id = 1;
    uint32_t next_hit_stamp = 0;  // the last hit stamp handed out (vornRay::hit_stamp)
    // 2-D samples (vorn/samples.h): VORN_SAMPLING_HASH or VORN_SAMPLING_TABLE, and the next
    // dimension vorn_sample_2d hands out.
    int32_t sampling_mode = 0;
    int32_t sample_dimension = 0;
    vornBSDF_arena bsdf_arena;  // rewound after each shaded sample
};
