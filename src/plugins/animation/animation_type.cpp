/*
 * Picks the animation in charge among those of one type on an item, computes centres of geometry
 * and looks up items by id. The selection gathers the time windows of matching animations and
 * leaves the choice to select_animation(). Both centre functions grow a Box from bounds: one
 * descends through nested groups, the other reads direct children only.
 */
#include "animation_type.h"

#include <cmath>
#include <vector>

#include "selection.h"
#include "vorn/animation.h"
#include "vorn/material.h"
#include "vorn/messages.h"

namespace vornanim {

namespace {

// The float nearest 1e20, held in double: the empty box's corners.
constexpr double kFar = static_cast<double>(1e20f);
constexpr int kMaxDepth = 256;

// Starts inside out, so the first merge replaces both corners. If nothing is merged, the corners
// cancel and center() gives (0, 0, 0). fmin and fmax pass over a NaN bound when the other value is
// a number.
struct Box {
    vornVector lo{kFar, kFar, kFar};
    vornVector hi{-kFar, -kFar, -kFar};
    void merge(const double* mn, const double* mx) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], mn[k]);
            hi[k] = std::fmax(hi[k], mx[k]);
        }
    }
    vornVector center() const { return (lo + hi) * 0.5; }
};

bool is_object(const vornGroup_item* item) {
    return (item->kind == VORN_ITEM_OBJECT || item->kind == VORN_ITEM_INSTANCE) && item->object;
}

void merge_object(Box& box, vornObject* object) {
    double mn[3], mx[3];
    if (object->bounds(mn, mx)) box.merge(mn, mx);
}

bool material_flag_8(const vornObject* object) {
    return object->material && (object->material->flags & 0x8u);
}

// Adds the bounds of everything visible below the item to the box. The depth limit bounds the
// recursion; anything nested deeper is left out.
void visit_model(Box& box, const vornGroup_item* item, int depth) {
    if (!item || depth > kMaxDepth) return;
    if (item->kind == VORN_ITEM_INSTANCE && item->object) {
        if (item->object->flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED)) return;
        merge_object(box, item->object);
        return;
    }
    if (item->kind == VORN_ITEM_OBJECT && item->object) {
        // Plain objects are reached only through a part group's rule below or as children.
        if (item->object->flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED)) return;
        merge_object(box, item->object);
        return;
    }
    if (item->kind != VORN_ITEM_GROUP) return;
    if (item->flags & (0x4000u | VORN_GROUP_FLAG_800)) return;
    // If at least one direct child qualifies, only the qualifying children count and the rest of
    // the group is ignored. If none does, all children are visited as in a plain group.
    if (item->flags & VORN_GROUP_FLAG_10000) {
        bool merged = false;
        for (const vornGroup_item* c = item->first_child; c; c = c->next) {
            if (!is_object(c)) continue;
            const uint32_t f = c->object->flags;
            if ((f & 0x8u) || ((f & 0x10u) && material_flag_8(c->object))) {
                visit_model(box, c, depth + 1);
                merged = true;
            }
        }
        if (merged) return;
    }
    for (const vornGroup_item* c = item->first_child; c; c = c->next) visit_model(box, c, depth + 1);
}

}  // namespace

bool is_selected_at(const AnimationType& a, float x) {
    const vornGroup_item* item = a.attached;
    if (!item) return false;
    const vornInstaller* type = a.installer();
    std::vector<AnimationWindow> windows;
    // The position of this animation in windows, not in the item's list: skipped entries take no
    // index, so it can be compared with the result of select_animation().
    int own = -1;
    for (const vornGroup_item* e = vorn_item_animation_list(item); e; e = e->next) {
        if (!vorn_item_is_animation_entry(e) || !e->animation) continue;
        if (e->animation->installer() != type) continue;
        // Same installer: the same type of this plug-in, so the same header.
        const auto* n = static_cast<const AnimationType*>(e->animation);
        if (n == &a) own = static_cast<int>(windows.size());
        windows.push_back({n->start_time, n->duration, n->flags});
    }
    // The animation is not in its item's list, so it cannot be the chosen one.
    if (own < 0) return false;
    return select_animation(windows.data(), windows.size(), x) == own;
}

vornVector model_center(const vornGroup_item* item) {
    Box box;
    visit_model(box, item, 0);
    return box.center();
}

// Groups contribute their stored world box without being entered. Unlike model_center(), hidden
// objects still count here; only deleted ones are dropped. Boxes spanning 0..2 and 4..10 on an
// axis give 5, the middle of the union rather than the mean of the centres.
vornVector item_bounds_center(const vornGroup_item* item) {
    Box box;
    if (!item) return box.center();
    for (const vornGroup_item* c = item->first_child; c; c = c->next) {
        if (c->kind == VORN_ITEM_GROUP) {
            if ((c->flags & (VORN_GROUP_FLAG_800 | VORN_GROUP_FLAG_20000)) || !c->has_world_bounds) continue;
            const double mn[3] = {c->world_min.x, c->world_min.y, c->world_min.z};
            const double mx[3] = {c->world_max.x, c->world_max.y, c->world_max.z};
            box.merge(mn, mx);
        } else if (is_object(c) && !(c->object->flags & VORN_OBJECT_DELETED)) {
            merge_object(box, c->object);
        }
    }
    return box.center();
}

vornGroup_item* find_item(vornScene* scene, int id, unsigned accepted) {
    // True only when instances are the sole accepted kind; it selects the warning texts and does
    // not affect which items pass.
    const bool instances_only = accepted == FIND_INSTANCE;
    vornGroup_item* item = vorn_group_item_from_id(scene, id);
    if (!item) {
        vorn_warning(
            instances_only ? "Cannot find object with id %d\n" : "Cannot find object or group with id %d\n",
            id);
        return nullptr;
    }
    // accepted is a bit mask, so FIND_OBJECT | FIND_GROUP lets either kind through and rejects an
    // instance.
    const bool ok = (item->kind == VORN_ITEM_OBJECT && (accepted & FIND_OBJECT)) ||
                    (item->kind == VORN_ITEM_INSTANCE && (accepted & FIND_INSTANCE)) ||
                    (item->kind == VORN_ITEM_GROUP && (accepted & FIND_GROUP));
    if (!ok) {
        vorn_warning(instances_only ? "Id %d is not an instance\n" : "Id %d is not a group or an object\n",
                     id);
        return nullptr;
    }
    return item;
}

}  // namespace vornanim
