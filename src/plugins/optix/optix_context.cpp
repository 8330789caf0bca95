#include "optix_context.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "vorn/messages.h"
#include "vorn/progress.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

vornOptix::vornOptix(int device, int groupLeader)
    : optix_(std::make_unique<vornOptix_functions>(&status_)), device_(device), group_leader_(groupLeader) {
    params_.region_x[0] = params_.region_x[1] = params_.region_y[0] = params_.region_y[1] = -1;
    params_.region_enabled = 0;
    modules_.max_load_factor(1.0f);
}

vornOptix::~vornOptix() {
    for (auto& b : buffers_) b.reset();
}

void vornOptix::log_callback(unsigned int level, const char* tag, const char* message, void*) {
    vorn_info("Optix log: [%2d][%12s]: %s\n", static_cast<int>(level), tag ? tag : "",
              message ? message : "");
}

bool vornOptix::init_optix(vornScene* scene) {
    checkCuda(&status_, cudaFree(nullptr));  // makes the device's primary context
    if (!optix_->init()) {
        vorn_critical("Could not initialize OptiX. Device not supported\n");
        return false;
    }
    vorn_info("Initialized optix!\n");
    if (!checkCuda(&status_, cudaStreamCreate(&stream_)) ||
        !checkCuda(&status_, cudaEventCreateWithFlags(&frame_end_, cudaEventBlockingSync)) ||
        !checkCuda(&status_, cudaEventCreateWithFlags(&frame_start_, cudaEventDefault)) ||
        !checkCuda(&status_, cudaEventCreateWithFlags(&readback_event_, cudaEventBlockingSync)) ||
        !checkCuda(&status_, cudaEventCreateWithFlags(&sync_event_, cudaEventBlockingSync)))
        return false;
    CUcontext cuda = nullptr;
    if (!checkCudaDriver(&status_, cuCtxGetCurrent(&cuda))) {
        vorn_critical("Could not get cuda context\n");
        return false;
    }
    if (!optix_->deviceContextCreate(cuda, nullptr, &device_context_)) return false;
    if (vornRT_api* api = scene ? vorn_get_rt_api(scene) : nullptr) {
        vornRT_settings block;
        if (api->settings_get(&block, 84) && block.value.p)
            optix_->deviceContextSetCacheLocation(device_context_, static_cast<const char*>(block.value.p));
    }
    if (!optix_->deviceContextSetLogCallback(device_context_, &vornOptix::log_callback, nullptr, 4))
        vorn_critical("Could not setup log\n");
    vorn_info("ok: init_optix()\n");
    return true;
}

void vornOptix::init(vornScene* scene) {
    params_.flags = 0;
    const double start = vorn_get_time();
    if (!memory_) {
        own_memory_ = std::make_unique<vornGPU_geometry>(&status_, optix_.get());
        memory_ = own_memory_.get();
        memory_->addContext(this);
    }
    for (auto& b : buffers_) b = vornGPU_make_buffer(memory_, &status_);
    first_frame_ = 1;

    size_t freeBefore = 0, total = 0;
    checkCuda(&status_, cudaMemGetInfo(&freeBefore, &total));
    vorn_info("vornOptix::init(), memory %u MB / %u MB\n", static_cast<unsigned>((total - freeBefore) >> 20),
              static_cast<unsigned>(total >> 20));

    if (group_leader_ < 0 && !init_optix(scene)) {
        vorn_critical("Failed initializing OptiX driver\n");
        return;
    }

    vornProgress_class* progress = scene ? vorn_progress_class_get(scene) : nullptr;
    if (progress) progress->begin();
    if (scene) vorn_mode_set(scene, "GPU initialization");
    frame_[0] = frame_[1] = 0;
    module_options_ = {
        64, OPTIX_COMPILE_OPTIMIZATION_LEVEL_3, OPTIX_COMPILE_DEBUG_LEVEL_NONE, nullptr, 0, 0, nullptr};
    pipeline_options_ = {0,
                         OPTIX_TRAVERSABLE_GRAPH_FLAG_ALLOW_SINGLE_LEVEL_INSTANCING,
                         2,
                         2,
                         OPTIX_EXCEPTION_FLAG_NONE,
                         "gpu_scene",
                         0};

    buffers_[kAccumulation]->free();
    buffers_[kDenoised]->free();
    buffers_[kLaunchParameters]->resize(kLaunchParametersBytes);
    buffers_[kRenderSettings]->resize(kRenderSettingsBytes);
    buffers_[kOutputLayerTable]->resize(kOutputLayerTableBytes);
    scene_changes_ = nullptr;
    const std::vector<unsigned char> constants(kConstantTablesBytes, 0);
    buffers_[kConstantTables]->upload(constants.data(), constants.size());
    vorn_optix::storeConstantTables(reinterpret_cast<uint64_t>(buffers_[kConstantTables]->data), params_);
    if (scene) vorn_progress_set(scene, 0.05f);

    if (!vornGPU_failed(&status_)) {
        if (scene) vorn_progress_set(scene, 0.2f);
    }

    for (int i : {2, 3, 7}) params_.photon_map[i] = 0;  // 608, 616 and 648

    if (progress) progress->end();
    params_.output_layers = 0;
    size_t freeAfter = 0;
    checkCuda(&status_, cudaMemGetInfo(&freeAfter, &total));
    int current = 0;
    cudaGetDevice(&current);
    vorn_info("GPU: [%d] Setup time %.3fs. GPU memory used %u MB\n", current, vorn_get_time() - start,
              static_cast<unsigned>(freeBefore > freeAfter ? (freeBefore - freeAfter) >> 20 : 0));
    if (status_ == VORN_GPU_FRESH) status_ = VORN_GPU_READY;
}

void vornOptix::exit(vornScene*) {
    vorn_info("vornOptix::exit()\n");
    if (owns_shared() && own_memory_) own_memory_->clear();
    // Every buffer, not only the frame's: a device reset below would leave the others dangling.
    for (auto& b : buffers_)
        if (b) b->free();
    if (stream_) checkCuda(&status_, cudaStreamDestroy(stream_));
    for (cudaEvent_t* e : {&frame_end_, &frame_start_, &readback_event_, &sync_event_}) {
        if (*e) checkCuda(&status_, cudaEventDestroy(*e));
        *e = nullptr;
    }
    stream_ = nullptr;
    for (auto& [name, module] : modules_) optix_->moduleDestroy(module);
    modules_.clear();
    if (device_context_) optix_->deviceContextDestroy(device_context_);
    device_context_ = nullptr;
    if (!member_of_group_ && status_ != VORN_GPU_READY) checkCuda(&status_, cudaDeviceReset());
}

void vornOptix::memory_info(uint32_t* freeMB, uint32_t* totalMB) {
    size_t freeBytes = 0, total = 0;
    checkCuda(&status_, cudaMemGetInfo(&freeBytes, &total));
    if (freeMB) *freeMB = static_cast<uint32_t>(freeBytes >> 20);
    if (totalMB) *totalMB = static_cast<uint32_t>(total >> 20);
}

bool vornOptix::compile_module(const char* name, const unsigned char* record, uint32_t packedSize,
                               OptixModule* module) {
    if (auto it = modules_.find(name); it != modules_.end()) {
        *module = it->second;
        return true;
    }
    const uint32_t length = vorn_optix::recordLength(record);
    std::vector<char> text(static_cast<size_t>(length) + 1, 0);  // zero after the text, whatever inflates
    uLongf produced = length;
    uLong consumed = packedSize;
    if (uncompress2(reinterpret_cast<Bytef*>(text.data()), &produced, record + 16, &consumed) != Z_OK)
        vorn_critical("Error compiling %s\n", name);
    produced = std::min<uLongf>(produced, length);
    text[produced] = 0;
    char log[1024] = {};
    size_t logSize = sizeof(log);
    OptixModule compiled = nullptr;
    const bool ok = optix_->moduleCreateFromPTX(device_context_, &module_options_, &pipeline_options_,
                                                text.data(), produced, log, &logSize, &compiled);
    if (!ok) {
        log[std::min<size_t>(logSize, sizeof(log) - 1)] = 0;
        vorn_critical("Failed: Compile \"%s\" -> %s\n", name, log);
        return false;
    }
    modules_.emplace(name, compiled);
    *module = compiled;
    return true;
}

bool vornOptix::compile_module(const char* name, OptixModule* module) {
    const vornGPU_program_stream* stream = vorn_optix::findProgramStream(name);
    if (!stream) {
        vorn_critical("Error compiling %s\n", name);
        return false;
    }
    return compile_module(name, stream->record, stream->packed_size, module);
}
