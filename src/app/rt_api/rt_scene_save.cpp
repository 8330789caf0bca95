// Scene save: the header, the save body (geometry, settings, image block, materials, hierarchy)
// through the core's scene-definition writers, and the file written through the one writer.

#include "rt_scene_save.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "rt_external_render.h"
#include "rt_stream_file.h"
#include "rt_thread_state.h"
#include "vorn/animation.h"
#include "vorn/atomic_file.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace rt_save {
namespace {

// The caller's item filter: two tests, material first.
class item_filter {
public:
    // The filter reaches scene_save as a void pointer and is cast to this class, so the order and
    // signatures of these two virtuals must match the object the caller passes. Swapping them
    // would run the wrong test.
    virtual bool accept_material(vornMaterial* material) = 0;
    virtual bool accept_item(vornGroup_item* item) = 0;
};

// Folds the 64 bits of the time into 32 by adding the two halves, then mixes them with a multiply
// and a subtraction that wrap modulo 2^32. A time of 1.0 has the bits 0x3FF0000000000000, so its
// sum before mixing is 0x3FF00000.
uint32_t clock_value() {
    const double t = vorn_get_time();
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    const uint32_t sum = static_cast<uint32_t>(bits) + static_cast<uint32_t>(bits >> 32);
    return sum * 0x9E3779B1u - 0x7F4A7C15u;
}

// The state of one save, handed by reference through all its passes. Scene, writer and state must
// be set before save_body runs, as it uses them without a test. A null filter lets everything
// through.
struct save_context {
    vornScene* scene = nullptr;
    vornScene_api* writer = nullptr;
    rt_thread_state* state = nullptr;
    int32_t flags = 0;
    bool job = false, model_set = false, by_name = false, package = false;
    item_filter* filter = nullptr;
    // The ids in instanced are gathered by count_items and read by instance_geometry, so the count
    // has to come first.
    std::set<int> pivots, instanced;
    // Keyed by address: a shader shared by several materials or cameras is defined once and
    // afterwards only referred to by its id.
    std::set<const vornShader*> shaders_written;
    int total = 0, counter = 0;
};

// Under model_set, a group with FLAG_20000 needs FLAG_800000 as well: the first alone is refused,
// both together or neither are let in. Counting and the search for instance sources share this
// test, while hierarchy_pass has a stricter one of its own.
bool group_entered(const save_context& c, const vornGroup_item* g) {
    if (!g->visible || (g->flags & VORN_GROUP_FLAG_800)) return false;
    if (c.model_set && !((g->flags & VORN_GROUP_FLAG_800000) || !(g->flags & VORN_GROUP_FLAG_20000)))
        return false;
    return true;
}

// The item an animation turns about goes into the pivot set.
void note_pivot(save_context& c, const vornAnimation* a) {
    if (!a) return;
    const int id = a->get_target_group_item_id();
    // An id of -1 means the animation has no target item; a target that is not a pivot is passed
    // over as well.
    if (id == -1 || !a->is_target_pivot()) return;
    if (vorn_group_item_from_id(c.scene, id))
        c.pivots.insert(id);
    else
        vorn_critical("Cannot find pivot objects for animation %s (%u)\n", a->get_name(),
                      static_cast<unsigned>(id));
}

// Walks the tree depth first to find the total that progress divides by, and on the way collects
// pivots and the sources that instances need. A group adds its contents to the total but not
// itself.
void count_items(save_context& c, vornGroup_item* group) {
    for (vornGroup_item* it = group->first_child; it; it = it->next) {
        if (c.filter && !c.filter->accept_item(it)) continue;
        switch (it->kind) {
            case VORN_ITEM_OBJECT:
            case VORN_ITEM_COUNTED_3:
            case VORN_ITEM_COUNTED_5:
            case VORN_ITEM_BINARY_CHUNK:
            case VORN_ITEM_NODE:
                ++c.total;
                break;
            case VORN_ITEM_ANIMATION:
            case VORN_ITEM_ANIMATION_7:
                ++c.total;
                note_pivot(c, it->animation);
                break;
            case VORN_ITEM_INSTANCE:
                if (it->object && (it->object->flags & VORN_OBJECT_DELETED)) break;
                // An instance is counted before its source is looked at, because hierarchy_pass
                // also reports progress for an object whose source is missing. Many instances of
                // one source leave a single id in the set.
                ++c.total;
                if (!it->object || !it->object->instance_source)
                    vorn_critical("Missing geometry in instance \"%s\"\n", it->name ? it->name : "");
                else
                    c.instanced.insert(it->object->instance_source->id);
                // Animations hanging on an instance may name pivots but add nothing to the total,
                // since they are written as part of the object and not as a step of their own.
                for (vornGroup_item* e = it->animations; e; e = e->next)
                    if (vorn_item_is_animation_entry(e)) note_pivot(c, e->animation);
                break;
            case VORN_ITEM_GROUP:
                if (group_entered(c, it)) count_items(c, it);
                break;
            default:
                break;
        }
    }
}

void progress(save_context& c, const char* name) {
    ++c.counter;
    // With nothing counted the fraction is 1, which avoids a division by zero. Of 64 items, the
    // 32nd call gives 0.5 and is also the first to send a note with the item's name; the scene's
    // progress moves on each call.
    const float fraction = c.total ? static_cast<float>(c.counter) / static_cast<float>(c.total) : 1.0f;
    if (c.counter % 32 == 0) c.writer->progress_note(name ? name : "", fraction);
    vorn_progress_set(c.scene, fraction);
}

// Writes the shader once per save (its sub-shaders first) and answers its id.
int shader_output_id(save_context& c, const vornShader* shader) {
    // The answer -1 stands for no shader, and callers then leave out the reference.
    if (!shader) return -1;
    const int id = vorn_shader_id(shader);
    // The shader is entered in the set before its children are visited, so a ring of shaders that
    // leads back here gets the id and stops instead of recursing without end.
    if (!c.shaders_written.insert(shader).second) return id;
    // Children are defined in this first pass, before shader_define opens the block below, so that
    // their blocks do not land in the middle of this one. Their parameter names are kept for the
    // references at the end.
    std::vector<std::pair<const char*, vornShader*>> subs;
    const char* name = nullptr;
    int type = 0, offset = 0;
    for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
        if (vornShader* sub = vorn_shader_parameter_get_subshader(shader, i)) {
            shader_output_id(c, sub);
            subs.emplace_back(name, sub);
        } else if (vorn_type_is_shader(type) && !(type & VORN_TYPE_ARRAY)) {
            vornShader* ref = nullptr;
            // The parameter is a pointer stored at a byte offset inside the shader, so its bytes
            // are copied out rather than read through a cast. Null, a reference to itself and
            // anything that is not a shader are dropped.
            std::memcpy(&ref, reinterpret_cast<const char*>(shader) + offset, sizeof ref);
            if (ref && ref != shader && vorn_is_shader(ref)) shader_output_id(c, ref);
        }
    }
    vornScene_api& w = *c.writer;
    w.shader_define(vorn_shader_name(shader), id);
    // The second pass writes the values. Sub-shaders are skipped here because they follow as
    // references once the plain parameters are out.
    for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
        if (vorn_shader_parameter_get_subshader(shader, i)) continue;
        const char* value = reinterpret_cast<const char*>(shader) + offset;
        if (type & VORN_TYPE_ARRAY) {
            vornArray_storage storage;
            std::memcpy(&storage, value, sizeof storage);
            // The writer gets a small view of pointer and count whose data still belongs to the
            // shader. An empty array produces no statement at all.
            const vornPacked_array packed{storage.data, storage.count};
            if (storage.count > 0 && storage.data) w.parameter(name, type, &packed);
        } else if (vorn_type_is_shader(type)) {
            vornShader* ref = nullptr;
            std::memcpy(&ref, value, sizeof ref);
            if (ref && ref != shader && vorn_is_shader(ref)) w.parameter(name, VORN_TYPE_SHADER_REF, &ref);
        } else if (type != VORN_TYPE_POINTER && type != VORN_TYPE_NODE) {
            // Plain values go by address together with their type, which tells the writer how to
            // read them. Pointers and nodes match no branch, as a memory address would mean
            // nothing in a file.
            w.parameter(name, type, value);
        }
    }
    for (auto& [n, sub] : subs) w.parameter(n, VORN_TYPE_SHADER_REF, &sub);
    const char* attributes = vorn_shader_attributes_get(shader);
    if (attributes && *attributes) {
        // Attributes are kept as one text with a key=value pair on each line. The split is at the
        // first equals sign, so a=b=c gives the key a and the value b=c; a line without one is
        // dropped, and the last line needs no line break.
        std::string all = attributes;
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at);
            const size_t eq = line.find('=');
            if (eq != std::string::npos) w.attribute(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
            at = end + 1;
        }
    }
    w.shader_end();
    return id;
}

// Defines the shaders or sub-materials first and then the material that refers to them. The answer
// is the id of its surface shader, or -1 when there is none; a multi material uses that answer
// from its parts to find its own surface.
int save_material(save_context& c, vornMaterial* m, const char* name) {
    if (!m) {
        vorn_critical("Trying to save non existing material?\n");
        return -1;
    }
    if (m->flags & VORN_MATERIAL_FLAG_4000) return -1;
    vorn_vnote("Saving material %s\n", m->name ? m->name : "");
    int surface = -1, kind7 = -1, geometry = -1;
    std::vector<int32_t> subs;
    if (m->flags & VORN_MATERIAL_MULTI) {
        for (int i = 0; i < m->sub_material_count; ++i) {
            vornMaterial* sub = vorn_material_from_id(c.scene, m->sub_material_ids[i]);
            if (!sub) {
                vorn_critical("Cannot find sub-material id #%u in \"%s\"\n",
                              static_cast<unsigned>(m->sub_material_ids[i]), m->name ? m->name : "");
                continue;
            }
            // A multi material inside another is refused, which keeps this recursion one level
            // deep even if two of them name each other.
            if (sub->flags & VORN_MATERIAL_MULTI) {
                vorn_critical("Cannot save multi material \"%s\" within multi material \"%s\" (ignoring)\n",
                              sub->name ? sub->name : "", m->name ? m->name : "");
                continue;
            }
            const int sid = save_material(c, sub, sub->name);
            subs.push_back(sub->id);
            // A multi material has no shader pass of its own here: it takes the id from a part
            // whose surface is the same shader. If several match, the last one counts; if none
            // does, the surface reference is left out.
            if (sub->surface() == m->surface()) surface = sid;
            if (sub->geometry() && sub->geometry() == m->geometry())
                geometry = vorn_shader_id(sub->geometry());
        }
    } else {
        surface = shader_output_id(c, m->surface());
        // The kind 7 shader goes out in package saves alone, and the geometry shader in all but
        // the old form.
        if (c.flags & SAVE_PACKAGE) kind7 = shader_output_id(c, m->shaders[VORN_MATERIAL_KIND_7]);
        if (!(c.flags & SAVE_OLD_FORM)) geometry = shader_output_id(c, m->geometry());
    }
    vornScene_api& w = *c.writer;
    w.material_begin(name ? name : m->name, false);
    if (m->flags & VORN_MATERIAL_MULTI) {
        if (subs.empty()) {
            vorn_critical("Cannot save multi material \"%s\" without sub materials\n",
                          m->name ? m->name : "");
        } else {
            const vornPacked_array ids{subs.data(), static_cast<int64_t>(subs.size())};
            w.parameter("materials", VORN_TYPE_ARRAY | VORN_TYPE_INT, &ids);
        }
    }
    // Bits 2 to 5, 9, 10 and those from 24 up are masked out and do not reach the file. Flags of
    // 0x204 therefore come to zero and write no statement.
    if (m->flags & 0xfff9c3u) w.flags(m->flags & 0xfff9c3u);
    if (surface != -1) w.material_shader_id(1, surface);
    if (kind7 != -1) w.material_shader_id(7, kind7);
    // The old form is tested again because the multi branch above can set geometry without asking
    // for it.
    if (geometry != -1 && !(c.flags & SAVE_OLD_FORM)) w.material_shader_id(6, geometry);
    w.id(m->id);
    for (int i = m->attribute_count - 1; i >= 0; --i)
        w.attribute(m->attribute_keys[i], m->attribute_values[i]);
    if (const char* meta = m->get_meta_data_raw()) w.parameter("meta", VORN_TYPE_STRING, &meta);
    w.material_end();
    return surface;
}

// Puts FLAG_200 on the materials of objects and instances in visible groups; materials_pass writes
// a material only if it has this mark or FLAG_100. A filled material list takes precedence over
// the single material, as in materials_of.
void mark_materials(vornGroup_item* group) {
    for (vornGroup_item* it = group->first_child; it; it = it->next) {
        if (it->kind == VORN_ITEM_GROUP) {
            if (it->visible) mark_materials(it);
        } else if ((it->kind == VORN_ITEM_OBJECT || it->kind == VORN_ITEM_INSTANCE) && it->object &&
                   !(it->object->flags & VORN_OBJECT_DELETED)) {
            vornObject* o = it->object;
            if (o->material_count > 0 && o->materials) {
                for (int i = 0; i < o->material_count; ++i)
                    if (o->materials[i]) o->materials[i]->flags |= VORN_MATERIAL_FLAG_200;
            } else if (o->material) {
                o->material->flags |= VORN_MATERIAL_FLAG_200;
            }
        }
    }
}

void materials_pass(save_context& c) {
    vornMaterial* const* list = nullptr;
    const int n = vorn_in_project_materials(c.scene, &list);
    // Marking has to precede the writing below, or materials known only through their use in the
    // tree would be passed over.
    if (vornHierarchy* h = vorn_scene_hierarchy_get(c.scene); h && h->root) mark_materials(h->root);
    std::set<vornMaterial*> seen;
    auto write = [&](vornMaterial* m) {
        // The project list and the scene's numbered materials can hold the same pointer; the set
        // lets the first occurrence through and drops the rest.
        if (!m || !seen.insert(m).second) return;
        if (!(m->flags & (VORN_MATERIAL_FLAG_100 | VORN_MATERIAL_FLAG_200))) return;
        if (c.filter && !c.filter->accept_material(m)) return;
        save_material(c, m, m->name);
    };
    for (int i = 0; i < n; ++i) write(list[i]);
    // Materials are numbered from 1, so the count itself is the last valid index.
    for (int i = 1, count = vorn_material_count(c.scene); i <= count; ++i)
        write(vorn_material_get(c.scene, i));
}

std::vector<vornMaterial*> materials_of(const vornObject* o) {
    std::vector<vornMaterial*> r;
    // Null entries of the list are kept, and object_write has to deal with them.
    if (o->material_count > 0 && o->materials)
        r.assign(o->materials, o->materials + o->material_count);
    else if (o->material)
        r.push_back(o->material);
    return r;
}

// The object's own geometry statements; 1 when its transform is to be written by the caller.
int object_geometry_write(vornScene_api& w, const vornObject* o) {
    // An instance is settled before its geometry kind is looked at. It points to its source by
    // name, so a source without a name cannot be referred to and the answer is 0.
    if (o->flags & VORN_OBJECT_INSTANCE) {
        if (!o->instance_source || !o->instance_source->name) return 0;
        w.geometry_begin("instance");
        const char* source = o->instance_source->name;
        w.parameter("source", VORN_TYPE_STRING, &source);
        w.geometry_end();
        return 1;
    }
    if (o->geometry == VORN_GEOMETRY_TRIANGLES) {
        w.geometry_begin("triangles");
        const vornPacked_array v{o->vertices, o->vertex_count};
        w.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &v);
        // Normals are written only when there is one for each vertex. With any other count they
        // are left out and the triangles go out without them.
        if (o->normals && o->normal_count == o->vertex_count) {
            const vornPacked_array n{o->normals, o->normal_count};
            w.parameter("normals", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &n);
        }
        const vornPacked_array t{o->indices, o->index_count};
        w.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &t);
        w.geometry_end();
        return 1;
    }
    if (o->geometry == VORN_GEOMETRY_SPHERE) {
        w.geometry_begin("sphere");
        w.parameter("center", VORN_TYPE_VECTOR, &o->sphere_center);
        // The writer reads through an address as the type it is told, so the radius must really be
        // a float there.
        const float r = static_cast<float>(o->sphere_radius);
        w.parameter("radius", VORN_TYPE_FLOAT, &r);
        w.geometry_end();
        return 1;
    }
    // Any other kind of geometry has no statement here; the caller reports the object by name.
    return 0;
}

// Writes one object block. With definition set it carries materials, animations and transform;
// without it, just the id and the shape, as an instance source needs. Deleted objects are passed
// over, and a package takes only objects flagged as trimesh or instance.
void object_write(save_context& c, vornObject* o, bool definition, const vornMatrix* extra) {
    if (!o || (o->flags & VORN_OBJECT_DELETED)) return;
    if (c.package && !(o->flags & (VORN_OBJECT_TRIMESH | VORN_OBJECT_INSTANCE))) return;
    const std::vector<vornMaterial*> mats = materials_of(o);
    bool write = false;
    // The object is written if at least one of its materials lacks FLAG_8. The scan ends at the
    // first entry that decides, and a null entry reached before that stops a definition with a
    // message but lets a bare source through.
    for (size_t i = 0; i < mats.size(); ++i) {
        if (!mats[i]) {
            if (definition) {
                vorn_critical("Missing material (%d) in \"%s\" %s\n", static_cast<int>(i),
                              o->name ? o->name : "",
                              (o->flags & VORN_OBJECT_NURBS) ? "(nurbs geometry)" : "");
                return;
            }
            write = true;
            break;
        }
        if (!(mats[i]->flags & VORN_MATERIAL_FLAG_8)) {
            write = true;
            break;
        }
    }
    // An object with no material at all is still useful as an instance source, but is not written
    // as a definition.
    if (mats.empty()) write = !definition;
    if (!write) return;
    vornScene_api& w = *c.writer;
    w.object_begin(o->name, definition);
    if (definition && (o->flags & 0x62804000u)) w.flags(o->flags & 0x62804000u);
    w.id(o->id);
    const int own = object_geometry_write(w, o);
    // The block is already open at this point, so a failure is reported and the code runs on to
    // object_end to keep begin and end paired.
    if (own == 0) vorn_critical("Cannot save object \"%s\"\n", o->name ? o->name : "");
    if (definition) {
        for (vornMaterial* m : mats) {
            if (!m || (m->flags & VORN_MATERIAL_FLAG_8)) continue;
            w.material_use(m->name);
        }
        if (o->item)
            for (vornGroup_item* e = o->item->animations; e; e = e->next)
                if (vorn_item_is_animation_entry(e) && e->animation) vorn_output_animation(e->animation, &w);
        // An animated object is saved at its placement before animations.
        const vornMatrix& own_transform =
            o->item && o->item->animated_placement ? o->item->base_transform : o->local_transform;
        // An identity transform is left out, and so is the transform of an object whose geometry
        // could not be written.
        if (own == 1 && !own_transform.is_identity() && !(o->flags & VORN_OBJECT_BIT_20))
            w.transform(own_transform);
        if (extra && !extra->is_identity()) w.transform(*extra);
        if (o->original_material_name) w.attribute("original_material_name", o->original_material_name);
    }
    w.object_end();
}

// Writes one camera, with the name active treated apart: it is saved as last_active with the
// values of the scene's current camera. A camera already called last_active is skipped so that the
// name does not appear twice.
void camera_write(save_context& c, vornCamera* cam) {
    if (!cam || (cam->flags & VORN_CAMERA_SKIP_ON_SAVE)) return;
    cam->flags |= 0x100;
    const char* name = cam->name ? cam->name : "";
    if (std::strcmp(name, "last_active") == 0) return;
    // Working on a copy lets the values be replaced below without changing the camera in the
    // scene.
    vornCamera data = *cam;
    uint32_t flags = cam->flags;
    bool with_id = true;
    if (std::strcmp(name, "active") == 0) {
        name = "last_active";
        if (vornCamera* current = vorn_camera_get(c.scene)) data = *current;
        // Bit 0x2 is taken off, and bit 0x1 is set if some camera in the chain has both low bits.
        // Flags of 0x2 thus become 0x1 when such a camera exists, and 0 otherwise.
        flags &= ~0x2u;
        with_id = false;
        for (vornCamera* k = vorn_camera_get(c.scene); k; k = k->next)
            if ((k->flags & 3u) == 3u) {
                flags |= 0x1u;
                break;
            }
    }
    // The shaders are defined before camera_begin, so their blocks stand ahead of the camera that
    // refers to them by id.
    const int reflection = shader_output_id(c, data.environment);
    const int lens = shader_output_id(c, data.lens);
    const int pixel = shader_output_id(c, data.pixel);
    vornScene_api& w = *c.writer;
    w.camera_begin(name);
    if (data.orthographic) {
        const char* projection = "orthographic";
        w.parameter("projection", VORN_TYPE_STRING, &projection);
        float window[4];
        // Infinite or undefined window edges are written as zero, so the file holds plain numbers.
        for (int i = 0; i < 4; ++i) window[i] = std::isfinite(data.window[i]) ? data.window[i] : 0.0f;
        w.parameter("window", VORN_TYPE_FLOAT4, window);
    }
    w.parameter("position", VORN_TYPE_VECTOR, &data.position);
    w.parameter("direction", VORN_TYPE_VECTOR, &data.direction);
    w.parameter("up", VORN_TYPE_VECTOR, &data.up);
    // View angles in degrees: the half angles when given, else half the field of view.
    float a[4];
    const bool given = data.half_angles[0] != 0.0f || data.half_angles[1] != 0.0f ||
                       data.half_angles[2] != 0.0f || data.half_angles[3] != 0.0f;
    for (int i = 0; i < 4; ++i)
        a[i] = given ? static_cast<float>(data.half_angles[i] * 180.0 / M_PI) : data.fov * 0.5f;
    // Four equal half angles become a single value: a fov of 50 gives 25 four times and is written
    // as 50 again. Otherwise all four go out in the order 0, 3, 1, 2, which is not the order of
    // the array.
    if (a[0] == a[1] && a[3] == a[2] && a[0] == a[3]) {
        const float fov = 2.0f * a[0];
        w.parameter("fov", VORN_TYPE_FLOAT, &fov);
    } else {
        const float fov4[4] = {a[0], a[3], a[1], a[2]};
        w.parameter("fov4", VORN_TYPE_FLOAT4, fov4);
    }
    const int32_t f = static_cast<int32_t>(flags);
    w.parameter("flags", VORN_TYPE_INT, &f);
    if (with_id && cam->id != -1) w.id(cam->id);
    if (data.has_pivot) {
        const int32_t yes = 1;
        w.parameter("pivot", VORN_TYPE_VECTOR, &data.pivot);
        w.parameter("has_pivot", VORN_TYPE_BOOL, &yes);
    }
    if (pixel != -1) w.parameter("pixel", VORN_TYPE_SHADER_ID, &pixel);
    if (lens != -1) w.parameter("lens", VORN_TYPE_SHADER_ID, &lens);
    if (reflection != -1) w.parameter("reflection map", VORN_TYPE_SHADER_ID, &reflection);
    // As the animations are written separately below, an animated camera is stored at its base
    // placement and not where the current frame has moved it.
    w.transform(data.animated_placement ? data.base_transform : data.transform);
    // The camera saved as last_active brings its animations along only in a job save; the others
    // do so in any save.
    if (with_id || c.job)
        for (vornGroup_item* e = data.animations; e; e = e->next)
            if (vorn_item_is_animation_entry(e) && e->animation) vorn_output_animation(e->animation, &w);
    w.camera_end();
}

// Writes the tree in order, recursing into groups. It relies on materials_pass having run, since
// objects refer to their materials by name, and on the instance sources having gone out earlier.
void hierarchy_pass(save_context& c, vornGroup_item* group) {
    vornScene_api& w = *c.writer;
    // Worked out once for this group's direct contents: in a model set save with an active scene
    // set, an untransformed group passes over its instances and takes only those subgroups that
    // carry FLAG_800000.
    const bool model_set_rule = c.model_set && group->local_transform.is_identity() && c.state &&
                                c.state->options && c.state->options->active_scene_set;
    for (vornGroup_item* it = group->first_child; it; it = it->next) {
        if (c.filter && !c.filter->accept_item(it)) continue;
        switch (it->kind) {
            case VORN_ITEM_OBJECT:
                // An object without the defined mark is no item of its own; if an instance needs
                // it, save_body has already written it as a source.
                if (!(it->entry & VORN_ENTRY_DEFINED)) break;
                progress(c, it->object ? it->object->name : it->name);
                object_write(c, it->object, true, nullptr);
                break;
            case VORN_ITEM_ANIMATION:
            case VORN_ITEM_ANIMATION_7:
                progress(c, it->name);
                if (it->animation) vorn_output_animation(it->animation, &w);
                break;
            case VORN_ITEM_INSTANCE: {
                vornObject* o = it->object;
                if (!o || (o->flags & (VORN_OBJECT_GENERATED | VORN_OBJECT_DELETED)) || model_set_rule) break;
                progress(c, o->name);
                if (!o->instance_source) break;
                object_write(c, o, (it->entry & VORN_ENTRY_DEFINED) != 0, nullptr);
                break;
            }
            case VORN_ITEM_GROUP: {
                // Unlike group_entered, this also refuses a group without FLAG_20000 when
                // model_set_rule holds. In both, FLAG_800000 overrides the model set tests but not
                // invisibility or FLAG_800.
                const bool skip = !it->visible || (it->flags & VORN_GROUP_FLAG_800) ||
                                  (c.model_set && !(it->flags & VORN_GROUP_FLAG_800000) &&
                                   ((it->flags & VORN_GROUP_FLAG_20000) || model_set_rule));
                if (skip) {
                    vorn_vnote("IGNORE GROUP %s [%u]\n", it->name ? it->name : "",
                               static_cast<unsigned>(it->id));
                    break;
                }
                // A bare group writes its contents straight into the parent, without a name, id or
                // transform. The same value guards the opening and the closing, which keeps
                // group_begin and group_end paired.
                const bool bare = c.model_set && (it->flags & VORN_GROUP_FLAG_20000);
                if (!bare) {
                    w.group_begin(c.model_set && it->model_set ? it->model_set : it->name, it->visible);
                    w.id(it->id);
                    if ((it->flags & VORN_GROUP_FLAG_40000) && !(it->flags & VORN_GROUP_FLAG_20000) &&
                        !it->local_transform.is_identity()) {
                        char centre[96];
                        // At most 15 characters for each number and two commas come to 47, so the
                        // 96 bytes cannot overflow.
                        std::snprintf(centre, sizeof centre, "%.8lg,%.8lg,%.8lg", it->transform.e[12],
                                      it->transform.e[13], it->transform.e[14]);
                        w.attribute("center", centre);
                    }
                    w.flags(it->flags & ~0x2000u);
                }
                hierarchy_pass(c, it);
                if (!bare) {
                    // An animated group is saved at its placement before animations.
                    const vornMatrix& local =
                        it->animated_placement ? it->base_transform : it->local_transform;
                    // The transform follows the children, just before the block closes. It is
                    // wrapped in group_transform unless the group asks for it bare; identity is
                    // left out.
                    if (!local.is_identity()) {
                        if (!it->keeps_transform_bare) w.matrix_begin("group_transform");
                        w.transform(local);
                        if (!it->keeps_transform_bare) w.matrix_end();
                    }
                    if (!it->texture_transform.is_identity()) {
                        w.matrix_begin("group_texture_transform");
                        w.transform(it->texture_transform);
                        w.matrix_end();
                    }
                    w.group_end();
                }
                break;
            }
            case VORN_ITEM_CAMERA:
                camera_write(c, it->camera);
                break;
            // These kinds are part of the total, so they move the progress on although no
            // statement is written for them here.
            case VORN_ITEM_BINARY_CHUNK:
            case VORN_ITEM_COUNTED_3:
            case VORN_ITEM_COUNTED_5:
                progress(c, it->name);
                break;
            default:
                break;
        }
    }
}

// Collects, in tree order, the plain objects whose ids count_items noted as sources. Generated
// objects are left out, and groups that group_entered refuses are not searched.
void instance_geometry(save_context& c, vornGroup_item* group, std::vector<vornObject*>& out) {
    for (vornGroup_item* it = group->first_child; it; it = it->next) {
        if (it->kind == VORN_ITEM_GROUP) {
            if (group_entered(c, it)) instance_geometry(c, it, out);
        } else if (it->object && c.instanced.count(it->object->id) &&
                   !(it->object->flags & VORN_OBJECT_GENERATED) && it->kind == VORN_ITEM_OBJECT) {
            out.push_back(it->object);
        }
    }
}

// The shared body of all saves: count, instance sources, settings, image block, materials, then
// the tree. The order matters, because instances name their source and objects name their
// materials, and both should already be in the output. Without a hierarchy, the settings and
// materials are still written.
void save_body(save_context& c) {
    vornHierarchy* h = vorn_scene_hierarchy_get(c.scene);
    vornGroup_item* root = h ? h->root : nullptr;
    if (root) count_items(c, root);
    vornScene_api& w = *c.writer;
    // Instance sources that are not themselves written by the hierarchy pass go first.
    w.section_begin(0x10000 | ((c.flags & 0x8000) ? 0x1 : 0) | ((c.flags & 0x10000) ? 0x2 : 0));
    if (root) {
        std::vector<vornObject*> sources;
        instance_geometry(c, root, sources);
        for (vornObject* o : sources) {
            // A source that is a defined item gets its full block from hierarchy_pass, so writing
            // it here as well would put it in the file twice.
            if (o->item && (o->item->entry & VORN_ENTRY_DEFINED)) continue;
            progress(c, o->name);
            object_write(c, o, false, nullptr);
        }
    }
    w.section_end();
    w.section_begin(0x40000);
    // The state is dereferenced here, which is why both callers set it even when a ready writer is
    // handed in.
    settings_module_write(*c.state, c.scene, w, c.job, (c.flags & SAVE_NO_PATHS) != 0);
    w.section_end();
    image_block_write(*c.state, c.scene, w, c.job);
    if (!c.package) {
        w.section_begin(1);  // the node graph: no node types in this build
        w.section_end();
    }
    materials_pass(c);
    if (root) hierarchy_pass(c, root);
}

// The text ends with its own line break, so the header adds none. The time is broken down into a
// local structure instead of the library's shared one.
std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    char buffer[64] = "";
    struct tm tm_now;
    if (localtime_r(&now, &tm_now)) std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y\n", &tm_now);
    return buffer;
}

}  // namespace

// Saves through a writer the caller hands in, or opens the file at path and builds one. A
// handed-in writer is finished with end_scene but stays the caller's to delete, and path, folder
// and password are not used for output then.
bool scene_save(rt_thread_state& state, vornScene* scene, const char* path, const char* package_folder,
                const char* password, int32_t flags, vornScene_api* given, void* filter) {
    vorn_vnote("Save \"%s\"\n", path ? path : "");
    if (!scene || (!given && !path)) return false;
    save_context c;
    c.scene = scene;
    c.state = &state;
    c.flags = flags;
    c.job = (flags & SAVE_JOB) != 0;
    c.model_set = (flags & SAVE_MODEL_SET) != 0;
    c.by_name = (flags & SAVE_OLD_FORM) != 0;
    c.package = (flags & SAVE_PACKAGE) != 0;
    c.filter = static_cast<item_filter*>(filter);
    if (given) {
        c.writer = given;
        given->compatibility_level((flags & SAVE_OLD_FORM) ? 6 : -1);
        save_body(c);
        given->end_scene();
        return true;
    }
    rt_stream_file file;
    if (!file.open(path)) {
        vorn_critical("Cannot open \"%s\"\n", path);
        return false;
    }
    vornScene_api* writer = nullptr;
    // Binary is the default, and a package is binary whatever else is asked: with SAVE_PACKAGE and
    // SAVE_TEXT both set, the text flag has no effect.
    const bool binary = (flags & SAVE_PACKAGE) || !(flags & SAVE_TEXT);
    if (binary) {
        vornMzb_opt o;
        o.package_folder = package_folder;
        o.kind = 2;
        o.major = static_cast<uint16_t>(state.major_version());
        o.minor = static_cast<uint16_t>(state.minor_version());
        // Either of the two bits in 0x30000 switches the option on.
        o.option27 = (flags & 0x30000) ? 1 : 0;
        o.clock_value = clock_value();
        o.password = password;
        o.time_stamp = scene->options.time_stamp;
        writer = vorn_scene_api_mzb(file.get(), &o, scene);
        if (writer && c.package) writer->writer_options(0x800000);
    } else {
        writer = vorn_scene_api_file2(file.get(), true, scene);
        if (writer) {
            // This line tells the two text forms apart, so it goes out ahead of everything else.
            writer->text((flags & SAVE_OLD_FORM) ? "//---tarvell:mzl:8---\n" : "//---tarvell:mzl:012---\n");
            char line[256];
            std::snprintf(line, sizeof line, "// Vantor Scene File - %s\n", state.application_name);
            writer->text(line);
            writer->text(("// Created " + local_time_text()).c_str());
            writer->writer_options(26);
        }
    }
    if (!writer) {
        vorn_critical("Cannot open \"%s\"\n", path);
        return false;
    }
    c.writer = writer;
    writer->compatibility_level((flags & SAVE_OLD_FORM) ? 6 : -1);
    save_body(c);
    writer->end_scene();
    int code = 0;
    // The error has to be fetched while the writer still exists.
    const bool writer_failed = writer->error_get(&code) && code != 0;
    // The writer works on the file's stream, so it is destroyed before commit finishes that file.
    delete writer;
    // The writer's failure, or the file's (told already with its reason, "No space left on
    // device" for a full disk), keeps the older file.
    if (writer_failed || !file.commit()) {
        vorn_critical("Failed saving file \"%s\"\n", path);
        return false;
    }
    return true;
}

// Writes the scene as a binary job file and then passes its path on, to the external renderer or
// to the queue. No save flags or filter are set, so the passes run with their defaults apart from
// job. The ray argument is not used.
bool scene_write_temporary(rt_thread_state& state, vornScene* scene, vornRay*, const char* path,
                           bool external) {
    if (!scene || !path) return false;
    {
        // The file object lives in this inner block so that it is committed and gone before
        // another process is told to read the path.
        rt_stream_file file;
        if (!file.open(path)) {
            vorn_critical("Cannot open temporary file \"%s\"\n", path);
            return false;
        }
        vornMzb_opt o;
        o.kind = 2;
        o.major = static_cast<uint16_t>(state.major_version());
        o.minor = static_cast<uint16_t>(state.minor_version());
        vornScene_api* writer = vorn_scene_api_mzb(file.get(), &o, scene);
        if (!writer) {
            vorn_critical("Cannot open temporary file \"%s\"\n", path);
            return false;
        }
        char line[256];
        std::snprintf(line, sizeof line, "// Vantor Scene File - %s\n\n", state.application_name);
        writer->text(line);
        writer->compatibility_level(-1);
        save_context c;
        c.scene = scene;
        c.writer = writer;
        c.state = &state;
        c.job = true;
        save_body(c);
        writer->end_scene();
        int code = 0;
        const bool failed = writer->error_get(&code) && code != 0;
        delete writer;
        if (failed || !file.commit()) {
            vorn_critical("Failure writing rendering file \"%s\"\n", path);
            return false;
        }
    }
    // Here true means that the file was written and the renderer was asked to start, not that the
    // image is finished.
    if (external) {
        rt_external::external_render_start(path, false, state.external_program);
        return true;
    }
    return render_queue_add(state.render_queue_folder.c_str(), path);
}

bool render_queue_add(const char* queue_folder, const char* path) {
    // Each entry is one line of the queue, so a line break within the name would cut it into two
    // lines.
    if (!path || std::strpbrk(path, "\r\n")) {
        vorn_critical("Invalid rendering file name \"%s\"\n", path ? path : "");
        return false;
    }
    // A missing or empty folder leaves the bare file name, which resolves against the working
    // directory. A longer folder name is cut at 2000 characters.
    std::string queue = queue_folder && *queue_folder ? std::string(queue_folder).substr(0, 2000) + "/" : "";
    queue += "q.ext";
    // The queue is written whole through the one writer, its old lines and the new one: a full
    // disk keeps the old queue and leaves no half line in it, and a device, a pipe or a link of
    // that name is written as every file of the core is (the writer has said why it failed).
    vorn::out::atomicFile file;
    if (!file.create(queue)) {
        vorn_critical("Cannot not open \"%s\"\n", queue.c_str());
        return false;
    }
    std::string lines;
    // When the target is written in place there is no old text to carry over, and just the new
    // line is sent.
    if (!file.in_place()) {
        if (FILE* old = std::fopen(queue.c_str(), "rb")) {
            char chunk[4096];
            size_t n = 0;
            while ((n = std::fread(chunk, 1, sizeof chunk, old)) > 0) lines.append(chunk, n);
            const bool read = !std::ferror(old);
            std::fclose(old);
            if (!read) {
                file.fail("reading the queue", std::strerror(errno));
                file.commit();
                return false;
            }
        }
        // A last line without its line break is closed first; otherwise the old entry a and the
        // new entry b would run together as name: aname: b.
        if (!lines.empty() && lines.back() != '\n') lines += '\n';
    }
    lines += std::string("name: ") + path + "\n";
    // If the append fails, commit is not called, and the answer is true only when both succeed.
    return file.append(lines.data(), lines.size()) && file.commit();
}

}  // namespace rt_save
