// The GPU back end a scene has registered. Kept beside the scene rather than in it: the back end
// is optional and the scene's own record knows nothing of it.

#include "vorn/gpu.h"

#include <mutex>
#include <unordered_map>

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
