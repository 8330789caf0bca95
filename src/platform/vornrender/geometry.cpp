#include "vorn/geometry.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "scene_impl.h"
#include "vorn/hierarchy.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/scene_api.h"

namespace {
// Type names by installer, for get_name (installers outlive the scenes that register them).
std::map<const vornInstaller*, std::string>& installer_names() {
    static auto* names = new std::map<const vornInstaller*, std::string>;
    return *names;
}
std::mutex& installer_names_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
}  // namespace

bool vorn_register_geometry(vornScene* scene, const char* name, const vornInstaller* installer) {
    if (!scene || !scene->impl || !name || !*name || !installer) return false;
    scene->impl->geometry_installers[name] = installer;
    std::lock_guard<std::mutex> lock(installer_names_mutex());
    installer_names()[installer] = name;
    return true;
}

const char* vornInstaller::get_name() const {
    std::lock_guard<std::mutex> lock(installer_names_mutex());
    auto it = installer_names().find(this);
    return it == installer_names().end() ? "" : it->second.c_str();
}

const vornInstaller* vorn_find_geometry_installer(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    auto it = scene->impl->geometry_installers.find(name);
    return it == scene->impl->geometry_installers.end() ? nullptr : it->second;
}

void* vorn_geometry_construct(vornScene* scene, const char* type, const vornInstaller** installer_out) {
    if (installer_out) *installer_out = nullptr;
    const vornInstaller* installer = vorn_find_geometry_installer(scene, type);
    if (!installer) {
        vorn_error("Unknown geometry type \"%s\"\n", type ? type : "");
        return nullptr;
    }
    const size_t size = installer->instance_size();
    // vorn_malloc blocks are 16-byte aligned.
    void* memory = vorn_malloc(size ? size : 16);
    if (!memory) {
        vorn_error("Out of memory for a geometry of type \"%s\"\n", type);
        return nullptr;
    }
    std::memset(memory, 0, size ? size : 16);
    void* instance = installer->construct(scene, memory);
    if (!instance) {
        vorn_free(memory);
        return nullptr;
    }
    if (installer_out) *installer_out = installer;
    return instance;
}

bool vorn_geometry_set_parameter(const vornInstaller* installer, void* instance, const char* name,
                                 int32_t type, const void* data, int64_t count) {
    if (!installer || !instance || !name) return false;
    const int index = vorn_parameter_find(installer, name);
    int table_type = 0, offset = -1, size = 0;
    if (index < 0 || !vorn_parameter_data(installer, index, nullptr, &table_type, &offset, &size) ||
        offset < 0) {
        vorn_warning("Unknown geometry parameter \"%s\"\n", name);
        return false;
    }
    if (table_type != type) {
        vorn_warning("Geometry parameter \"%s\" has the wrong type\n", name);
        return false;
    }
    if (type & VORN_TYPE_ARRAY) return vorn_parameter_array_set(installer, instance, index, data, count);
    if (!data || size <= 0) return false;
    std::memcpy(static_cast<char*>(instance) + offset, data, static_cast<size_t>(size));
    return true;
}

void* vorn_geometry_build(vornScene* scene, const vornInstaller* installer, void* instance) {
    if (!installer || !instance) return nullptr;
    void* object = installer->build(scene, instance);
    // A build that answers another object is done with its parameter instance.
    if (object && object != instance) {
        vorn_parameter_arrays_free(installer, instance);
        vorn_free(instance);
    }
    return object;
}

bool vorn_geometry_save(vornScene_api* writer, const char* type, vornObject* object,
                        const vornInstaller* installer) {
    if (!writer || !type || !object) return false;
    if (object->save(writer) != 0) return true;
    const vornParameter_info* table = installer ? installer->parameter_info() : nullptr;
    void* block = nullptr;
    if (!table || !object->info(nullptr, VORN_OBJECT_QUERY_PARAMETER_BLOCK, &block) || !block) return false;
    const auto* base = static_cast<const unsigned char*>(block);
    writer->geometry_begin(type);
    for (int i = 0; table[i].type != VORN_TYPE_NONE; ++i) {
        const vornParameter_info& record = table[i];
        const int offset = vorn_parameter_storage_offset(table, i, 0);
        if (offset < 0 || !record.name) continue;
        const unsigned char* value = base + offset;
        const int32_t t = record.type;
        if (t & VORN_TYPE_ARRAY) {
            const int element = vorn_type_element(t);
            if (element == VORN_TYPE_POINTER || element == VORN_TYPE_NODE || element == VORN_TYPE_STRING ||
                vorn_type_is_shader(t))
                continue;
            vornArray_storage stored;
            std::memcpy(&stored, value, sizeof stored);
            if (!stored.data || stored.count <= 0) continue;
            const vornPacked_array packed{stored.data, stored.count};
            writer->parameter(record.name, t, &packed);
            continue;
        }
        if (t == VORN_TYPE_POINTER || t == VORN_TYPE_NODE || vorn_type_is_shader(t)) continue;
        if (t == VORN_TYPE_STRING) {
            const char* text = nullptr;
            std::memcpy(&text, value, sizeof text);
            if (text) writer->parameter(record.name, t, &text);
            continue;
        }
        writer->parameter(record.name, t, value);
    }
    writer->geometry_end();
    return true;
}
