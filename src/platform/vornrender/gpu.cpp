// The GPU back end a scene has registered (kept beside the scene: the back end is optional), and
// the records of the scene that GPU back ends read.

#include "vorn/gpu.h"

#include <mutex>
#include <unordered_map>

#include "scene_impl.h"

vornGPU_api::~vornGPU_api() = default;

namespace {

std::mutex& gpu_mutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<const vornScene*, vornGPU_api*>& gpu_apis() {
    static std::unordered_map<const vornScene*, vornGPU_api*> apis;
    return apis;
}

}  // namespace

void vorn_set_gpu_api(vornScene* scene, vornGPU_api* api) {
    std::lock_guard<std::mutex> lock(gpu_mutex());
    if (api)
        gpu_apis()[scene] = api;
    else
        gpu_apis().erase(scene);
}

vornGPU_api* vorn_get_gpu_api(vornScene* scene) {
    std::lock_guard<std::mutex> lock(gpu_mutex());
    auto it = gpu_apis().find(scene);
    return it == gpu_apis().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Render back ends: a back end that does nothing, the factory, interop and device list.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "vorn/installer.h"

vornGPU_render::~vornGPU_render() = default;
void vornGPU_render::init(vornScene*) {}
void vornGPU_render::compile_pass_programs(vornScene*) {}
void vornGPU_render::exit(vornScene*) {}
void vornGPU_render::render(vornScene*, int, int, int) {}
void vornGPU_render::wait_frame() {}
void vornGPU_render::resize(vornScene*, int, int) {}
void vornGPU_render::read_frame(vornScene*, float*) {}
void vornGPU_render::read_frame_image(vornScene*, void*) {}
void vornGPU_render::read_frame_region(vornScene*, float*) {}
void vornGPU_render::release_pass_buffers() {}
float* vornGPU_render::read_frame_array() {
    return nullptr;
}
void vornGPU_render::release_array(float* array) {
    delete[] array;
}
void vornGPU_render::set_render_mode(int32_t) {}
void vornGPU_render::set_output_target(int32_t) {}
int32_t vornGPU_render::output_target() const {
    return 0;
}
void* vornGPU_render::output_buffer() const {
    return nullptr;
}
void* vornGPU_render::albedo_buffer() const {
    return nullptr;
}
float* vornGPU_render::download_albedo() {
    return nullptr;
}
float* vornGPU_render::download_normal() {
    return nullptr;
}
void vornGPU_render::memory_info(uint32_t* freeMB, uint32_t* totalMB) {
    if (freeMB) *freeMB = 0;
    if (totalMB) *totalMB = 0;
}
vornGPU_status_word vornGPU_render::status() const {
    return 0;
}
void vornGPU_render::set_scene_changes(void*) {}

vornGPU_render_factory::~vornGPU_render_factory() = default;

bool vornGPU_render_factory::register_backend(const char* name, const vornInstaller* installer) {
    if (!name || !installer) return false;
    for (auto& entry : backends_)
        if (entry.first == name) {
            entry.second = installer;
            return true;
        }
    backends_.emplace_back(name, installer);
    return true;
}

const vornInstaller* vornGPU_render_factory::installer(const char* name) const {
    if (!name) return nullptr;
    for (const auto& entry : backends_)
        if (entry.first == name) return entry.second;
    return nullptr;
}

vornGPU_render* vornGPU_render_factory::create(vornScene* scene, const char* name) {
    const vornInstaller* inst = installer(name);
    if (!inst) return nullptr;
    const size_t size = inst->instance_size();
    if (size < sizeof(vornGPU_render)) return nullptr;
    void* memory = ::operator new(size, std::align_val_t(16));
    std::memset(memory, 0, size);
    void* made = inst->construct(scene, memory);
    if (!made) {
        ::operator delete(memory, std::align_val_t(16));
        return nullptr;
    }
    return static_cast<vornGPU_render*>(made);
}

void vornGPU_render_factory::destroy(vornGPU_render* backend) {
    if (!backend) return;
    backend->~vornGPU_render();
    ::operator delete(static_cast<void*>(backend), std::align_val_t(16));
}

vornGPU_interop::~vornGPU_interop() = default;
vornGPU_devices::~vornGPU_devices() = default;

namespace {

template <class T>
struct PerScene {
    std::unordered_map<const vornScene*, T> items;
};

PerScene<std::unique_ptr<vornGPU_render_factory>>& factories() {
    static PerScene<std::unique_ptr<vornGPU_render_factory>> f;
    return f;
}
PerScene<vornGPU_interop*>& interops() {
    static PerScene<vornGPU_interop*> i;
    return i;
}
PerScene<vornGPU_devices*>& device_lists() {
    static PerScene<vornGPU_devices*> d;
    return d;
}

template <class T>
void set_for(PerScene<T*>& table, vornScene* scene, T* value) {
    std::lock_guard<std::mutex> lock(gpu_mutex());
    if (value)
        table.items[scene] = value;
    else
        table.items.erase(scene);
}

template <class T>
T* get_for(PerScene<T*>& table, vornScene* scene) {
    std::lock_guard<std::mutex> lock(gpu_mutex());
    auto it = table.items.find(scene);
    return it == table.items.end() ? nullptr : it->second;
}

}  // namespace

vornGPU_render_factory* vorn_get_gpu_render_factory(vornScene* scene) {
    std::lock_guard<std::mutex> lock(gpu_mutex());
    auto& slot = factories().items[scene];
    if (!slot) slot = std::make_unique<vornGPU_render_factory>();
    return slot.get();
}

void vorn_set_gpu_interop(vornScene* scene, vornGPU_interop* interop) {
    set_for(interops(), scene, interop);
}
vornGPU_interop* vorn_get_gpu_interop(vornScene* scene) {
    return get_for(interops(), scene);
}
void vorn_set_gpu_devices(vornScene* scene, vornGPU_devices* devices) {
    set_for(device_lists(), scene, devices);
}
vornGPU_devices* vorn_get_gpu_devices(vornScene* scene) {
    return get_for(device_lists(), scene);
}

vornGPU_settings* vorn_gpu_settings(vornScene* scene) {
    return scene && scene->impl ? &scene->impl->gpu_settings : nullptr;
}

vornCamera_state* vorn_camera_state(vornScene* scene) {
    return scene && scene->impl ? &scene->impl->camera_state : nullptr;
}

vornGPU_changes* vorn_gpu_changes(vornScene* scene) {
    return scene && scene->impl ? &scene->impl->gpu_changes : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Denoisers by name.

#include <string>
#include <vector>

#include "vorn/memory.h"

vornDenoiser::~vornDenoiser() = default;

namespace {
std::unordered_map<const vornScene*, std::vector<std::pair<std::string, const vornInstaller*>>>& denoisers() {
    static std::unordered_map<const vornScene*, std::vector<std::pair<std::string, const vornInstaller*>>> d;
    return d;
}
}  // namespace

bool vorn_register_denoiser(vornScene* scene, const char* name, const vornInstaller* installer) {
    if (!scene || !name || !installer) return false;
    std::lock_guard<std::mutex> lock(gpu_mutex());
    auto& list = denoisers()[scene];
    for (auto& entry : list)
        if (entry.first == name) {
            entry.second = installer;
            return true;
        }
    list.emplace_back(name, installer);
    return true;
}

vornDenoiser* vorn_create_denoiser(vornScene* scene, const char* name) {
    if (!scene || !name) return nullptr;
    const vornInstaller* installer = nullptr;
    {
        std::lock_guard<std::mutex> lock(gpu_mutex());
        auto it = denoisers().find(scene);
        if (it == denoisers().end()) return nullptr;
        for (const auto& entry : it->second)
            if (entry.first == name) installer = entry.second;
    }
    if (!installer) return nullptr;
    const size_t size = installer->instance_size();
    if (size < sizeof(vornDenoiser)) return nullptr;
    void* memory = vorn_malloc(size);
    if (!memory) return nullptr;
    std::memset(memory, 0, size);
    void* made = installer->construct(scene, memory);
    if (!made) {
        vorn_free(memory);
        return nullptr;
    }
    return static_cast<vornDenoiser*>(made);
}

void vorn_destroy_denoiser(vornDenoiser* denoiser) {
    if (!denoiser) return;
    denoiser->~vornDenoiser();
    vorn_free(static_cast<void*>(denoiser));
}
