// Frame read-back of a context: the frame as a host array, into a frame image or the RT API's
// region pixels, as bands of a shared frame, with outlier removal and the denoiser on the way.

#include <algorithm>
#include <cstring>

#include "optix_context.h"
#include "outliers.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace {
bool fourChannels(const vornGPU_settings* gpu) {
    return !gpu || (gpu->output_flags & 2u) != 0;
}
int imageChannels(const vornGPU_settings* gpu) {
    return gpu && gpu->output_channels > 0 ? gpu->output_channels : 4;
}
}  // namespace

bool vornOptix::denoise_applies(vornScene* scene) const {
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    return gpu && gpu->denoise && render_mode_ == 0;
}

void vornOptix::read_frame(vornScene* scene, float* host) {
    const bool applies = denoise_applies(scene);
    // The denoise step: outlier removal into `denoised`, then the denoiser (when it can be set up).
    auto denoiseStep = [&](bool* ready) {
        const vornGPU_settings* gpu = vorn_gpu_settings(scene);
        removeOutliers(static_cast<const float4*>(buffers_[kAccumulation]->data),
                       static_cast<float4*>(buffers_[kDenoised]->data), frame_[0], frame_[1],
                       gpu ? gpu->outlier_strength : 0.0f);
        *ready = setup_denoiser(scene);
        return *ready && denoise(scene);
    };
    if (output_target_ == 1) {
        if (!applies) {
            output_buffer_ = buffers_[kAccumulation]->data;
            wait_frame();
            return;
        }
        bool ready = false;
        const bool ran = denoiseStep(&ready);
        if (ready) output_buffer_ = ran ? buffers_[kDenoised]->data : nullptr;
        return;
    }
    const uint64_t bytes = 16 * static_cast<uint64_t>(std::max<int64_t>(pixel_count(render_mode_), 0));
    bool ready = false;
    if (applies && denoiseStep(&ready)) {
        buffers_[kDenoised]->downloadAsync(stream_, host, bytes);
    } else if (!vornGPU_failed(&status_) && buffers_[kAccumulation]->data && host) {
        checkCuda(&status_, cudaMemcpyAsync(host, buffers_[kAccumulation]->data,
                                            std::min<uint64_t>(bytes, buffers_[kAccumulation]->size),
                                            cudaMemcpyDeviceToHost, stream_));
    }
    if (readback_event_) {
        checkCuda(&status_, cudaEventRecord(readback_event_, stream_));
        checkCuda(&status_, cudaEventSynchronize(readback_event_));
    }
}

void vornOptix::read_frame_image(vornScene* scene, void* image) {
    if (!image) return;
    float* array = read_frame_array(scene, nullptr, nullptr);
    if (!array) return;
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    auto* header = static_cast<vornGPU_image_header*>(image);
    auto* out = reinterpret_cast<float*>(header + 1);
    const int channels = imageChannels(gpu);
    const int n = std::min(fourChannels(gpu) ? 4 : 3, channels);
    const int W = width_for(render_mode_), H = height_for(render_mode_);
    // An image smaller than the frame takes what fits (noted once per frame size).
    const int cols = std::min(W, header->width), rows = std::min(H, header->height);
    if ((cols != W || rows != H) && size_warned_ != (int64_t(W) << 32 | uint32_t(H))) {
        size_warned_ = int64_t(W) << 32 | uint32_t(H);
        vorn_warning("GPU frame %d x %d read into an image of %d x %d\n", W, H, header->width,
                     header->height);
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            std::memcpy(out + (static_cast<size_t>(i) * header->width + j) * channels,
                        array + (static_cast<size_t>(H - 1 - i) * W + j) * 4, sizeof(float) * n);
    vorn_free(array);
}

void vornOptix::read_frame_region(vornScene* scene, float* host) {
    if (!host) return;
    vornRT_api* api = scene ? vorn_get_rt_api(scene) : nullptr;
    vornRT_render_options options;
    if (api) api->render_options_get(options);
    const int rows = options.region_ey - options.region_sy, columns = options.region_ex - options.region_sx;
    if (options.region_sx < 0 || options.region_sy < 0 || rows <= 0 || columns <= 0) return;
    float* array = read_frame_array(scene, nullptr, nullptr);
    if (!array) return;
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    const int ch = imageChannels(gpu);
    const int n = std::min(fourChannels(gpu) ? 4 : 3, ch);
    const int W = width_for(render_mode_), H = height_for(render_mode_);
    // The region and the mode's frame should agree; copy what both hold.
    const int cols = std::min(columns, W), rws = std::min(rows, H);
    if ((cols != columns || rws != rows) && size_warned_ != (int64_t(W) << 32 | uint32_t(H))) {
        size_warned_ = int64_t(W) << 32 | uint32_t(H);
        vorn_warning("GPU frame %d x %d read for a region of %d x %d\n", W, H, columns, rows);
    }
    float* out = host + 4;  // after the 16-byte header
    for (int i = 0; i < rws; ++i)
        for (int j = 0; j < cols; ++j)
            std::memcpy(out + (static_cast<size_t>(i) * columns + j) * ch,
                        array + (static_cast<size_t>(rws - 1 - i) * W + j) * 4, sizeof(float) * n);
    vorn_free(array);
}

float* vornOptix::read_frame_array(vornScene* scene, int* height, int* width) {
    const int64_t pixels = std::max<int64_t>(pixel_count(render_mode_), 0);
    auto* array = static_cast<float*>(vorn_malloc(static_cast<size_t>(pixels) * 16 + 16));
    if (!array) return nullptr;
    std::memset(array, 0, static_cast<size_t>(pixels) * 16);
    read_frame(scene, array);
    if (height) *height = height_for(render_mode_);
    if (width) *width = width_for(render_mode_);
    return array;
}

float* vornOptix::read_frame_array() {
    return read_frame_array(last_scene_, nullptr, nullptr);
}

void vornOptix::release_array(float* array) {
    if (array) vorn_free(array);
}

void vornOptix::read_denoised(vornScene* scene, float* host) {
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    if (!gpu || !gpu->denoise) return;
    removeOutliers(static_cast<const float4*>(buffers_[kAccumulation]->data),
                   static_cast<float4*>(buffers_[kDenoised]->data), frame_[0], frame_[1],
                   gpu->outlier_strength);
    if (setup_denoiser(scene) && denoise(scene)) {
        buffers_[kDenoised]->downloadAsync(
            stream_, host, 16 * static_cast<uint64_t>(std::max<int64_t>(pixel_count(render_mode_), 0)));
        checkCuda(&status_, cudaEventRecord(readback_event_, stream_));
        checkCuda(&status_, cudaEventSynchronize(readback_event_));
    }
}

void vornOptix::read_band(vornScene*, float* colour, float* albedo, float* normal, int firstRow, int endRow) {
    if (status_ != VORN_GPU_READY || endRow <= firstRow) return;
    const uint64_t W = static_cast<uint64_t>(std::max(width_for(render_mode_), 0));
    const uint64_t rows = static_cast<uint64_t>(endRow - firstRow);
    auto copy = [&](vornGPU_buffer& b, float* host, uint64_t perPixel, uint64_t floats) {
        if (vornGPU_failed(&status_) || !host || !b.data) return;
        const uint64_t bytes = std::min<uint64_t>(rows * W * perPixel, b.size);
        checkCuda(&status_, cudaMemcpyAsync(host + static_cast<uint64_t>(firstRow) * W * floats, b.data,
                                            bytes, cudaMemcpyDeviceToHost, stream_));
    };
    copy(*buffers_[kAccumulation], colour, 16, 4);
    if (render_mode_ == 0) {
        copy(*buffers_[kAlbedo], albedo, 16, 4);
        copy(*buffers_[kNormal], normal, 12, 3);
    }
    checkCuda(&status_, cudaEventRecord(readback_event_, stream_));
}

// The context's own denoiser (the OptiX sequence of the "optix" denoiser over the frame buffers).
void vornOptix::destroy_denoiser() {
    if (denoiser_) optix_->denoiserDestroy(denoiser_);
    denoiser_ = nullptr;
    if (denoiser_state_) denoiser_state_->free();
    if (denoiser_scratch_) denoiser_scratch_->free();
    denoiser_state_bytes_ = 0;
}

namespace vorn_optix {
// The blend factor of the denoiser for a denoise level and blend value.
float denoiseBlendFactor(int level, float blend) {
    return level < 6 ? 1.0f - (static_cast<float>(level) * 0.1f + 0.5f) * blend : 1.0f - blend;
}
}  // namespace vorn_optix

bool vornOptix::setup_denoiser(vornScene*) {
    if (denoiser_) return true;
    if (!denoiser_state_) denoiser_state_ = vornGPU_make_buffer(nullptr, &status_);
    if (!denoiser_scratch_) denoiser_scratch_ = vornGPU_make_buffer(nullptr, &status_);
    const OptixDenoiserOptions options{1, 1};
    if (!optix_->denoiserCreate(device_context_, &options, &denoiser_) || !denoiser_) {
        denoiser_ = nullptr;
        vorn_critical("Cannot initialize GPU denoiser\n");
        return false;
    }
#if VORN_OPTIX_ABI == 36
    optix_->denoiserSetModel(denoiser_, OPTIX_DENOISER_MODEL_KIND_HDR, nullptr, 0);
#endif
    OptixDenoiserSizes sizes{};
    const unsigned w = static_cast<unsigned>(frame_[0]), h = static_cast<unsigned>(frame_[1]);
    if (!optix_->denoiserComputeMemoryResources(denoiser_, w, h, &sizes)) {
        vorn_critical("Cannot get denoiser resources\n");
        destroy_denoiser();
        return false;
    }
    denoiser_state_->reallocate(sizes.stateSizeInBytes + 16);
    denoiser_scratch_->reallocate(sizes.withoutOverlapScratchSizeInBytes);
    denoiser_state_bytes_ = sizes.stateSizeInBytes;
    if (vornGPU_failed(&status_)) return false;
    if (!optix_->denoiserSetup(denoiser_, stream_, w, h,
                               reinterpret_cast<CUdeviceptr>(denoiser_state_->data) + 16,
                               sizes.stateSizeInBytes, reinterpret_cast<CUdeviceptr>(denoiser_scratch_->data),
                               denoiser_scratch_->size)) {
        vorn_critical("Could not setup denoiser\n");
        destroy_denoiser();
        return false;
    }
    buffers_[kDenoised]->reallocate(16 *
                                    static_cast<uint64_t>(std::max<int64_t>(pixel_count(render_mode_), 0)));
    return true;
}

bool vornOptix::denoise(vornScene* scene) {
    if (!denoiser_) return false;
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    const unsigned w = static_cast<unsigned>(frame_[0]), h = static_cast<unsigned>(frame_[1]);
    auto image = [&](vornGPU_buffer& b, OptixPixelFormat format, unsigned bytes) {
        return OptixImage2D{reinterpret_cast<CUdeviceptr>(b.data), w, h, w * bytes, 0, format};
    };
    vornGPU_buffer& input =
        gpu && gpu->outlier_strength > 0 ? *buffers_[kDenoised] : *buffers_[kAccumulation];
    OptixDenoiserLayer layer{};
    layer.input = image(input, OPTIX_PIXEL_FORMAT_FLOAT4, 16);
    layer.output = image(*buffers_[kDenoised], OPTIX_PIXEL_FORMAT_FLOAT4, 16);
    OptixDenoiserGuideLayer guide{};
    guide.albedo = image(*buffers_[kAlbedo], OPTIX_PIXEL_FORMAT_FLOAT4, 16);
    guide.normal = image(*buffers_[kNormal], OPTIX_PIXEL_FORMAT_FLOAT3, 12);
    const CUdeviceptr state = reinterpret_cast<CUdeviceptr>(denoiser_state_->data);
    const CUdeviceptr scratch = reinterpret_cast<CUdeviceptr>(denoiser_scratch_->data);
    if (!optix_->denoiserComputeIntensity(denoiser_, stream_, &layer.input, state, scratch,
                                          denoiser_scratch_->size)) {
        vorn_critical("Cannot compute intensity for denoiser (resolution %u x %u) (size of buffer = %u KB)\n",
                      w, h, static_cast<unsigned>(denoiser_scratch_->size >> 10));
        return false;
    }
    if (vornGPU_failed(&status_)) return false;
    OptixDenoiserParams params{};
    params.denoiseAlpha = 0;
    params.hdrIntensity = state;
    params.blendFactor =
        vorn_optix::denoiseBlendFactor(gpu ? gpu->denoise_level : 0, gpu ? gpu->denoise_blend : 0.0f);
    params.hdrAverageColor = 0;
#if VORN_OPTIX_ABI == 36
    const bool ok =
        optix_->denoiserInvoke(denoiser_, stream_, &params, state + 16, denoiser_state_bytes_, &layer.input,
                               1, 0, 0, &layer.output, scratch, denoiser_scratch_->size);
#else
    const bool ok = optix_->denoiserInvoke(denoiser_, stream_, &params, state + 16, denoiser_state_bytes_,
                                           &guide, &layer, 1, 0, 0, scratch, denoiser_scratch_->size);
#endif
    if (!ok) {
        vorn_critical("Failed executing denoiser\n");
        return false;
    }
    return true;
}
