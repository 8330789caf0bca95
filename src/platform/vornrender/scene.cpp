// Scene creation, destruction and the scene-level services.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "bake_services.h"
#include "scene_impl.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/image.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/threads.h"

vorn::core::ShaderNode* vornScene_impl::find_shader(int id) const {
    auto it = shader_ids.find(id);
    return it == shader_ids.end() ? nullptr : it->second;
}

// Searches in definition order, so the first of several materials with one name wins. A null name
// finds nothing.
vorn::core::MaterialRecord* vornScene_impl::find_material(const char* name) const {
    if (!name) return nullptr;
    for (const auto& m : materials)
        if (m->name == name) return m.get();
    return nullptr;
}

// Order matters throughout: whatever still has an exit to run (drivers, animations, shaders) runs
// it while the scene's data exists, and the containers are emptied afterwards.
void vornScene_impl::destroy() {
    {
        std::lock_guard<std::mutex> lock(task_mutex);
        tasks.reset();
    }
    vorn::core::stop_output_drivers(scene);
    // Animations end before the shaders and nodes they may refer to.
    for (auto& a : animations)
        if (a->animation) a->animation->exit(*scene);
    animation_nodes.clear();
    animations.clear();
    // Shaders leave while the images, the acceleration structure and the render contexts are still
    // there.
    vorn_call_exit_shaders(scene);
    vorn_image_db_clear(scene);
    accel.reset();
    emitters.clear();
    environment_light.clear();
    {
        std::lock_guard<std::mutex> lock(slot_mutex);
        contexts.clear();
    }
    // A plain pointer that may point at the progressive sampler or another one destroyed below, so
    // it is cleared before its target goes.
    image_sampler = nullptr;
    image_samplers.clear();
    progressive.reset();
    rtrt.reset();
    adaptive.reset();
    // Modules end their life with the scene; their memory is released below or by its owner.
    for (vornIllum_api* m : illum_modules) m->~vornIllum_api();
    illum_modules.clear();
    // Only the raw blocks are released here. The modules' destructors have already run above, and
    // must not run a second time.
    for (void* p : module_storage) ::operator delete(p);
    module_storage.clear();
    // May point at a module destroyed above or at core_module, which goes further down.
    scene->illum = nullptr;
    for (auto& n : dso_nodes) vorn_free_aligned(n.memory);
    dso_nodes.clear();
    // Shaders may refer to each other; none is used after this point, so the order is free.
    shader_ids.clear();
    shaders.clear();
    core_module.reset();
    for (void* p : auto_free) vorn_free(p);
    auto_free.clear();
    slots.clear();
}

namespace vorn::core {

ObjectRecord::~ObjectRecord() {
    drop_plugin();
}

// Ends both plugin objects a record can hold: plugin_instance, which only had its parameters
// written, and plugin, the built one. All pointers and flags are reset, so a second call, such as
// the one from the destructor, does nothing.
void ObjectRecord::drop_plugin() {
    if (plugin_instance) {
        // Constructed, never built. An instance whose parameters start at its first byte is a
        // plain parameter block, not an object: it has no destructor to run.
        auto* o = static_cast<vornObject*>(plugin_instance);
        // Frees the parameter arrays while the instance that refers to them and the installer that
        // describes them are both still at hand.
        if (plugin_installer) vorn_parameter_arrays_free(plugin_installer, plugin_instance);
        if (!plugin_installer || plugin_installer->parameter_offset() > 0) o->~vornObject();
        vorn_free(plugin_instance);
        plugin_instance = nullptr;
    }
    if (plugin) {
        // exit is called only for a plugin marked ready; destructor and memory release follow in
        // either case.
        if (plugin_ready) plugin->exit(pub.scene);
        plugin->~vornObject();
        vorn_free(plugin);
        plugin = nullptr;
    }
    plugin_ready = false;
    plugin_installer = nullptr;
}

// Copies the record's public fields into the plugin's own object, so that the plugin sees its
// name, place and materials. These are copies, some of them pointers into this record, so the call
// has to be repeated after publish or a transform update changes them.
void ObjectRecord::publish_plugin() {
    if (!plugin) return;
    vornObject& o = *plugin;
    o.name = pub.name;
    o.id = pub.id;
    constexpr uint32_t kCoreBits = VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED | VORN_OBJECT_GENERATED;
    // Only the three core bits follow the record; the plugin's other bits survive. If the record
    // is hidden and no longer deleted, the plugin gains the hidden bit and loses the deleted one.
    o.flags = (o.flags & ~kCoreBits) | (pub.flags & kCoreBits);
    o.item = pub.item;
    o.local_transform = pub.local_transform;
    o.transform = pub.transform;
    o.render_layer = pub.render_layer;
    o.scene = pub.scene;
    o.core = this;
    o.material = pub.material;
    o.material_name = pub.material_name;
    o.original_material_name = pub.original_material_name;
    o.materials = pub.materials;
    o.material_count = pub.material_count;
}

// Points the public fields at the record's strings and vectors. Growing a vector or changing a
// string can move its memory, so publish must run again after every such edit, or pub keeps stale
// addresses and counts.
void ObjectRecord::publish() {
    pub.core = this;
    pub.name = name.c_str();
    pub.material_name = material_name.empty() ? nullptr : material_name.c_str();
    pub.original_material_name = original_material_name.empty() ? nullptr : original_material_name.c_str();
    // Slot 0 mirrors the object's main material. The list is never empty, but without a main
    // material the count is 0, and readers must go by the count.
    if (material_slots.empty()) material_slots.push_back(nullptr);
    material_slots[0] = pub.material;
    pub.materials = material_slots.data();
    pub.material_count = pub.material ? static_cast<int32_t>(material_slots.size()) : 0;
    pub.uvs = uvs.empty() ? nullptr : uvs.data();
    // The coordinates are stored flat, two values each: 8 values make 4 pairs.
    pub.uv_count = static_cast<int64_t>(uvs.size() / 2);
    pub.colors = colors.empty() ? nullptr : colors.data();
    pub.color_count = static_cast<int64_t>(colors.size());
    pub.vertices = vertices.empty() ? nullptr : vertices.data();
    pub.vertex_count = static_cast<int64_t>(vertices.size());
    pub.indices = indices.empty() ? nullptr : indices.data();
    pub.index_count = static_cast<int64_t>(indices.size());
    pub.normals = normals.empty() ? nullptr : normals.data();
    pub.normal_count = static_cast<int64_t>(normals.size());
}

// Builds the smallest usable scene: the implementation, linked both ways, and a root group under
// id 0. The caller ends it with destroy_scene.
vornScene* create_scene(vornRender* render) {
    auto* scene = new vornScene;
    scene->impl = new vornScene_impl;
    scene->impl->scene = scene;
    scene->impl->render = render;
    auto root = std::make_unique<ItemRecord>();
    root->name = "root";
    // The public name points into the record's own string, so the string is set first and must not
    // change without renewing the pointer.
    root->pub.name = root->name.c_str();
    root->pub.kind = VORN_ITEM_GROUP;
    root->pub.scene = scene;
    scene->impl->hierarchy.root = &root->pub;
    scene->impl->item_ids[0] = &root->pub;
    // Moving the owning pointer does not move the record, so the addresses stored above stay
    // valid.
    scene->impl->items.push_back(std::move(root));
    // Runs last, when the implementation and the root item already exist.
    create_render_services(scene);
    return scene;
}

void destroy_scene(vornScene* scene) {
    if (!scene) return;
    // Announced before anything is taken down, while the scene is still whole.
    vorn::core::bake_scene_ended(scene);
    if (scene->impl) {
        // destroy reaches the scene through its back pointer, so the scene itself is deleted last.
        scene->impl->destroy();
        delete scene->impl;
    }
    delete scene;
}

namespace {

// The last value the output gives for the name, or null.
const StoredParameter* given_parameter(const OutputRecord& out, const char* name) {
    // Walks backwards so that a later setting of the same name overrides an earlier one.
    for (auto it = out.parameters.rbegin(); it != out.parameters.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

// Writes the parameters the output gives into its freshly constructed driver, in table order
// from the installer's parameter offset; a parameter not given keeps its constructor's value.
void write_driver_parameters(OutputRecord& out) {
    const vornParameter_info* table = out.installer->parameter_info();
    if (!table) return;
    const int base = out.installer->parameter_offset();
    const size_t size = out.installer->instance_size();
    auto* memory = static_cast<unsigned char*>(out.memory);
    // The table ends with a record of type VORN_TYPE_NONE. Names the output gives that the table
    // lacks are not looked at here.
    for (int i = 0; table[i].type != VORN_TYPE_NONE; ++i) {
        const vornParameter_info& record = table[i];
        const StoredParameter* given = given_parameter(out, record.name);
        if (!given) continue;
        const int offset = vorn_parameter_storage_offset(table, i, base);
        const int bytes = vorn_type_size(record.type);
        // The whole value must fit into the instance, not only its first byte: 8 bytes at offset
        // 40 need an instance of at least 48.
        if (offset < 0 || bytes <= 0 || static_cast<size_t>(offset) + static_cast<size_t>(bytes) > size) {
            vorn_error("Output \"%s\": parameter \"%s\" lies outside its driver\n", out.name.c_str(),
                       record.name);
            continue;
        }
        unsigned char* dst = memory + offset;
        const int type = record.type;
        if (type == VORN_TYPE_POINTER || given->type == VORN_TYPE_POINTER) {
            // Addresses only from the host program, and only as addresses.
            if (type != given->type || given->from_file || given->bytes.size() != sizeof(void*)) {
                vorn_warning(
                    "Output \"%s\": parameter \"%s\" takes an address, which only the host program "
                    "gives\n",
                    out.name.c_str(), record.name);
                continue;
            }
            std::memcpy(dst, given->bytes.data(), sizeof(void*));
            continue;
        }
        const bool integral = type == VORN_TYPE_INT || type == VORN_TYPE_BOOL;
        const bool given_integral = given->type == VORN_TYPE_INT || given->type == VORN_TYPE_BOOL;
        // The number conversions below read 4 bytes, so a shorter value is refused before them.
        if (given->bytes.size() < 4) {
            vorn_warning("Output \"%s\": parameter \"%s\" has no value\n", out.name.c_str(), record.name);
            continue;
        }
        if (integral && given_integral) {
            int32_t v = 0;
            std::memcpy(&v, given->bytes.data(), 4);
            // Any non-zero integer is stored as 1, so 7 given for a bool becomes 1.
            if (type == VORN_TYPE_BOOL) v = v != 0;
            std::memcpy(dst, &v, 4);
        } else if (integral && given->type == VORN_TYPE_FLOAT) {
            float f = 0.0f;
            std::memcpy(&f, given->bytes.data(), 4);
            // Casting a float outside the integer range is undefined, so the value is clamped
            // first: 3e9 becomes 2000000000, 2.9 is cut to 2, and infinities and NaN become 0.
            int32_t v = std::isfinite(f) ? static_cast<int32_t>(std::clamp(f, -2.0e9f, 2.0e9f)) : 0;
            if (type == VORN_TYPE_BOOL) v = v != 0;
            std::memcpy(dst, &v, 4);
        } else if (type == VORN_TYPE_FLOAT && given_integral) {
            int32_t v = 0;
            std::memcpy(&v, given->bytes.data(), 4);
            // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
            const float f = static_cast<float>(v);
            std::memcpy(dst, &f, 4);
        } else if (type == given->type && given->bytes.size() == static_cast<size_t>(bytes) &&
                   type != VORN_TYPE_STRING && !vorn_type_is_shader(type) && !(type & VORN_TYPE_ARRAY)) {
            // Only types equal on both sides, with exactly the expected size, are copied as bytes.
            // Strings, shader references and arrays do not get here and end in the warning.
            std::memcpy(dst, given->bytes.data(), static_cast<size_t>(bytes));
        } else {
            vorn_warning("Output \"%s\": parameter \"%s\" of type %d does not fit type %d\n",
                         out.name.c_str(), record.name, given->type, type);
        }
    }
}

// The driver was constructed in memory allocated separately, so its destructor is called by hand
// before that memory is freed. Clearing the record lets start_output_drivers build a new driver
// for the same output.
void destroy_driver(OutputRecord& out) {
    out.instance->~vornOutput_driver();
    vorn_free_aligned(out.memory);
    out.instance = nullptr;
    out.memory = nullptr;
    out.started = false;
    out.taken_over = false;
}

}  // namespace

// Works in three passes: construct the drivers, link them, then start them. The split lets a
// driver's init see a complete chain behind it. One failure makes the result false, but the
// remaining outputs are still tried.
bool start_output_drivers(vornScene* scene) {
    bool ok = true;
    auto& outputs = scene->impl->outputs;
    std::vector<OutputRecord*> built;
    for (auto& out : outputs) {
        // An output whose driver already exists is left alone, so a repeated set-up does not
        // restart it.
        if (out->instance || !out->installer) continue;
        // A driver reads its channels inside each pixel of a block.
        if (out->pub.element_offset + out->pub.element_count >
            std::max<int>(VORN_PIXEL_FLOATS, scene->options.floats_per_pixel)) {
            // With offset 4 and count 4 a driver reads floats 4 to 7, so the pixel must hold at
            // least 8.
            vorn_error("Output \"%s\": channels \"%s\" lie beyond the pixel\n", out->name.c_str(),
                       out->channels.c_str());
            ok = false;
            continue;
        }
        const size_t size = out->installer->instance_size();
        if (size < sizeof(vornOutput_driver)) continue;
        out->memory = vorn_malloc_aligned(size, 16);
        if (!out->memory) {
            vorn_error("Out of memory for output \"%s\"\n", out->name.c_str());
            ok = false;
            continue;
        }
        std::memset(out->memory, 0, size);
        void* made = out->installer->construct(scene, out->memory);
        // The installer has to construct in the memory it was given. Null or any other address
        // counts as failure, and the block is released here.
        if (made != out->memory) {
            vorn_error("Output driver \"%s\" could not be constructed\n", out->driver.c_str());
            vorn_free_aligned(out->memory);
            out->memory = nullptr;
            ok = false;
            continue;
        }
        out->instance = static_cast<vornOutput_driver*>(made);
        write_driver_parameters(*out);
        // Remembers which drivers this call made; the later passes leave those from earlier calls
        // untouched.
        built.push_back(out.get());
    }
    // Each new driver is linked to the driver of the output defined after it.
    for (size_t i = 0; i < outputs.size(); ++i) {
        OutputRecord& out = *outputs[i];
        if (std::find(built.begin(), built.end(), &out) == built.end()) continue;
        out.instance->next = nullptr;
        // Takes the nearest later output that has a driver and skips those without one. If the
        // middle one of three failed to construct, the first links to the third.
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (outputs[j]->instance) {
                out.instance->next = outputs[j]->instance;
                break;
            }
    }
    const vornOptions& o = scene->options;
    for (size_t i = 0; i < outputs.size(); ++i) {
        OutputRecord& out = *outputs[i];
        if (std::find(built.begin(), built.end(), &out) == built.end()) continue;
        // Noted before init, because init may clear next; the comparison afterwards shows whether
        // it did.
        const bool linked = out.instance->next != nullptr;
        out.started = out.instance->init(scene, o.width, o.height, o.gamma, out.name.c_str(),
                                         out.pub.element_offset, out.pub.element_count);
        if (!out.started) {
            // It gets no blocks; exit and destruction come when the outputs stop.
            vorn_error("Output driver \"%s\" of output \"%s\" failed to start\n", out.driver.c_str(),
                       out.name.c_str());
            ok = false;
            continue;
        }
        // A chain driver that had a successor and cleared it during init has taken the later
        // drivers over. If the first of three does so, outputs two and three are marked and get no
        // blocks or event polls directly. A driver that never had a successor marks nothing.
        if (linked && !out.instance->next && (out.installer->flags() & VORN_INSTALLER_CHAIN))
            for (size_t j = i + 1; j < outputs.size(); ++j) outputs[j]->taken_over = true;
    }
    return ok;
}

// Every exit runs before any driver is destroyed, so a driver can still reach the next one during
// its exit. Afterwards no instances remain, and a second call does nothing.
void stop_output_drivers(vornScene* scene) {
    if (!scene || !scene->impl) return;
    // Definition order: a filter ends before the drivers it took over.
    for (auto& out : scene->impl->outputs) {
        if (!out->instance) continue;
        out->instance->exit(scene);
    }
    for (auto& out : scene->impl->outputs)
        if (out->instance) destroy_driver(*out);
}

}  // namespace vorn::core

// ---- stop, progress, paths ----------------------------------------------------------------

void vorn_stop_request(vornScene* scene) {
    // Only raises an atomic flag, so another thread may call it during a rendering. The rendering
    // ends when the code doing the work checks the flag.
    if (scene) scene->stop_request.store(1);
}
bool vorn_stop_requested(const vornScene* scene) {
    return scene && scene->stop_request.load() != 0;
}
// RenderObject::setup calls this, so an old request does not stop the next rendering.
void vorn_stop_clear(vornScene* scene) {
    if (scene) scene->stop_request.store(0);
}

float vorn_progress_get(vornScene* scene) {
    return scene && scene->impl ? scene->impl->progress.load() : 0.0f;
}
void vorn_progress_set(vornScene* scene, float fraction) {
    // Values outside 0 to 1 are clamped, so 1.2 is reported as 1.
    if (scene && scene->impl) scene->impl->progress.store(std::clamp(fraction, 0.0f, 1.0f));
}

void vorn_add_path(vornScene* scene, const char* path, int) {
    if (!scene || !scene->impl || !path || !*path) return;
    auto& paths = scene->impl->paths;
    // Paths keep the order in which they were first added; adding one again changes nothing.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.emplace_back(path);
}

int vorn_get_path_count(vornScene* scene) {
    return scene && scene->impl ? static_cast<int>(scene->impl->paths.size()) : 0;
}

const char* vorn_get_path(vornScene* scene, int index) {
    if (!scene || !scene->impl || index < 0 || static_cast<size_t>(index) >= scene->impl->paths.size())
        return nullptr;
    // The text belongs to the scene's path list; copy it if it has to outlive a change to that
    // list.
    return scene->impl->paths[static_cast<size_t>(index)].c_str();
}

void vorn_application_path_set(vornScene* scene, const char* dir) {
    if (scene && scene->impl && dir) scene->impl->application_path = dir;
}

const char* vorn_get_filename_from_path(const char* path) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // Both kinds of slash count, and the later one wins: "maps/wood\oak.png" gives "oak.png". A
    // path that ends in a slash gives empty text, and one without any is returned whole. The
    // result points into the argument.
    const char* cut = slash > back ? slash : back;
    return cut ? cut + 1 : path;
}

// Returns the full length of the value, or -1 when it is unset, whatever fits into the buffer. A
// 10-character value with size 8 copies 7 characters and a terminator and returns 10, so a result
// of size or more means it was cut. A null buffer just asks for the length.
int vorn_getenv(const char* name, char* buffer, int size) {
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v) return -1;
    const int n = static_cast<int>(std::strlen(v));
    if (buffer && size > 0) {
        const int k = std::min(n, size - 1);
        std::memcpy(buffer, v, static_cast<size_t>(k));
        buffer[k] = 0;
    }
    return n;
}

void vorn_options_update(vornOptions* options) {
    if (!options) return;
    // A derived value, the larger of the two limits: depths 5 and 8 give 8. It must be renewed
    // after either is edited; setup does this unless it only restarts the rendering.
    options->max_depth = std::max(static_cast<int32_t>(options->trace_depth), options->indirect_depth);
    // Raised to the core's minimum, so every pixel has room for at least the standard channels.
    if (options->floats_per_pixel < VORN_PIXEL_FLOATS) options->floats_per_pixel = VORN_PIXEL_FLOATS;
}

void vorn_render_update(vornScene* scene) {
    // Nothing is rebuilt here. The flag makes the next setup rebuild the acceleration structure,
    // and until then vorn_query measures the scene afresh instead of using the cached box.
    if (scene && scene->impl) scene->impl->geometry_changed = true;
}

vornRender* vorn_get_scene_render(vornScene* scene) {
    return scene && scene->impl ? scene->impl->render : nullptr;
}

// ---- hierarchy and objects ----------------------------------------------------------------

vornHierarchy* vorn_scene_hierarchy_get(vornScene* scene) {
    return scene && scene->impl ? &scene->impl->hierarchy : nullptr;
}

namespace {
bool exact_identity(const vornMatrix& m) {
    // Indices 0, 5, 10 and 15 are the diagonal. The comparison is exact on purpose: a nearly
    // identical matrix would make the shortcut in multiply give other results than the product.
    for (int k = 0; k < 16; ++k)
        if (m.e[k] != ((k % 5 == 0) ? 1.0 : 0.0)) return false;
    return true;
}
// An infinity times one of the identity's zeros is NaN in the full product, which a plain copy
// would miss, so such matrices take the long way.
bool finite(const vornMatrix& m) {
    for (double v : m.e)
        if (!std::isfinite(v)) return false;
    return true;
}
// a * b, the same bits as the product: with one side exactly the identity and the other finite,
// every element of the product is the other's element plus zeros (0.0 + x, which only turns a
// negative zero positive). Most items of a scene (every sensor square) sit under the identity.
void multiply(const vornMatrix& a, const vornMatrix& b, vornMatrix& out) {
    const vornMatrix* other = exact_identity(b) ? &a : exact_identity(a) ? &b : nullptr;
    if (other && finite(*other)) {
        for (int k = 0; k < 16; ++k) out.e[k] = other->e[k] + 0.0;
        return;
    }
    out = a * b;
}
// Both matrices of a record asked from memory ahead of their use.
void prefetch_transforms(const vornMatrix* local) {
    const char* p = reinterpret_cast<const char*>(local);
    // Goes in steps of 64 bytes over two matrices, which relies on transform following
    // local_transform directly in memory. A prefetch is only a hint and does not fault, whatever
    // the address.
    for (size_t k = 0; k < 2 * sizeof(vornMatrix); k += 64) __builtin_prefetch(p + k);
}
void update_locations(vornGroup_item* item, const vornMatrix& parent) {
    // Thousands of items (one a sensor square), each apart in memory: the walk waits on memory,
    // so the next item's and this object's matrices are asked for before this item's product.
    for (; item; item = item->next) {
        if (item->next) {
            __builtin_prefetch(&item->next->next);
            prefetch_transforms(&item->next->local_transform);
        }
        if (item->object) prefetch_transforms(&item->object->local_transform);
        // A local matrix stands left of its parent's. The item's world matrix has to be ready
        // first, because its object and its children are both multiplied by it.
        multiply(item->local_transform, parent, item->transform);
        if (item->object) multiply(item->object->local_transform, item->transform, item->object->transform);
        // Siblings are handled by the loop and children by recursion, so stack use grows with the
        // depth of the hierarchy, not with its number of items.
        update_locations(item->first_child, item->transform);
    }
}
}  // namespace

void vorn_scene_hierarchy_update_locations(vornScene* scene) {
    if (!scene || !scene->impl || !scene->impl->hierarchy.root) return;
    vornGroup_item* root = scene->impl->hierarchy.root;
    // The root has no parent, so its local matrix is already its world matrix.
    root->transform = root->local_transform;
    update_locations(root->first_child, root->transform);
}

void vorn_scene_hierarchy_update_bounding_boxes(vornScene* scene) {
    // The world matrices are renewed first, as the boxes computed below are world boxes.
    vorn_scene_hierarchy_update_locations(scene);
    if (!scene || !scene->impl || !scene->impl->hierarchy.root) return;
    vornVector lo, hi;
    vorn::core::update_world_bounds(scene->impl->hierarchy.root, lo, hi, 0);
}

void vorn_group_update_new_geometry(vornScene* scene, vornGroup_item*) {
    if (!scene || !scene->impl) return;
    // The item is not used: the whole scene is marked as changed and all locations are recomputed.
    scene->impl->geometry_changed = true;
    vorn_scene_hierarchy_update_locations(scene);
}

void vorn_finalize_import(vornScene* scene, bool) {
    if (!scene || !scene->impl) return;
    // Sources of instances and materials named before they were defined are found now.
    for (auto& o : scene->impl->objects) {
        // Only links still open are looked up, so the function can run at every full set-up. A
        // name that stays unknown is warned about each time.
        if ((o->pub.flags & VORN_OBJECT_INSTANCE) && !o->pub.instance_source && !o->source_name.empty()) {
            o->pub.instance_source = vorn_object_find(scene, o->source_name.c_str());
            // An instance that names itself is treated like an unknown source, so that no object
            // refers to itself.
            if (!o->pub.instance_source || o->pub.instance_source == &o->pub) {
                o->pub.instance_source = nullptr;
                vorn_warning("Instance \"%s\" of the unknown object \"%s\"\n", o->name.c_str(),
                             o->source_name.c_str());
            }
        }
        if (!o->pub.material && !o->material_name.empty()) {
            auto* m = scene->impl->find_material(o->material_name.c_str());
            if (m) {
                o->pub.material = &m->pub;
                // The material list and its count are derived from the main material, so they are
                // published again after it is set.
                o->publish();
            } else
                vorn_warning("Object \"%s\" uses the unknown material \"%s\"\n", o->name.c_str(),
                             o->material_name.c_str());
        }
    }
    vorn_scene_hierarchy_update_locations(scene);
}

void vorn_scene_force_geometry_update(vornScene* scene) {
    vorn_render_update(scene);
}

bool vorn_scene_has_geometry(vornScene* scene) {
    if (!scene || !scene->impl) return false;
    // Hidden and deleted objects count here, unlike in scene_box.
    for (auto& o : scene->impl->objects)
        if (o->pub.geometry != VORN_GEOMETRY_NONE) return true;
    return false;
}

int vorn_object_count(vornScene* scene) {
    return scene && scene->impl ? static_cast<int>(scene->impl->objects.size()) : 0;
}

vornObject* vorn_object_get(vornScene* scene, int index) {
    if (!scene || !scene->impl || index < 0 || static_cast<size_t>(index) >= scene->impl->objects.size())
        return nullptr;
    // Each record is allocated on its own, so the address stays valid when the object list grows.
    return &scene->impl->objects[static_cast<size_t>(index)]->pub;
}

vornObject* vorn_object_from_id(vornScene* scene, int id) {
    // The id is that of the hierarchy item. An item that carries no object gives null.
    vornGroup_item* item = vorn_group_item_from_id(scene, id);
    return item ? item->object : nullptr;
}

vornObject* vorn_object_find(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    // Compares names in scene order; with duplicates the first object is returned.
    for (auto& o : scene->impl->objects)
        if (o->name == name) return &o->pub;
    return nullptr;
}

// ---- materials and cameras ----------------------------------------------------------------

vornMaterial* vorn_material_find(vornScene* scene, const char* name, int) {
    if (!scene || !scene->impl) return nullptr;
    auto* m = scene->impl->find_material(name);
    return m ? &m->pub : nullptr;
}

vornMaterial* vorn_material_get(vornScene* scene, int id) {
    if (!scene || !scene->impl) return nullptr;
    for (auto& m : scene->impl->materials)
        if (m->pub.id == id) return &m->pub;
    return nullptr;
}

vornMaterial* vorn_material_from_id(vornScene* scene, int id) {
    return vorn_material_get(scene, id);
}

vornMaterial* vorn_material_from_id(const vornScene& scene, unsigned id) {
    if (!scene.impl) return nullptr;
    for (auto& m : scene.impl->materials)
        if (static_cast<unsigned>(m->pub.id) == id) return &m->pub;
    return nullptr;
}

int vorn_material_count(vornScene* scene) {
    return scene && scene->impl ? static_cast<int>(scene->impl->materials.size()) : 0;
}

vornCamera* vorn_camera_get(vornScene* scene) {
    return scene && scene->impl ? scene->impl->current_camera : nullptr;
}

vornCamera* vorn_camera_get(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    for (auto& c : scene->impl->cameras)
        if (c->name == name) return &c->pub;
    return nullptr;
}

bool vorn_camera_use(vornScene* scene, const char* name) {
    vornCamera* c = vorn_camera_get(scene, name);
    // An unknown name leaves the current camera as it was.
    if (!c) return false;
    scene->impl->current_camera = c;
    return true;
}

// Stores a copy and returns it. Later edits must go to the returned camera, not to the caller's
// struct.
vornCamera* vorn_camera_add(vornScene* scene, const vornCamera* camera, bool make_current) {
    if (!scene || !scene->impl || !camera) return nullptr;
    auto rec = std::make_unique<vorn::core::CameraRecord>();
    rec->pub = *camera;
    rec->name = camera->name ? camera->name : "";
    // The copied name pointer still belongs to the caller, so it is replaced by one into the
    // record's own string.
    rec->pub.name = rec->name.c_str();
    // The copy brought the caller's link along; the new camera is the end of the list, and the
    // former last one is linked to it.
    rec->pub.next = nullptr;
    if (!scene->impl->cameras.empty()) scene->impl->cameras.back()->pub.next = &rec->pub;
    vornCamera* c = &rec->pub;
    // Every camera is an item. A caller that made the camera's item already (and gave the camera
    // its id) keeps it; otherwise the camera gets an item below the root.
    vornGroup_item* item = vorn_group_item_from_id(scene, camera->id);
    // The item is reused only if it is a camera item that is empty or still points at the caller's
    // struct. An item that already serves another camera is left alone, and the new camera gets
    // its own.
    if (camera->id > 0 && item && item->kind == VORN_ITEM_CAMERA &&
        (!item->camera || item->camera == camera)) {
        item->camera = c;
    } else {
        auto it = std::make_unique<vorn::core::ItemRecord>();
        it->name = rec->name;
        it->pub.name = it->name.c_str();
        it->pub.kind = VORN_ITEM_CAMERA;
        it->pub.camera = c;
        scene->impl->register_item(&it->pub);
        scene->impl->hierarchy.root->add_group_item(&it->pub);
        scene->impl->items.push_back(std::move(it));
    }
    scene->impl->cameras.push_back(std::move(rec));
    // The first camera becomes current even when the caller did not ask for it, so a scene with a
    // camera has one to render with.
    if (make_current || !scene->impl->current_camera) scene->impl->current_camera = c;
    return c;
}

bool vorn_camera_remove(vornScene* scene, vornCamera* camera) {
    if (!scene || !scene->impl || !camera) return false;
    auto& cams = scene->impl->cameras;
    for (size_t i = 0; i < cams.size(); ++i) {
        if (&cams[i]->pub != camera) continue;
        vornGroup_item* item = vorn_group_item_from_id(scene, camera->id);
        if (item && item->kind == VORN_ITEM_CAMERA && item->camera == camera) {
            // The item lets go of the camera before it is removed, because the camera's record is
            // freed a few lines below.
            item->camera = nullptr;
            vorn_group_item_remove(scene, item);
        }
        // The list is closed and the current pointer cleared before the erase, which frees the
        // camera. Removing the current B from A, B, C links A to C and then makes C, the last one
        // left, current.
        if (i > 0) cams[i - 1]->pub.next = camera->next;
        if (scene->impl->current_camera == camera) scene->impl->current_camera = nullptr;
        cams.erase(cams.begin() + static_cast<long>(i));
        if (!scene->impl->current_camera && !cams.empty()) scene->impl->current_camera = &cams.back()->pub;
        return true;
    }
    return false;
}

void vorn_camera_update(vornScene* scene) {
    // The next set-up is then a full one, even if only a restart of the rendering is asked for.
    vorn_render_update(scene);
}

// ---- outputs ------------------------------------------------------------------------------

bool vorn_register_output(vornScene* scene, const char* name, const vornInstaller* installer) {
    if (!scene || !scene->impl || !name || !*name || !installer) return false;
    // Registering a name again replaces its installer. Only the pointer is kept, so the installer
    // has to live as long as outputs may use it.
    scene->impl->output_installers[name] = installer;
    return true;
}

const vornInstaller* vorn_find_output_installer(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    auto it = scene->impl->output_installers.find(name);
    return it == scene->impl->output_installers.end() ? nullptr : it->second;
}

int vorn_output_count(vornScene* scene) {
    return scene && scene->impl ? static_cast<int>(scene->impl->outputs.size()) : 0;
}

const vornOutput* vorn_output_get(vornScene* scene, int index) {
    // The count is 0 for a null scene, so this test covers that case too.
    if (index < 0 || index >= vorn_output_count(scene)) return nullptr;
    return &scene->impl->outputs[static_cast<size_t>(index)]->pub;
}

vornOutput_driver* vorn_output_driver_get(vornScene* scene, int index) {
    if (index < 0 || index >= vorn_output_count(scene)) return nullptr;
    // Null until start_output_drivers has built the driver, and again after the outputs are
    // stopped.
    return scene->impl->outputs[static_cast<size_t>(index)]->instance;
}

void vorn_output_block(vornScene* scene, const vornImage_block* block) {
    if (!scene || !scene->impl || !block) return;
    // Render threads deliver blocks one at a time, so drivers need no lock of their own against
    // each other's blocks. The mutex is recursive, so a driver may call the output services again
    // from inside its own call.
    std::lock_guard<std::recursive_mutex> lock(scene->impl->output_mutex);
    for (auto& out : scene->impl->outputs)
        if (out->instance && out->started && !out->taken_over) out->instance->output_block(block);
}

void vorn_output_show_block(vornScene* scene, const vornImage_block* block) {
    if (!scene || !scene->impl || !block) return;
    std::lock_guard<std::recursive_mutex> lock(scene->impl->output_mutex);
    for (auto& out : scene->impl->outputs)
        if (out->instance && out->started && !out->taken_over) out->instance->show_block(block);
}

bool vorn_output_poll_event(vornScene* scene, vornOutput_event* event) {
    if (!scene || !scene->impl || !event) return false;
    std::lock_guard<std::recursive_mutex> lock(scene->impl->output_mutex);
    for (auto& out : scene->impl->outputs) {
        if (!out->instance || !out->started || out->taken_over) continue;
        // The driver fills a local event, so the caller's stays untouched unless an event is
        // really returned. Drivers are asked in definition order and the first with an event wins;
        // the others keep theirs for a later call.
        vornOutput_event e{0, 0};
        if (out->instance->poll_event(&e)) {
            *event = e;
            return true;
        }
    }
    return false;
}

// ---- queries ------------------------------------------------------------------------------

namespace vorn::core {
// World box of the scene's geometry; false when there is none.
bool scene_box(vornScene* scene, vornVector& lo, vornVector& hi) {
    const double inf = std::numeric_limits<double>::infinity();
    // An inverted box: the first point replaces every bound. If nothing is added it stays
    // inverted, so callers must check the result before using it.
    lo = {inf, inf, inf};
    hi = {-inf, -inf, -inf};
    bool any = false;
    auto grow = [&](const vornVector& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        any = true;
    };
    for (auto& o : scene->impl->objects) {
        vornObject& ob = o->pub;
        if (ob.flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED)) continue;
        double a[3], b[3];
        // Only triangle geometry that reports bounds enlarges the box; other kinds of geometry
        // leave it as it is.
        if (ob.geometry_kind() == VORN_GEOMETRY_TRIANGLES && ob.bounds(a, b)) {
            // Two opposite corners are enough to enclose an axis-aligned box.
            grow(vornVector(a[0], a[1], a[2]));
            grow(vornVector(b[0], b[1], b[2]));
        }
    }
    return any;
}
}  // namespace vorn::core

// The kind decides what out must point to: three floats for the eye, six doubles for the box, four
// doubles for the sphere, one float for the surface offset and two floats for the hash scales. A
// wrong buffer is not detected.
bool vorn_query(vornScene* scene, int kind, void* out) {
    if (!scene || !scene->impl || !out) return false;
    if (kind == VORN_QUERY_EYE) {
        vornCamera* c = vorn_camera_get(scene);
        if (!c) return false;
        vornVector p;
        // The stored position is taken through the camera's transform before it is returned.
        c->transform.transform_pos(c->position, p);
        float* f = static_cast<float*>(out);
        f[0] = float(p.x), f[1] = float(p.y), f[2] = float(p.z);
        return true;
    }
    if (kind == VORN_QUERY_BOX || kind == VORN_QUERY_BOUNDING_SPHERE || kind == VORN_QUERY_SURFACE_OFFSET ||
        kind == VORN_QUERY_HASH_SCALES) {
        vornVector lo, hi;
        const vornScene_impl& impl = *scene->impl;
        // setup stores the box when it builds the acceleration structure. After a geometry change
        // the stored one is ignored and the scene is measured again on each query, which visits
        // every object.
        const bool cached = impl.box_cached && !impl.geometry_changed;
        const bool any = cached ? impl.box_any : vorn::core::scene_box(scene, lo, hi);
        if (cached) lo = impl.box_lo, hi = impl.box_hi;
        if (!any) {
            // Without geometry the scene is a unit box round the origin, so lights and skies
            // that size themselves by the scene still work.
            lo = {-1.0, -1.0, -1.0};
            hi = {1.0, 1.0, 1.0};
        }
        double* d = static_cast<double*>(out);
        const vornVector centre = (lo + hi) * 0.5;
        // Half the diagonal. The unit box of an empty scene gives sqrt(3), about 1.732.
        const double radius = (hi - centre).length();
        switch (kind) {
            case VORN_QUERY_BOX:
                d[0] = lo.x, d[1] = lo.y, d[2] = lo.z, d[3] = hi.x, d[4] = hi.y, d[5] = hi.z;
                return true;
            case VORN_QUERY_BOUNDING_SPHERE:
                d[0] = centre.x, d[1] = centre.y, d[2] = centre.z, d[3] = radius;
                return true;
            case VORN_QUERY_SURFACE_OFFSET: {
                // Relative to the scene size, with a floor for tiny scenes.
                float* f = static_cast<float*>(out);
                // The floor applies up to a radius of 10: radius 2 gives 1e-5, radius 100 gives
                // 1e-4.
                f[0] = static_cast<float>(std::max(1e-5, radius * 1e-6));
                return true;
            }
            default: {
                float* f = static_cast<float*>(out);
                // Only the hash scales are left for this case. A radius of 64 gives 1; the floor
                // of 1e-3 keeps the scale above zero for a scene that is a single point.
                const float s = static_cast<float>(std::max(radius, 1e-3) / 64.0);
                f[0] = s, f[1] = s;
                return true;
            }
        }
    }
    return false;
}

int vorn_info(vornScene* scene, int query, void* out) {
    if (scene && out && query == VORN_INFO_CAMERA_MATRIX)
        return vorn_camera_pixel_matrix(scene, *static_cast<vornMatrix*>(out)) ? 1 : 0;
    return 0;
}

int vorn_info(vornRay* ray, int query, void* out) {
    if (ray && out && query == VORN_INFO_CAMERA_MATRIX)
        return vorn_camera_pixel_matrix(ray->scene, *static_cast<vornMatrix*>(out)) ? 1 : 0;
    // The form taking a ray also answers the scene bounds, as the six doubles of the box query.
    if (!ray || !out || query != VORN_INFO_BOUNDS) return 0;
    return vorn_query(ray->scene, VORN_QUERY_BOX, out) ? 1 : 0;
}

// ---- illumination module registry ---------------------------------------------------------

vornIllum_api* vorn_find_illum_api(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    // Added modules are searched before the built-in one, so an added module with the same name
    // hides it. Modules that give no name are passed over.
    for (vornIllum_api* m : scene->impl->illum_modules) {
        const char* n = m->name();
        if (n && std::strcmp(n, name) == 0) return m;
    }
    vornIllum_api* core = scene->impl->core_module.get();
    return core && std::strcmp(core->name(), name) == 0 ? core : nullptr;
}

bool vorn_add_illum_api(vornScene* scene, vornIllum_api* module) {
    if (!scene || !scene->impl || !module) return false;
    // The built-in module has its own owner. In the list it would be destroyed twice when the
    // scene ends.
    if (module == scene->impl->core_module.get()) return true;  // always known
    auto& mods = scene->impl->illum_modules;
    // The scene runs the destructor of each listed module when it ends, so the caller must not do
    // so, and a module may be listed once only.
    if (std::find(mods.begin(), mods.end(), module) == mods.end()) mods.push_back(module);
    return true;
}

bool vorn_use_illum_api(vornScene* scene, const char* name) {
    vornIllum_api* m = vorn_find_illum_api(scene, name);
    // An unknown name leaves the module in use unchanged.
    if (!m) return false;
    scene->illum = m;
    return true;
}
