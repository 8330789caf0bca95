/*
 * Turns a stream of scene calls into the records of a vornScene. A begin call pushes a frame on
 * one stack, parameters go to the top frame, and the matching end call pops it and runs whatever
 * needs the complete block, such as building a module or checking triangle indices. Records are
 * owned by the scene's lists, while frames only point at them. When copy_ is set, calls are passed
 * on to it as well; a plug-in geometry block is held in a Recorder until its end shows how it can
 * be written. The vornScene_api defaults come first.
 */
#include "scene_builder.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vorn/animation.h"
#include "vorn/geometry.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"

// ---- base interface -----------------------------------------------------------------------

namespace {
// One counter for the whole process, so ids differ between scenes too. It starts at 1, which is
// the first id handed out.
std::atomic<int> g_next_shader_id{1};
}

vornScene_api::~vornScene_api() = default;

int vornScene_api::next_shader_id() {
    // Relaxed order is enough: callers need distinct numbers, and no other data is published
    // through the counter.
    return g_next_shader_id.fetch_add(1, std::memory_order_relaxed);
}

// The result of shader_define is dropped, so an id comes back even for an unknown type. The block
// is open either way in SceneBuilder and still needs its shader_end.
int vornScene_api::shader_new(const char* type) {
    const int id = next_shader_id();
    shader_define(type, id);
    return id;
}

// These defaults ignore their calls, so an implementation overrides just what it handles. Those
// with a result answer false or null, which callers read as "not made" or, for error_get, as "no
// error".
void vornScene_api::end_scene() {}
void vornScene_api::group_begin(const char*, bool) {}
void vornScene_api::group_end() {}
void vornScene_api::object_begin(const char*, bool) {}
void vornScene_api::object_end() {}
void vornScene_api::geometry_begin(const char*) {}
void vornScene_api::geometry_end() {}
void vornScene_api::module_begin(const char*) {}
void vornScene_api::module_end() {}
void vornScene_api::options_begin() {}
void vornScene_api::options_end() {}
void vornScene_api::camera_begin(const char*) {}
void vornScene_api::camera_end() {}
void vornScene_api::image_begin() {}
void vornScene_api::image_end() {}
bool vornScene_api::output_begin(const char*, const char*, const char*) {
    return false;
}
void vornScene_api::output_end() {}
void vornScene_api::accel_begin(const char*) {}
void vornScene_api::accel_end() {}
void vornScene_api::matrix_begin(const char*) {}
void vornScene_api::matrix_end() {}
void vornScene_api::rotate(double, double, double) {}
void vornScene_api::translate(double, double, double) {}
void vornScene_api::transform(const vornMatrix&) {}
void vornScene_api::material_begin(const char*, bool) {}
void vornScene_api::material_end() {}
void vornScene_api::material_use(const char*) {}
void vornScene_api::material_use_id(int, const char*) {}
void vornScene_api::material_shader(int, vornShader*) {}
void vornScene_api::material_shader_id(int, int) {}
bool vornScene_api::shader_begin(int, const char*) {
    return false;
}
bool vornScene_api::shader_define(const char*, int) {
    return false;
}
vornShader* vornScene_api::shader_current() {
    return nullptr;
}
void vornScene_api::shader_end() {}
void vornScene_api::parameter(const char*, int, const void*) {}
void vornScene_api::array_begin(const char*) {}
void vornScene_api::array_element(int, const void*) {}
void vornScene_api::array_end() {}
void vornScene_api::attribute(const char*, const char*) {}
void vornScene_api::text(const char*) {}
void vornScene_api::blob(const void*, size_t) {}
void vornScene_api::id(int) {}
void vornScene_api::flags(unsigned) {}
void vornScene_api::binary_chunk_begin(int, const void*, size_t) {}
void vornScene_api::binary_chunk_end() {}
void vornScene_api::section_begin(int) {}
void vornScene_api::section_end() {}
void vornScene_api::geometry_file_reference(const char*) {}
bool vornScene_api::error_get(int* code) {
    if (code) *code = 0;
    return false;
}
void vornScene_api::writer_options(unsigned) {}
void vornScene_api::compatibility_level(int) {}
void vornScene_api::progress_note(const char*, float) {}
void vornScene_api::mode_set(int) {}
void vornScene_api::read_finish() {}
bool vornScene_api::animation_begin(const char*, const char*) {
    return false;
}
void vornScene_api::animation_end() {}

// ---- the core's builder -------------------------------------------------------------------

namespace vorn::core {
namespace {

// Makes a null text usable in a std::string or a %s format, where a null pointer is not allowed.
const char* safe(const char* s) {
    return s ? s : "";
}

// Booleans are stored as 32-bit integers, so both types are read alike. Floats round to the
// nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3. On another type out
// keeps its value and the result is false.
bool read_int(int type, const void* v, int32_t& out) {
    if (type == VORN_TYPE_INT || type == VORN_TYPE_BOOL)
        out = *static_cast<const int32_t*>(v);
    else if (type == VORN_TYPE_FLOAT)
        out = static_cast<int32_t>(std::lround(*static_cast<const float*>(v)));
    else
        return false;
    return true;
}

// Accepts integers as well, so a file may write 2 for 2.0. Integers above 16777216 may lose their
// last digit in a float.
bool read_float(int type, const void* v, float& out) {
    if (type == VORN_TYPE_FLOAT)
        out = *static_cast<const float*>(v);
    else if (type == VORN_TYPE_INT || type == VORN_TYPE_BOOL)
        out = static_cast<float>(*static_cast<const int32_t*>(v));
    else
        return false;
    return true;
}

// The two types differ in storage, three doubles against three floats, so the type must be right
// before v is read.
bool read_vector(int type, const void* v, vornVector& out) {
    if (type == VORN_TYPE_VECTOR) {
        const double* d = static_cast<const double*>(v);
        out = {d[0], d[1], d[2]};
    } else if (type == VORN_TYPE_COLOR) {
        const float* f = static_cast<const float*>(v);
        out = {f[0], f[1], f[2]};
    } else {
        return false;
    }
    return true;
}

// Declared ahead because store_parameter needs it before its definition.
bool read_string(int type, const void* v, std::string& out);

// Writes a module block's parameter into its node at the offset of the installer's table. The
// value must have the table's type; anything else is reported and skipped, so nothing is ever
// written at another option's offset.
void write_module_parameter(vornScene* scene, const ModuleRecord& m, const char* name, int type,
                            const void* value) {
    // The offset starts at -1, so a table entry that yields no offset is reported like an unknown
    // name.
    const int index = vorn_parameter_find(m.installer, name);
    int table_type = 0, offset = -1, size = 0;
    if (index < 0 || !vorn_parameter_data(m.installer, index, nullptr, &table_type, &offset, &size) ||
        offset < 0) {
        vorn_warning("Module \"%s\": unknown parameter \"%s\" skipped\n", m.file.c_str(), name);
        return;
    }
    if (table_type != type) {
        vorn_warning("Module \"%s\": parameter \"%s\" has the wrong type (%d, not %d) and is skipped\n",
                     m.file.c_str(), name, type, table_type);
        return;
    }
    // The whole value must end inside the node: with 64-byte instances, offset 60 and size 8 would
    // end at 68, so the write is dropped.
    if (offset + size > static_cast<int>(m.installer->instance_size())) return;
    char* dst = static_cast<char*>(m.instance) + offset;
    switch (type) {
        case VORN_TYPE_BOOL: {
            // Any non-zero value is stored as 1, so the node holds only 0 or 1.
            const int32_t b = *static_cast<const int32_t*>(value) != 0 ? 1 : 0;
            std::memcpy(dst, &b, sizeof b);
            return;
        }
        case VORN_TYPE_STRING: {
            // The node keeps the text for the scene's life.
            const char* s = *static_cast<const char* const*>(value);
            // The node gets a pointer to a copy made with the scene, as the caller's text may be
            // gone after the call. A null text is stored as a null pointer.
            char* copy = s ? vorn_string_dup(*scene, s) : nullptr;
            std::memcpy(dst, &copy, sizeof copy);
            return;
        }
        default:
            // The type already equals the table's type here, so this catches options that are
            // arrays in the table too.
            if (type & VORN_TYPE_ARRAY) {
                vorn_warning("Module \"%s\": array parameter \"%s\" skipped\n", m.file.c_str(), name);
                return;
            }
            std::memcpy(dst, value, static_cast<size_t>(size));
            return;
    }
}

// Keeps a parameter by name (texts as text, scalars as bytes; arrays are not kept).
void store_parameter(std::vector<StoredParameter>& list, const char* name, int type, const void* value) {
    StoredParameter p;
    p.name = name ? name : "";
    p.type = type;
    const int size = vorn_type_size(type);
    if (type == VORN_TYPE_STRING)
        read_string(type, value, p.text);
    else if (!(type & VORN_TYPE_ARRAY) && size > 0 && value)
        p.bytes.assign(static_cast<const unsigned char*>(value),
                       static_cast<const unsigned char*>(value) + size);
    // Appended even when nothing could be kept, as for an array, so the new entry is the list's
    // last one and apply() can mark it through back().
    list.push_back(std::move(p));
}

// The value points at a char pointer, not at the characters. A null text reads as an empty string
// and still counts as success.
bool read_string(int type, const void* v, std::string& out) {
    if (type != VORN_TYPE_STRING) return false;
    const char* s = *static_cast<const char* const*>(v);
    out = safe(s);
    return true;
}

void unused(const char* block, const char* name) {
    vorn_vnote("%s parameter \"%s\" is not used\n", block, name);
}

}  // namespace

// The rgb defaults are set before any test, so a caller that gets false still holds a usable
// range, offset 0 and count 3. Null and empty both mean rgb.
bool parse_channels(const char* channels, int& offset, int& count) {
    offset = 0;
    count = 3;
    const std::string c = safe(channels);
    if (c == "rgb" || c.empty()) return true;
    if (c == "rgba") {
        count = 4;
        return true;
    }
    if (c == "alpha" || c == "a") {
        offset = VORN_PIXEL_ALPHA;
        count = 1;
        return true;
    }
    int first = 0, last = 0;
    char tail = 0;
    // Ranges count from 1 and include both ends: "f3-5" gives offset VORN_PIXEL_EXTRA + 2 and
    // count 3. The trailing %c must stay unmatched: "f1-3x" makes sscanf return 3 and is refused.
    // The last test keeps the range within 64 pixel elements.
    if (std::sscanf(c.c_str(), "f%d-%d%c", &first, &last, &tail) == 2 && first >= 1 && last >= first &&
        VORN_PIXEL_EXTRA + last <= 64) {
        offset = VORN_PIXEL_EXTRA + first - 1;
        count = last - first + 1;
        return true;
    }
    return false;
}

// The scene must be non-null, as its impl is read at once, and it must outlive the builder, which
// keeps both pointers without owning them.
SceneBuilder::SceneBuilder(vornScene* scene) : scene_(scene), impl_(scene->impl) {}

// Searches from the top down, so the nearest enclosing block wins. The pointer leads into stack_
// and is good only until the next push or pop.
SceneBuilder::Frame* SceneBuilder::innermost(Kind kind) {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (it->kind == kind) return &*it;
    return nullptr;
}

// Makes the innermost block of this kind the top frame and leaves it there, so the caller can read
// it before popping. With Object, Geometry and Array open, closing Object drops two frames.
// Dropped frames get none of their own end handling, so nothing is built for them. Without a match
// the stack is left alone and the caller must not pop.
bool SceneBuilder::close(Kind kind, const char* what) {
    // Testing before the decrement lets the unsigned index reach 0 and stop without wrapping.
    for (size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i].kind != kind) continue;
        if (i + 1 != stack_.size()) {
            vorn_warning("%s closes %zu inner blocks that were left open\n", what, stack_.size() - i - 1);
            stack_.erase(stack_.begin() + static_cast<long>(i) + 1, stack_.end());
        }
        return true;
    }
    vorn_warning("%s without its begin\n", what);
    record_error(2);
    return false;
}

// Null when no group is open; callers then hang the item below the hierarchy's root.
ItemRecord* SceneBuilder::current_group() {
    Frame* g = innermost(Kind::Group);
    return g ? g->item : static_cast<ItemRecord*>(nullptr);
}

ObjectRecord* SceneBuilder::current_object() {
    Frame* f = innermost(Kind::Object);
    return f ? f->object : nullptr;
}

// Adds the child at the end, so siblings keep the order of their definition. The child needs its
// id before this call, because the id is what last_child_ remembers.
void SceneBuilder::append_child(vornGroup_item* parent, vornGroup_item* child) {
    child->parent = parent;
    // Scenes of thousands of sensor points hang them all below one group: the walk starts at the
    // child this builder appended last, when that one still hangs there (looked up by id, so one
    // removed meanwhile is never touched), and only otherwise at the first child.
    vornGroup_item** link = &parent->first_child;
    const auto last = last_child_.find(parent->id);
    if (last != last_child_.end()) {
        const auto it = impl_->item_ids.find(last->second);
        // The parent is compared because an item may have been moved below another group since.
        // Starting at the child itself would make it its own next and the list endless.
        if (it != impl_->item_ids.end() && it->second != child && it->second->parent == parent)
            link = &it->second->next;
    }
    while (*link) link = &(*link)->next;
    *link = child;
    last_child_[parent->id] = child->id;
}

void SceneBuilder::end_scene() {
    if (copy_) copy_->end_scene();
    if (!stack_.empty()) {
        // Blocks still open are dropped without their end steps: no build and no index check
        // happens for them.
        vorn_warning("Scene ended with %zu blocks open\n", stack_.size());
        stack_.clear();
    }
    // From here on output_begin marks new outputs as transient. The locations are updated last,
    // when the stack is empty and no more transforms can arrive from open blocks.
    impl_->scene_ended = true;
    impl_->geometry_changed = true;
    vorn_scene_hierarchy_update_locations(scene_);
}

void SceneBuilder::group_begin(const char* name, bool visible) {
    if (copy_) copy_->group_begin(name, visible);
    auto rec = std::make_unique<ItemRecord>();
    rec->name = safe(name);
    // The public name points into the record's own string. The record stays at its heap address
    // when the unique_ptr moves into the list, so the pointer holds.
    rec->pub.name = rec->name.c_str();
    rec->pub.kind = VORN_ITEM_GROUP;
    rec->pub.visible = visible;
    impl_->register_item(&rec->pub);
    // Looked up before the new frame is pushed; afterwards current_group() would return the new
    // group and make it its own parent.
    ItemRecord* parent = current_group();
    append_child(parent ? &parent->pub : impl_->hierarchy.root, &rec->pub);
    Frame f(Kind::Group);
    f.item = rec.get();
    impl_->items.push_back(std::move(rec));
    stack_.push_back(std::move(f));
}

void SceneBuilder::group_end() {
    if (copy_) copy_->group_end();
    if (close(Kind::Group, "group_end")) stack_.pop_back();
}

// Makes two records that point at each other: the object with its geometry, and the item that
// gives it an id and a place in the hierarchy. Visibility is kept in both, as the hidden flag on
// the object and as visible on the item.
void SceneBuilder::object_begin(const char* name, bool visible) {
    if (copy_) copy_->object_begin(name, visible);
    auto obj = std::make_unique<ObjectRecord>();
    obj->name = safe(name);
    obj->pub.scene = scene_;
    if (!visible) obj->pub.flags |= VORN_OBJECT_HIDDEN;
    auto item = std::make_unique<ItemRecord>();
    item->name = obj->name;
    item->pub.name = item->name.c_str();
    item->pub.kind = VORN_ITEM_OBJECT;
    item->pub.visible = visible;
    item->pub.entry = VORN_ENTRY_DEFINED;
    item->pub.object = &obj->pub;
    obj->pub.item = &item->pub;
    impl_->register_item(&item->pub);  // the object's id is its item's
    ItemRecord* parent = current_group();
    append_child(parent ? &parent->pub : impl_->hierarchy.root, &item->pub);
    obj->publish();
    Frame f(Kind::Object);
    // The raw pointers are taken before the unique_ptrs move into the scene's lists, which own the
    // records from then on.
    f.object = obj.get();
    f.item = item.get();
    impl_->objects.push_back(std::move(obj));
    impl_->items.push_back(std::move(item));
    stack_.push_back(std::move(f));
}

void SceneBuilder::object_end() {
    if (copy_) copy_->object_end();
    if (!close(Kind::Object, "object_end")) return;
    // Published again because parameters, transforms and materials may have changed the object
    // since object_begin. The frame is still on top here, as close() does not pop it.
    stack_.back().object->publish();
    stack_.pop_back();
}

void SceneBuilder::geometry_begin(const char* type) {
    // Whether a plug-in object can write itself is known only after its build, so the copy is
    // diverted to the recorder until geometry_end. The held_copy_ test stops a nested block from
    // replacing the writer already put aside.
    if (copy_ && !held_copy_ && vorn_find_geometry_installer(scene_, type)) {
        held_copy_ = copy_;
        recorder_ = Recorder();
        recorder_.geometry_begin(type);
        copy_ = &recorder_;
    } else if (copy_) {
        copy_->geometry_begin(type);
    }
    // Pushed even without an object around it, so that geometry_end finds its block; apply()
    // ignores parameters while object is null.
    Frame f(Kind::Geometry);
    f.object = current_object();
    f.name = safe(type);
    if (!f.object) {
        vorn_warning("Geometry \"%s\" outside an object\n", f.name.c_str());
    } else {
        ObjectRecord& o = *f.object;
        o.geometry_type = f.name;
        // A second geometry block in the same object replaces the first, so the old mesh lists and
        // plug-in data go before the new type is set.
        o.vertices.clear();
        o.indices.clear();
        o.normals.clear();
        o.uvs.clear();
        o.colors.clear();
        o.drop_plugin();
        const vornInstaller* plugin_type = nullptr;
        if (f.name == "instance") {
            // An instance shows the geometry of a source object ("source" by name or
            // "source id") at its own place, with its own materials.
            o.pub.geometry = VORN_GEOMETRY_NONE;
            o.pub.flags |= VORN_OBJECT_INSTANCE;
            if (o.pub.item) o.pub.item->kind = VORN_ITEM_INSTANCE;
        } else if (f.name == "triangles") {
            o.pub.geometry = VORN_GEOMETRY_TRIANGLES;
            o.pub.flags |= VORN_OBJECT_TRIMESH;
        } else if (f.name == "sphere") {
            o.pub.geometry = VORN_GEOMETRY_SPHERE;
        } else if ((plugin_type = vorn_find_geometry_installer(scene_, f.name.c_str()))) {
            // A geometry plug-in's type: its instance takes the block's parameters.
            o.pub.geometry = VORN_GEOMETRY_PLUGIN;
            // Only constructed at this point. The instance collects parameters through
            // apply_geometry and is built in geometry_end. If construction fails, the type falls
            // back to none and the object stays in the scene without geometry.
            o.plugin_instance = vorn_geometry_construct(scene_, f.name.c_str(), &o.plugin_installer);
            if (!o.plugin_instance) o.pub.geometry = VORN_GEOMETRY_NONE;
        } else {
            vorn_warning("Unknown geometry type \"%s\"\n", f.name.c_str());
            o.pub.geometry = VORN_GEOMETRY_NONE;
        }
    }
    stack_.push_back(std::move(f));
}

// Closes the block in a fixed order: put the real writer back, build a plug-in object, write it to
// the copy, check a triangle mesh, then publish. The copy must come back first, because save and
// replay both write through copy_.
void SceneBuilder::geometry_end() {
    vornScene_api* held = held_copy_;
    const bool plugin_block = held != nullptr;
    if (plugin_block) {
        copy_ = held;
        held_copy_ = nullptr;
    } else if (copy_) {
        copy_->geometry_end();
    }
    if (!close(Kind::Geometry, "geometry_end")) {
        // There is no frame to build from, yet the copy has seen nothing of this block so far, so
        // the recorded calls are passed on as they came.
        if (plugin_block) recorder_.replay(*copy_);
        return;
    }
    if (ObjectRecord* o = stack_.back().object) {
        if (o->pub.geometry == VORN_GEOMETRY_PLUGIN && o->plugin_instance) {
            void* instance = o->plugin_instance;
            o->plugin_instance = nullptr;  // the build owns it now
            // The build takes the filled instance. A null result means the plug-in refused it, and
            // the object is left without geometry.
            o->plugin = static_cast<vornObject*>(vorn_geometry_build(scene_, o->plugin_installer, instance));
            if (!o->plugin) o->pub.geometry = VORN_GEOMETRY_NONE;
        }
        // A refused build, or an object that can write itself neither way, is written as read.
        if (plugin_block &&
            !(o->plugin && o->pub.geometry == VORN_GEOMETRY_PLUGIN &&
              vorn_geometry_save(copy_, o->geometry_type.c_str(), o->plugin, o->plugin_installer)))
            recorder_.replay(*copy_);
        if (o->pub.geometry == VORN_GEOMETRY_TRIANGLES) {
            // Every index must name a vertex; a damaged list is cut, never used to read past it.
            if (o->indices.size() % 3 != 0) {
                vorn_warning("Object \"%s\": %zu triangle indices are not a multiple of 3\n", o->name.c_str(),
                             o->indices.size());
                // Integer division cuts the tail: 7 indices become 7 / 3 * 3 = 6, which is two
                // triangles.
                o->indices.resize(o->indices.size() / 3 * 3);
            }
            const auto n = static_cast<int32_t>(o->vertices.size());
            // With 8 vertices the valid indices are 0 to 7. One index outside drops the whole list
            // instead of the one triangle, and error 3 is recorded. The check has to wait for the
            // end of the block because vertices may come after the indices.
            for (int32_t k : o->indices) {
                if (k < 0 || k >= n) {
                    vorn_error("Object \"%s\": triangle index %d outside its %d vertices\n", o->name.c_str(),
                               k, n);
                    o->indices.clear();
                    record_error(3);
                    break;
                }
            }
            // Normals are optional, but when present there must be one for each vertex, as both
            // lists are indexed alike.
            if (!o->normals.empty() && o->normals.size() != o->vertices.size()) {
                vorn_warning("Object \"%s\": %zu normals for %zu vertices are ignored\n", o->name.c_str(),
                             o->normals.size(), o->vertices.size());
                o->normals.clear();
            }
        }
        o->publish();
    }
    stack_.pop_back();
    impl_->geometry_changed = true;
}

void SceneBuilder::module_begin(const char* file) {
    if (copy_) copy_->module_begin(file);
    ModuleRecord m;
    m.file = safe(file);
    // Fills in the installer along with the node. Either may be missing; the record is kept all
    // the same and still collects its parameters.
    m.instance = vorn_module_node_new(scene_, m.file.c_str(), &m.installer);
    impl_->modules.push_back(std::move(m));
    Frame f(Kind::Module);
    // An index and not a pointer: the list holds its records by value, and it may move them when
    // another module is added.
    f.module = impl_->modules.size() - 1;
    stack_.push_back(std::move(f));
}

void SceneBuilder::module_end() {
    if (copy_) copy_->module_end();
    if (!close(Kind::Module, "module_end")) return;
    // The reference leads into the scene's module list, not into the frame, so it stays valid
    // after the pop.
    const ModuleRecord& m = impl_->modules[stack_.back().module];
    stack_.pop_back();
    // Built only now, when all parameters of the block have been written into the node.
    if (m.installer && m.instance) m.installer->build(scene_, m.instance);
}

void SceneBuilder::options_begin() {
    if (copy_) copy_->options_begin();
    stack_.push_back(Frame(Kind::Options));
}

void SceneBuilder::options_end() {
    if (copy_) copy_->options_end();
    if (!close(Kind::Options, "options_end")) return;
    stack_.pop_back();
    // Runs once for the block, after its last parameter, and is skipped when no options block was
    // open.
    vorn_options_update(&scene_->options);
}

void SceneBuilder::camera_begin(const char* name) {
    if (copy_) copy_->camera_begin(name);
    auto rec = std::make_unique<CameraRecord>();
    rec->name = safe(name);
    rec->pub.name = rec->name.c_str();
    // Links the cameras in the order of their definition. This must come before the new record is
    // pushed, or back() would be the new camera and link it to itself.
    if (!impl_->cameras.empty()) impl_->cameras.back()->pub.next = &rec->pub;
    // The camera's item: below the current group, sharing its id with the camera.
    auto item = std::make_unique<ItemRecord>();
    item->name = rec->name;
    item->pub.name = item->name.c_str();
    item->pub.kind = VORN_ITEM_CAMERA;
    item->pub.camera = &rec->pub;
    impl_->register_item(&item->pub);
    ItemRecord* parent = current_group();
    append_child(parent ? &parent->pub : impl_->hierarchy.root, &item->pub);
    Frame f(Kind::Camera);
    f.camera = rec.get();
    f.item = item.get();
    impl_->items.push_back(std::move(item));
    impl_->cameras.push_back(std::move(rec));
    stack_.push_back(std::move(f));
}

void SceneBuilder::camera_end() {
    if (copy_) copy_->camera_end();
    if (!close(Kind::Camera, "camera_end")) return;
    // Read before the pop removes the frame; the record itself lives on in the scene's camera
    // list.
    CameraRecord* c = stack_.back().camera;
    stack_.pop_back();
    // The camera defined last is the one rendered unless another is chosen by name.
    impl_->current_camera = &c->pub;
}

void SceneBuilder::image_begin() {
    if (copy_) copy_->image_begin();
    stack_.push_back(Frame(Kind::Image));
}

void SceneBuilder::image_end() {
    if (copy_) copy_->image_end();
    if (close(Kind::Image, "image_end")) stack_.pop_back();
}

// The result tells whether the driver is known. The output is recorded and its block opened in
// either case, so output_end is due even after false.
bool SceneBuilder::output_begin(const char* name, const char* driver, const char* channels) {
    if (copy_) copy_->output_begin(name, driver, channels);
    auto rec = std::make_unique<OutputRecord>();
    rec->name = safe(name);
    rec->driver = safe(driver);
    rec->channels = safe(channels);
    rec->pub.name = rec->name.c_str();
    rec->pub.driver = rec->driver.c_str();
    rec->pub.channels = rec->channels.c_str();
    // On unknown channels parse_channels leaves offset 0 and count 3, so the output goes on as rgb
    // after the warning.
    int offset = 0, count = 3;
    if (!parse_channels(channels, offset, count))
        vorn_warning("Output \"%s\": unknown channels \"%s\", using rgb\n", rec->name.c_str(),
                     rec->channels.c_str());
    rec->pub.element_offset = offset;
    rec->pub.element_count = count;
    rec->transient = impl_->scene_ended;
    // The name "none" is accepted without an installer, so it counts as known and gives no
    // warning.
    bool known = rec->driver == "none";
    if (!known) {
        rec->installer = vorn_find_output_installer(scene_, driver);
        known = rec->installer != nullptr;
        if (!known)
            vorn_warning("Unknown output driver \"%s\" for output \"%s\"\n", rec->driver.c_str(),
                         rec->name.c_str());
    }
    Frame f(Kind::Output);
    f.output = rec.get();
    impl_->outputs.push_back(std::move(rec));
    stack_.push_back(std::move(f));
    return known;
}

void SceneBuilder::output_end() {
    if (copy_) copy_->output_end();
    if (close(Kind::Output, "output_end")) stack_.pop_back();
}

void SceneBuilder::accel_begin(const char* type) {
    if (copy_) copy_->accel_begin(type);
    // Only the type name is kept. apply() has no case for this kind of block, so parameters inside
    // it are noted as unused.
    impl_->accel_type = safe(type);
    stack_.push_back(Frame(Kind::Accel));
}

void SceneBuilder::accel_end() {
    if (copy_) copy_->accel_end();
    if (close(Kind::Accel, "accel_end")) stack_.pop_back();
}

void SceneBuilder::matrix_begin(const char* name) {
    if (copy_) copy_->matrix_begin(name);
    // The name is kept because post_transform decides by it what a transform inside this block
    // acts on.
    Frame f(Kind::Matrix);
    f.name = safe(name);
    stack_.push_back(std::move(f));
}

void SceneBuilder::matrix_end() {
    if (copy_) copy_->matrix_end();
    if (close(Kind::Matrix, "matrix_end")) stack_.pop_back();
}

// Gives the matrix to the nearest enclosing block that can hold one. It is multiplied on the right
// of what is there, so the order of calls matters: translate followed by rotate leaves local * T *
// R. Geometry and ordinary matrix blocks are passed through, while any other kind, such as a
// material, ends the search with a warning.
void SceneBuilder::post_transform(const vornMatrix& m) {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        switch (it->kind) {
            case Kind::Object:
                it->object->pub.local_transform = it->object->pub.local_transform * m;
                return;
            case Kind::Group:
                it->item->pub.local_transform = it->item->pub.local_transform * m;
                return;
            case Kind::Camera:
                it->camera->pub.transform = it->camera->pub.transform * m;
                return;
            case Kind::Shader:
                // A shader of an unknown type has no node. The transform is then dropped, and the
                // return keeps it from reaching the object around the shader.
                if (it->shader) {
                    vornMatrix t = it->shader->transform ? *it->shader->transform : vornMatrix();
                    t = t * m;
                    it->shader->transform = std::make_unique<vornMatrix>(t);
                }
                return;
            case Kind::Geometry:
                continue;  // applies to the object around it
            case Kind::Matrix:
                // A saved group keeps its transforms in named matrix blocks.
                if (it->name == "group_texture_transform") {
                    // On a reverse iterator, it + 1 is the next block outwards, so this finds the
                    // group around the matrix block even with other blocks between them.
                    for (auto g = it + 1; g != stack_.rend(); ++g)
                        if (g->kind == Kind::Group) {
                            g->item->pub.texture_transform = g->item->pub.texture_transform * m;
                            return;
                        }
                    vorn_warning("Texture transform outside a group\n");
                    return;
                }
                continue;
            default:
                vorn_warning("Transform outside an object, group, camera or shader\n");
                return;
        }
    }
    vorn_warning("Transform outside an object, group, camera or shader\n");
}

// The copy gets the three angles as they were given, while the builder keeps only the resulting
// matrix, so a copied scene still reads as a rotation.
void SceneBuilder::rotate(double x, double y, double z) {
    if (copy_) copy_->rotate(x, y, z);
    vornMatrix m;
    m.rotate_deg(x, y, z);
    post_transform(m);
}

void SceneBuilder::translate(double x, double y, double z) {
    if (copy_) copy_->translate(x, y, z);
    vornMatrix m;
    m.translate(x, y, z);
    post_transform(m);
}

void SceneBuilder::transform(const vornMatrix& m) {
    if (copy_) copy_->transform(m);
    post_transform(m);
}

// Opens a material by name, reusing an existing one. Objects that already point at that record
// therefore see the new definition, and no second material of the same name is made.
void SceneBuilder::material_begin(const char* name, bool flag) {
    if (copy_) copy_->material_begin(name, flag);
    MaterialRecord* m = nullptr;
    if (mode_ == kMaterialFileMode) {
        // A material-file read defines extra materials; the caller adds the ones it wants.
        for (auto& e : impl_->extra_materials)
            if (e->name == safe(name)) m = e.get();
        if (!m) {
            auto rec = std::make_unique<MaterialRecord>();
            rec->name = safe(name);
            rec->pub.name = rec->name.c_str();
            // Extra materials draw their ids from the scene's own counter, so these differ from
            // each other even before the caller takes any over.
            rec->pub.id = impl_->next_material_id++;
            m = rec.get();
            impl_->extra_materials.push_back(std::move(rec));
        }
    } else {
        m = impl_->find_material(name);
        if (!m) m = impl_->new_material(safe(name));
    }
    m->pub.flag = flag;
    // A material defined inside an object is that object's material.
    if (Frame* parent = top(); parent && (parent->kind == Kind::Object || parent->kind == Kind::Geometry)) {
        if (ObjectRecord* o = current_object()) {
            o->material_name = m->name;
            o->pub.material = &m->pub;
            o->publish();
        }
    }
    Frame f(Kind::Material);
    f.material = m;
    stack_.push_back(std::move(f));
}

void SceneBuilder::material_end() {
    if (copy_) copy_->material_end();
    if (close(Kind::Material, "material_end")) stack_.pop_back();
}

void SceneBuilder::material_use(const char* name) {
    if (copy_) copy_->material_use(name);
    ObjectRecord* o = current_object();
    if (!o) {
        vorn_warning("material_use(\"%s\") outside an object\n", safe(name));
        return;
    }
    o->material_name = safe(name);
    // Set here and not in material_begin, so it holds the name the object asked for by reference,
    // even if a later inline material replaces material_name.
    o->original_material_name = o->material_name;
    MaterialRecord* m = impl_->find_material(name);
    // Null until then, so code running before the end of the import must allow for an object
    // without a material.
    o->pub.material = m ? &m->pub : nullptr;  // an unknown name is looked up again at import end
    o->publish();
}

// Finds its object by id and not on the stack, so it works outside any block and for objects
// closed long before.
void SceneBuilder::material_use_id(int id, const char* material) {
    if (copy_) copy_->material_use_id(id, material);
    vornObject* o = vorn_object_from_id(scene_, id);
    MaterialRecord* m = impl_->find_material(material);
    if (!o || !m) {
        vorn_warning("material_use_id(%d, \"%s\"): unknown object or material\n", id, safe(material));
        return;
    }
    o->material = &m->pub;
}

void SceneBuilder::material_shader(int kind, vornShader* shader) {
    if (copy_) copy_->material_shader(kind, shader);
    Frame* f = innermost(Kind::Material);
    // Checked before kind is used as an index into the shader table, whose valid range is 0 to
    // VORN_MATERIAL_KINDS - 1.
    if (!f || kind < 0 || kind >= VORN_MATERIAL_KINDS) {
        vorn_warning("material_shader(%d) outside a material or of an unknown kind\n", kind);
        return;
    }
    if (shader && !vorn_is_shader(shader)) {
        vorn_warning("material_shader(%d) with an unknown shader\n", kind);
        return;
    }
    vornMaterial& m = f->material->pub;
    // A null shader is allowed and empties the slot. The counter goes up with every assignment, so
    // a holder of an earlier value can see that the material changed.
    m.shaders[kind] = shader;
    ++m.change_counter;
    if (kind == VORN_MATERIAL_SURFACE && shader && (vorn_shader_flags(shader) & VORN_INSTALLER_LIGHT)) {
        m.flags |= VORN_MATERIAL_EMITTING;
        m.light_shader = shader;
    }
    if (kind == VORN_MATERIAL_SURFACE) {
        // The cutaway flag follows the surface slot: putting another shader there, or none, clears
        // it. The name is tested for null first, as strcmp cannot take a null pointer.
        if (shader && vorn_shader_name(shader) && std::strcmp(vorn_shader_name(shader), "vorn_cutaway") == 0)
            m.flags |= VORN_MATERIAL_CUTAWAY;
        else
            m.flags &= ~VORN_MATERIAL_CUTAWAY;
    }
}

void SceneBuilder::material_shader_id(int kind, int id) {
    if (copy_) copy_->material_shader_id(kind, id);
    ShaderNode* node = impl_->find_shader(id);
    if (!node) {
        vorn_warning("material_shader_id(%d, %d): unknown shader id\n", kind, id);
        record_error(4);
        return;
    }
    // material_shader would write the call to the copy a second time, in its pointer form. The
    // copy is switched off for that one call and must be put back afterwards, or the rest of the
    // scene would be missing from it.
    vornScene_api* keep = copy_;
    copy_ = nullptr;  // already written as the id form
    material_shader(kind, node->shader);
    copy_ = keep;
}

// Makes the shader's node and opens its block. A frame is pushed on every path; for an unknown
// type or a failed node it holds a null shader, so parameters are ignored and shader_end still
// finds its match. Such failures record error 1.
bool SceneBuilder::open_shader(const char* type, int id) {
    Frame f(Kind::Shader);
    f.name = safe(type);
    const vornInstaller* installer = vorn_find_shader_installer(scene_, type);
    if (!installer) {
        vorn_warning("Unknown shader type \"%s\"\n", f.name.c_str());
        record_error(1);
        stack_.push_back(std::move(f));
        return false;
    }
    std::unique_ptr<ShaderNode> node = make_shader_node(scene_, f.name.c_str(), installer, id);
    if (!node) {
        record_error(1);
        stack_.push_back(std::move(f));
        return false;
    }
    f.shader = node.get();
    auto previous = impl_->shader_ids.find(id);
    if (previous != impl_->shader_ids.end())
        vorn_warning("Shader id %d is defined again; references now name the new shader\n", id);
    // The older node stays in the scene's shader list, so materials already using it keep a valid
    // pointer; only later lookups by id find the new one.
    impl_->shader_ids[id] = node.get();
    impl_->shaders.push_back(std::move(node));
    stack_.push_back(std::move(f));
    return true;
}

bool SceneBuilder::shader_begin(int, const char* type) {
    // These ids count downwards while next_shader_id() counts up from 1, which keeps the two
    // ranges apart.
    const int id = --impl_->anonymous_shader_id;
    if (copy_) copy_->shader_define(type, id);  // the text names the shader by its id
    return open_shader(type, id);
}

bool SceneBuilder::shader_define(const char* type, int id) {
    if (copy_) copy_->shader_define(type, id);
    return open_shader(type, id);
}

// Null outside a shader block and also inside one whose type was not found, so callers must test
// the result.
vornShader* SceneBuilder::shader_current() {
    Frame* f = innermost(Kind::Shader);
    return f && f->shader ? f->shader->shader : nullptr;
}

void SceneBuilder::shader_end() {
    if (copy_) copy_->shader_end();
    if (!close(Kind::Shader, "shader_end")) return;
    ShaderNode* node = stack_.back().shader;
    stack_.pop_back();
    // The node belongs to the scene, so it outlives its frame. Building waits for the end of the
    // block, when its parameters are complete.
    if (node) node->installer->build(scene_, node->shader);
}

// Each branch needs both the exact name and a readable type. A known name with a value of the
// wrong type falls through the whole chain and is noted as unused, leaving the option as it was.
// Switches also accept floats, which are rounded first: 0.4 becomes 0 and turns the option off.
void SceneBuilder::apply_options(const char* name, int type, const void* v) {
    vornOptions& o = scene_->options;
    const std::string n = name;
    // Filled by the readers inside the conditions. Some values are then limited: a trace level of
    // -3 becomes 0, and 0 frames per pass becomes 1.
    int32_t i = 0;
    float f = 0.0f;
    if (n == "ambient" && read_int(type, v, i))
        o.ambient = i != 0;
    else if (n == "shadows" && read_int(type, v, i))
        o.shadows = i != 0;
    else if (n == "caustics" && read_int(type, v, i))
        o.caustics = i != 0;
    else if ((n == "indirect illumination" || n == "indirect_illumination") && read_int(type, v, i))
        o.indirect_illumination = i != 0;
    else if (n == "trace level" && read_int(type, v, i))
        o.trace_depth = static_cast<uint32_t>(i < 0 ? 0 : i);
    else if (n == "texture filtering" && read_int(type, v, i))
        o.texture_filtering = i;
    else if (n == "no texture rays" && read_int(type, v, i))
        o.no_texture_rays = i != 0;
    else if (n == "simplified shading" && read_int(type, v, i))
        o.simplified_shading = i != 0;
    else if (n == "ambient trace level" && read_int(type, v, i))
        o.ambient_trace_level = o.indirect_depth = i;
    else if (n == "photonmap trace level" && read_int(type, v, i))
        o.photonmap_trace_level = i;
    else if (n == "threads" && read_int(type, v, i))
        o.threads = i;
    else if (n == "frames per pass" && read_int(type, v, i))
        o.frames_per_pass = i > 0 ? i : 1;
    else if (n == "preview" && read_int(type, v, i))
        o.preview = i != 0;
    else if (n == "shadows precision" && read_float(type, v, f))
        o.shadows_precision = f;
    else if (n == "shadows contrast" && read_float(type, v, f))
        o.shadows_contrast = f;
    else if (n == "ambient precision" && read_float(type, v, f))
        o.ambient_precision = f;
    else if (n == "ambient complexity" && read_float(type, v, f))
        o.ambient_complexity = f;
    else if (n == "ambient feature size" && read_float(type, v, f))
        o.ambient_feature_size = f;
    else if (n == "photon flux scale" && read_float(type, v, f))
        o.photon_flux_scale = f;
    else if (n == "ambient constant" && type == VORN_TYPE_COLOR)
        std::memcpy(o.ambient_color, v, 12);
    else if (n == "width" || n == "height" || n == "samples" || n == "gamma" || n == "default pic" ||
             n == "default graphics")
        apply_image(name, type, v);  // programs that set up the picture in their options block
    else
        unused("Option", name);
}

// Also reached from apply_options for a few picture settings, so both blocks follow the same
// rules. Width, height, samples and block size are raised to at least 1, so a 0 or a negative
// number cannot give an empty picture.
void SceneBuilder::apply_image(const char* name, int type, const void* v) {
    vornOptions& o = scene_->options;
    const std::string n = name;
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
    if (n == "width" && read_int(type, v, i))
        o.width = i > 0 ? i : 1;
    else if (n == "height" && read_int(type, v, i))
        o.height = i > 0 ? i : 1;
    else if (n == "samples" && read_int(type, v, i))
        o.samples = i > 0 ? i : 1;
    else if (n == "block size" && read_int(type, v, i))
        o.block_size = i > 0 ? i : 1;
    else if (n == "gamma" && read_float(type, v, f))
        o.gamma = f;
    else if (n == "feature size" && read_float(type, v, f))
        o.feature_size = f;
    else if (n == "filter width" && read_float(type, v, f))
        o.filter_width = f;
    else if (n == "filter" && read_string(type, v, s))
        std::snprintf(o.filter, sizeof o.filter, "%s", s.c_str());
    else if (n == "region" && type == VORN_TYPE_INT4)
        std::memcpy(o.region, v, 16);
    else if (n == "default pic" || n == "default graphics") {
    } else
        unused("Image", name);
}

// Fields copied with memcpy ask for one exact type, because the byte count is fixed: 16 bytes for
// the four window floats and 8 for the two clipping floats. The others go through the readers,
// which convert between related types.
void SceneBuilder::apply_camera(CameraRecord& camera, const char* name, int type, const void* v) {
    vornCamera& c = camera.pub;
    const std::string n = name;
    vornVector vec;
    float f = 0.0f;
    if (n == "position" && read_vector(type, v, vec))
        c.position = vec;
    else if (n == "direction" && read_vector(type, v, vec))
        c.direction = vec;
    else if (n == "up" && read_vector(type, v, vec))
        c.up = vec;
    else if (n == "target" && read_vector(type, v, vec)) {
        c.target = vec;
        // Marks that a target was given, so it can be told from the field's default. The window
        // has a flag for the same reason.
        c.target_flag = 1;
    } else if (n == "fov" && read_float(type, v, f))
        c.fov = f;
    else if (n == "projection" && read_string(type, v, camera.projection)) {
        // Only the exact word "orthographic" turns this on; any other text turns it off.
        c.orthographic = camera.projection == "orthographic";
    } else if (n == "window" && type == VORN_TYPE_FLOAT4) {
        std::memcpy(c.window, v, 16);
        c.window_flag = 1;
    } else if (n == "clipping" && type == VORN_TYPE_FLOAT2)
        std::memcpy(c.clipping, v, 8);
    else if (vorn_type_is_shader(type) && !(type & VORN_TYPE_ARRAY)) {
        // The shader is resolved once, then the name picks its slot. A shader under an unknown
        // name is only noted.
        vornShader* s = resolve_shader(scene_, type, v);
        if (n == "lens")
            c.lens = s;
        else if (n == "reflection map" || n == "environment")
            c.environment = s;
        else if (n == "pixel" || n == "pixel shader")
            c.pixel = s;
        else if (n == "output" || n == "output shader")
            c.output = s;
        else
            unused("Camera", name);
    } else
        unused("Camera", name);
}

// Takes one of three routes: a plug-in gets everything through its installer, arrays fill the mesh
// lists, and single values set an instance's source or a sphere. The plug-in test comes first, so
// a plug-in may use names such as "vertices" for its own parameters.
void SceneBuilder::apply_geometry(ObjectRecord& o, const char* name, int type, const void* v) {
    if (o.pub.geometry == VORN_GEOMETRY_PLUGIN) {
        // Null once geometry_end has handed the instance to the build, so a late parameter is
        // dropped.
        if (!o.plugin_instance) return;
        if (type & VORN_TYPE_ARRAY) {
            const auto* packed = static_cast<const vornPacked_array*>(v);
            vorn_geometry_set_parameter(o.plugin_installer, o.plugin_instance, name, type, packed->data,
                                        packed->count);
        } else {
            // A single value is passed as an array of one, so the installer sees one form of call.
            vorn_geometry_set_parameter(o.plugin_installer, o.plugin_instance, name, type, v, 1);
        }
        return;
    }
    const std::string n = name;
    if (type & VORN_TYPE_ARRAY) {
        const auto* packed = static_cast<const vornPacked_array*>(v);
        const int element = vorn_type_element(type);
        // Refused before the cast to size_t, where a count of -1 would turn into a huge size. A
        // count of 0 without data is allowed and empties the list.
        if (packed->count < 0 || (packed->count > 0 && !packed->data)) {
            vorn_error("Array \"%s\" with a bad element count\n", name);
            record_error(3);
            return;
        }
        const auto count = static_cast<size_t>(packed->count);
        if ((n == "vertices" || n == "normals") &&
            (element == VORN_TYPE_COLOR || element == VORN_TYPE_VECTOR)) {
            std::vector<vornVectorf>& dst = n == "vertices" ? o.vertices : o.normals;
            // The list is resized and not appended to, so a repeated array replaces the earlier
            // one.
            dst.resize(count);
            if (element == VORN_TYPE_COLOR) {
                // An empty array may come without data: memcpy must not see its null pointer.
                if (count) std::memcpy(dst.data(), packed->data, count * sizeof(vornVectorf));
            } else {
                // Doubles are narrowed to float one by one; vector k starts at d[3 * k], so vector
                // 2 is read from d[6] to d[8].
                const double* d = static_cast<const double*>(packed->data);
                for (size_t k = 0; k < count; ++k)
                    dst[k] = {float(d[3 * k]), float(d[3 * k + 1]), float(d[3 * k + 2])};
            }
            return;
        }
        if (n == "uv" && (element == VORN_TYPE_FLOAT || element == VORN_TYPE_FLOAT2)) {
            // Two floats per vertex, as pairs or as a flat run.
            const size_t floats = element == VORN_TYPE_FLOAT2 ? 2 * count : count;
            o.uvs.resize(floats);
            if (floats) std::memcpy(o.uvs.data(), packed->data, floats * sizeof(float));
            if (floats % 2) o.uvs.pop_back();
            return;
        }
        if (n == "colors" &&
            (element == VORN_TYPE_COLOR_ALPHA || element == VORN_TYPE_FLOAT4 || element == VORN_TYPE_COLOR)) {
            o.colors.resize(count);
            const auto* f = static_cast<const float*>(packed->data);
            // Colors without alpha take 3 floats each: color 2 is read from f[6] to f[8] and gets
            // alpha 1. With alpha the step is 4 and color 2 starts at f[8].
            const size_t stride = element == VORN_TYPE_COLOR ? 3 : 4;
            for (size_t k = 0; k < count; ++k)
                o.colors[k] = {f[stride * k], f[stride * k + 1], f[stride * k + 2],
                               stride == 4 ? f[4 * k + 3] : 1.0f};
            return;
        }
        if (n == "triangles" && (element == VORN_TYPE_INT || element == VORN_TYPE_BOOL)) {
            // Taken unchecked, since the vertices may not be there yet; geometry_end tests the
            // indices against them.
            o.indices.resize(count);
            if (count) std::memcpy(o.indices.data(), packed->data, count * sizeof(int32_t));
            return;
        }
        unused("Geometry", name);
        return;
    }
    if (o.geometry_type == "instance") {
        int32_t id = 0;
        std::string source;
        // The name is kept along with the lookup, so a source that is not defined yet leaves a
        // null pointer but its name is not lost.
        if (n == "source" && read_string(type, v, source)) {
            o.source_name = source;
            o.pub.instance_source = vorn_object_find(scene_, source.c_str());
        } else if (n == "source id" && read_int(type, v, id)) {
            o.pub.instance_source = vorn_object_from_id(scene_, id);
            if (!o.pub.instance_source)
                vorn_warning("Instance \"%s\": no object with id %d\n", o.name.c_str(), id);
        } else {
            unused("Instance", name);
        }
        // An instance that names itself would lead from itself to itself without end, so the
        // source is cleared.
        if (o.pub.instance_source == &o.pub) o.pub.instance_source = nullptr;
        return;
    }
    vornVector vec;
    float f = 0.0f;
    if (n == "center" && read_vector(type, v, vec))
        o.pub.sphere_center = vec;
    else if (n == "radius" && read_float(type, v, f))
        o.pub.sphere_radius = f;
    else
        unused("Geometry", name);
}

// Sends one parameter to the handler for the frame's kind. A frame whose target is null, because
// its type was unknown or it stood outside an object, swallows its parameters without a further
// message; the begin call has already reported the cause.
void SceneBuilder::apply(Frame& frame, const char* name, int type, const void* value) {
    switch (frame.kind) {
        case Kind::Shader:
            if (frame.shader) set_shader_parameter(*frame.shader, name, type, value);
            return;
        case Kind::Animation:
            if (frame.animation) {
                // An address read from a file means nothing in this process, so pointers are
                // accepted only from a calling program. Shaders are refused from either.
                if (vorn_type_is_shader(type) || (type == VORN_TYPE_POINTER && reading_file_)) {
                    vorn_warning("Animation parameter \"%s\" of type %d is not taken\n", name, type);
                    return;
                }
                vorn_animation_parameter_set(scene_, frame.animation, name, type, value);
            }
            return;
        case Kind::Options:
            apply_options(name, type, value);
            return;
        case Kind::Image:
            apply_image(name, type, value);
            return;
        case Kind::Camera:
            apply_camera(*frame.camera, name, type, value);
            return;
        case Kind::Geometry:
            if (frame.object) apply_geometry(*frame.object, name, type, value);
            return;
        case Kind::Output:
            if (!frame.output) return;
            if (type == VORN_TYPE_POINTER && reading_file_) {
                // A file must not point a driver at memory.
                vorn_warning(
                    "Output \"%s\": parameter \"%s\" is an address and cannot come from a scene file\n",
                    frame.output->name.c_str(), name);
                return;
            }
            store_parameter(frame.output->parameters, name, type, value);
            // store_parameter has just appended its entry, so back() is the one to mark.
            frame.output->parameters.back().from_file = reading_file_;
            return;
        case Kind::Module: {
            // The value is kept twice: in the record's list, even when the module is missing or
            // refuses it, and in the module's own node if there is one.
            ModuleRecord& m = impl_->modules[frame.module];
            StoredParameter p;
            p.name = name;
            p.type = type;
            const int size = vorn_type_size(type);
            if (type == VORN_TYPE_STRING)
                read_string(type, value, p.text);
            else if (!(type & VORN_TYPE_ARRAY) && size > 0)
                p.bytes.assign(static_cast<const unsigned char*>(value),
                               static_cast<const unsigned char*>(value) + size);
            m.parameters.push_back(std::move(p));
            if (m.installer && m.instance) write_module_parameter(scene_, m, name, type, value);
            return;
        }
        // Groups, objects and materials end up here among others; they are set through calls of
        // their own and take no named parameters.
        default:
            unused("Block", name);
            return;
    }
}

void SceneBuilder::parameter(const char* name, int type, const void* value) {
    // The copy gets the call before the checks below, so it sees the sequence as it came,
    // including calls the builder then refuses.
    if (copy_) copy_->parameter(name, type, value);
    if (!name || !value) {
        vorn_warning("Parameter without a name or value\n");
        return;
    }
    Frame* f = top();
    // An array on top takes only elements, so a named value there means that array_end is missing.
    if (!f || f->kind == Kind::Array) {
        vorn_warning("Parameter \"%s\" outside a block\n", name);
        return;
    }
    apply(*f, name, type, value);
}

// Elements collect in this frame and reach the enclosing block as one packed value in array_end.
void SceneBuilder::array_begin(const char* name) {
    if (copy_) copy_->array_begin(name);
    Frame f(Kind::Array);
    f.name = safe(name);
    stack_.push_back(std::move(f));
}

void SceneBuilder::array_element(int type, const void* value) {
    if (copy_) copy_->array_element(type, value);
    Frame* f = top();
    if (!f || f->kind != Kind::Array || !value) {
        vorn_warning("Array element outside an array\n");
        return;
    }
    const int size = vorn_element_size(type);
    if (size <= 0) {
        vorn_warning("Array \"%s\": element type %d is not supported\n", f->name.c_str(), type);
        return;
    }
    // The first element sets the type for the whole array. For 4-byte integers this reserves 32
    // bytes, room for 8 elements.
    if (f->count == 0) {
        f->element_type = type;
        // Room for a small mesh's list at once: a scene of many small objects (the sensor
        // squares) otherwise grows every list three times.
        if (type != VORN_TYPE_STRING) f->bytes.reserve(static_cast<size_t>(size) * 8);
    }
    // An element of another type is skipped and not converted, because the bytes are packed at one
    // size and a stray one would shift all that follow.
    if (type != f->element_type) {
        vorn_warning("Array \"%s\": element of type %d among type %d\n", f->name.c_str(), type,
                     f->element_type);
        return;
    }
    if (type == VORN_TYPE_STRING) {
        const char* s = *static_cast<const char* const*>(value);
        f->strings.emplace_back(safe(s));
    } else {
        const auto* b = static_cast<const unsigned char*>(value);
        f->bytes.insert(f->bytes.end(), b, b + size);
    }
    // Counts accepted elements only, so count times the element size always equals the length of
    // bytes.
    ++f->count;
}

void SceneBuilder::array_end() {
    if (copy_) copy_->array_end();
    Frame* f = top();
    // Asks for an array as the very top frame. Unlike the other end calls it does not drop blocks
    // left open inside.
    if (!f || f->kind != Kind::Array) {
        vorn_warning("array_end without array_begin\n");
        return;
    }
    // Moved out before the pop destroys the frame; top() is then the block the array belongs to.
    Frame array = std::move(stack_.back());
    stack_.pop_back();
    Frame* parent = top();
    if (!parent) {
        vorn_warning("Array \"%s\" outside a block\n", array.name.c_str());
        return;
    }
    // Texts are handed over as an array of pointers into array.strings. These are valid only until
    // this method returns, so the receiver must copy what it keeps.
    std::vector<const char*> pointers;
    vornPacked_array packed{array.bytes.data(), array.count};
    if (array.element_type == VORN_TYPE_STRING) {
        for (auto& s : array.strings) pointers.push_back(s.c_str());
        packed.data = pointers.data();
    }
    // An empty array never saw an element and so has no type; float stands in. An empty "uv" array
    // is therefore accepted, while an empty "vertices" array does not match its types and is only
    // noted, its list being empty since geometry_begin.
    const int type = VORN_TYPE_ARRAY | (array.element_type ? array.element_type : VORN_TYPE_FLOAT);
    apply(*parent, array.name.c_str(), type, &packed);
}

// Acts on the top frame only: an attribute given in an array or a matrix block inside a material
// is noted, not attached.
void SceneBuilder::attribute(const char* key, const char* value) {
    if (copy_) copy_->attribute(key, value);
    Frame* f = top();
    if (f && f->kind == Kind::Material && f->material) {
        vorn_material_attribute_add(scene_, &f->material->pub, safe(key), safe(value));
    } else if (f && f->kind == Kind::Shader && f->shader) {
        // A shader's attributes are kept as "key=value" lines.
        f->shader->attributes += std::string(safe(key)) + "=" + safe(value) + "\n";
    } else {
        vorn_vnote("Attribute \"%s\" = \"%s\"\n", safe(key), safe(value));
    }
}

void SceneBuilder::text(const char* line) {
    if (copy_) copy_->text(line);
}

void SceneBuilder::blob(const void* bytes, size_t length) {
    if (copy_) copy_->blob(bytes, length);
}
void SceneBuilder::id(int value) {
    if (copy_) copy_->id(value);
    // The saved id of the innermost object, group or camera: kept when free, otherwise the item
    // keeps a new id and vorn_group_item_id_remapped tells which.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (it->kind != Kind::Object && it->kind != Kind::Group && it->kind != Kind::Camera) continue;
        // A value of 0 or less is ignored, and so is the id the item already has. Only the nearest
        // item is considered; the return keeps an id from reaching a group further out.
        if (it->item && value > 0 && it->item->pub.id != value) impl_->register_item(&it->item->pub, value);
        return;
    }
    vorn_warning("id %d outside an object, group or camera\n", value);
}
void SceneBuilder::flags(unsigned bits) {
    if (copy_) copy_->flags(bits);
    // The flags of the innermost group.
    Frame* f = top();
    // Replaces all flags of the group at once. With any other block on top the call is ignored, so
    // it must come before the group's children or between them.
    if (f && f->kind == Kind::Group && f->item) f->item->pub.flags = bits;
}
void SceneBuilder::binary_chunk_begin(int type, const void* data, size_t size) {
    if (copy_) copy_->binary_chunk_begin(type, data, size);
    // The data goes only to the copy. The frame is there to pair with binary_chunk_end and to keep
    // parameters inside the chunk from reaching the block around it.
    stack_.push_back(Frame(Kind::Chunk));
}
void SceneBuilder::binary_chunk_end() {
    if (copy_) copy_->binary_chunk_end();
    if (close(Kind::Chunk, "binary_chunk_end")) stack_.pop_back();
}
void SceneBuilder::section_begin(int code) {
    if (copy_) copy_->section_begin(code);
    stack_.push_back(Frame(Kind::Section));
}
void SceneBuilder::section_end() {
    if (copy_) copy_->section_end();
    if (close(Kind::Section, "section_end")) stack_.pop_back();
}
void SceneBuilder::geometry_file_reference(const char* path) {
    if (copy_) copy_->geometry_file_reference(path);
    vorn_warning("Geometry file references are not read: \"%s\"\n", safe(path));
}
// Codes recorded here are 1 for a shader or animation that could not be made, 2 for an end without
// its begin, 3 for bad geometry data and 4 for an unknown shader id. Warnings alone record
// nothing.
bool SceneBuilder::error_get(int* code) {
    if (code) *code = error_code_;
    return error_code_ != 0;
}
void SceneBuilder::writer_options(unsigned bits) {
    if (copy_) copy_->writer_options(bits);
}
void SceneBuilder::compatibility_level(int level) {
    if (copy_) copy_->compatibility_level(level);
}
void SceneBuilder::progress_note(const char* text, float fraction) {
    if (copy_) copy_->progress_note(text, fraction);
    vorn_progress_set(scene_, fraction);
}
void SceneBuilder::mode_set(int mode) {
    if (copy_) copy_->mode_set(mode);
    // Changes how later material_begin calls store their materials; those already defined stay
    // where they are.
    mode_ = mode;
}
void SceneBuilder::read_finish() {
    if (copy_) copy_->read_finish();
}

bool SceneBuilder::animation_begin(const char* type, const char* name) {
    if (copy_) copy_->animation_begin(type, name);
    // The animation belongs to the innermost object, group, camera or shader.
    vornGroup_item* item = nullptr;
    ShaderNode* shader = nullptr;
    bool in_shader = false;
    // The nearest block that can own an animation decides. A shader ends the search even when its
    // type was unknown, so its animation is not hung on the object around it.
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (it->kind == Kind::Shader) {
            in_shader = true;
            shader = it->shader;
            break;
        }
        if (it->kind == Kind::Object || it->kind == Kind::Group || it->kind == Kind::Camera) {
            item = it->item ? &it->item->pub : nullptr;
            break;
        }
    }
    Frame f(Kind::Animation);
    f.name = safe(type);
    if (in_shader) {
        // A shader of an unknown type takes no animation either.
        if (shader) {
            // Made without an item, as a shader has no place in the hierarchy; the node's own list
            // links the two instead.
            f.animation = vorn_animation_new(scene_, type, name, nullptr);
            if (f.animation)
                shader->animations.push_back(f.animation);
            else
                record_error(1);
        }
    } else if (!item) {
        vorn_warning("Animation \"%s\" outside an object, group or camera is skipped\n", safe(name));
    } else {
        f.animation = vorn_animation_new(scene_, type, name, item);
        if (!f.animation) record_error(1);
    }
    const bool made = f.animation != nullptr;
    // Pushed even when nothing was made, so that animation_end has a block to close; apply() then
    // drops the parameters.
    stack_.push_back(std::move(f));
    return made;
}

void SceneBuilder::animation_end() {
    if (copy_) copy_->animation_end();
    if (!close(Kind::Animation, "animation_end")) return;
    vornAnimation* a = stack_.back().animation;
    stack_.pop_back();
    // The pointer was read before the pop. It is null for a skipped animation, and an animation
    // may also have no installer.
    if (a && a->installer()) a->installer()->build(scene_, a);
}

}  // namespace vorn::core

namespace vorn::core {

// Copies what the value points at, since the caller's memory need not last beyond the call. A null
// value leaves the call without data, and replay() then passes null on again.
void SceneBuilder::Recorder::keep(Call& c, int type, const void* value) {
    c.type = type;
    if (!value) return;
    if (vorn_type_is_shader(type)) {
        c.shader = value;  // shaders outlive the scene's definition
        return;
    }
    if (type & VORN_TYPE_ARRAY) {
        const auto* packed = static_cast<const vornPacked_array*>(value);
        const int element = vorn_type_element(type);
        // A negative count or missing data is stored as 0, so the copy below never reads through a
        // null pointer. Four colors of 12 bytes each are kept as 48 bytes.
        c.count = packed->count > 0 && packed->data ? packed->count : 0;
        if (element == VORN_TYPE_STRING) {
            const auto* texts = static_cast<const char* const*>(packed->data);
            for (int64_t k = 0; k < c.count; ++k) c.strings.emplace_back(texts[k] ? texts[k] : "");
        } else {
            const auto* b = static_cast<const unsigned char*>(packed->data);
            c.bytes.assign(b, b + c.count * vorn_element_size(element));
        }
        return;
    }
    if (type == VORN_TYPE_STRING) {
        const char* text = *static_cast<const char* const*>(value);
        c.strings.emplace_back(text ? text : "");
        return;
    }
    const auto* b = static_cast<const unsigned char*>(value);
    // A size below zero counts as 0 and keeps nothing, because a range that ends before it begins
    // must not reach assign.
    c.bytes.assign(b, b + std::max(0, vorn_type_size(type)));
}

// Kept apart from the call list: replay() sends the begin itself before anything else.
void SceneBuilder::Recorder::geometry_begin(const char* type) {
    type_ = type ? type : "";
}
void SceneBuilder::Recorder::parameter(const char* name, int type, const void* value) {
    // The kind is not set here, as the default stands for a parameter, which is case 0 in
    // replay().
    Call c;
    c.name = name ? name : "";
    keep(c, type, value);
    calls_.push_back(std::move(c));
}
void SceneBuilder::Recorder::array_begin(const char* name) {
    Call c;
    c.kind = 1;
    c.name = name ? name : "";
    calls_.push_back(std::move(c));
}
void SceneBuilder::Recorder::array_element(int type, const void* value) {
    Call c;
    c.kind = 2;
    keep(c, type, value);
    calls_.push_back(std::move(c));
}
void SceneBuilder::Recorder::array_end() {
    Call c;
    c.kind = 3;
    calls_.push_back(std::move(c));
}
void SceneBuilder::Recorder::attribute(const char* key, const char* value) {
    Call c;
    c.kind = 4;
    c.name = key ? key : "";
    c.value = value ? value : "";
    calls_.push_back(std::move(c));
}
void SceneBuilder::Recorder::text(const char* line) {
    Call c;
    c.kind = 5;
    c.value = line ? line : "";
    calls_.push_back(std::move(c));
}

// Sends the whole block, begin and end included, to another interface in the order it came. It
// changes nothing here. The values point into this recorder or into locals of the loop, so the
// receiver must copy them during each call.
void SceneBuilder::Recorder::replay(vornScene_api& out) const {
    out.geometry_begin(type_.c_str());
    for (const Call& c : calls_) {
        const void* value = nullptr;
        vornPacked_array packed{nullptr, c.count};
        std::vector<const char*> texts;
        const char* text = nullptr;
        // Rebuilds the form in which keep() took the value, in the same order of tests: the shader
        // pointer itself, a packed array, a pointer to a text pointer, or plain bytes. If none
        // fits, value stays null.
        if (c.shader) {
            value = c.shader;
        } else if (c.type & VORN_TYPE_ARRAY) {
            if (vorn_type_element(c.type) == VORN_TYPE_STRING) {
                for (const std::string& t : c.strings) texts.push_back(t.c_str());
                packed.data = texts.data();
            } else {
                packed.data = c.bytes.data();
            }
            value = &packed;
        } else if (c.type == VORN_TYPE_STRING && !c.strings.empty()) {
            text = c.strings[0].c_str();
            // A text parameter is passed as the address of a char pointer, so a local pointer is
            // needed and not the characters themselves.
            value = &text;
        } else if (!c.bytes.empty()) {
            value = c.bytes.data();
        }
        switch (c.kind) {
            case 0:
                out.parameter(c.name.c_str(), c.type, value);
                break;
            case 1:
                out.array_begin(c.name.c_str());
                break;
            case 2:
                out.array_element(c.type, value);
                break;
            case 3:
                out.array_end();
                break;
            case 4:
                out.attribute(c.name.c_str(), c.value.c_str());
                break;
            // Kind 5, a text line, is the one that remains.
            default:
                out.text(c.value.c_str());
                break;
        }
    }
    // geometry_end did not pass its own call to the copy for a recorded block, so the end is
    // written here and appears once.
    out.geometry_end();
}

}  // namespace vorn::core
