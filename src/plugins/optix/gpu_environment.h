#pragma once
// The environment and backplate block of a context: the host copy of the 24976-byte block the GPU
// programs read through the launch block's `environment` address, filled from the active
// camera's environment settings, with the environment and backplate images as GPU textures.
// The path tracer's build has a 24968-byte block, without the last field (extent and its pad).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gpu_resources.h"

#ifndef VORN_OPTIX_ABI
#define VORN_OPTIX_ABI 60
#endif

struct vornScene;
struct vornEnvironment_settings;
struct vornGPU_scene;

struct vornGPU_environment {
    float inverse[16];      // 0
    float matrix[16];       // 64
    uint64_t texture;       // 128
    int32_t width, height;  // 136
    float value144;         // 144
    uint32_t value148;      // 148
    float value152;         // 152
    uint8_t flag156, gap157[3];
    uint8_t flag160, gap161[3];
    float value164;   // 164
    float value168;   // 168
    uint8_t flag172;  // 172
    uint8_t flag173;  // 173: settings kind 25
    uint8_t flag174, gap175;
    float vector176[3];  // 176
    uint8_t flag188, gap189[3];
    float vector192[3];      // 192
    float vector204[3];      // 204
    int32_t backplate_mode;  // 216
    uint32_t gap220;
    int64_t backplate;            // 224
    float scale[2];               // 232
    float scaled[2];              // 240
    float offset[2];              // 248
    float factor1;                // 256
    float inv_factor2;            // 260
    uint64_t table;               // 264
    float inv_width, inv_height;  // 272
    float coefficients[9][3];     // 280
    uint32_t entry_count;         // 388
    float entries[2048][3];       // 392
#if VORN_OPTIX_ABI != 36
    float extent;  // 24968
    uint32_t gap24972;
#endif
};
#if VORN_OPTIX_ABI == 36
static_assert(sizeof(vornGPU_environment) == 24968);
#else
static_assert(sizeof(vornGPU_environment) == 24976);
static_assert(offsetof(vornGPU_environment, extent) == 24968);
#endif
static_assert(offsetof(vornGPU_environment, flag173) == 173);
static_assert(offsetof(vornGPU_environment, backplate) == 224);
static_assert(offsetof(vornGPU_environment, factor1) == 256);
static_assert(offsetof(vornGPU_environment, table) == 264);
static_assert(offsetof(vornGPU_environment, entry_count) == 388);

namespace vorn_optix {
// What the block is filled from: the settings record, the kind-25 byte and the scene's values.
struct EnvironmentInputs {
    const vornEnvironment_settings* settings = nullptr;
    uint8_t kind25 = 0;
    int multiplier = 1;  // s: 1 while the multiplier switch is set, else the integer multiplier
    float factor1 = 0, factor2 = 0;
    int width = 0, height = 0;  // the scene's render resolution
};
// Steps 3 and 4 of a refresh: the settings' values, entries, the kind-25 byte and the matrices.
void fillEnvironmentSettings(const EnvironmentInputs& in, vornGPU_environment& block);
// The backplate mapping (232-260); image ratio b = image height / width (0: no image).
void fillBackplateMapping(const EnvironmentInputs& in, int imageWidth, int imageHeight,
                          vornGPU_environment& block);
// The active camera's environment settings and the inputs around them (false when the RT API
// has none).
bool readEnvironmentInputs(vornScene* scene, vornEnvironment_settings& settings, EnvironmentInputs& in);
// The settings' values, the backplate (loaded through the store's texture cache, remembered by
// name) and its mapping into the block.
void fillFrameBlock(vornScene* scene, vornGPU_resources* store, const EnvironmentInputs& in,
                    std::string& backplateName, vornGPU_environment& block);
// The importance table of the environment image ((width + 1) x height floats; null without one).
const float* environmentTable(const vornEnvironment_settings& settings, const vornGPU_environment& block);
// The backplate mapping again, for a changed frame size.
void refreshBackplateMapping(vornScene* scene, const std::string& backplateName, vornGPU_environment& block);
}  // namespace vorn_optix

// The environment and backplate block of a context.
class vornOptix_environment {
public:
    vornOptix_environment() = default;
    virtual ~vornOptix_environment();
    vornOptix_environment(const vornOptix_environment&) = delete;
    vornOptix_environment& operator=(const vornOptix_environment&) = delete;
    virtual void create_block(vornScene* scene, vornGPU_resources* store);
    virtual void release(vornScene* scene);
    // The block's device address (0 without one).
    virtual uint64_t block_address() const;
    virtual bool update_mapping(vornScene* scene);
    virtual void load(vornScene* scene);
    virtual void refresh(vornScene* scene, bool upload);
    // The context's status word and launch block (the path tracer's build writes its block's
    // address into the launch block itself).
    virtual void attach(vornGPU_status* status, vornGPU_scene* params) {
        (void)status;
        (void)params;
    }
    vornGPU_resources* store() const { return store_; }
    const vornGPU_environment* block() const { return block_.get(); }
    float last_key() const { return last_key_; }
    const std::string& backplate_name() const { return backplate_name_; }
    const vornGPU_resource_key& block_key() const { return block_handle_; }

protected:
    void upload_block();

    vornGPU_resources* store_ = nullptr;
    vornGPU_resource_key block_handle_{0, 0, -1, 0};
    vornGPU_resource_key table_handle_{0, 0, -1, 0};
    std::string backplate_name_;
    std::unique_ptr<vornGPU_environment> block_;
    float last_key_ = 1.0f;
    bool have_block_ = false;
};

// The context's environment: this block over the resource store, or in the path tracer's build
// that plug-in's own upload (defined there).
std::unique_ptr<vornOptix_environment> vornOptix_make_environment();
