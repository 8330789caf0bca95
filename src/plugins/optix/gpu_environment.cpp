#include "gpu_environment.h"

#include <algorithm>
#include <cstring>

#include "optix_math.h"
#include "vorn/camera.h"
#include "vorn/environment_settings.h"
#include "vorn/gpu.h"
#include "vorn/image.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace vorn_optix {

void fillEnvironmentSettings(const EnvironmentInputs& in, vornGPU_environment& b) {
    const vornEnvironment_settings& s = *in.settings;
    // The settings' values at their places in the block (the GPU environment program's layout).
    b.value152 = s.gamma;
    b.flag156 = s.environment_visible;
    b.flag160 = s.background_visible;
    b.value164 = s.radius;
    b.value168 = s.offset;
    b.flag172 = s.ground_shadows;
    b.flag173 = in.kind25;
    b.flag174 = s.detailed_shadows;
    std::memcpy(b.vector176, s.faded_color, sizeof(b.vector176));
    b.flag188 = s.ambient_occlusion;
    std::memcpy(b.vector192, s.ground_shadow_color, sizeof(b.vector192));
    b.vector204[0] = s.scale[0];
    b.vector204[1] = s.scale[1];
    b.vector204[2] = s.shadow_quality;
    b.backplate_mode = s.kind;
    if (const auto* lighting = static_cast<const vornEnvironment_lighting*>(s.data[0])) {
        std::memcpy(b.coefficients, lighting->coefficients, sizeof(b.coefficients));
        b.entry_count = std::min<uint32_t>(lighting->entry_count, 2048);
        if (lighting->entries && b.entry_count)
            std::memcpy(b.entries, lighting->entries, size_t(b.entry_count) * 12);
#if VORN_OPTIX_ABI != 36
        b.extent = lighting->extent;
#endif
    }
    double product[16], inverse[16];
    multiply4x4(s.transform, s.backplate_transform, product);
    toFloat4x4(product, b.matrix);
    std::memcpy(inverse, product, sizeof(inverse));
    invert4x4(inverse);  // refused (the product stays) when nearly singular
    toFloat4x4(inverse, b.inverse);
}

void fillBackplateMapping(const EnvironmentInputs& in, int imageWidth, int imageHeight,
                          vornGPU_environment& b) {
    const float s = static_cast<float>(in.multiplier);
    const float width = static_cast<float>(in.width), height = static_cast<float>(in.height);
    float sx = 1.0f / (s * width), sy = 1.0f / (s * height);
    if (imageWidth > 0 && imageHeight > 0 && in.width > 0) {
        const float imageRatio = static_cast<float>(imageHeight) / static_cast<float>(imageWidth);
        const float frameRatio = height / width;
        if (imageRatio >= frameRatio)
            sx *= imageRatio / frameRatio;
        else
            sy *= frameRatio / imageRatio;
    }
    b.scale[0] = sx;
    b.scale[1] = sy;
    b.scaled[0] = s * sx;
    b.scaled[1] = s * sy;
    b.offset[0] = 0.5f - s * width * 0.5f * sx;
    b.offset[1] = s * height * 0.5f * sy + 0.5f;
    b.factor1 = in.factor1 > 0 ? in.factor1 : 1.0f;
    b.inv_factor2 = in.factor2 > 0 ? 1.0f / in.factor2 : 1.0f;
}

bool readEnvironmentInputs(vornScene* scene, vornEnvironment_settings& settings, EnvironmentInputs& in) {
    vornRT_api* api = scene ? vorn_get_rt_api(scene) : nullptr;
    if (!api || !api->environment_settings_get(&settings, static_cast<unsigned>(-1), false)) return false;
    in.settings = &settings;
    vornRT_settings kind25;
    if (api->settings_get(&kind25, 25)) in.kind25 = kind25.value.b;
    if (const vornGPU_settings* gpu = vorn_gpu_settings(scene)) {
        in.multiplier = gpu->multiplier_switch ? 1 : gpu->multiplier;
        in.factor1 = gpu->factor1;
        in.factor2 = gpu->factor2;
    }
    if (in.multiplier == 0) in.multiplier = 1;
    in.width = scene->options.width;
    in.height = scene->options.height;
    return true;
}

namespace {
void backplateSize(vornScene* scene, const std::string& name, int& width, int& height) {
    width = height = 0;
    if (name.empty()) return;
    if (vornImage* image = vorn_image_load(scene, name.c_str(), true, nullptr)) {
        width = image->width;
        height = image->height;
        vorn_image_free(scene, image, false);
    }
}
}  // namespace

void fillFrameBlock(vornScene* scene, vornGPU_resources* store, const EnvironmentInputs& in,
                    std::string& backplateName, vornGPU_environment& block) {
    fillEnvironmentSettings(in, block);
    // The backplate (mode 2 with a name).
    const vornEnvironment_settings& settings = *in.settings;
    const char* name = settings.second_text;
    if (name && *name && settings.kind == 2 && store) {
        store->loadTexture(scene, name);
        if (vornGPU_texture_record* texture = store->findTexture(name)) {
            texture->useBy(static_cast<uint32_t>(VORN_GPU_ENVIRONMENT_MATERIAL));
            block.backplate = static_cast<int64_t>(texture->handle());
        } else {
            block.backplate = -1;
        }
        backplateName = name;
    } else {
        block.backplate = -1;
    }
    int imageWidth = 0, imageHeight = 0;
    if (block.backplate != -1) backplateSize(scene, backplateName, imageWidth, imageHeight);
    fillBackplateMapping(in, imageWidth, imageHeight, block);
}

const float* environmentTable(const vornEnvironment_settings& settings, const vornGPU_environment& block) {
    const auto* lighting = static_cast<const vornEnvironment_lighting*>(settings.data[0]);
    if (!lighting || !lighting->importance_table || block.width <= 0 || block.height <= 0) return nullptr;
    return lighting->importance_table(lighting->owner, block.factor1, block.width, block.height);
}

void refreshBackplateMapping(vornScene* scene, const std::string& backplateName, vornGPU_environment& block) {
    vornEnvironment_settings settings;
    EnvironmentInputs in;
    if (!readEnvironmentInputs(scene, settings, in)) return;
    int imageWidth = 0, imageHeight = 0;
    backplateSize(scene, backplateName, imageWidth, imageHeight);
    fillBackplateMapping(in, imageWidth, imageHeight, block);
}

}  // namespace vorn_optix

#if VORN_OPTIX_ABI != 36
std::unique_ptr<vornOptix_environment> vornOptix_make_environment() {
    return std::make_unique<vornOptix_environment>();
}
#endif

vornOptix_environment::~vornOptix_environment() = default;

void vornOptix_environment::create_block(vornScene*, vornGPU_resources* store) {
    store_ = store;
    block_ = std::make_unique<vornGPU_environment>();
    std::memset(block_.get(), 0, sizeof(vornGPU_environment));
    block_->texture = 0;
    if (store_) {
        block_handle_ = store_->newBuffer(1);
        table_handle_ = store_->newBuffer(1);
        store_->resize(block_handle_, sizeof(vornGPU_environment));
    }
}

void vornOptix_environment::release(vornScene*) {
    if (store_ && block_ && block_->texture) store_->releaseEnvironmentTexture(block_->texture);
    block_.reset();
    if (store_) {
        if (block_handle_.index >= 0) store_->releaseBuffer(block_handle_);
        if (table_handle_.index >= 0) store_->releaseBuffer(table_handle_);
    }
    block_handle_ = table_handle_ = vornGPU_resource_key{0, 0, -1, 0};
}

uint64_t vornOptix_environment::block_address() const {
    return store_ && block_handle_.index >= 0 ? store_->pointer(block_handle_) : 0;
}

void vornOptix_environment::upload_block() {
    if (store_ && block_ && block_handle_.index >= 0)
        store_->upload(block_handle_, block_.get(), sizeof(*block_));
}

void vornOptix_environment::load(vornScene* scene) {
    if (!block_ || !scene) return;
    vornRT_api* api = vorn_get_rt_api(scene);
    if (!api) return;
    if (vornCamera* camera = vorn_camera_get(scene); camera && camera->init_shader)
        if (vornRay* ray = api->ray_get()) vorn_call_init_shader(ray, camera->init_shader);
    vornEnvironment_settings settings;
    vorn_optix::EnvironmentInputs in;
    if (!vorn_optix::readEnvironmentInputs(scene, settings, in)) return;
    vornImage* image =
        settings.image_path ? vorn_image_load(scene, settings.image_path, true, nullptr) : nullptr;
    if (!image) return;
    block_->width = image->width;
    block_->height = image->height;
    block_->inv_width = image->width > 0 ? 1.0f / static_cast<float>(image->width) : 0.0f;
    block_->inv_height = image->height > 0 ? 1.0f / static_cast<float>(image->height) : 0.0f;
    if (store_) {
        if (block_->texture) store_->releaseEnvironmentTexture(block_->texture);
        block_->texture = store_->createEnvironmentTexture(image);
    }
    vorn_image_free(scene, image, false);
    block_->value144 = settings.brightness;
    block_->value148 = static_cast<uint32_t>(settings.ground_size);
    refresh(scene, false);
    upload_block();
}

void vornOptix_environment::refresh(vornScene* scene, bool upload) {
    if (!block_) return;
    vornEnvironment_settings settings;
    vorn_optix::EnvironmentInputs in;
    if (!vorn_optix::readEnvironmentInputs(scene, settings, in)) return;
    if (upload && settings.environment_lookup != last_key_) {
        last_key_ = settings.environment_lookup;
        load(scene);
    }
    last_key_ = settings.environment_lookup;
    vorn_optix::fillFrameBlock(scene, store_, in, backplate_name_, *block_);
    // The importance table of the environment image.
    if (store_)
        if (const float* table = vorn_optix::environmentTable(settings, *block_)) {
            const size_t bytes = size_t(block_->width + 1) * size_t(block_->height) * 4;
            store_->resize(table_handle_, bytes);
            store_->upload(table_handle_, table, bytes);
            block_->table = store_->pointer(table_handle_);
        }
    if (upload) upload_block();
}

bool vornOptix_environment::update_mapping(vornScene* scene) {
    if (block_) vorn_optix::refreshBackplateMapping(scene, backplate_name_, *block_);
    return true;
}
