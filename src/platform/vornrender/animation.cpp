// Animations of a scene: the registry of types, the instances the statements build and their
// attachment to items, the evaluation that places items and cameras at a time, and the scene
// statements of an animation.
//
// Transforms below are written in column-vector order through column_product (the right factor
// acts first); vornMatrix's own operator* reads the other way round.

#include "vorn/animation.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "scene_impl.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene_api.h"
#include "vorn/transform.h"

using vorn::core::AnimationNode;

// ---- the base class -------------------------------------------------------------------------

vornAnimation::vornAnimation(const char* n) : name(n) {}
// The instance is made by an installer inside raw memory, so this destructor has to be run by
// hand, as ~AnimationNode does, and never through delete.
vornAnimation::~vornAnimation() = default;
bool vornAnimation::exit(vornScene&) {
    return true;
}
// The default result is false, which evaluate_entry turns into "no usable transform": the item
// keeps the placement it had before this animation.
bool vornAnimation::evaluate(vornScene*, vornAnimation_parameters*, const void*) {
    return false;
}
int vornAnimation::info(vornScene&, vornAnimation_info, void*) {
    return 0;
}
// The kind decides how compose_counted folds the result in. Kind 0 counts as a translation, or as
// a world-space move when the flag asks for it; other kinds join the rotation part. Kind 5 also
// drives the fade of the item it sits on.
int vornAnimation::kind() const {
    return 0;
}
const vornInstaller* vornAnimation::installer() const {
    return nullptr;
}
// -1 means that no other item is named. place_objects relies on this: a different value from one
// participating animation makes it delay the writing of results, so an animation that reads
// another item has to report it here.
int vornAnimation::get_target_group_item_id() const {
    return -1;
}
void vornAnimation::set_target_group_item_id(int) {}
bool vornAnimation::is_target_pivot() const {
    return true;
}
void vornAnimation::reverse() {}
const char* vornAnimation::get_node_parameter() const {
    return nullptr;
}
// init_state is 0 before an attempt, 1 after success and 2 after failure. A failed animation stays
// at 2 and is left out of evaluation until something puts the state back to 0, such as
// vorn_animation_parameter_set or the modified mark that entry_counts reads.
bool vornAnimation::init(vornScene& scene) {
    const bool ok = init_impl(scene);
    init_state = ok ? 1 : 2;
    return ok;
}
bool vornAnimation::init_impl(vornScene&) {
    return true;
}

namespace vorn::core {

// The order matters: the instance lives inside block, so it is destroyed before the memory goes.
// animation is still null when construction was given up, and then just the block is released.
AnimationNode::~AnimationNode() {
    if (animation) animation->~vornAnimation();
    for (auto& s : slots) vorn_free(s.owned_string);
    vorn_free_aligned(block);
}

int AnimationNode::find(const char* n) const {
    if (!n) return -1;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == n) return static_cast<int>(i);
    return -1;
}

}  // namespace vorn::core

namespace {

// Bounds the recursion both up the parents and down the children, so a very deep or cyclic
// hierarchy cannot exhaust the stack. The tests use "greater than", so depths 0 to 256 are still
// handled.
constexpr int kMaxChainDepth = 256;

// Offset of an int parameter of the animation's table; -1 when there is none.
int16_t int_parameter_offset(const vornAnimation* a, const char* name) {
    const vornInstaller* installer = a->installer();
    if (!installer) return -1;
    const int index = vorn_parameter_find(installer, name);
    int type = 0, offset = -1, size = 0;
    if (index < 0 || !vorn_parameter_data(installer, index, nullptr, &type, &offset, &size)) return -1;
    // The parameter must be an int that starts behind the base class and ends inside the instance,
    // since callers read and write through the offset directly. The last limit keeps the value
    // within int16_t, the type the offset is cached in.
    if (type != VORN_TYPE_INT || offset < static_cast<int>(sizeof(vornAnimation)) ||
        static_cast<size_t>(offset + size) > installer->instance_size() || offset > 32767)
        return -1;
    return static_cast<int16_t>(offset);
}

int32_t* int_at(vornAnimation* a, int16_t offset) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(a) + offset);
}

// The evaluation state (0 idle, 1 busy, 2 done) in the "_pad" parameter, or in a byte of the
// base when the table has none.
int evaluation_state(vornAnimation* a) {
    // In the cache, 0 means "not looked up yet", -1 "no such parameter" and a positive number the
    // offset. A real offset can never be 0 because int_parameter_offset refuses anything inside
    // the base class.
    if (a->state_offset == 0) a->state_offset = int_parameter_offset(a, "_pad");
    return a->state_offset > 0 ? *int_at(a, a->state_offset) : a->reserved[0];
}
void set_evaluation_state(vornAnimation* a, int state) {
    if (a->state_offset == 0) a->state_offset = int_parameter_offset(a, "_pad");
    if (a->state_offset > 0)
        *int_at(a, a->state_offset) = state;
    else
        a->reserved[0] = static_cast<uint8_t>(state);
}

bool finite(const vornMatrix& m) {
    for (double v : m.e)
        if (!std::isfinite(v)) return false;
    return true;
}

// A singular matrix, for example one with a zero scale, yields the identity. The callers then
// store the world placement unchanged as the local one instead of filling it with infinities.
vornMatrix inverse(vornMatrix m) {
    if (!m.invert()) m.make_identity();
    return m;
}

vornScene* scene_of(const vornGroup_item* item) {
    for (; item; item = item->parent)
        if (item->scene) return item->scene;
    return nullptr;
}

// Appends entry to the item's animation list.
void attach(vornGroup_item* item, vornGroup_item* entry) {
    // link points at the pointer to be changed, so an empty list and a filled one are the same
    // case: the walk below ends on the null that becomes the new entry. Appending at the end
    // matters, because list order is the order of evaluation.
    vornGroup_item** link = nullptr;
    switch (item->kind) {
        case VORN_ITEM_OBJECT:
        case VORN_ITEM_INSTANCE:
            link = &item->animations;
            break;
        case VORN_ITEM_GROUP:
            link = &item->first_child;
            // A group keeps animation entries among its ordinary children. place_groups and
            // world_at look for them only when this flag is set, so an entry linked in without it
            // would have no effect.
            item->flags |= VORN_GROUP_ANIMATED;
            break;
        case VORN_ITEM_CAMERA:
            if (item->camera) link = &item->camera->animations;
            break;
        default:
            break;
    }
    if (!link) {
        vorn_warning("Animation \"%s\" cannot be attached to item %d of kind %d\n",
                     entry->name ? entry->name : "", item->id, item->kind);
        return;
    }
    while (*link) link = &(*link)->next;
    *link = entry;
    entry->parent = item;
    entry->next = nullptr;
    // apply_side_results writes the fade to this item. It stays unset when the animation was
    // refused above.
    entry->animation->attached = item;
}

// Tells whether entries exist, not whether they take part: muted or failed ones count here too and
// are sorted out later by entry_counts.
bool has_entries(const vornGroup_item* item) {
    for (const vornGroup_item* e = vorn_item_animation_list(item); e; e = e->next)
        if (vorn_item_is_animation_entry(e) && e->animation) return true;
    return false;
}

}  // namespace

// The result points into the instance, so a caller can change the flags in place. It is null when
// the type has no int parameter called "flags", and vorn_animation_flags then reads as 0.
int32_t* vorn_animation_flags_slot(vornAnimation* a) {
    if (!a) return nullptr;
    if (a->flags_offset == 0) a->flags_offset = int_parameter_offset(a, "flags");
    return a->flags_offset > 0 ? int_at(a, a->flags_offset) : nullptr;
}

int32_t vorn_animation_flags(const vornAnimation* a) {
    // The cast is needed because the first lookup stores the offset in the animation, even though
    // the flags themselves are only read.
    const int32_t* slot = vorn_animation_flags_slot(const_cast<vornAnimation*>(a));
    return slot ? *slot : 0;
}

// ---- registry and instances -----------------------------------------------------------------

bool vorn_register_animation(vornScene* scene, const char* name, const vornInstaller* installer) {
    if (!scene || !scene->impl || !name || !*name || !installer) return false;
    // Registering a name again replaces its installer for later lookups, while instances already
    // built keep the one in their node. Only the pointer is stored, so the installer has to
    // outlive its use by the scene.
    scene->impl->animation_installers[name] = installer;
    return true;
}

const vornInstaller* vorn_find_animation_installer(vornScene* scene, const char* name) {
    if (!scene || !scene->impl || !name) return nullptr;
    auto it = scene->impl->animation_installers.find(name);
    return it == scene->impl->animation_installers.end() ? nullptr : it->second;
}

const char* vorn_animation_type_name(vornScene* scene, const vornAnimation* animation) {
    if (!animation) return "";
    // Without a scene, the animation's own entry is tried first, because vorn_animation_new stores
    // the scene directly on it; otherwise the search climbs from the item it is attached to.
    if (!scene) scene = scene_of(animation->target ? animation->target : animation->attached);
    if (!scene || !scene->impl) return "";
    auto node = scene->impl->animation_nodes.find(animation);
    if (node != scene->impl->animation_nodes.end()) return node->second->type.c_str();
    const vornInstaller* installer = animation->installer();
    // Reached when the scene has no node for the animation. If one installer is registered under
    // several names, the first in the map's order is returned. The text belongs to the registry,
    // so it is valid as long as that entry is.
    for (const auto& [name, known] : scene->impl->animation_installers)
        if (known == installer) return name.c_str();
    return "";
}

vornAnimation* vorn_animation_new(vornScene* scene, const char* type, const char* name,
                                  vornGroup_item* attach_to) {
    if (!scene || !scene->impl) return nullptr;
    const vornInstaller* installer = vorn_find_animation_installer(scene, type);
    if (!installer) {
        vorn_warning("Unknown animation type \"%s\"\n", type ? type : "");
        return nullptr;
    }
    const size_t size = installer->instance_size();
    if (size < sizeof(vornAnimation)) {
        vorn_error("Animation type \"%s\" has no instance\n", type);
        return nullptr;
    }
    // The node owns everything made from here on, so an early return releases it through
    // ~AnimationNode. Ownership passes to the scene only at the end.
    auto node = std::make_unique<AnimationNode>();
    node->type = type;
    node->name = name ? name : "";
    node->installer = installer;
    node->block = vorn_malloc_aligned(size, 16);
    if (!node->block) {
        vorn_error("Out of memory for animation \"%s\"\n", type);
        return nullptr;
    }
    std::memset(node->block, 0, size);
    void* made = installer->construct(scene, node->block);
    // The instance has to begin exactly at the block, because parameter offsets are counted from
    // it and the node frees the block separately. node->animation is not set yet, so on this path
    // no destructor is run on a doubtful object.
    if (made != node->block) {
        vorn_error("Installer of animation \"%s\" did not construct its instance\n", type);
        return nullptr;
    }
    vornAnimation* a = static_cast<vornAnimation*>(made);
    node->animation = a;
    // The animation and its entry both borrow the text of node->name. The node sits on the heap
    // and does not move when its unique_ptr does, so the pointer holds as long as node->name is
    // not changed.
    a->name = node->name.c_str();

    const vornParameter_info* table = installer->parameter_info();
    const int base = installer->parameter_offset();
    for (int i = 0; table && table[i].type != VORN_TYPE_NONE; ++i) {
        vorn::core::ParameterSlot slot;
        slot.name = table[i].name ? table[i].name : "";
        slot.description = table[i].description ? table[i].description : "";
        slot.type = table[i].type;
        slot.size = vorn_type_size(table[i].type);
        slot.offset = vorn_parameter_storage_offset(table, i, base);
        // A slot must lie wholly between the end of the base class and the end of the instance.
        // With an instance of 128 bytes, an 8-byte parameter at offset 124 would end at 132 and is
        // refused.
        if (slot.size <= 0 || slot.offset < static_cast<int>(sizeof(vornAnimation)) ||
            static_cast<size_t>(slot.offset + slot.size) > size) {
            vorn_error("Parameter \"%s\" of animation \"%s\" lies outside its instance\n", slot.name.c_str(),
                       type);
            // The slot is kept although it is unusable, so slot indices still match the table.
            // vorn_animation_parameter_set finds it by name and returns false on the negative
            // offset.
            slot.offset = -1;
        }
        node->slots.push_back(std::move(slot));
    }

    node->entry = std::make_unique<vornGroup_item>();
    vornGroup_item* entry = node->entry.get();
    entry->kind = VORN_ITEM_ANIMATION;
    entry->animation = a;
    entry->name = node->name.c_str();
    entry->scene = scene;
    a->target = entry;
    // Without an item to attach to, the animation is still owned by the scene and has its entry in
    // target. animate_shaders reaches such animations through that entry.
    if (attach_to) attach(attach_to, entry);
    // The map takes the raw pointer before the next line moves the node away; in the other order,
    // node.get() would be null.
    scene->impl->animation_nodes[a] = node.get();
    scene->impl->animations.push_back(std::move(node));
    return a;
}

bool vorn_animation_parameter_set(vornScene* scene, vornAnimation* animation, const char* name, int type,
                                  const void* value) {
    if (!scene || !scene->impl || !animation || !value) return false;
    // The lookup by address proves that the animation belongs to this scene before anything is
    // written into its memory. An animation of another scene is refused without a message.
    auto it = scene->impl->animation_nodes.find(animation);
    if (it == scene->impl->animation_nodes.end()) return false;
    AnimationNode& node = *it->second;
    const int index = node.find(name);
    if (index < 0) {
        vorn_warning("Unknown parameter \"%s\" of animation \"%s\"\n", name ? name : "", node.type.c_str());
        return false;
    }
    vorn::core::ParameterSlot& slot = node.slots[static_cast<size_t>(index)];
    if (slot.offset < 0) return false;
    char* dst = reinterpret_cast<char*>(animation) + slot.offset;
    bool ok = false;
    // Shader types are refused on either side, an array needs an array slot and a plain value a
    // plain slot. Whether two types within one of those groups convert is left to the store
    // functions.
    if (vorn_type_is_shader(type) || vorn_type_is_shader(slot.type))
        ok = false;
    else if (type & VORN_TYPE_ARRAY)
        ok = (slot.type & VORN_TYPE_ARRAY) && vorn::core::store_array_value(slot, dst, type, value);
    else if (!(slot.type & VORN_TYPE_ARRAY))
        ok = vorn::core::store_plain_value(slot, dst, type, value);
    if (!ok) {
        vorn_warning("Parameter \"%s\" of animation \"%s\" is of type %d, not %d\n", slot.name.c_str(),
                     node.type.c_str(), slot.type, type);
        return false;
    }
    // What init derived from the old value is out of date, so the next evaluation initialises the
    // animation again. This also gives one that failed before another chance.
    animation->init_state = 0;
    return true;
}

// ---- lists ----------------------------------------------------------------------------------

bool vorn_item_is_animation_entry(const vornGroup_item* item) {
    return item && (item->kind == VORN_ITEM_ANIMATION || item->kind == VORN_ITEM_ANIMATION_7);
}

vornGroup_item* vorn_item_animation_list(const vornGroup_item* item) {
    if (!item) return nullptr;
    switch (item->kind) {
        case VORN_ITEM_OBJECT:
        case VORN_ITEM_INSTANCE:
            return item->animations;
        case VORN_ITEM_GROUP:
            // For a group this is the whole list of children, objects and groups included, so
            // callers have to filter it with vorn_item_is_animation_entry.
            return item->first_child;
        case VORN_ITEM_CAMERA:
            return item->camera ? item->camera->animations : nullptr;
        default:
            return nullptr;
    }
}

// ---- item queries ---------------------------------------------------------------------------

vornMatrix vornGroup_item::get_transform() const {
    if ((kind == VORN_ITEM_OBJECT || kind == VORN_ITEM_INSTANCE) && object) return object->transform;
    if (kind == VORN_ITEM_CAMERA && camera) return camera->transform;
    return transform;
}

namespace {

void grow_world_box(const vornGroup_item* item, vornVector& lo, vornVector& hi, bool& any, int depth) {
    if (!item || depth > kMaxChainDepth) return;
    if (item->object) {
        // Hidden and deleted objects add nothing, so a group holding only such objects has no box
        // and get_center falls back to its origin.
        if (item->object->flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED)) return;
        double mn[3], mx[3];
        if (!item->object->bounds(mn, mx)) return;
        for (int k = 0; k < 3; ++k) {
            // lo and hi hold nothing useful until any is true, so the first box is copied and
            // later ones widen it: boxes from 0 to 1 and from 3 to 5 give 0 to 5.
            lo[k] = any ? std::fmin(lo[k], mn[k]) : mn[k];
            hi[k] = any ? std::fmax(hi[k], mx[k]) : mx[k];
        }
        any = true;
        return;
    }
    if (item->kind != VORN_ITEM_GROUP) return;
    for (const vornGroup_item* c = item->first_child; c; c = c->next)
        grow_world_box(c, lo, hi, any, depth + 1);
}

}  // namespace

vornVector vornGroup_item::get_center() const {
    vornVector lo, hi;
    bool any = false;
    grow_world_box(this, lo, hi, any, 0);
    // The centre is that of the joint box, not an average over the objects, so one far object
    // shifts it strongly. An item without a box uses the place where its own origin lands.
    if (any) return (lo + hi) * 0.5;
    vornVector origin;
    get_transform().transform_pos(vornVector(0.0, 0.0, 0.0), origin);
    return origin;
}

vornVector vornGroup_item::get_pivot_point(int mode) const {
    if (mode != 0) return get_center();
    vornVector origin;
    get_transform().transform_pos(vornVector(0.0, 0.0, 0.0), origin);
    return origin;
}

namespace vorn::core {

// The world boxes of the groups below item (kept on the groups); false when it has none.
bool update_world_bounds(vornGroup_item* item, vornVector& lo, vornVector& hi, int depth) {
    // lo and hi are written only when the result is true, so a caller must not read them after
    // false. Animation entries among the children return false at the kind test and are passed
    // over.
    if (!item || depth > kMaxChainDepth) return false;
    if (item->object) {
        bool any = false;
        grow_world_box(item, lo, hi, any, depth);
        return any;
    }
    if (item->kind != VORN_ITEM_GROUP) return false;
    bool any = false;
    for (vornGroup_item* c = item->first_child; c; c = c->next) {
        vornVector clo, chi;
        if (!update_world_bounds(c, clo, chi, depth + 1)) continue;
        for (int k = 0; k < 3; ++k) {
            lo[k] = any ? std::fmin(lo[k], clo[k]) : clo[k];
            hi[k] = any ? std::fmax(hi[k], chi[k]) : chi[k];
        }
        any = true;
    }
    // Written in both cases, so that a group which has lost its last visible object does not go on
    // offering the box of an earlier call.
    item->has_world_bounds = any;
    if (any) {
        item->world_min = lo;
        item->world_max = hi;
    }
    return any;
}

}  // namespace vorn::core

// ---- composition ----------------------------------------------------------------------------

namespace {

struct Evaluation {
    // One Evaluation covers a single pass over the scene, or a single query for an item. Worker
    // threads build their own copy, so nothing in it needs a lock.
    vornScene* scene = nullptr;
    float time = 0.0f;
    bool chained = false;
    bool deep_warned = false;
    // Worker threads keep the animations they are evaluating here (the "_pad" state is then
    // left alone: another thread may be evaluating the same animation for a pivot chain).
    bool parallel = false;
    std::vector<const vornAnimation*> busy;
    // The camera switch of this evaluation: the time of the last switch (-1 none) and the
    // result bits the animations set, handed from one animation to the next.
    float switch_time = -1.0f;
    uint32_t result_flags = 0;
};

bool is_busy(Evaluation& ev, vornAnimation* a) {
    // The serial state lives in the animation itself rather than in ev. A nested query, which
    // starts a new Evaluation through vorn_animation_item_transform, therefore still sees that the
    // animation is in progress.
    if (!ev.parallel) return evaluation_state(a) == 1;
    for (const vornAnimation* b : ev.busy)
        if (b == a) return true;
    return false;
}

// Whether the entry takes part: an enabled entry whose animation is not muted and initialises.
bool entry_counts(Evaluation& ev, vornGroup_item* e) {
    // More than a test: it also clears the modified mark and runs init when needed. place_groups
    // calls it for that effect alone.
    if (!vorn_item_is_animation_entry(e) || !e->enabled || !e->animation) return false;
    vornAnimation* a = e->animation;
    if (vorn_animation_flags(a) & VORN_ANIMATION_MUTED) return false;
    if (a->modified) {
        a->modified = 0;
        a->init_state = 0;
    }
    if (a->init_state == 0) a->init(*ev.scene);
    return a->init_state == 1;
}

// What an animation gives besides a transform: the fade of the item it sits on, and the progress
// and source of a deformation to the item it names. (Deformations of several threads may name one
// item.)
std::mutex g_deform_lock;

void apply_side_results(Evaluation& ev, vornAnimation* a, bool ok, const vornAnimation_parameters& p) {
    // The fade is settled before the early return below, so a fade animation that fails puts its
    // item back to 1 instead of leaving the value of an earlier time.
    if (a->kind() == 5 && a->attached) a->attached->fade = ok ? p.fade : 1.0f;
    if (!ok || std::isnan(p.deform_progress)) return;
    if (vornGroup_item* target = vorn_group_item_from_id(ev.scene, a->get_target_group_item_id())) {
        std::lock_guard<std::mutex> lock(g_deform_lock);
        target->deform_progress = p.deform_progress;
        target->deform_source = p.deform_source;
    }
}

// Evaluates one animation with the input transform; false when it changed nothing usable. The
// record as the animation left it goes to `record` when asked.
bool evaluate_entry(Evaluation& ev, vornAnimation* a, const vornMatrix& input, vornMatrix& out,
                    vornAnimation_parameters* record = nullptr) {
    vornAnimation_parameters p;
    p.transform = input;
    p.time = ev.time;
    p.switch_time = ev.switch_time;
    p.result_flags = ev.result_flags;
    // Values no animation wrote stay not-a-number.
    p.deform_progress = p.node_value = p.node_color[0] = std::nanf("");
    bool ok;
    if (ev.parallel) {
        // busy works as a stack: an animation is on it exactly while its evaluate runs, and
        // is_busy searches it when a pivot chain leads back here.
        ev.busy.push_back(a);
        ok = a->evaluate(ev.scene, &p, nullptr);
        ev.busy.pop_back();
    } else {
        // 1 marks the animation as running so that a cycle can be noticed. The 2 written
        // afterwards does not block anything, so the same animation can be evaluated again, for
        // instance at another time.
        set_evaluation_state(a, 1);
        ok = a->evaluate(ev.scene, &p, nullptr);
        set_evaluation_state(a, 2);
    }
    // The switch time is replaced by what the animation left, whereas the result bits are
    // collected, so a later animation cannot clear a bit set by an earlier one.
    ev.switch_time = p.switch_time;
    ev.result_flags |= p.result_flags;
    apply_side_results(ev, a, ok, p);
    if (record) *record = p;
    // Side results and the record were delivered above even when the transform is unusable. out is
    // left untouched on false, and compose_counted depends on that for its own fallback.
    if (!ok || !finite(p.transform)) return false;
    out = p.transform;
    return true;
}

// The animations of an item's list that take part, in list order (a few inline, more beside).
struct Counted {
    // Up to four animations are held without allocating. The fifth, at index 4, goes to more[0],
    // which is the subtraction that at() makes.
    static constexpr int kInline = 4;
    vornAnimation* inline_list[kInline] = {};
    int count = 0;
    std::vector<vornAnimation*> more;
    void add(vornAnimation* a) {
        if (count < kInline)
            inline_list[count] = a;
        else
            more.push_back(a);
        ++count;
    }
    vornAnimation* at(int k) const {
        return k < kInline ? inline_list[k] : more[static_cast<size_t>(k - kInline)];
    }
};

void count_entries(Evaluation& ev, const vornGroup_item* item, Counted& counted) {
    // The whole list is filtered before anything is evaluated, so init has run for all its entries
    // before the first evaluate is called.
    for (vornGroup_item* e = vorn_item_animation_list(item); e; e = e->next)
        if (entry_counts(ev, e)) counted.add(e->animation);
}

// The transform of an item whose transform is p after the animations of its list that take
// part (up to asking's own), and the world-space moves that apply after it.
void compose_counted(Evaluation& ev, const Counted& list, const vornMatrix& p, const vornAnimation* asking,
                     vornMatrix& out, vornMatrix& world) {
    world.make_identity();
    // An animation that replaces the transform decides alone.
    for (int k = 0; k < list.count; ++k) {
        // The first replacing animation in list order wins; the other animations give no
        // transform, and world stays the identity.
        vornAnimation* a = list.at(k);
        const int32_t flags = vorn_animation_flags(a);
        if (!(flags & VORN_ANIMATION_REPLACES)) continue;
        vornMatrix r = p;
        // With this flag the animation is not evaluated here at all, and even the item's own
        // placement is dropped.
        if (flags & VORN_ANIMATION_IDENTITY)
            r.make_identity();
        else if (!evaluate_entry(ev, a, p, r))
            r = p;
        // Fade animations must still run although their transform is ignored, because
        // evaluate_entry is what passes the fade on to the item.
        for (int f = 0; f < list.count; ++f) {
            vornMatrix ignored;
            if (list.at(f)->kind() == 5) evaluate_entry(ev, list.at(f), p, ignored);
        }
        out = r;
        return;
    }
    // Unchained, the animations all start from p, and translations and rotations are gathered
    // apart, so their order in the list does not mix the two. Chained, each one receives the
    // result of those before it and is applied in that frame.
    vornMatrix translation, rotation, current = p;
    for (int k = 0; k < list.count; ++k) {
        vornAnimation* a = list.at(k);
        // An animation asking for its own item's placement gets the state just before itself.
        // Including it would make its input depend on its output.
        if (asking && a == asking) break;
        if (is_busy(ev, a)) break;  // already being evaluated: a cycle ends here
        vornMatrix r;
        if (!evaluate_entry(ev, a, ev.chained ? current : p, r)) continue;
        const int kind = a->kind();
        // World moves are kept out of current and of the translation part. The caller applies them
        // last, so neither the item's rotation nor its scale affects them.
        if (kind == 0 && (vorn_animation_flags(a) & VORN_ANIMATION_WORLD_SPACE))
            world = column_product(r, world);
        else if (ev.chained)
            current = column_product(current, r);
        else if (kind != 0)
            rotation = column_product(r, rotation);
        else
            translation = column_product(r, translation);
    }
    if (!ev.chained) {
        // Translations are in world units along the item's axes.
        const double scale = p.largest_scale_factor();
        if (scale > 0.0) translation.scale_translation(1.0 / scale);
        current = column_product(p, column_product(translation, rotation));
    }
    out = current;
}

void compose(Evaluation& ev, vornGroup_item* item, const vornMatrix& p, const vornAnimation* asking,
             vornMatrix& out, vornMatrix& world) {
    Counted list;
    count_entries(ev, item, list);
    compose_counted(ev, list, p, asking, out, world);
}

// The item's local placement before animations.
const vornMatrix& base_local(const vornGroup_item* item) {
    // Once animated, local_transform holds the last result. Starting from it would add the
    // animation again at every evaluation, so the remembered base is used.
    if (item->animated_placement) return item->base_transform;
    if ((item->kind == VORN_ITEM_OBJECT || item->kind == VORN_ITEM_INSTANCE) && item->object)
        return item->object->local_transform;
    return item->local_transform;
}

bool is_object_item(const vornGroup_item* item) {
    return (item->kind == VORN_ITEM_OBJECT || item->kind == VORN_ITEM_INSTANCE) && item->object;
}

// Builds the placement from the bases up through the parents, not from the stored transforms,
// which belong to the time of the last full evaluation. No placement is written, so it can be
// asked for any time.
vornMatrix world_at(Evaluation& ev, vornGroup_item* item, const vornAnimation* asking, int depth) {
    if (!item) return vornMatrix();
    if (depth > kMaxChainDepth) {
        if (!ev.deep_warned)
            vorn_warning("Animated item %d lies more than %d items deep; its placement is taken as it is\n",
                         item->id, kMaxChainDepth);
        ev.deep_warned = true;
        return item->get_transform();
    }
    // A camera answers with its unanimated transform; its parents and its own animations play no
    // part here.
    if (item->kind == VORN_ITEM_CAMERA && item->camera)
        return item->camera->animated_placement ? item->camera->base_transform : item->camera->transform;
    const vornMatrix parent = item->parent ? world_at(ev, item->parent, asking, depth + 1) : vornMatrix();
    vornMatrix w;
    bool animated = false;
    if (is_object_item(item)) {
        // An object has two local matrices, one on the item and one on the object. Only the
        // object's is animated, and prepare_object multiplies them in the same order.
        w = column_product(column_product(parent, item->local_transform), base_local(item));
        animated = item->enabled;
    } else if (item->kind == VORN_ITEM_GROUP) {
        w = column_product(parent, base_local(item));
        animated = (item->flags & VORN_GROUP_ANIMATED) != 0;
    } else {
        // Items that are neither objects nor groups, such as animation entries, stand where their
        // parent stands.
        return parent;
    }
    if (animated && has_entries(item)) {
        vornMatrix moved, world;
        compose(ev, item, w, asking, moved, world);
        // moved already contains w, so the world-space moves are multiplied on from the left and
        // act last.
        w = column_product(world, moved);
    }
    return w;
}

// An object of the hierarchy with its group, its state in this evaluation and its placement
// after its animations.
enum : uint8_t { OBJECT_STILL = 0, OBJECT_ANIMATED = 1, OBJECT_RESTORED = 2 };
struct ObjectSlot {
    vornGroup_item* group = nullptr;
    vornGroup_item* item = nullptr;
    uint8_t state = OBJECT_STILL;
    bool ok = false;
    vornMatrix placed;
    Counted animations;  // those that take part, gathered by the first step
};

// The object at its base placement (or at the one changed from outside), its own animations
// initialised. Touches nothing but the object's item, object and entries.
void prepare_object(Evaluation& ev, ObjectSlot& slot) {
    vornGroup_item* item = slot.item;
    vornMatrix& placement = item->object->local_transform;
    // The animation left the placement equal to animation_transform. If it differs now, someone
    // has moved the object in the meantime, and that move becomes the new base instead of being
    // overwritten below.
    if (item->animated_placement && !(placement == item->animation_transform))
        item->base_transform = placement;
    bool animated = false;
    slot.animations.count = 0;
    slot.animations.more.clear();
    if (item->enabled)
        for (vornGroup_item* e = item->animations; e; e = e->next)
            if (vorn_item_is_animation_entry(e) && e->animation) {
                // Set for any entry on an enabled item, even a muted one, so muting does not end
                // the bookkeeping of the base. With nothing taking part, the composition simply
                // yields the base placement.
                animated = true;
                if (entry_counts(ev, e)) slot.animations.add(e->animation);
            }
    slot.state = animated ? OBJECT_ANIMATED : OBJECT_STILL;
    if (item->animated_placement) {
        placement = item->base_transform;
        if (!animated) {
            item->animated_placement = false;
            // The last animation is gone or the item was disabled, so the object has jumped back
            // to its base. The state lets place_objects report a change although nothing is
            // composed.
            slot.state = OBJECT_RESTORED;
        }
    } else if (animated) {
        // First evaluation with an animation: the present placement is saved as the base. Both
        // copies are equal, so the test at the top sees no outside change if no result gets
        // written.
        item->base_transform = placement;
        item->animation_transform = placement;
        item->animated_placement = true;
    }
    item->transform = column_product(slot.group->transform, item->local_transform);
    item->object->transform = column_product(item->transform, placement);
}

void compose_object(Evaluation& ev, ObjectSlot& slot) {
    if (slot.state != OBJECT_ANIMATED) return;
    vornMatrix result, moves;
    compose_counted(ev, slot.animations, slot.item->object->transform, nullptr, result, moves);
    slot.placed = column_product(moves, result);
    slot.ok = finite(slot.placed);
}

// Writes only the object's own placement.
void apply_object(Evaluation&, ObjectSlot& slot) {
    if (slot.state != OBJECT_ANIMATED) return;
    vornGroup_item* item = slot.item;
    vornMatrix& placement = item->object->local_transform;
    // When the result was not finite, the placement stays at the base that prepare_object put
    // there.
    if (slot.ok) {
        // The object's world transform is item->transform times placement, so the new placement is
        // the composed world transform with the item's part taken off from the left.
        placement = column_product(inverse(item->transform), slot.placed);
        item->animation_transform = placement;
    }
    item->object->transform = column_product(item->transform, placement);
    ++item->object->change_counter;  // what transform_changed does, but for the scene's flag
}

// Objects have no children and their groups are placed before them, so all objects are placed
// side by side after the groups, in three steps: every object at its base, every animated one
// composed (reading the scene as the first step left it), every result written. When no
// animation names another item (get_target_group_item_id), a composition reads nothing but its
// own object, so each result is written right after its composition. Several threads take part
// when there are many objects; a worker keeps its cycle guard to itself.
void place_objects(Evaluation& ev, std::vector<ObjectSlot>& objects, bool& moved_any) {
    constexpr size_t kPerThread = 256;
    const size_t n = objects.size();
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // 1000 objects on 8 cores give 1000 / 256 = 3 threads. Below 512 objects the quotient is under
    // 2 and the serial path runs. hardware_concurrency may return 0, hence the minimum of one
    // core.
    const size_t threads = std::min<size_t>(std::min<size_t>(cores, 16), n / kPerThread);
    std::atomic<bool> refers{false};  // an animation names another item
    auto prepare = [&](Evaluation& e, ObjectSlot& o) {
        prepare_object(e, o);
        for (int k = 0; k < o.animations.count; ++k)
            if (o.animations.at(k)->get_target_group_item_id() != -1) {
                refers.store(true, std::memory_order_relaxed);
                break;
            }
    };
    if (threads < 2) {
        for (ObjectSlot& o : objects) prepare(ev, o);
        // If an animation reads another item, writing results at once would let it see some
        // objects moved and others at their base, depending on their order. Results are then held
        // back until the compositions are finished.
        const bool apart = refers.load();
        for (ObjectSlot& o : objects) {
            compose_object(ev, o);
            if (!apart) apply_object(ev, o);
        }
        if (apart)
            for (ObjectSlot& o : objects) apply_object(ev, o);
    } else {
        // One counter for each step. Threads draw chunks of 64 from it, so a thread with cheap
        // objects takes more; with 100 objects the second chunk, from 64 to 128, is cut at 100.
        std::atomic<size_t> next[3] = {0, 0, 0};
        std::barrier sync(static_cast<std::ptrdiff_t>(threads));
        auto work = [&] {
            Evaluation mine;
            mine.scene = ev.scene;
            mine.time = ev.time;
            mine.chained = ev.chained;
            mine.deep_warned = true;  // the serial walk warns
            mine.parallel = true;
            constexpr size_t kChunk = 64;
            auto each = [&](int s, auto&& fn) {
                for (size_t begin; (begin = next[s].fetch_add(kChunk)) < n;)
                    for (size_t k = begin; k < std::min(n, begin + kChunk); ++k) fn(objects[k]);
            };
            each(0, [&](ObjectSlot& o) { prepare(mine, o); });
            // No composition may start before the last object is at its base, since it may read
            // other objects. The barrier also makes the prepared data and refers visible to the
            // other threads, so the relaxed read below is enough.
            sync.arrive_and_wait();
            const bool apart = refers.load(std::memory_order_relaxed);
            each(1, [&](ObjectSlot& o) {
                compose_object(mine, o);
                if (!apart) apply_object(mine, o);
            });
            // All threads read the same value after the barrier and so take the same branch. If
            // only some returned here, the others would wait at the next barrier forever.
            if (!apart) return;
            sync.arrive_and_wait();
            each(2, [&](ObjectSlot& o) { apply_object(mine, o); });
        };
        std::vector<std::thread> pool;
        // The calling thread does a share as well, so one thread fewer is started and the barrier
        // count still fits.
        for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        // The workers use locals of this function by reference, so they have to end before it
        // returns. moved_any is set only after this, by a single thread.
        for (std::thread& t : pool) t.join();
    }
    for (const ObjectSlot& o : objects)
        if (o.state == OBJECT_RESTORED || (o.state == OBJECT_ANIMATED && o.ok)) moved_any = true;
}

// Places the groups below group (serially: a group's placement is its children's frame) and
// collects the objects for place_objects.
void place_groups(Evaluation& ev, vornGroup_item* group, std::vector<ObjectSlot>& objects, bool& moved_any,
                  int depth) {
    if (depth > kMaxChainDepth) {
        if (!ev.deep_warned)
            vorn_warning("Scene hierarchy deeper than %d items; deeper items are not animated\n",
                         kMaxChainDepth);
        ev.deep_warned = true;
        return;
    }
    for (vornGroup_item* item = group->first_child; item; item = item->next) {
        if (vorn_item_is_animation_entry(item) || item->kind == VORN_ITEM_CAMERA) {
            // Cameras and animation entries just get their frame here; camera animations are
            // handled separately in place_camera.
            item->transform = column_product(group->transform, item->local_transform);
            continue;
        }
        if (is_object_item(item)) {
            ObjectSlot slot;
            // Objects are only collected. The slot keeps the group so that prepare_object can read
            // its transform once the walk is over and that transform is final.
            slot.group = group;
            slot.item = item;
            objects.push_back(slot);
            continue;
        }
        vornMatrix& placement = item->local_transform;
        // A placement changed from outside since the last evaluation is the new base.
        if (item->animated_placement && !(placement == item->animation_transform))
            item->base_transform = placement;
        bool animated = false;
        if (item->flags & VORN_GROUP_ANIMATED)
            for (vornGroup_item* e = item->first_child; e; e = e->next)
                if (vorn_item_is_animation_entry(e) && e->animation) {
                    animated = true;
                    // Called for its initialisation only; compose asks again below and uses the
                    // answer there.
                    entry_counts(ev, e);
                }
        if (item->animated_placement) {
            // The base goes back in before anything is evaluated, so the result depends on the
            // time alone and not on which times were evaluated before.
            placement = item->base_transform;
            if (!animated) {
                item->animated_placement = false;
                moved_any = true;  // back at its base
            }
        } else if (animated) {
            item->base_transform = placement;
            item->animation_transform = placement;
            item->animated_placement = true;
        }
        item->transform = column_product(group->transform, item->local_transform);
        if (animated) {
            vornMatrix result, moves;
            compose(ev, item, item->transform, nullptr, result, moves);
            const vornMatrix placed = column_product(moves, result);
            if (finite(placed)) {
                // placed is in world space, so the parent's frame is taken off to get the local
                // placement. If the result was not finite, this is skipped and the group stays at
                // its base.
                placement = column_product(inverse(group->transform), placed);
                item->transform = placed;
                item->animation_transform = placement;
                moved_any = true;
            }
        }
        // Comes last because the children are placed in this group's frame, and item->transform
        // has its final value only now.
        if (item->kind == VORN_ITEM_GROUP) place_groups(ev, item, objects, moved_any, depth + 1);
    }
}

void place_camera(Evaluation& ev, vornCamera& camera) {
    // The same rule as for items: a camera that no longer has the transform written here last time
    // was moved from outside, and its new position is the base.
    if (camera.animated_placement && !(camera.transform == camera.animation_transform))
        camera.base_transform = camera.transform;
    if (camera.animated_placement) camera.transform = camera.base_transform;
    bool any = false;
    for (vornGroup_item* e = camera.animations; e; e = e->next)
        if (vorn_item_is_animation_entry(e) && e->animation) any = true;
    // Without entries the camera is already back at its base from the line above, and clearing the
    // mark lets later changes to its transform stand as they are.
    if (!any) {
        camera.animated_placement = 0;
        return;
    }
    if (!camera.animated_placement) {
        camera.base_transform = camera.transform;
        camera.animated_placement = 1;
    }
    // Each move is taken in world space after the ones before it; the moves read the camera at
    // its base placement.
    vornMatrix moves;
    // The input is the product of the moves so far, not the camera's transform, and the result is
    // multiplied on from the left. The scene's chaining option makes no difference here.
    for (vornGroup_item* e = camera.animations; e; e = e->next) {
        if (!entry_counts(ev, e)) continue;
        vornMatrix r;
        if (evaluate_entry(ev, e->animation, moves, r)) moves = column_product(r, moves);
    }
    camera.transform = column_product(moves, camera.base_transform);
    camera.animation_transform = camera.transform;
}

// The animations inside shader blocks write their values into the parameter each names; a shader
// that got a new value and was set up already is set up again.
void animate_shaders(Evaluation& ev, vornScene_impl& impl) {
    // Fetched only when a first shader needs to be set up again, shared by the later ones and
    // released once at the end.
    vornRay* ray = nullptr;
    for (auto& node : impl.shaders) {
        if (node->animations.empty()) continue;
        bool changed = false;
        for (vornAnimation* a : node->animations) {
            const char* parameter = a->get_node_parameter();
            // Such an animation has its entry in target and no item list, so the entry is what
            // tells whether it is enabled. One that names no parameter has nowhere to put its
            // value.
            if (!a->target || !entry_counts(ev, a->target) || !parameter || !*parameter) continue;
            vornMatrix ignored;
            vornAnimation_parameters p;
            // The return value is not used: whether a value was given is told by the not-a-number
            // marks in p, even if the transform is unusable.
            evaluate_entry(ev, a, vornMatrix(), ignored, &p);
            // The type the installer returns picks the field to read. For a colour only the first
            // component is tested, as it is the only one evaluate_entry marks.
            const bool colour = a->installer() && a->installer()->return_type() == VORN_TYPE_COLOR;
            if (colour && !std::isnan(p.node_color[0]))
                changed |= vorn::core::set_shader_parameter(*node, parameter, VORN_TYPE_COLOR, p.node_color);
            else if (!colour && !std::isnan(p.node_value))
                changed |= vorn::core::set_shader_parameter(*node, parameter, VORN_TYPE_FLOAT, &p.node_value);
        }
        if (!changed || !node->initialized) continue;
        if (!ray) ray = vorn_get_primary_ray(ev.scene, 1, VORN_RAY_DIFFUSE);
        if (ray) vorn_reinitialize_shader(ray, node->shader);
    }
    if (ray) vorn_release_primary_ray(ev.scene, ray);
}

}  // namespace

vornMatrix vorn_animation_item_transform(vornScene* scene, vornGroup_item* item, double time,
                                         const vornAnimation* asking) {
    if (!scene || !scene->impl || !item) return vornMatrix();
    // A fresh Evaluation gives the query its own time and switch state, so asking for another
    // moment does not disturb the pass that is running.
    Evaluation ev;
    ev.scene = scene;
    ev.time = static_cast<float>(time);
    ev.chained = scene->options.animation_chained != 0;
    return world_at(ev, item, asking, 0);
}

bool vorn_animation_eval(vornScene* scene, double time, int mask) {
    if (!scene || !scene->impl) return false;
    vornScene_impl& impl = *scene->impl;
    // The frame time that shaders read while the frame renders.
    scene->options.animation_time = time;
    Evaluation ev;
    ev.scene = scene;
    ev.time = static_cast<float>(time);
    ev.chained = scene->options.animation_chained != 0;
    // The bits of mask select the parts: 1 for groups and objects, 2 for cameras, 4 for shader
    // values, so 7 does the lot. Cameras and shaders come after the items, and their animations
    // find the items already placed.
    if ((mask & 1) && impl.hierarchy.root) {
        vornGroup_item* root = impl.hierarchy.root;
        root->transform = root->local_transform;
        bool moved = false;
        // Kept between evaluations: its memory is reused.
        static thread_local std::vector<ObjectSlot> objects;
        // clear keeps the memory. Because the vector is shared by calls on this thread, an
        // animation must not start another evaluation of the hierarchy from within evaluate: that
        // would empty the list in use.
        objects.clear();
        place_groups(ev, root, objects, moved, 0);
        // Has to follow place_groups, which fills the list and fixes the group transforms the
        // objects are placed in.
        place_objects(ev, objects, moved);
        // Geometry is marked as changed and the cached box dropped only if something was placed or
        // went back to its base, so a scene without animated items keeps both.
        if (moved) {
            impl.geometry_changed = true;
            impl.box_cached = false;
        }
    }
    if (mask & 2) {
        for (auto& c : impl.cameras) place_camera(ev, c->pub);
    }
    if (mask & 4) animate_shaders(ev, impl);
    return true;
}

// ---- scene statements -----------------------------------------------------------------------

void vorn_output_animation(const vornAnimation* animation, vornScene_api* writer) {
    if (!animation || !writer) return;
    const char* type = vorn_animation_type_name(nullptr, animation);
    const vornInstaller* installer = animation->installer();
    writer->animation_begin(type, animation->get_name());
    const char* block = reinterpret_cast<const char*>(animation);
    const char* name = nullptr;
    int t = 0, offset = -1, size = 0;
    // Ends at the first index for which vorn_parameter_data returns false. A type without an
    // installer writes no parameters but still gets its begin and end.
    for (int i = 0; installer && vorn_parameter_data(installer, i, &name, &t, &offset, &size); ++i) {
        if (offset < static_cast<int>(sizeof(vornAnimation)) || size <= 0 ||
            static_cast<size_t>(offset + size) > installer->instance_size() || vorn_type_is_shader(t))
            continue;
        const char* at = block + offset;
        if (t & VORN_TYPE_ARRAY) {
            // Elements and a 32-bit count (the rest of the count's slot may be padding).
            const void* data = nullptr;
            uint32_t count = 0;
            std::memcpy(&data, at, sizeof data);
            std::memcpy(&count, at + sizeof(void*), sizeof count);
            // A null array is written with a count of 0, whatever the count field holds, so the
            // writer is not told of elements that do not exist.
            const vornPacked_array packed{data, data ? static_cast<int64_t>(count) : 0};
            writer->parameter(name, t, &packed);
        } else if (t == VORN_TYPE_STRING) {
            const char* s = nullptr;
            std::memcpy(&s, at, sizeof s);
            // A string that was never set is left out instead of being written as an empty one.
            if (s) writer->parameter(name, t, &s);
        } else if (t == VORN_TYPE_BOOL) {
            // A boolean is its first byte (0 or 1).
            const int32_t b = static_cast<unsigned char>(at[0]) != 0 ? 1 : 0;
            writer->parameter(name, t, &b);
        } else {
            writer->parameter(name, t, at);
        }
    }
    writer->animation_end();
}
