#pragma once
// What the core knows of a GPU renderer: the GPU form a shader hands over (program and parameter
// block) and the interface a GPU back end registers with a scene. Null until a back end registers.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vorn/types.h"

// Kinds of a GPU form's parameter block.
enum : int32_t {
    VORN_GPU_BLOCK_INSTANCE_NO_PROGRAM = 2,  // the instance's own storage, no program
    VORN_GPU_BLOCK_INSTANCE = 4,             // the instance's own storage (stays the shader's)
    VORN_GPU_BLOCK_COPY = 5,                 // a vorn_malloc block; the receiver frees it
};

// Filled by vornShader::gpu_program. The program is a zlib stream of PTX text (read-only data of
// the shader's library); program_length is the length of the inflated text.
struct vornGPU_shader {
    const void* program = nullptr;
    void* parameters = nullptr;
    uint32_t program_length = 0;
    uint32_t parameters_size = 0;
    uint32_t unused = 0;
    int32_t kind = 0;
};
static_assert(sizeof(vornGPU_shader) == 32, "vornGPU_shader is 32 bytes");

// Operations a GPU back end offers the shaders, in this order.
class VORN_API vornGPU_api {
public:
    virtual ~vornGPU_api();
    virtual int set_material(vornScene* scene, void* material) = 0;                // 0
    virtual uint64_t texture_by_name(vornScene* scene, const char* name) = 0;      // 1: a texture handle
    virtual uint64_t texture_by_record(vornScene* scene, const void* record) = 0;  // 2
    virtual uint64_t material_record(vornScene* scene, const void* data,
                                     size_t size) = 0;                   // 3: uploads, device address
    virtual uint64_t texture_by_index(vornScene* scene, int index) = 0;  // 4
};

VORN_API void vorn_set_gpu_api(vornScene* scene, vornGPU_api* api);
VORN_API vornGPU_api* vorn_get_gpu_api(vornScene* scene);

// ---------------------------------------------------------------------------------------------
// GPU render back ends.

// A back end's status word: 0 not set up, 1 ready, 3 out of device memory, 5 any other error.
typedef uint32_t vornGPU_status_word;

// The interface of a GPU render back end, in slot order. The bodies here are those of a back end
// that does nothing; a back end overrides what it implements.
class VORN_API vornGPU_render {
public:
    virtual ~vornGPU_render();                                                    // 0
    virtual void init(vornScene* scene);                                          // 1
    virtual void compile_pass_programs(vornScene* scene);                         // 2
    virtual void exit(vornScene* scene);                                          // 3
    virtual void render(vornScene* scene, int sample, int firstRow, int endRow);  // 4
    virtual void wait_frame();                                                    // 5
    virtual void resize(vornScene* scene, int width, int height);                 // 6
    virtual void read_frame(vornScene* scene, float* host);                       // 7
    virtual void read_frame_image(vornScene* scene, void* image);                 // 8
    virtual void read_frame_region(vornScene* scene, float* host);                // 9
    virtual void release_pass_buffers();                                          // 10
    virtual float* read_frame_array();                                            // 11
    virtual void release_array(float* array);                                     // 12
    virtual void set_render_mode(int32_t mode);                                   // 13
    virtual void set_output_target(int32_t target);                               // 14
    virtual int32_t output_target() const;                                        // 15
    virtual void* output_buffer() const;                                          // 16
    virtual void* albedo_buffer() const;                                          // 17
    virtual float* download_albedo();                                             // 18
    virtual float* download_normal();                                             // 19
    virtual void memory_info(uint32_t* freeMB, uint32_t* totalMB);                // 20: MB
    virtual vornGPU_status_word status() const;                                   // 21
    virtual void set_scene_changes(void* changes);                                // 22
};

class vornInstaller;

// The core's factory of GPU render back ends, one per scene. Back ends register an installer under
// a name; create builds one in memory of the core's (instance_size bytes, then construct) and the
// caller gives it back with destroy, which runs the deleting destructor's work and frees it.
class VORN_API vornGPU_render_factory {
public:
    virtual ~vornGPU_render_factory();                                                // 0
    virtual bool register_backend(const char* name, const vornInstaller* installer);  // 1
    virtual vornGPU_render* create(vornScene* scene, const char* name);               // 2: null if unknown
    virtual void destroy(vornGPU_render* backend);                                    // 3
    const vornInstaller* installer(const char* name) const;

private:
    std::vector<std::pair<std::string, const vornInstaller*>> backends_;
};

// The scene's factory (made at first use; never null for a scene).
VORN_API vornGPU_render_factory* vorn_get_gpu_render_factory(vornScene* scene);

// Pixel exchange between device buffers and OpenGL textures (the GPU plug-in provides it).
class VORN_API vornGPU_interop {
public:
    virtual ~vornGPU_interop();                                                                   // 0
    virtual bool registerTexture(unsigned texture, int access) = 0;                               // 1
    virtual void unregisterTexture(unsigned texture) = 0;                                         // 2
    virtual bool copyFromTexture(void* device, unsigned texture, int width, int height) = 0;      // 3
    virtual bool copyToTexture(const void* device, unsigned texture, int width, int height) = 0;  // 4
    virtual bool download(const void* device, void* host, size_t bytes) = 0;                      // 5
};

VORN_API void vorn_set_gpu_interop(vornScene* scene, vornGPU_interop* interop);

// A denoiser a plug-in offers (operations in this order after the deleting destructor). Images
// are host arrays, or OpenGL texture ids while set_from_textures(1) is in effect. Input kinds:
// 1 colour, 2 albedo, 4 normal; the alpha flag says four floats per pixel (else three).
class VORN_API vornDenoiser {
public:
    virtual ~vornDenoiser();                                             // 0
    virtual void set_alpha(bool alpha) = 0;                              // 1
    virtual void set_size(int width, int height) = 0;                    // 2
    virtual bool set_guides(int flags) = 0;                              // 3: 2 albedo, 4 normal
    virtual void set_from_textures(int32_t fromTextures) = 0;            // 4
    virtual bool set_input(int kind, bool alpha, const void* data) = 0;  // 5
    virtual bool run(float blend, void* output) = 0;                     // 6
    virtual bool capability() const = 0;                                 // 7
    virtual bool init(vornScene* scene) = 0;                             // 8
    virtual void release() = 0;                                          // 9
};

// The scene's denoisers by name: an installer gives the instance size and constructs one in the
// core's memory (vorn_malloc); vorn_destroy_denoiser runs its destructor and frees it.
VORN_API bool vorn_register_denoiser(vornScene* scene, const char* name, const vornInstaller* installer);
VORN_API vornDenoiser* vorn_create_denoiser(vornScene* scene, const char* name);
VORN_API void vorn_destroy_denoiser(vornDenoiser* denoiser);
VORN_API vornGPU_interop* vorn_get_gpu_interop(vornScene* scene);

// The GPU devices rendering may use (the path tracer's plug-in provides the list). Without a list
// set the back ends take one device, CUDA device 0.
class VORN_API vornGPU_devices {
public:
    virtual ~vornGPU_devices();                                // 0
    virtual int get_names(std::vector<std::string>& out) = 0;  // 1
    virtual void set_enabled(unsigned index, bool on) = 0;     // 2
    virtual bool is_enabled(unsigned index) = 0;               // 3
    virtual int device_ordinal(int index) = 0;                 // 4
    virtual int count() = 0;                                   // 5
    virtual bool take_changed() = 0;                           // 6
    virtual int primary_device() = 0;                          // 7
    virtual void set_primary_device(int device) = 0;           // 8
};

VORN_API void vorn_set_gpu_devices(vornScene* scene, vornGPU_devices* devices);
VORN_API vornGPU_devices* vorn_get_gpu_devices(vornScene* scene);

// ---------------------------------------------------------------------------------------------
// What a GPU back end reads of the scene besides its geometry and materials.

// The scene's GPU settings (vorn_gpu_settings). Their meaning is the core's: a back end copies
// them into its own records where its layout asks, and decides by them where it says so.
struct vornGPU_settings {
    // Carried into the GPU render-settings record: two 32-bit values, two bytes and a scale
    // (a scale of 0 is taken as 1).
    uint32_t value0 = 0;
    uint32_t value1 = 0;
    uint8_t byte_a = 0;
    uint8_t byte_b = 0;
    // The switch byte: a back end that sees it change reloads the environment.
    uint8_t scene_switch = 0;
    float scale = 0.0f;
    // The photon pass runs before a frame's launches.
    uint8_t photon_mapping = 0;
    // Channels of a pixel of the output; above 4 the region modes run their info and multi-pass
    // launches.
    int32_t output_channels = 4;
    // Output flags: bit value 2 four-channel output (RGBA; three channels are copied without it).
    uint32_t output_flags = 2;
    // Denoising: switch, level (an integer; below 6 it weakens the blend) and blend (0..1).
    uint8_t denoise = 0;
    int32_t denoise_level = 0;
    float denoise_blend = 0.0f;
    // Strength of the outlier removal before denoising; 0 or below: none.
    float outlier_strength = 0.0f;
    // The environment's sample multiplier: 1 while the switch is set, else the integer multiplier.
    uint8_t multiplier_switch = 0;
    int32_t multiplier = 1;
    // Two factors of the environment block, each used only when positive (1 otherwise).
    float factor1 = 0.0f;
    float factor2 = 0.0f;
    // Distance scale of thin films on materials that ask for it; used only when positive.
    float thin_film_distance = 0.0f;
    // Geometry of flag 0x40 that a back end cannot render is reported as unsupported.
    uint8_t report_flag40_geometry = 0;
};

// A frame image a GPU back end copies into (read_frame_image, read_frame_region): four 32-bit
// header words (x, y, width, height), then width x height pixels of vornGPU_settings::
// output_channels floats each, rows top-down.
struct vornGPU_image_header {
    int32_t x = 0, y = 0, width = 0, height = 0;
};
static_assert(sizeof(vornGPU_image_header) == 16);

// The scene's record (it lives as long as the scene); null without a scene.
VORN_API vornGPU_settings* vorn_gpu_settings(vornScene* scene);

// The core's camera state of a real-time session: ten 3-float vectors (their meaning is the
// core's; a back end passes them on unchanged) and a material the camera carries (used while
// material_flag is set and material is not null). Zero and no material by default.
struct vornCamera_state {
    float vectors[10][3] = {};
    uint8_t material_flag = 0;
    vornMaterial* material = nullptr;
};

// The scene's camera state (it lives as long as the scene); null without a scene.
VORN_API vornCamera_state* vorn_camera_state(vornScene* scene);

// Flag bits of a changed item in vornGPU_changes::items (the high word of the item's 64-bit
// word; the low word is the item's id).
enum : uint64_t {
    VORN_GPU_ITEM_TRANSFORM = 1ull << 32,  // its transform changed
    VORN_GPU_ITEM_MATERIALS = 1ull << 33,  // a group item whose materials changed
    VORN_GPU_ITEM_GEOMETRY = 1ull << 34,   // its geometry changed
    VORN_GPU_ITEM_INSTANCES = 1ull << 35,  // it changes the instance list
};
// The material id that stands for a change of the environment in vornGPU_changes::material_ids.
constexpr int32_t VORN_GPU_ENVIRONMENT_MATERIAL = -2;

// What changed in a scene since the last frame a GPU back end rendered. The core (or whoever
// edits the scene) fills it; the back end reads it at its next frame and resets it. Environment:
// 0 no change, bit 0 the image must be reloaded, any other value its settings changed.
struct vornGPU_changes {
    uint8_t changed = 0;  // anything changed
    uint8_t geometry = 0;
    uint32_t environment = 0;
    uint8_t settings_a = 0;  // either one rewrites the back end's render settings
    uint8_t settings_b = 0;
    uint8_t materials_all = 0;
    uint8_t region = 0;
    uint8_t transforms = 0;
    uint8_t instances = 0;
    uint8_t lights = 0;
    std::vector<uint64_t> items;  // id | VORN_GPU_ITEM_... flags
    std::set<int32_t> material_ids;
    std::set<std::string> texture_names;

    static uint64_t item_word(int32_t id, uint64_t flags) { return static_cast<uint32_t>(id) | flags; }
    static int32_t item_id(uint64_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
    void add_item(int32_t id, uint64_t flags) {
        items.push_back(item_word(id, flags));
        changed = 1;
    }
    void add_material(int32_t id) {
        material_ids.insert(id);
        changed = 1;
    }
    void add_texture(const std::string& name) {
        texture_names.insert(name);
        changed = 1;
    }
    void reset() {
        changed = geometry = settings_a = settings_b = materials_all = region = transforms = instances =
            lights = 0;
        environment = 0;
        items.clear();
        material_ids.clear();
        texture_names.clear();
    }
};

// The scene's change record (it lives as long as the scene); null without a scene.
VORN_API vornGPU_changes* vorn_gpu_changes(vornScene* scene);
