#include "optix_context.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "optix_math.h"
#include "vorn/camera.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/painter.h"
#include "vorn/progress.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

vornOptix::vornOptix(int device, int groupLeader)
    : optix_(std::make_unique<vornOptix_functions>(&status_)), device_(device), group_leader_(groupLeader) {
    params_.region_x[0] = params_.region_x[1] = params_.region_y[0] = params_.region_y[1] = -1;
    params_.region_enabled = 0;
    modules_.max_load_factor(1.0f);
}

vornOptix::~vornOptix() {
    // A back end dropped without exit leaves the core no pointer to it.
    if (vornScene* scene = gpu_api_.scene(); scene && vorn_get_gpu_api(scene) == &gpu_api_)
        vorn_set_gpu_api(scene, nullptr);
    gpu_api_.clear();
    // A back end dropped without exit gives back what exit would have destroyed.
    destroy_denoiser();
    release_host_guides();
    destroy_device_objects();
    instances_.reset();
    environment_.reset();
    textures_ = nullptr;
    own_textures_.reset();
    own_lights_.reset();
    lights_ = nullptr;
    for (auto& b : buffers_) b.reset();
}

void vornOptix::log_callback(unsigned int level, const char* tag, const char* message, void*) {
    vorn_info("Optix log: [%2d][%12s]: %s\n", static_cast<int>(level), tag ? tag : "",
              message ? message : "");
}

bool vornOptix::init_optix(vornScene* scene) {
    checkCuda(&status_, cudaFree(nullptr));  // makes the device's primary context
    vorn_info("Initialized optix!\n");
    // A second set-up keeps the device context, its stream and events, and so the modules compiled
    // for it.
    if (device_context_) {
        vorn_info("ok: init_optix()\n");
        return true;
    }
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

    // The OptiX library is looked for before the device is first asked, so that a machine without
    // the driver is told so rather than that it has no device.
    if (group_leader_ < 0 && !optix_->init()) {
        vorn_critical("Could not initialize OptiX. Device not supported\n");
        vorn_critical("Failed initializing OptiX driver\n");
        return;
    }
    size_t freeBefore = 0, total = 0;
    checkCuda(&status_, cudaMemGetInfo(&freeBefore, &total));
    vorn_info("vornOptix::init(), memory %u MB / %u MB\n", static_cast<unsigned>((total - freeBefore) >> 20),
              static_cast<unsigned>(total >> 20));

    if (group_leader_ < 0 && !init_optix(scene)) {
        vorn_critical("Failed initializing OptiX driver\n");
        return;
    }

    if (attached_lights_) {
        lights_ = attached_lights_;
    } else if (primary_ && !member_of_group_) {
        own_lights_ = std::make_unique<vornOptix_lights>(device_);
        lights_ = own_lights_.get();
    }
    photons_.attach(memory_, &status_, lights_, device_);
    photons_.set_launch({stream_, buffers_[kLaunchParameters].get(), [this] {
                             const auto block =
                                 reinterpret_cast<CUdeviceptr>(buffers_[kLaunchParameters]->data);
                             return optix_->launch(pipeline_, stream_, block, kLaunchParametersBytes,
                                                   &sbts_[kPhotonSbt], vornOptix_photons::kPaths, 1, 1);
                         }});
    output_layers_.attach(memory_, &status_);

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
    vornOptix_constant_tables::upload(*buffers_[kConstantTables], params_, stream_);
    instances_ = std::make_unique<vornGPU_instances>(&status_, optix_.get(), memory_);
    environment_ = vornOptix_make_environment();
    environment_->attach(&status_, &params_);
    if (group_leader_ < 0) {
        own_textures_ = std::make_unique<vorn::optix::GpuTextureCache>(&status_, memory_);
        textures_ = own_textures_.get();
        textures_->addDevice(device_);
#if VORN_OPTIX_PAINTER
        textures_->attachPainter(scene);
        textures_->setObjectIndexSource(
            [this](int32_t id) { return instances_ ? instances_->objectIndexById(id) : -1; });
#endif
    }
    gpu_api_.clear();
    gpu_api_.attach(scene, memory_, &status_);
    gpu_api_.set_textures(textures_);
    if (scene && !member_of_group_) vorn_set_gpu_api(scene, &gpu_api_);
    if (scene) vorn_progress_set(scene, 0.05f);
    if (!member_of_group_) {
        store_ = std::make_unique<vornGPU_resources>(&status_, memory_, instances_.get(),
                                                     store_programs_ ? store_programs_ : &program_source_,
                                                     store_textures_ ? store_textures_ : textures_);
        materials()->init(scene, static_cast<int32_t>(kSlots), &gpu_api_, store_.get());
        gpu_api_.set_raw_data(materials()->keepsRawData() ? materials() : nullptr);
    }

    instances_->prepare(scene, device_context_, stream_);

    // From here on every step is followed by a check: a failed word ends the progress and the
    // set-up.
    auto failed = [&] { return vornGPU_failed(&status_); };
    auto stop = [&] {
        if (!failed()) return false;
        if (progress) progress->end();
        return true;
    };
    if (stop()) return;
    environment_->create_block(scene, store_.get());
    if (stop()) return;
    if (scene) vorn_progress_set(scene, 0.2f);
    create_program_groups(scene);
    if (stop()) return;
    // The shader registry after the context's own modules; it compiles nothing until a scene asks
    // for a shader. A second set-up keeps it with what it compiled.
    if (!shaders_) {
        shaders_ = std::make_unique<vornOptix_shaders>(&pipeline_options_, &module_options_, &status_,
                                                       optix_.get(), memory_);
        shaders_->set_context(device_context_);
        shaders_->register_builtin_modules(scene);
    }
    if (scene) vorn_mode_set(scene, "GPU Scene Setup\n");
    instances_->collect(scene, materials());
    if (stop()) return;
    // The collected objects' materials become records before the geometry's records name them.
    if (store_ && scene) materials()->load(scene);
    if (stop()) return;
    if (scene) vorn_mode_set(scene, "GPU Geometry Setup");
    instances_->upload(scene, materials());
    if (stop()) return;
    instances_->build(scene, materials(), params_);
    if (stop()) return;
    if (instances_->marked()) params_.flags |= 2;
    create_pipeline(scene);
    if (stop()) return;
    build_sbt();
    if (stop()) return;
    build_photon_sbt();
    if (stop()) return;
    if (render_mode_ != 0) {
        build_passes_sbt();
        build_info_sbts();
        if (stop()) return;
    }
    if (lights_) {
        buffers_[kLightSamplingSmall]->resize(72);
        buffers_[kLightSamplingLarge]->resize(2304);
        vornGPU_buffer* lightBuffers[3] = {buffers_[kLightBuffers].get(), buffers_[kLightBuffers + 1].get(),
                                           buffers_[kLightBuffers + 2].get()};
        lights_->setup(scene, materials(), programs(), instances_.get(), lightBuffers, params_, device_);
        if (stop()) return;
    }
    if (scene) {
        environment_->load(scene);
        write_render_settings(scene);
        write_camera(scene);
        write_region(scene);
        upload_painter(scene);
        if (stop()) return;
    }
    photons_.clear(params_);

    if (progress) progress->end();
    params_.output_layers = 0;
    // The launch block the device reads matches the host's from the set-up on.
    if (!failed()) buffers_[kLaunchParameters]->upload(&params_, sizeof(params_));
    size_t freeAfter = 0;
    checkCuda(&status_, cudaMemGetInfo(&freeAfter, &total));
    int current = 0;
    cudaGetDevice(&current);
    vorn_info("GPU: [%d] Setup time %.3fs. GPU memory used %u MB\n", current, vorn_get_time() - start,
              static_cast<unsigned>(freeBefore > freeAfter ? (freeBefore - freeAfter) >> 20 : 0));
    if (status_ == VORN_GPU_FRESH) status_ = VORN_GPU_READY;
    if (primary_ && textures_)
        vorn_info("texture memory used %u MB\n", static_cast<unsigned>(textures_->textureMemory() >> 20));
}

void vornOptix::exit(vornScene* scene) {
    vorn_info("vornOptix::exit()\n");
    if (own_lights_) own_lights_->release();
    own_lights_.reset();
    lights_ = nullptr;
    if (instances_) instances_->reset(scene);
    if (environment_) environment_->release(scene);
    if (owns_shared() && textures_) textures_->clear();
    gpu_api_.clear();
    gpu_api_.set_textures(nullptr);
    gpu_api_.set_raw_data(nullptr);
    if (scene && vorn_get_gpu_api(scene) == &gpu_api_) vorn_set_gpu_api(scene, nullptr);
    if (store_) {
        materials()->clear(scene);
        store_.reset();
    }
    if (owns_shared() && own_memory_) own_memory_->clear();
    instances_.reset();
    environment_.reset();
    if (owns_shared()) own_textures_.reset();
    textures_ = nullptr;
    photons_.release();
    output_layers_.release(params_);
    // Every buffer, not only the frame's: a device reset below would leave the others dangling.
    for (auto& b : buffers_)
        if (b) b->free();
    painter_version_ = -1;
    destroy_denoiser();
    release_host_guides();
    destroy_device_objects();
    if (!member_of_group_ && status_ != VORN_GPU_READY) checkCuda(&status_, cudaDeviceReset());
}

void vornOptix::attach_emitters(vornScene*, vornOptix_emitters* set) {
    attached_lights_ = set;
    if (set) {
        set->add_device(device_);
        if (primary_ || !member_of_group_) set->set_primary_device(device_);
    }
    if (own_lights_ && set) {
        own_lights_->release();
        own_lights_.reset();
    }
    if (set || !own_lights_) lights_ = set;
    photons_.attach(memory_, &status_, lights_, device_);
}

void vornOptix::release_pass_buffers() {
    output_layers_.release_pass_buffers(params_);
}

void vornOptix::destroy_device_objects() {
    if (stream_) checkCuda(&status_, cudaStreamDestroy(stream_));
    for (cudaEvent_t* e : {&frame_end_, &frame_start_, &readback_event_, &sync_event_}) {
        if (*e) checkCuda(&status_, cudaEventDestroy(*e));
        *e = nullptr;
    }
    stream_ = nullptr;
    for (auto* list : {&raygen_groups_, &miss_groups_, &hit_groups_})
        for (OptixProgramGroup& g : *list) destroy_group(g);
    if (shaders_) {
        shaders_->destroy_program_groups();
        shaders_.reset();
    }
    for (auto& [name, module] : modules_) optix_->moduleDestroy(module);
    modules_.clear();
    destroy_pipeline();
    modules_.clear();
    if (device_context_) optix_->deviceContextDestroy(device_context_);
    device_context_ = nullptr;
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

OptixProgramGroup vornOptix::make_group(const OptixProgramGroupDesc& desc) {
    const OptixProgramGroupOptions options{};
    char log[1024] = {};
    size_t logSize = sizeof(log);
    OptixProgramGroup group = nullptr;
    if (!optix_->programGroupCreate(device_context_, &desc, 1, &options, log, &logSize, &group))
        return nullptr;
    return group;
}

OptixProgramGroup vornOptix::raygen(const char* module, const char* entry) {
    OptixModule m = nullptr;
    if (!compile_module(module, &m)) return nullptr;
    OptixProgramGroupDesc desc{};
    desc.kind = OPTIX_PROGRAM_GROUP_KIND_RAYGEN;
    desc.raygen = {m, entry};
    return make_group(desc);
}

OptixProgramGroup vornOptix::miss(const char* module, const char* entry) {
    OptixModule m = nullptr;
    if (!compile_module(module, &m)) return nullptr;
    OptixProgramGroupDesc desc{};
    desc.kind = OPTIX_PROGRAM_GROUP_KIND_MISS;
    desc.miss = {m, entry};
    return make_group(desc);
}

OptixProgramGroup vornOptix::hit(const char* module, const char* entry, const char* isModule,
                                 const char* isEntry) {
    OptixModule ch = nullptr, is = nullptr;
    if (!compile_module(module, &ch)) return nullptr;
    if (isModule && !compile_module(isModule, &is)) return nullptr;
    OptixProgramGroupDesc desc{};
    desc.kind = OPTIX_PROGRAM_GROUP_KIND_HITGROUP;
    desc.hitgroup = {ch, entry, nullptr, nullptr, is, isModule ? isEntry : nullptr};
    return make_group(desc);
}

void vornOptix::destroy_group(OptixProgramGroup& group) {
    if (group) optix_->programGroupDestroy(group);
    group = nullptr;
}

void vornOptix::destroy_pipeline() {
    if (pipeline_) optix_->pipelineDestroy(pipeline_);
    pipeline_ = nullptr;
}

void vornOptix::create_program_groups(vornScene* scene) {
    for (auto* list : {&raygen_groups_, &miss_groups_, &hit_groups_})
        for (OptixProgramGroup& g : *list) destroy_group(g);
    auto progress = [scene](float v) {
        if (scene) vorn_progress_set(scene, v);
    };
    progress(0.1f);
    raygen_groups_[0] = raygen("pt", "__raygen__pathtrace");
    vorn_info("Compiled path tracing raygen\n");
    progress(0.2f);
    OptixModule curves = nullptr;
    compile_module("curve_is", &curves);
    if (render_mode_ == 1) {
        compile_pass_programs(scene);
    } else {
        for (size_t slot : {2, 3, 4}) raygen_groups_[slot] = raygen("dummy", "__raygen__dummy");
        hit_groups_[4] = hit("dummy", "__closesthit__dummy", "dummy", "__intersection__dummy");
        miss_groups_[4] = miss("dummy", "__miss__dummy");
    }
    progress(0.4f);
    raygen_groups_[1] = raygen("photon_mapping", "__raygen__photon_trace");
    vorn_info("Compiled photon mapping raygen\n");
    progress(0.5f);
    miss_groups_[0] = miss("environment", "__miss__pathtrace");
    progress(0.6f);
    hit_groups_[0] = hit("hit_program", "__closesthit__closest_hit", "curve_is", "__intersection__curve");
    progress(0.7f);
    miss_groups_[3] = miss("photon_hit_program", "__miss__photon_trace");
    hit_groups_[3] =
        hit("photon_hit_program", "__closesthit__photon_trace", "curve_is", "__intersection__curve");
    progress(0.8f);
    hit_groups_[1] = hit("shadow", "__closesthit__opaque_shadow", "curve_is", "__intersection__curve");
    miss_groups_[1] = miss("shadow", "__miss__opaque_shadow");
    hit_groups_[2] = hit("closest_hit", "__closesthit__closest_hit", nullptr, nullptr);
    miss_groups_[2] = miss("closest_hit", "__miss__closest_hit");
    progress(0.95f);
    // The material programs join here once the program manager has them.
    destroy_pipeline();
    sbt_valid_ = 0;
}

void vornOptix::compile_pass_programs(vornScene* scene) {
    OptixModule curves = nullptr;
    compile_module("curve_is", &curves);
    for (size_t slot : {2, 3, 4}) destroy_group(raygen_groups_[slot]);
    destroy_group(hit_groups_[4]);
    destroy_group(miss_groups_[4]);
    raygen_groups_[2] = raygen("pt_passes", "__raygen__pathtrace");
    vorn_info("Compiled passes raygen\n");
    if (scene) vorn_progress_set(scene, 0.25f);
    raygen_groups_[3] = raygen("info_passes", "__raygen__info");
    raygen_groups_[4] = raygen("info_passes", "__raygen__multi_pass_update");
    if (scene) vorn_progress_set(scene, 0.3f);
    hit_groups_[4] = hit("info_hit_program", "__closesthit__info", "curve_is", "__intersection__curve");
    miss_groups_[4] = miss("info_hit_program", "__miss__info");
    destroy_pipeline();
    sbt_valid_ = 0;
}

namespace {

// The (direct, continuation) callable sizes of a shader and what it calls: the field-wise maximum
// over its shader parameters and sub-shaders, plus its own recorded sizes. Depth-limited, so that
// a shader graph with a cycle ends.
void walk_shader(const vornShader* shader, const vornOptix_programs& programs, unsigned depth, unsigned& ds,
                 unsigned& cs) {
    ds = cs = 0;
    if (!shader || depth > 64) return;
    for (int i = 0;; ++i) {
        const char* name = nullptr;
        int type = 0, offset = 0;
        bool hasSub = false;
        if (!vorn_shader_parameter_data(shader, i, &name, &type, &offset, nullptr, &hasSub)) break;
        const vornShader* child = nullptr;
        const bool shaderArray = (type & 0x18000) == 0x18000 || type == 32779;
        if (!shaderArray && ((type & 0x10000) || type == 11))
            std::memcpy(&child, reinterpret_cast<const char*>(shader) + offset, sizeof(child));
        else if (!shaderArray && hasSub)
            child = vorn_shader_parameter_get_subshader(shader, i);
        if (!child) continue;
        unsigned d = 0, c = 0;
        walk_shader(child, programs, depth + 1, d, c);
        ds = std::max(ds, d);
        cs = std::max(cs, c);
    }
    const OptixStackSizes own = programs.stack_sizes(vorn_shader_name(shader));
    ds += own.dssDC;
    cs += own.cssCC;
}

}  // namespace

void vornOptix::callable_stack_sizes(vornScene* scene, unsigned* directFromState, unsigned* callableDepth) {
    unsigned D = 0, K = 0;
    const vornOptix_programs& progs = *programs();
    for (const vornGPU_material_entry& e : materials()->entries()) {
        const vornMaterial* material = scene ? vorn_material_from_id(*scene, e.id) : nullptr;
        if (!material) continue;
        unsigned ds = 0, cs = 0;
        for (const vornShader* shader : material->shaders) {
            unsigned d = 0, c = 0;
            walk_shader(shader, progs, 0, d, c);
            ds = std::max(ds, d);
            cs = std::max(cs, c);
        }
        if (e.medium) {
            const char* program = e.medium_name.c_str();
            const OptixStackSizes r = progs.stack_sizes(program);
            unsigned extra = 0;
            const vornShader* surface = material->surface();
            if (std::strcmp(program, "heterogeneous_medium") == 0 && surface) {
                const int index = vorn_shader_parameter_find(surface, "density_multiplier");
                const char* name = nullptr;
                int type = 0, offset = 0;
                if (index >= 0 && vorn_shader_parameter_data(surface, index, &name, &type, &offset) &&
                    ((type & 0x10000) || type == 11)) {
                    const vornShader* density = nullptr;
                    std::memcpy(&density, reinterpret_cast<const char*>(surface) + offset, sizeof(density));
                    unsigned c2 = 0;
                    if (density) walk_shader(density, progs, 0, extra, c2);
                }
            }
            ds += r.dssDC + extra;
        }
        D = std::max(D, ds);
        K = std::max(K, cs);
    }
    if (directFromState) *directFromState = D;
    if (callableDepth) *callableDepth = K;
}

void vornOptix::create_pipeline(vornScene* scene) {
    destroy_pipeline();
    vorn_info("Create pipeline\n");
    // The material programs' direct callables first, then the context's own groups.
    std::vector<OptixProgramGroup> groups = programs()->callable_groups();
    for (auto* list : {&raygen_groups_, &miss_groups_, &hit_groups_})
        for (OptixProgramGroup g : *list) groups.push_back(g);
    const OptixPipelineLinkOptions link{2, OPTIX_COMPILE_DEBUG_LEVEL_NONE};
    char log[1024] = {};
    size_t logSize = sizeof(log);
    if (!optix_->pipelineCreate(device_context_, &pipeline_options_, &link, groups.data(),
                                static_cast<unsigned>(groups.size()), log, &logSize, &pipeline_)) {
        log[std::min<size_t>(logSize, sizeof(log) - 1)] = 0;
        vorn_critical("Pipeline create failed: %s\n", log);
        pipeline_ = nullptr;
        return;
    }
    if (!pipeline_) return;
    OptixStackSizes all{}, shadowAndClosest{};
    for (OptixProgramGroup g : groups) optix_->accumulateStackSizes(g, &all);
    optix_->accumulateStackSizes(hit_groups_[1], &shadowAndClosest);
    optix_->accumulateStackSizes(hit_groups_[2], &shadowAndClosest);
    unsigned direct = 0, depth = 0;
    callable_stack_sizes(scene, &direct, &depth);
    const unsigned continuation = std::max(all.cssCH, all.cssMS) + all.cssRG + 2 * depth + all.cssAH +
                                  all.cssIS + shadowAndClosest.cssCH;
    optix_->pipelineSetStackSize(pipeline_, 0, direct, continuation, 2);
    vorn_info("ok: init_pipeline()\n");
}

bool vornOptix::pack_records(const std::vector<std::pair<OptixProgramGroup, uint32_t>>& records,
                             vornGPU_buffer& buffer) {
    std::vector<unsigned char> bytes(records.size() * kRecordBytes, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        unsigned char* r = bytes.data() + i * kRecordBytes;
        if (!optix_->sbtRecordPackHeader(records[i].first, r)) return false;
        std::memcpy(r + OPTIX_SBT_RECORD_HEADER_SIZE, &records[i].second, 4);
    }
    buffer.uploadRecords(bytes.data(), records.size());
    return !vornGPU_failed(&status_);
}

void vornOptix::build_sbt() {
    OptixShaderBindingTable& t = sbts_[kPathTracingSbt];
    t = {};
    if (!pack_records({{raygen_groups_[0], 0}}, *buffers_[kRaygenRecords])) return;
    t.raygenRecord = reinterpret_cast<CUdeviceptr>(buffers_[kRaygenRecords]->data);
    std::vector<std::pair<OptixProgramGroup, uint32_t>> misses;
    for (OptixProgramGroup g : miss_groups_) misses.emplace_back(g, 0);
    if (!pack_records(misses, *buffers_[kMissRecords])) return;
    t.missRecordBase = reinterpret_cast<CUdeviceptr>(buffers_[kMissRecords]->data);
    t.missRecordStrideInBytes = kRecordBytes;
    t.missRecordCount = kSlots;
    uint32_t materials = material_count_ ? material_count_ : this->materials()->material_count();
    if (materials == 0) materials = 1;
    std::vector<std::pair<OptixProgramGroup, uint32_t>> hits;
    for (uint32_t m = 0; m < materials; ++m)
        for (OptixProgramGroup g : hit_groups_) hits.emplace_back(g, m);
    if (!pack_records(hits, *buffers_[kHitRecords])) return;
    t.hitgroupRecordBase = reinterpret_cast<CUdeviceptr>(buffers_[kHitRecords]->data);
    t.hitgroupRecordStrideInBytes = kRecordBytes;
    t.hitgroupRecordCount = kSlots * materials;
    programs()->fill_callables(t);
    sbt_valid_ = 1;
    vorn_info("ok: init_sbt()\n");
}

void vornOptix::build_raygen_sbt(Sbt which, size_t slot) {
    const OptixShaderBindingTable& base = sbts_[kPathTracingSbt];
    OptixShaderBindingTable& t = sbts_[which];
    t = base;
    t.raygenRecord = 0;
    vornGPU_buffer& buffer = *buffers_[kRaygenRecords + slot];
    if (!pack_records({{raygen_groups_[slot], 0}}, buffer)) return;
    t.raygenRecord = reinterpret_cast<CUdeviceptr>(buffer.data);
}

void vornOptix::write_render_settings(vornScene* scene) {
    vorn_optix::RenderSettingsInputs in;
    const vornGPU_settings* gpu = vorn_gpu_settings(scene);
    if (gpu) {
        in.value0 = gpu->value0;
        in.value1 = gpu->value1;
        in.byte_a = gpu->byte_a;
        in.byte_b = gpu->byte_b;
        in.scale = gpu->scale;
    }
    float offset = 0;
    in.surface_offset_known = vorn_query(scene, VORN_QUERY_SURFACE_OFFSET, &offset);
    in.surface_offset = offset;
    vorn_query(scene, VORN_QUERY_HASH_SCALES, in.hash_scales);
    vorn_query(scene, VORN_QUERY_BOUNDING_SPHERE, in.bounding_sphere);
    vorn_query(scene, VORN_QUERY_EYE, in.eye);
    vornMatrix m;
    static_assert(sizeof(vornMatrix) == sizeof(in.scene_matrix));
    if (vorn_info(scene, VORN_INFO_CAMERA_MATRIX, &m)) std::memcpy(in.scene_matrix, &m, sizeof(m));
    vornGPU_render_settings record{};
    vorn_optix::fillRenderSettings(in, record);
    buffers_[kRenderSettings]->upload(&record, sizeof(record));
    params_.scene_switch = gpu ? gpu->scene_switch : 0;
    params_.settings = reinterpret_cast<uint64_t>(buffers_[kRenderSettings]->data);
}

void vornOptix::write_camera(vornScene* scene) {
    params_.camera_record = 0;
    params_.camera_program = -1;
    if (const vornCamera_state* state = vorn_camera_state(scene)) {
        if (state->material_flag && state->material) {
            const int32_t id = static_cast<int32_t>(state->material->id);
            params_.camera_record = materials()->recordOf(static_cast<uint32_t>(id));
            if (instances_) params_.camera_program = instances_->programIndex(id, *materials(), *programs());
        }
        vorn_optix::storeCameraVectors(state->vectors, params_);
    }
    vornCamera* camera = vorn_camera_get(scene);
    if (!camera) return;
    vornVector basis[3];
    if (vorn_camera_basis(scene, basis))
        for (int i = 0; i < 3; ++i) {
            params_.camera_basis[i][0] = static_cast<float>(basis[i].x);
            params_.camera_basis[i][1] = static_cast<float>(basis[i].y);
            params_.camera_basis[i][2] = static_cast<float>(basis[i].z);
        }
    vornVector pos, dir, up;
    camera->get_position_direction_up(pos, dir, up);
    params_.camera_up[0] = static_cast<float>(up.x);
    params_.camera_up[1] = static_cast<float>(up.y);
    params_.camera_up[2] = static_cast<float>(up.z);
    vornMatrix m;
    if (vorn_info(scene, VORN_INFO_CAMERA_MATRIX, &m)) {
        double d[16];
        static_assert(sizeof(vornMatrix) == sizeof(d));
        std::memcpy(d, &m, sizeof(d));
        vorn_optix::transpose4x4(d);
        vorn_optix::toFloat4x4(d, params_.camera_matrix);
    }
    params_.lens_kind = 0;
    vornShader* lens = camera->lens ? vorn_shader_base_get(camera->lens) : nullptr;
    const char* name = lens ? vorn_shader_name(lens) : nullptr;
    if (!name || (std::strcmp(name, "rtrt_dof_effect") != 0 && std::strcmp(name, "lens_panorama_map") != 0))
        return;
    // The lens is initialised on the core's primary ray; its scratch is given back afterwards.
    if (vornRay* ray = vorn_get_primary_ray(scene, 0, 0)) {
        const size_t level = ray->scratch_level();
        vorn_call_init_shader(ray, lens);
        ray->release_scratch_to(level);
        vorn_release_primary_ray(scene, ray);
    }
    vornGPU_shader form{};
    if (lens->gpu_program(&form, *scene) && form.parameters && form.parameters_size) {
        vorn_optix::storeLens(name, form.parameters, form.parameters_size, params_);
        if (form.kind == VORN_GPU_BLOCK_COPY) vorn_free(form.parameters);
    }
}

void vornOptix::write_realtime_region(vornScene* scene) {
    vornRT_api* api = vorn_get_rt_api(scene);
    vornRT_settings block;
    if (!api || !api->settings_get(&block, 36)) return;
    // Settings kind 36: first column at 40, last column 44, first row 48, last row 52 (all
    // inclusive), the enabled byte at 56.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    vorn_optix::Region r;
    std::memcpy(&r.x0, bytes + 40, 4);
    std::memcpy(&r.x1, bytes + 44, 4);
    std::memcpy(&r.y0, bytes + 48, 4);
    std::memcpy(&r.y1, bytes + 52, 4);
    r.enabled = bytes[56] != 0;
    vorn_optix::storeRegion(0, 0, r, params_, frame_);
}

void vornOptix::write_region(vornScene* scene) {
    if (render_mode_ == 0) {
        write_realtime_region(scene);
        return;
    }
    vorn_optix::Region r;
    if (render_mode_ == 1) {
        if (!scene) return;
        // The options region: start x, start y, end x, end y.
        const int32_t* given = scene->options.region;
        r = {given[0], given[2], given[1], given[3], false};
        // A negative end is the image edge (the core's whole-image region is 0, 0, -1, -1): the
        // whole width, as the multi-device back end reads it; rows already follow that rule.
        if (r.x1 < 0) r.x0 = -1;
    } else if (render_mode_ == 2) {
        // Without render options there is no region to take: the last one stays.
        vornRT_api* api = scene ? vorn_get_rt_api(scene) : nullptr;
        vornRT_render_options options;
        if (!api || !api->render_options_get(options)) return;
        r = {options.region_sx, options.region_ex, options.region_sy, options.region_ey, true};
    } else {
        return;
    }
    vorn_optix::storeRegion(render_mode_, static_cast<int>(params_.height), r, params_, frame_);
}

void vornOptix::upload_painter(vornScene* scene) {
    vornPainter_factory* factory = scene ? vorn_painter_factory(scene) : nullptr;
    const vornPainter_data* data = factory ? factory->current_data() : nullptr;
    if (!data) return;
    if (data->version != painter_version_ && !vornGPU_failed(&status_)) {
        vornGPU_buffer& nodes = *buffers_[kPainterNodes];
        vornGPU_buffer& indices = *buffers_[kPainterIndices];
        vornGPU_buffer& record = *buffers_[kPainterRecord];
        const uint64_t nodeBytes = static_cast<uint64_t>(data->node_count) * VORN_PAINTER_NODE_BYTES;
        const uint64_t indexBytes = static_cast<uint64_t>(data->index_count) * 4;
        nodes.resize(nodeBytes);
        indices.resize(indexBytes);
        record.resize(kPainterRecordBytes);
        painter_record_[0] = reinterpret_cast<uint64_t>(nodes.data);
        painter_record_[1] = reinterpret_cast<uint64_t>(indices.data);
        auto copy = [&](vornGPU_buffer& b, const void* host, uint64_t bytes) {
            if (!vornGPU_failed(&status_) && b.data && host && bytes)
                checkCuda(&status_, cudaMemcpyAsync(b.data, host, bytes, cudaMemcpyHostToDevice, stream_));
        };
        copy(nodes, data->nodes, nodeBytes);
        copy(indices, data->indices, indexBytes);
        copy(record, painter_record_, kPainterRecordBytes);
        if (!vornGPU_failed(&status_)) {
            params_.painter = reinterpret_cast<uint64_t>(record.data);
            painter_version_ = data->version;
        }
    }
#if VORN_OPTIX_PAINTER
    if (textures_) textures_->updatePainter(params_, stream_);
#endif
}
