// Camera slots of the session (55 to 64 and 124) and picking.

#include "rt_session_cameras.h"

#include <cstring>

#include "rt_cameras.h"
#include "rt_request.h"
#include "rt_session_links.h"
#include "rt_thread_state.h"
#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

// camera_set and camera_update_active copy a whole set_payload into the request's byte array. This
// stops the build if the record outgrows the array, where the copy would otherwise run past its
// end.
static_assert(sizeof(rt_cameras::set_payload) <= sizeof(rt_request::payload_t::bytes));

namespace {

// The camera of an item id, with the messages of the slot; null when it names no camera.
vornCamera* camera_of_id(vornScene* scene, unsigned id, const char* slot) {
    // A missing scene is treated like an unknown id, so callers need no check of their own.
    vornGroup_item* item = scene ? vorn_group_item_from_id(scene, static_cast<int>(id)) : nullptr;
    if (!item) {
        vorn_critical("Invalid id [%u] specified for %s\n", id, slot);
        return nullptr;
    }
    // An id can name other kinds of items, and a camera item can lack its camera; both get the
    // second message.
    if (item->kind != VORN_ITEM_CAMERA || !item->camera) {
        vorn_critical("Not camera id [%u] specified for %s\n", id, slot);
        return nullptr;
    }
    return item->camera;
}

}  // namespace

// Fills the record from the scene's current camera. On false the record is left untouched.
bool rt_session_cameras::camera_get_active(vornRT_camera& record) {
    vornCamera* c = links_.scene ? vorn_camera_get(links_.scene) : nullptr;
    if (!c) return false;
    rt_cameras::camera_record_get(links_.ray, *c, record);
    return true;
}

bool rt_session_cameras::camera_get(unsigned id, vornRT_camera& record) {
    vornGroup_item* item =
        links_.scene ? vorn_group_item_from_id(links_.scene, static_cast<int>(id)) : nullptr;
    if (!item) {
        vorn_critical("Invalid id [%u] specified for camera_get\n", id);
        return false;
    }
    if (item->kind != VORN_ITEM_CAMERA || !item->camera) {
        vorn_critical("The id specified [%u] is not a camera\n", id);
        return false;
    }
    rt_cameras::camera_record_get(links_.ray, *item->camera, record);
    return true;
}

bool rt_session_cameras::camera_use(unsigned id) {
    // The id is checked on the caller's thread, so that a bad one gives false at once. True means
    // only that the change was posted; it takes effect when the request is run.
    if (!links_.state || !camera_of_id(links_.scene, id, "camera_use")) return false;
    rt_request* r = links_.post(RT_camera_use);
    // The request carries the id, not the camera's address, so it keeps no pointer to a camera
    // that might be removed before the request is run.
    rt_cameras::id_payload p{id, 0};
    std::memcpy(r->payload.bytes, &p, sizeof p);
    links_.post_request(r);
    return true;
}

// Made on the calling thread under the scene lock instead of being posted, because the caller
// needs the new id as the result. Before init it gives 0xFFFFFFFF.
unsigned rt_session_cameras::camera_new(const char* name) {
    if (!links_.state || !links_.ray) return 0xFFFFFFFFu;
    links_.session->lock();
    const uint32_t id = rt_cameras::camera_new_from_current(links_.environment_cell, links_.ray, name);
    links_.session->unlock();
    return id;
}

bool rt_session_cameras::camera_update_active(const vornRT_camera& record) {
    if (!links_.state) return false;
    rt_request* r = links_.post(RT_camera_set);
    // Only the record is filled in; this request names no camera, as it is meant for the active
    // one.
    rt_cameras::set_payload p{};
    p.record = record;
    std::memcpy(r->payload.bytes, &p, sizeof p);
    links_.post_request(r);
    return true;
}

// Like camera_update_active, but for the camera of the given id, with two choices passed along in
// the payload: whether to sync the environment and whether to activate the camera.
bool rt_session_cameras::camera_set(unsigned id, const vornRT_camera& record, bool sync_environment,
                                    bool activate) {
    if (!links_.state || !camera_of_id(links_.scene, id, "camera_set")) return false;
    rt_request* r = links_.post(RT_camera_set2);
    rt_cameras::set_payload p{};
    p.record = record;
    p.id = id;
    p.sync_environment = sync_environment;
    p.activate = activate;
    std::memcpy(r->payload.bytes, &p, sizeof p);
    links_.post_request(r);
    return true;
}

bool rt_session_cameras::camera_remove(unsigned id) {
    if (!links_.state || !camera_of_id(links_.scene, id, "camera_remove")) return false;
    rt_request* r = links_.post(RT_camera_remove);
    rt_cameras::id_payload p{id, 0};
    std::memcpy(r->payload.bytes, &p, sizeof p);
    links_.post_request(r);
    return true;
}

// Finds the first object along the pixel's ray that counts as solid. Each pass takes the next hit;
// a hit that is rejected moves the ray's start just behind it. Returns true with distance,
// position and ids filled in, false when nothing acceptable is hit. The scene stays locked
// throughout, so each way out of the loop has to unlock.
bool rt_session_cameras::pick(int x, int y, vornRT_pick& result, int flags) {
    // Set before the checks, so these two fields are valid even when the pick fails.
    result.ray = links_.ray;
    result.value = 0;
    if (!links_.ray || !links_.scene || !links_.state) return false;
    vornRay& ray = *links_.ray;
    links_.session->lock();
    // The ray is reused between picks, and the last one may have left min_distance far along its
    // path, so range and weight start afresh.
    ray.min_distance = 1e-5f;
    ray.max_distance = 1e20f;
    ray.weight = vornColor(1.0f);
    // At most 201 hits are tried, which bounds the time spent on a long row of pass-through
    // surfaces.
    for (int pass = 0; pass <= 200; ++pass) {
        ray.hit_object = nullptr;
        // Only the first pass builds the ray from the pixel. Later ones continue the same ray from
        // the raised min_distance.
        bool hit = pass == 0 ? ray.intersect_primary(x, y, 0.5, 0.5) : ray.intersect();
        // Lights are tested in addition to geometry, so a light alone can make the hit.
        if (ray.intersect_light()) hit = true;
        if (!hit || !ray.hit_object || !ray.hit_material) break;
        vornShader* shader = ray.hit_material->surface();
        // Bit 1 of flags leaves out the cutaway handling, so that the cutaway surface is treated
        // like any other.
        if (!(flags & 1) && shader) {
            const char* name = vorn_shader_name(shader);
            if (name && std::strcmp(name, "vorn_cutaway") == 0) {
                // The query works on the ray itself and can change its hit, which is why object,
                // material and shader are read again afterwards.
                vorn_call_info_shader(&ray, shader, VORN_QUERY_CUTAWAY_SETTINGS, nullptr);
                if (!ray.hit_object || !ray.hit_material) break;
                shader = ray.hit_material->surface();
            }
        }
        // Filled in before the hit is accepted; a later pass overwrites these values.
        result.distance = ray.hit_distance;
        result.position[0] = ray.hit_point.x;
        result.position[1] = ray.hit_point.y;
        result.position[2] = ray.hit_point.z;
        result.object_id = ray.hit_object->id;
        vornMaterial* material = ray.hit_material;
        const char* definition = shader ? vorn_shader_name(shader) : nullptr;
        if (definition && std::strcmp(definition, "vorn_fade") == 0) {
            // The fade shader reports the material underneath when asked for its scattering.
            vornRay probe = ray;
            // Evaluating the shader takes scratch memory through the copied ray. The level noted
            // here lets that memory be given back.
            const size_t level = probe.scratch_level();
            {
                // The inner block ends the bsdf's life before the scratch memory is released.
                vornBSDF bsdf(probe);
                shader->bsdf(bsdf, probe);
            }
            probe.release_scratch_to(level);
            // Only a different material replaces the fade's own; the pass-through question below
            // then goes to the shader underneath.
            if (probe.hit_material && probe.hit_material != material) {
                material = probe.hit_material;
                shader = material->surface();
            }
        }
        result.material_id = material->id;
        // A hit counts when the ray still carries some weight and the shader does not say that it
        // lets the ray pass. A surface without a shader counts as solid.
        bool accept = ray.weight.max_component() != 0.0f &&
                      (!shader || vorn_call_info_shader(&ray, shader, VORN_QUERY_PASS_THROUGH, nullptr) == 0);
        if (accept) {
            // For objects with this flag the caller gets the id of the original they were
            // generated from. When there is none, -1 comes back and the ids found above stay.
            if (ray.hit_object->flags & 0x40000u) {
                const int original = vorn_generated_get_original(links_.scene, result.object_id);
                if (original != -1) {
                    result.object_id = original;
                    if (vornObject* o = vorn_object_from_id(links_.scene, original)) {
                        // The material follows the original object too, but only if that object
                        // has one of its own.
                        if (o->material) result.material_id = o->material->id;
                    }
                }
            }
            links_.session->unlock();
            return true;
        }
        // A rejected hit must not leave its ids behind, because the next pass may find nothing and
        // end the pick with false.
        result.object_id = -1;
        result.material_id = -1;
        const double distance = ray.hit_distance;
        ray.hit_object = nullptr;
        ray.hit_material = nullptr;
        // Starts just behind the rejected surface so that it is not hit again: a hit at distance
        // 10 continues from 10.0001. The step grows with the distance, as rounding errors do.
        ray.min_distance = distance * 1.00001;
        ray.max_distance = 1e20f;
    }
    links_.session->unlock();
    return false;
}

bool rt_session_cameras::primary_ray_get(int x, int y, double origin[3], double direction[3]) {
    if (!links_.ray) return true;
    // The ray is the one that pick() uses, so it is built and read out in one stretch under the
    // lock. Otherwise a pick on another thread could change it between the copies.
    links_.session->lock();
    links_.ray->hit_object = nullptr;
    links_.ray->make_primary_ray(x, y, 0, 0);
    origin[0] = links_.ray->origin.x;
    origin[1] = links_.ray->origin.y;
    origin[2] = links_.ray->origin.z;
    direction[0] = links_.ray->direction.x;
    direction[1] = links_.ray->direction.y;
    direction[2] = links_.ray->direction.z;
    links_.session->unlock();
    return true;
}

// Hands out the session's own ray, not a copy. It is null before init and after exit().
vornRay* rt_session_cameras::ray_get() {
    return links_.ray;
}

void rt_session_cameras::camera_switch(unsigned item_id) {
    vornGroup_item* item =
        links_.scene ? vorn_group_item_from_id(links_.scene, static_cast<int>(item_id)) : nullptr;
    if (!item) {
        vorn_critical("Invalid id [%u] specified for camera_swoitch\n", item_id);
        return;
    }
    // The switch goes by the camera's name. Without a state a gamma of 1 is used.
    if (item->kind == VORN_ITEM_CAMERA && item->camera)
        rt_cameras::switch_to_camera(links_.scene, links_.ray, item->camera->name,
                                     links_.state ? links_.state->gamma : 1.0f);
    else
        vorn_critical("Not camera id [%u] specified for camera_switch\n", item_id);
}
