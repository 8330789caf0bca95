// Scene services of the real-time session interface: registration of the session, the named
// repository and the error record.

#include "scene_impl.h"
#include "vorn/rt_api.h"

void vornRT_api::reserved1() {}
void vornRT_api::reserved2() {}
void vornRT_api::reserved6() {}

// Keeps a bare pointer and does not own the session; passing null takes the registration back.
void vorn_set_rt_api(vornScene* scene, vornRT_api* session) {
    if (scene && scene->impl) scene->impl->rt_api = session;
}

vornRT_api* vorn_get_rt_api(vornScene* scene) {
    return scene && scene->impl ? scene->impl->rt_api : nullptr;
}

// Returns with the repository lock still held, so the caller has exclusive use of the entry until
// vorn_repository_close. One plain mutex serves all names: a thread must close its entry before it
// opens another or calls vorn_get_error_info, or it waits for itself. A null result holds no lock
// and needs no close.
vornRepository* vorn_repository_open(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    vornScene_impl& impl = *scene->impl;
    impl.repository_mutex.lock();
    auto& entry = impl.repository[name];
    if (!entry) {
        entry = std::make_unique<vornRepository>();
    }
    // The entry carries the lock, so closing needs no scene.
    entry->guard = &impl.repository_mutex;
    return entry.get();
}

void* vorn_repository_get_pointer(vornRepository* entry) {
    return entry ? entry->pointer : nullptr;
}

void vorn_repository_set_pointer(vornRepository* entry, void* pointer) {
    if (entry) entry->pointer = pointer;
}

void vorn_repository_close(vornRepository* entry) {
    if (entry && entry->guard) entry->guard->unlock();
}

vornError_info::~vornError_info() = default;
void vornError_info::reserved1() {}
// Every report raises the counter, including those that keep no details, so a reader can notice
// news by comparing counts.
void vornError_info::renderer_changed() {
    ++changes;
}
void vornError_info::material_changed(uint32_t) {
    ++changes;
}
void vornError_info::object_changed(uint32_t) {
    ++changes;
}
void vornError_info::geometry_changed() {
    ++changes;
}
void vornError_info::missing_uv(int32_t object_id, int32_t material_id) {
    ++changes;
    missing_uvs.emplace_back(object_id, material_id);
}
void vornError_info::no_gpu_program(int32_t material_id, vornShader* shader) {
    ++changes;
    shaders_without_program.emplace_back(material_id, shader);
}
void vornError_info::set_context(int32_t material_number, const char* object_name, vornShader* shader) {
    ++changes;
    // A null name is stored as empty text, since a string cannot be built from null.
    contexts.push_back({material_number, object_name ? object_name : "", shader});
}
void vornError_info::reserved9() {}
void vornError_info::unsupported_geometry(int32_t node_index, const char* installer_name) {
    ++changes;
    unsupported_geometries.emplace_back(node_index, installer_name ? installer_name : "");
}

vornError_info* vorn_get_error_info(vornScene* scene) {
    if (!scene || !scene->impl) return nullptr;
    vornScene_impl& impl = *scene->impl;
    // The record is made on first request; the lock keeps two threads from each making one.
    std::lock_guard<std::mutex> lock(impl.repository_mutex);
    if (!impl.error_info) impl.error_info = std::make_unique<vornError_info>();
    return impl.error_info.get();
}
