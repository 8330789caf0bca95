#include "optix_denoiser.h"

#include <new>

#include "vorn/installer.h"
#include "vorn/messages.h"

namespace {
constexpr int32_t kFloat3 = OPTIX_PIXEL_FORMAT_FLOAT3, kFloat4 = OPTIX_PIXEL_FORMAT_FLOAT4;
uint32_t pixelBytes(int32_t format) {
    return format == kFloat3 ? 12 : format == kFloat4 ? 16 : 0;
}

float blendFactor(vornScene* scene, float blend) {
    const vornGPU_settings* gpu = scene ? vorn_gpu_settings(scene) : nullptr;
    if (!gpu) return 1.0f - blend;
    const int q = gpu->denoise_level;
    return q < 6 ? 1.0f - (static_cast<float>(q) * 0.1f + 0.5f) * blend : 1.0f - blend;
}
}  // namespace

static_assert(sizeof(vornOptix_denoiser) <= 152, "instances are 152 bytes");

// Formats before the first set_alpha: colour, albedo and output float4, normals float3.
vornOptix_denoiser::vornOptix_denoiser()
    : colour_format_(kFloat4), albedo_format_(kFloat4), normal_format_(kFloat3), output_format_(kFloat4) {}

vornOptix_denoiser::~vornOptix_denoiser() {
    release();
    output_.reset();
    normal_.reset();
    albedo_.reset();
    colour_.reset();
    scratch_.reset();
    state_.reset();
    if (optix_ && device_context_) optix_->deviceContextDestroy(device_context_);
    if (stream_) cudaStreamDestroy(stream_);
}

int32_t vornOptix_denoiser::format(int kind) const {
    switch (kind) {
        case 1:
            return colour_format_;
        case 2:
            return albedo_format_;
        case 4:
            return normal_format_;
        default:
            return output_format_;
    }
}

uint32_t vornOptix_denoiser::stored_bytes(int32_t format) const {
    return from_textures_ == 1 ? 16 : pixelBytes(format);
}

int32_t vornOptix_denoiser::stored_format(int32_t format) const {
    return from_textures_ == 1 ? kFloat4 : format;
}

vornGPU_buffer* vornOptix_denoiser::buffer_for(int kind) const {
    switch (kind) {
        case 1:
            return colour_.get();
        case 2:
            return albedo_.get();
        case 4:
            return normal_.get();
        default:
            return nullptr;
    }
}

void vornOptix_denoiser::set_alpha(bool alpha) {
    const int32_t f = alpha ? kFloat4 : kFloat3;
    if (f == output_format_) return;
    colour_format_ = albedo_format_ = output_format_ = f;
    normal_format_ = kFloat3;
    release();
}

void vornOptix_denoiser::set_size(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    release();
}

bool vornOptix_denoiser::set_guides(int flags) {
    if (flags != guides_) {
        guides_ = flags;
        release();
    }
    return true;
}

bool vornOptix_denoiser::init(vornScene* scene) {
    scene_ = scene;
    interop_ = scene ? vorn_get_gpu_interop(scene) : nullptr;
    vornGPU_devices* devices = scene ? vorn_get_gpu_devices(scene) : nullptr;
    device_ = devices ? devices->primary_device() : 0;
    cudaSetDevice(device_);
    optix_ = std::make_unique<vornOptix_functions>(&status_);
    if (!optix_->init() || !checkCuda(&status_, cudaStreamCreateWithFlags(&stream_, 0))) return false;
    CUcontext cuda = nullptr;
    if (!checkCudaDriver(&status_, cuCtxGetCurrent(&cuda))) {
        vorn_critical("Could not get cuda context\n");
        return false;
    }
    if (!optix_->deviceContextCreate(cuda, nullptr, &device_context_)) return false;
    state_ = vornGPU_make_buffer(nullptr, &status_);
    scratch_ = vornGPU_make_buffer(nullptr, &status_);
    colour_ = vornGPU_make_buffer(nullptr, &status_);
    albedo_ = vornGPU_make_buffer(nullptr, &status_);
    normal_ = vornGPU_make_buffer(nullptr, &status_);
    output_ = vornGPU_make_buffer(nullptr, &status_);
    if (status_ == VORN_GPU_FRESH) status_ = VORN_GPU_READY;
    return true;
}

bool vornOptix_denoiser::setup() {
    if (!optix_ || !state_) return false;
    cudaSetDevice(device_);
    const OptixDenoiserOptions options{(guides_ & 2) ? 1u : 0u, (guides_ & 4) ? 1u : 0u};
    if (!optix_->denoiserCreate(device_context_, &options, &handle_) || !handle_) {
        handle_ = nullptr;
        vorn_critical("Cannot initialize GPU denoiser\n");
        return false;
    }
#if VORN_OPTIX_ABI == 36
    optix_->denoiserSetModel(handle_, OPTIX_DENOISER_MODEL_KIND_HDR, nullptr, 0);
#endif
    OptixDenoiserSizes sizes{};
    if (!optix_->denoiserComputeMemoryResources(handle_, static_cast<unsigned>(width_),
                                                static_cast<unsigned>(height_), &sizes)) {
        vorn_critical("Cannot get denoiser resources\n");
        return false;
    }
    state_->resize(sizes.stateSizeInBytes + 16);
    scratch_->resize(sizes.withoutOverlapScratchSizeInBytes);
    if (vornGPU_failed(&status_)) return false;
    if (!optix_->denoiserSetup(handle_, stream_, static_cast<unsigned>(width_),
                               static_cast<unsigned>(height_),
                               reinterpret_cast<CUdeviceptr>(state_->data) + 16, sizes.stateSizeInBytes,
                               reinterpret_cast<CUdeviceptr>(scratch_->data), scratch_->size)) {
        vorn_critical("Could not setup denoiser\n");
        return false;
    }
    output_->resize(static_cast<uint64_t>(width_) * height_ * stored_bytes(output_format_));
    return true;
}

bool vornOptix_denoiser::set_input(int kind, bool alpha, const void* data) {
    if (!handle_ && !setup()) return false;
    const int32_t f = alpha ? kFloat4 : kFloat3;
    vornGPU_buffer* buffer = buffer_for(kind);
    if (!buffer || f != format(kind)) {
        vorn_critical("Invalid image supplied to optix denoiser\n");
        return false;
    }
    const uint64_t pixels = static_cast<uint64_t>(width_) * height_;
    if (from_textures_ != 1) return buffer->upload_async(stream_, data, pixels * pixelBytes(f));
    // Textures move 16 bytes per pixel: the layer is held as float4.
    buffer->reallocate(pixels * 16);
    const auto texture = static_cast<unsigned>(reinterpret_cast<uintptr_t>(data));
    if (!interop_ || !interop_->registerTexture(texture, 0)) return false;
    return interop_->copyFromTexture(buffer->data, texture, width_, height_);
}

bool vornOptix_denoiser::run(float blend, void* output) {
    if (!handle_) return false;
    cudaSetDevice(device_);
    const unsigned w = static_cast<unsigned>(width_), h = static_cast<unsigned>(height_);
    auto layer = [&](vornGPU_buffer& b, int32_t format) {
        const int32_t f = stored_format(format);
        return OptixImage2D{reinterpret_cast<CUdeviceptr>(b.data), w, h, w * pixelBytes(f), 0,
                            static_cast<OptixPixelFormat>(f)};
    };
    OptixDenoiserLayer layers{};
    layers.input = layer(*colour_, colour_format_);
    layers.output = layer(*output_, output_format_);
    OptixDenoiserGuideLayer guide{};
    if (guides_ & 2) guide.albedo = layer(*albedo_, albedo_format_);
    if (guides_ & 4) guide.normal = layer(*normal_, normal_format_);
    const CUdeviceptr state = reinterpret_cast<CUdeviceptr>(state_->data);
    const CUdeviceptr scratch = reinterpret_cast<CUdeviceptr>(scratch_->data);
    if (!optix_->denoiserComputeIntensity(handle_, stream_, &layers.input, state, scratch, scratch_->size)) {
        vorn_critical("Cannot compute intensity for denoiser (resolution %u x %u) (size of buffer = %u KB)\n",
                      w, h, static_cast<unsigned>(scratch_->size >> 10));
        return false;
    }
    if (vornGPU_failed(&status_)) return false;
    OptixDenoiserParams params{};
    params.hdrIntensity = state;
    params.blendFactor = blendFactor(scene_, blend);
    const size_t stateBytes = state_->size - 16;
#if VORN_OPTIX_ABI == 36
    const bool ok = optix_->denoiserInvoke(handle_, stream_, &params, state + 16, stateBytes, &layers.input,
                                           1, 0, 0, &layers.output, scratch, scratch_->size);
#else
    const bool ok = optix_->denoiserInvoke(handle_, stream_, &params, state + 16, stateBytes, &guide, &layers,
                                           1, 0, 0, scratch, scratch_->size);
#endif
    if (!ok) {
        vorn_critical("Failed executing denoiser\n");
        return false;
    }
    if (from_textures_ == 1) {
        const auto texture = static_cast<unsigned>(reinterpret_cast<uintptr_t>(output));
        if (interop_ && interop_->registerTexture(texture, 0))
            interop_->copyToTexture(output_->data, texture, width_, height_);
        return true;
    }
    if (!vornGPU_failed(&status_) && output)
        checkCuda(&status_,
                  cudaMemcpy(output, output_->data, static_cast<uint64_t>(w) * h * pixelBytes(output_format_),
                             cudaMemcpyDeviceToHost));
    return true;
}

void vornOptix_denoiser::release() {
    if (!handle_) return;
    cudaSetDevice(device_);
    for (vornGPU_buffer* b :
         {colour_.get(), normal_.get(), albedo_.get(), output_.get(), state_.get(), scratch_.get()})
        if (b) b->free();
    if (optix_) optix_->denoiserDestroy(handle_);
    handle_ = nullptr;
}

namespace vorn::optix {
namespace {
class DenoiserInstaller final : public vornInstaller {
public:
    size_t instance_size() const override { return 152; }
    void* construct(vornScene*, void* memory) const override {
        return static_cast<vornDenoiser*>(new (memory) vornOptix_denoiser());
    }
};
}  // namespace

const vornInstaller& denoiserInstaller() {
    static DenoiserInstaller installer;
    return installer;
}

void registerDenoiser(vornScene* scene) {
    if (scene) vorn_register_denoiser(scene, "optix", &denoiserInstaller());
}
}  // namespace vorn::optix
