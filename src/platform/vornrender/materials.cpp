// Materials of a scene: copies, names, removal, multi materials, meta data, the extra and
// temporary lists and the geometry-shader dirty set.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scene_impl.h"
#include "vorn/json_wrapper.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/shader.h"

using vorn::core::MaterialRecord;

namespace vorn::core {

// Rebuilds the public view from the record's own strings and vectors. pub holds raw pointers into
// them, so a change to name, sub_ids, keys, values, meta or meta_doc needs a publish afterwards,
// or pub keeps pointing at old storage.
void MaterialRecord::publish() {
    pub.name = name.c_str();
    pub.sub_material_ids = sub_ids.empty() ? nullptr : sub_ids.data();
    pub.sub_material_count = static_cast<int32_t>(sub_ids.size());
    // The pointer arrays are refilled from scratch: when keys or values grows, its strings may
    // move, and a short string keeps its characters inside itself, so earlier c_str() results can
    // dangle.
    key_ptrs.clear();
    value_ptrs.clear();
    for (size_t i = 0; i < keys.size(); ++i) {
        key_ptrs.push_back(keys[i].c_str());
        value_ptrs.push_back(values[i].c_str());
    }
    pub.attribute_keys = key_ptrs.empty() ? nullptr : key_ptrs.data();
    pub.attribute_values = value_ptrs.empty() ? nullptr : value_ptrs.data();
    pub.attribute_count = static_cast<int32_t>(keys.size());
    // has_meta tells absent meta data, published as null, from text that is present.
    pub.meta_data = has_meta ? meta.c_str() : nullptr;
    pub.meta_document = meta_doc.get();
}

// The record owns its info list, which is why copy_material duplicates the nodes instead of
// keeping the source's pointer.
MaterialRecord::~MaterialRecord() {
    delete pub.info;
}

}  // namespace vorn::core

// The name is not checked here; vorn_material_clone does that before it calls. The returned
// pointer survives later growth of the list, because the vector moves unique_ptrs and not the
// records.
MaterialRecord* vornScene_impl::new_material(const std::string& name) {
    auto rec = std::make_unique<MaterialRecord>();
    rec->name = name;
    rec->pub.id = next_material_id++;
    rec->pub.flags = VORN_MATERIAL_PROJECT;
    rec->publish();
    MaterialRecord* m = rec.get();
    materials.push_back(std::move(rec));
    return m;
}

namespace {

bool valid(vornScene* scene) {
    return scene && scene->impl;
}

// Matches by the address of pub, not by name or id, so a material of another scene is not found.
MaterialRecord* record_in(std::vector<std::unique_ptr<MaterialRecord>>& list, const vornMaterial* m) {
    for (auto& r : list)
        if (&r->pub == m) return r.get();
    return nullptr;
}

// Looks through the project, extra and temporary lists. Materials retired to removed_materials are
// not searched, so the functions that rely on this lookup treat them as unknown.
MaterialRecord* any_record(vornScene_impl& impl, const vornMaterial* m) {
    MaterialRecord* r = record_in(impl.materials, m);
    if (!r) r = record_in(impl.extra_materials, m);
    if (!r) r = record_in(impl.temporary_materials, m);
    return r;
}

// Copies everything of from into to except name and id; shaders become clones.
void copy_material(vornScene* scene, const MaterialRecord& from, MaterialRecord& to) {
    const int id = to.pub.id;
    // The plain assignment also copies pointers into from's strings and vectors. They stay in
    // to.pub until the publish at the end replaces them, so that call must come after the last
    // member is copied.
    to.pub = from.pub;
    to.pub.id = id;
    to.sub_ids = from.sub_ids;
    to.keys = from.keys;
    to.values = from.values;
    to.meta = from.meta;
    to.has_meta = from.has_meta;
    to.meta_doc = from.meta_doc;  // immutable: shared
    // Dropped before the list is rebuilt; otherwise both records would own the source's nodes and
    // delete them twice.
    to.pub.info = nullptr;
    // tail is the address of the link to fill next, so the nodes keep their order and the first
    // one needs no special case.
    vornMaterial_info** tail = &to.pub.info;
    for (const vornMaterial_info* n = from.pub.info; n; n = n->next) {
        auto* copy = new vornMaterial_info;
        copy->key = n->key ? strdup(n->key) : nullptr;
        copy->value = n->value ? strdup(n->value) : nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    to.pub.change_counter = 0;
    for (int k = 0; k < VORN_MATERIAL_KINDS; ++k) {
        vornShader* s = from.pub.shaders[k];
        to.pub.shaders[k] = s ? vorn_shader_clone(scene, s) : nullptr;
        if (s && !to.pub.shaders[k]) to.pub.shaders[k] = s;  // a clone failed: share rather than lose it
        // light_shader is an alias of one of the slots, so it has to follow that slot to its
        // clone. If it matches no slot, it keeps the source's pointer from the assignment above.
        if (from.pub.light_shader == s && s) to.pub.light_shader = to.pub.shaders[k];
    }
    to.publish();
}

bool name_taken(vornScene_impl& impl, const std::string& name) {
    return impl.find_material(name.c_str()) != nullptr;
}

}  // namespace

// "Steel" gives "Steel copy", then "Steel copy 2" and "Steel copy 3" while the earlier names are
// taken. The name is not reserved: a material created in between can still claim it.
char* vorn_material_create_unique_name_for_copy(vornScene* scene, const vornMaterial* material, int) {
    if (!valid(scene) || !material || !material->name) return nullptr;
    const std::string base = std::string(material->name) + " copy";
    std::string name = base;
    for (int n = 2; name_taken(*scene->impl, name); ++n) name = base + " " + std::to_string(n);
    return vorn_string_dup(name.c_str());
}

// The source may be in any of the three lists, but the clone joins the project list. A taken name
// is refused, not altered.
vornMaterial* vorn_material_clone(vornScene* scene, const vornMaterial* material, const char* name, int) {
    if (!valid(scene) || !material || !name || !*name) return nullptr;
    vornScene_impl& impl = *scene->impl;
    const MaterialRecord* from = any_record(impl, material);
    if (!from) {
        vorn_error("Material \"%s\" is not a material of this scene\n", material->name ? material->name : "");
        return nullptr;
    }
    if (name_taken(impl, name)) {
        vorn_error("A material \"%s\" exists already\n", name);
        return nullptr;
    }
    MaterialRecord* to = impl.new_material(name);
    copy_material(scene, *from, *to);
    to->name = name;
    // The flags came over from the source, which may be an extra or temporary material without the
    // project flag.
    to->pub.flags |= VORN_MATERIAL_PROJECT;
    to->pub.flags &= ~VORN_MATERIAL_MARK;
    to->publish();
    return &to->pub;
}

// Takes a material out of the project list only; extra and temporary ones return false. The record
// moves to removed_materials instead of being destroyed, so pointers to it remain usable.
bool vorn_material_remove(vornScene* scene, vornMaterial* material) {
    if (!valid(scene) || !material) return false;
    vornScene_impl& impl = *scene->impl;
    for (size_t i = 0; i < impl.materials.size(); ++i) {
        if (&impl.materials[i]->pub != material) continue;
        for (auto& o : impl.objects) {
            bool used = false;
            // A material can fill several slots of one object, so the loop does not stop at the
            // first match.
            for (auto& slot : o->material_slots)
                if (slot == material) {
                    slot = nullptr;
                    used = true;
                }
            if (o->pub.material == material) {
                o->pub.material = nullptr;
                used = true;
            }
            if (used) o->publish();
        }
        // Sub-material lists of multi materials forget it too.
        for (auto& m : impl.materials) {
            auto& ids = m->sub_ids;
            // Multi materials refer to their parts by id, so each occurrence of the id is dropped
            // and the order of the others stays.
            ids.erase(std::remove(ids.begin(), ids.end(), material->id), ids.end());
            m->publish();
        }
        impl.geometry_dirty.erase(material->id);
        // The move leaves a null entry behind, and the erase must follow at once because other
        // loops dereference each entry. material itself stays valid, as the record does not change
        // its address.
        impl.removed_materials.push_back(std::move(impl.materials[i]));
        impl.materials.erase(impl.materials.begin() + static_cast<long>(i));
        impl.geometry_changed = true;
        return true;
    }
    return false;
}

bool vorn_material_rename(vornScene* scene, vornMaterial* material, const char* name) {
    if (!valid(scene) || !material || !name || !*name) return false;
    vornScene_impl& impl = *scene->impl;
    MaterialRecord* rec = any_record(impl, material);
    if (!rec) return false;
    // Tested before name_taken, which could otherwise find this very material and report a clash.
    if (rec->name == name) return true;
    if (name_taken(impl, name)) {
        vorn_error("Cannot rename material \"%s\": a material \"%s\" exists already\n", rec->name.c_str(),
                   name);
        return false;
    }
    rec->name = name;
    rec->publish();
    // Objects refer to materials by name as well.
    for (auto& o : impl.objects) {
        if (o->pub.material == material) {
            o->material_name = name;
            o->publish();
        }
    }
    return true;
}

bool vorn_material_set_meta_data(vornScene* scene, vornMaterial* material, const vorn::json_wrapper& meta) {
    if (!valid(scene) || !material) return false;
    MaterialRecord* rec = any_record(*scene->impl, material);
    if (!rec) return false;
    rec->meta = meta.dump();
    rec->has_meta = true;
    // A new document is made instead of changing the old one, since clones may share that. The
    // copy is complete before the old one is released, so meta may be this material's own
    // get_meta_data() result.
    rec->meta_doc = std::make_shared<const vorn::json_wrapper>(meta);
    rec->publish();
    ++rec->pub.change_counter;
    return true;
}

// Text that fails to parse leaves the meta data stored so far untouched.
bool vorn_material_set_meta_data_text(vornScene* scene, vornMaterial* material, const char* text) {
    if (!valid(scene) || !material) return false;
    vorn::json_wrapper meta;
    if (!meta.parse(text)) {
        vorn_error("Meta data of material \"%s\" is not JSON; it is not stored\n",
                   material->name ? material->name : "");
        return false;
    }
    return vorn_material_set_meta_data(scene, material, meta);
}

void vorn_material_sub_materials_set(vornScene* scene, vornMaterial* material, const int32_t* ids,
                                     int count) {
    if (!valid(scene) || !material) return;
    MaterialRecord* rec = any_record(*scene->impl, material);
    if (!rec) return;
    // With null ids or a count of zero or less both ends of the range are equal, which clears the
    // list. The multi flag below then follows whether the list is empty.
    rec->sub_ids.assign(ids, ids + (ids && count > 0 ? count : 0));
    if (rec->sub_ids.empty())
        rec->pub.flags &= ~VORN_MATERIAL_MULTI;
    else
        rec->pub.flags |= VORN_MATERIAL_MULTI;
    rec->publish();
}

void vorn_material_attribute_add(vornScene* scene, vornMaterial* material, const char* key,
                                 const char* value) {
    if (!valid(scene) || !material || !key) return;
    MaterialRecord* rec = any_record(*scene->impl, material);
    if (!rec) return;
    rec->keys.emplace_back(key);
    // A null value is stored as an empty string so that keys and values keep equal lengths, which
    // publish relies on. A repeated key adds a second entry.
    rec->values.emplace_back(value ? value : "");
    rec->publish();
}

// The array handed out is the scene's project_list, refilled by each call, so it holds only until
// the next one.
int vorn_in_project_materials(vornScene* scene, vornMaterial* const** list) {
    if (!valid(scene)) {
        if (list) *list = nullptr;
        return 0;
    }
    auto& out = scene->impl->project_list;
    out.clear();
    for (auto& m : scene->impl->materials) out.push_back(&m->pub);
    if (list) *list = out.data();
    return static_cast<int>(out.size());
}

void vorn_material_library_set(vornScene* scene, void* library) {
    if (valid(scene)) scene->impl->material_library = library;
}

void* vorn_material_library_get(vornScene* scene) {
    return valid(scene) ? scene->impl->material_library : nullptr;
}

vornMaterial* vorn_extra_material_find(vornScene* scene, const char* name) {
    if (!valid(scene) || !name) return nullptr;
    for (auto& m : scene->impl->extra_materials)
        if (m->name == name) return &m->pub;
    return nullptr;
}

int vorn_extra_materials_get(vornScene* scene, vornMaterial* const** list) {
    if (!valid(scene)) {
        if (list) *list = nullptr;
        return 0;
    }
    auto& out = scene->impl->extra_list;
    out.clear();
    for (auto& m : scene->impl->extra_materials) out.push_back(&m->pub);
    if (list) *list = out.data();
    return static_cast<int>(out.size());
}

void vorn_extra_materials_clear(vornScene* scene) {
    if (!valid(scene)) return;
    auto& impl = *scene->impl;
    // Callers may still hold them: they stay alive until the scene ends.
    for (auto& m : impl.extra_materials) impl.removed_materials.push_back(std::move(m));
    // The loop above has left only null entries, so the list must be emptied before anything walks
    // it again.
    impl.extra_materials.clear();
    impl.extra_list.clear();
}

// Moves a material from the extra list to the project list, then its sub-materials by recursion.
// One already in the project returns at once, which also ends the recursion when multi materials
// list each other.
bool vorn_material_and_sub_add(vornScene* scene, vornMaterial* material, const char* name) {
    if (!valid(scene) || !material) return false;
    vornScene_impl& impl = *scene->impl;
    if (record_in(impl.materials, material)) return true;
    auto take = [&impl](const vornMaterial* m) -> MaterialRecord* {
        for (size_t i = 0; i < impl.extra_materials.size(); ++i) {
            if (&impl.extra_materials[i]->pub != m) continue;
            // Fetched before the move empties the list entry; the record keeps its address in the
            // new list.
            MaterialRecord* r = impl.extra_materials[i].get();
            impl.materials.push_back(std::move(impl.extra_materials[i]));
            impl.extra_materials.erase(impl.extra_materials.begin() + static_cast<long>(i));
            return r;
        }
        return nullptr;
    };
    MaterialRecord* rec = take(material);
    if (!rec) return false;
    if (name && *name && rec->name != name) {
        std::string unique = name;
        // The record is in the project list by now, so finding rec itself does not count as a
        // clash. If another material is called "Wood", the name becomes "Wood 2".
        for (int n = 2; impl.find_material(unique.c_str()) && impl.find_material(unique.c_str()) != rec; ++n)
            unique = std::string(name) + " " + std::to_string(n);
        rec->name = unique;
    }
    rec->pub.flags |= VORN_MATERIAL_PROJECT;
    rec->publish();
    for (int32_t id : rec->sub_ids) {
        for (auto& e : impl.extra_materials) {
            if (e->pub.id != id) continue;
            vorn_material_and_sub_add(scene, &e->pub, e->name.c_str());
            // The recursive call erases from extra_materials and so invalidates this loop's
            // iterators; the loop must be left right after it.
            break;
        }
    }
    return true;
}

// Ends the previous batch of temporary materials. They are retired, not destroyed, so pointers
// from vorn_material_clone_temporary outlive the batch.
void vorn_material_begin_temporary(vornScene* scene) {
    if (!valid(scene)) return;
    auto& impl = *scene->impl;
    for (auto& m : impl.temporary_materials) impl.removed_materials.push_back(std::move(m));
    impl.temporary_materials.clear();
}

vornMaterial* vorn_material_clone_temporary(vornScene* scene, const vornMaterial* material) {
    if (!valid(scene) || !material) return nullptr;
    vornScene_impl& impl = *scene->impl;
    const MaterialRecord* from = any_record(impl, material);
    if (!from) return nullptr;
    auto rec = std::make_unique<MaterialRecord>();
    // Set before copy_material, which keeps the target's id. The counter is the one new_material
    // uses, so the two do not hand out the same id.
    rec->pub.id = impl.next_material_id++;
    copy_material(scene, *from, *rec);
    rec->name = from->name;
    rec->pub.flags &= ~VORN_MATERIAL_PROJECT;
    // The name was assigned after copy_material had published, so pub.name has to be refreshed.
    rec->publish();
    vornMaterial* m = &rec->pub;
    impl.temporary_materials.push_back(std::move(rec));
    return m;
}

// Only the id is recorded; no shader runs until one of the execute functions is called.
void vorn_geometry_shader_material_dirty(vornScene* scene, int material_id) {
    if (valid(scene)) scene->impl->geometry_dirty.insert(material_id);
}

bool vorn_geometry_shader_scene_is_dirty(vornScene* scene) {
    return valid(scene) && !scene->impl->geometry_dirty.empty();
}

// Forgets the marks without running any shader.
void vorn_geometry_shader_update_dirty_set(vornScene* scene) {
    if (valid(scene)) scene->impl->geometry_dirty.clear();
}

int vorn_execute_geometry_shader(vornScene* scene, vornMaterial* material) {
    if (!valid(scene) || !material) return 0;
    // Cleared before the run, so a mark set while the shaders execute is kept for the next time.
    scene->impl->geometry_dirty.erase(material->id);
    return vorn::core::run_geometry_shaders(scene, material);
}

int vorn_execute_all_geometry_shaders(vornScene* scene) {
    if (!valid(scene)) return 0;
    scene->impl->geometry_dirty.clear();
    return vorn::core::run_geometry_shaders(scene, nullptr);
}

// Without a document the result is one shared empty object, so callers need no null test.
// Otherwise the reference lasts only while some record still holds that document; setting new meta
// data can end it.
const vorn::json_wrapper& vornMaterial::get_meta_data() const {
    static const vorn::json_wrapper none;
    return meta_document ? *meta_document : none;
}
