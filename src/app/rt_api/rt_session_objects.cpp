// Objects, meshes and transforms of the session's scene: reads under the scene lock, changes
// posted to the render thread.

#include "rt_session_objects.h"

#include <cstring>

#include "rt_request.h"
#include "rt_session_links.h"
#include "rt_thread_state.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace {
// Takes the scene lock for a read unless the session's caller already holds it.
class read_lock {
public:
    // When the lock is already held, state_ stays null and both constructor and destructor do
    // nothing. The choice is made once, so the unlock always matches the lock.
    read_lock(rt_thread_state* state, bool held) : state_(held ? nullptr : state) {
        if (state_) state_->scene_lock();
    }
    ~read_lock() {
        if (state_) state_->scene_unlock();
    }
    // A copy would release the same lock a second time.
    read_lock(const read_lock&) = delete;
    read_lock& operator=(const read_lock&) = delete;

private:
    // Null when this guard did not take the lock.
    rt_thread_state* state_;
};

// Gives the messages a valid text for %s, since an object may be missing or have no name.
const char* name_of(const vornObject* o) {
    return o && o->name ? o->name : "";
}
}  // namespace

// Looks an object up by id and reports a failure, so callers just return false on null. They take
// the read lock first, as the lookup walks the live scene.
vornObject* rt_session_objects::object_for(unsigned object_id) {
    vornObject* o = links_.scene ? vorn_object_from_id(links_.scene, static_cast<int>(object_id)) : nullptr;
    if (!o) vorn_critical("Cannot find object with id %d\n", static_cast<int>(object_id));
    return o;
}

// Accepts an object or an instance and reads the mesh under the scene lock, which the guard
// releases on each return path.
bool rt_session_objects::object_mesh_get(unsigned item_id, vornRT_mesh& mesh) {
    if (!links_.state || !links_.scene) return false;
    read_lock guard(links_.state, links_.session->is_locked());
    vornGroup_item* item = vorn_group_item_from_id(links_.scene, static_cast<int>(item_id));
    if (!item) {
        vorn_critical("Invalid id [%u] specified for object_mesh_get\n", item_id);
        return false;
    }
    if ((item->kind != VORN_ITEM_OBJECT && item->kind != VORN_ITEM_INSTANCE) || !item->object) {
        vorn_critical("Invalid id [%u] for object_mesh_get. Only objects and instances are supported\n",
                      item_id);
        return false;
    }
    vornObject* placed = item->object;
    // An instance has no triangles of its own to give, so the mesh is read from its source, while
    // placed remains the item as it stands in the scene.
    vornObject* source = item->kind == VORN_ITEM_INSTANCE ? placed->source(1) : placed;
    if (!source || !(source->flags & VORN_OBJECT_TRIMESH)) {
        vorn_critical("Object \"%s\" [id %u] is not a triangle mesh object\n",
                      name_of(source ? source : placed),
                      source ? static_cast<unsigned>(source->id) : item_id);
        return false;
    }
    // The record names the caller's mesh storage; there is nothing to fill without it.
    if (!mesh.mesh || !source->info(links_.ray, VORN_OBJECT_QUERY_MESH, mesh.mesh)) {
        vorn_critical("Object \"%s\" [id %u] does not have a mesh available\n", name_of(source),
                      static_cast<unsigned>(source->id));
        return false;
    }
    // The record mixes both objects on purpose of placement: for an instance of object 7, id is 7,
    // but object, transform and material are those of the instance. For a plain object the two are
    // the same.
    mesh.object = placed;
    mesh.id = static_cast<uint32_t>(source->id);
    mesh.transform = placed->transform;
    mesh.material = placed->material;
    return true;
}

// Works in two steps: it finds and checks the target under the read lock, then writes the mesh
// inside a hierarchy update. Instances given as items are refused here, although object_mesh_get
// accepts them.
bool rt_session_objects::object_mesh_set(unsigned item_id, vornRT_mesh& mesh) {
    if (!links_.state || !links_.scene) return false;
    vornObject* target = nullptr;
    {
        // The guard lives only in this inner block, so its lock is released before
        // begin_hierarchy_update is called.
        read_lock guard(links_.state, links_.session->is_locked());
        vornGroup_item* item = vorn_group_item_from_id(links_.scene, static_cast<int>(item_id));
        if (!item) {
            vorn_critical("Invalid id [%u] specified for object_mesh_set\n", item_id);
            return false;
        }
        if (item->kind != VORN_ITEM_OBJECT || !item->object) {
            vorn_critical("Invalid id [%u] for object_mesh_set. Only objects are supported\n", item_id);
            return false;
        }
        target = item->object;
        // An object can carry the instance flag even though its item is of the object kind. The
        // mesh then goes to its source, which the triangle mesh test below checks in turn.
        if (target->flags & VORN_OBJECT_INSTANCE) target = target->source(2);
        if (!target || !(target->flags & VORN_OBJECT_TRIMESH)) {
            vorn_critical("Object \"%s\" [id %u] is not a triangle mesh object\n",
                          name_of(target ? target : item->object),
                          target ? static_cast<unsigned>(target->id) : item_id);
            return false;
        }
    }
    // Refused before the hierarchy update is opened, so there is nothing to close on this path.
    if (!mesh.mesh) {
        vorn_critical("Object \"%s\" [id %u] does not allow setting a mesh\n", name_of(target),
                      static_cast<unsigned>(target->id));
        return false;
    }
    // Read once and used for both calls, so begin and end stay paired. A caller that holds the
    // scene lock gets no hierarchy update from here.
    const bool held = links_.session->is_locked();
    if (!held) links_.session->begin_hierarchy_update();
    // The object may have gone while the lock was free: look it up again.
    const int id = target->id;
    vornObject* now = vorn_object_from_id(links_.scene, id);
    // The comparison comes first: if the id now gives null or another object, info is not called
    // and the edit fails.
    const bool ok = now == target && target->info(links_.ray, VORN_OBJECT_QUERY_MESH_SET, mesh.mesh);
    if (!held) links_.session->end_hierarchy_update();
    if (!ok) {
        // The message uses the object found by the second lookup, or an empty name if there is
        // none.
        vorn_critical("Object \"%s\" [id %u] does not allow setting a mesh\n", now ? name_of(now) : "",
                      static_cast<unsigned>(id));
        return false;
    }
    return true;
}

// Checks the id under the lock, then posts the change. The object could still go before the render
// thread gets to the request, which is why the request carries the id and not a pointer.
bool rt_session_objects::object_hide(unsigned object_id) {
    if (!links_.state) return false;
    {
        read_lock guard(links_.state, links_.session->is_locked());
        if (!object_for(object_id)) return false;
    }
    // post() gives null only without a state, which was ruled out at the top, so the record is
    // used unchecked.
    rt_request* r = links_.post(RT_object_hide);
    r->payload.object.id = static_cast<int32_t>(object_id);
    links_.post_request(r);
    return true;
}

// Follows the same steps as object_hide, and an unknown id is reported and nothing is posted.
bool rt_session_objects::object_unhide(unsigned object_id) {
    if (!links_.state) return false;
    {
        read_lock guard(links_.state, links_.session->is_locked());
        if (!object_for(object_id)) return false;
    }
    rt_request* r = links_.post(RT_object_unhide);
    r->payload.object.id = static_cast<int32_t>(object_id);
    links_.post_request(r);
    return true;
}

// Posts without a lookup, so no lock is needed. Without a state post() gives null, nothing is
// queued and the result is still true.
bool rt_session_objects::object_delete(int object_id) {
    if (rt_request* r = links_.post(RT_object_delete)) {
        r->payload.object.id = object_id;
        links_.post_request(r);
    }
    return true;
}

// As with object_delete, true says nothing about whether the id exists.
bool rt_session_objects::object_undelete(int object_id) {
    if (rt_request* r = links_.post(RT_object_undelete)) {
        r->payload.object.id = object_id;
        links_.post_request(r);
    }
    return true;
}

// Writes to the caller's arrays only on success, so they keep their old contents when the object
// is unknown or has no bounds.
bool rt_session_objects::object_bounds_get(unsigned object_id, double min[3], double max[3]) {
    if (!links_.state) {
        vorn_warning("API not initialized\n");
        return false;
    }
    read_lock guard(links_.state, links_.session->is_locked());
    vornObject* o = object_for(object_id);
    if (!o) return false;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (!o->bounds(lo, hi)) {
        vorn_critical("Object \"%s\" [id %u] has no bounds\n", name_of(o), object_id);
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (min) min[k] = lo[k];
        if (max) max[k] = hi[k];
    }
    return true;
}

// Takes the midpoint of the bounds on each axis: from -1 to 3 gives 1. Locking and error messages
// come from object_bounds_get, and centre must not be null.
bool rt_session_objects::object_center_get(unsigned object_id, double centre[3]) {
    double lo[3], hi[3];
    if (!object_bounds_get(object_id, lo, hi)) return false;
    for (int k = 0; k < 3; ++k) centre[k] = (lo[k] + hi[k]) * 0.5;
    return true;
}

// Passes both values on as they are, with no range check.
bool rt_session_objects::object_rounded_edges_set(unsigned object_id, float value1, float value2) {
    if (!links_.state) return false;
    {
        read_lock guard(links_.state, links_.session->is_locked());
        if (!object_for(object_id)) return false;
    }
    rt_request* r = links_.post(RT_object_rounded_edges);
    r->payload.object.id = static_cast<int32_t>(object_id);
    r->payload.object.values[0] = value1;
    r->payload.object.values[1] = value2;
    links_.post_request(r);
    return true;
}

// Asks the object itself, so values that were posted by object_rounded_edges_set but not yet
// handled do not show. The outputs stay untouched on failure.
bool rt_session_objects::object_rounded_edges_get(unsigned object_id, float* value1, float* value2) {
    if (!links_.state) return false;
    read_lock guard(links_.state, links_.session->is_locked());
    vornObject* o = object_for(object_id);
    if (!o) return false;
    float values[2] = {0.0f, 0.0f};
    if (!o->info(links_.ray, VORN_OBJECT_QUERY_ROUNDED_EDGES, values)) return false;
    if (value1) *value1 = values[0];
    if (value2) *value2 = values[1];
    return true;
}

// Both matrices are copied into the request, so the caller's may go out of scope after the call.
bool rt_session_objects::object_transform_set(unsigned object_id, const vornMatrix& first,
                                              const vornMatrix& second, bool fast) {
    if (!links_.state) {
        vorn_warning("API not initialized\n");
        return false;
    }
    {
        read_lock guard(links_.state, links_.session->is_locked());
        if (!object_for(object_id)) return false;
    }
    // fast changes only the kind of request; the payload is laid out the same for both.
    rt_request* r = links_.post(fast ? RT_object_transform2_fast : RT_object_transform2);
    std::memcpy(r->payload.object_transform.local, first.e, sizeof first.e);
    std::memcpy(r->payload.object_transform.world, second.e, sizeof second.e);
    r->payload.object_transform.id = static_cast<int32_t>(object_id);
    links_.post_request(r);
    return true;
}

// Posts without checking the group, and returns true even when there is no state to post to.
bool rt_session_objects::group_transform(vornObject* group, const vornMatrix& matrix, bool fast) {
    // The group is the item that holds the object; it travels by id like every other item.
    rt_request* r = links_.post(fast ? RT_group_transform_fast : RT_group_transform);
    if (!r) return true;
    std::memcpy(r->payload.group_transform.matrix, matrix.e, sizeof matrix.e);
    // -1 stands for a null group or an object without an item.
    r->payload.group_transform.id = group && group->item ? group->item->id : -1;
    links_.post_request(r);
    return true;
}

// Unlike group_transform, it takes an item id and checks under the lock that the item exists and
// is a group.
bool rt_session_objects::group_item_transform(unsigned item_id, const vornMatrix& matrix, int mode) {
    if (!links_.state || !links_.scene) return false;
    {
        read_lock guard(links_.state, links_.session->is_locked());
        vornGroup_item* item = vorn_group_item_from_id(links_.scene, static_cast<int>(item_id));
        if (!item) {
            vorn_critical("Invalid id [%u] specified for group_item_transform\n", item_id);
            return false;
        }
        if (item->kind != VORN_ITEM_GROUP) {
            vorn_critical("group_item_transform only supports groups at the moment [%u is not a group]\n",
                          item_id);
            return false;
        }
    }
    // Shares the payload of group_transform and fills in its flags as well.
    rt_request* r = links_.post(RT_group_item_transform);
    std::memcpy(r->payload.group_transform.matrix, matrix.e, sizeof matrix.e);
    r->payload.group_transform.id = static_cast<int32_t>(item_id);
    // Only the low eight bits of mode are kept, so modes have to stay within 0 to 255.
    r->payload.group_transform.flags = static_cast<uint8_t>(mode);
    links_.post_request(r);
    return true;
}

// The arguments are, in order, the item to move, its parent and the previous item. None of them is
// checked here, and without a state the call does nothing.
void rt_session_objects::group_item_move(int value1, int value2, int value3) {
    if (rt_request* r = links_.post(RT_move_group_item)) {
        r->payload.move.item = value1;
        r->payload.move.parent = value2;
        r->payload.move.previous = value3;
        links_.post_request(r);
    }
}
