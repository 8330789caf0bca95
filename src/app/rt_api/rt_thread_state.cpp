#include "rt_thread_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rt_batch_effects.h"
#include "rt_cameras.h"
#include "rt_material_requests.h"
#include "vorn/animation.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image.h"
#include "vorn/image_sampler.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace {
// Releases what an unexecuted record owns when its queue goes away.
void release_payload(rt_request& r) {
    if (r.kind == RT_sync && r.payload.sync) {
        r.payload.sync->release();
        r.payload.sync = nullptr;
    } else if (r.kind == RT_scene_save || r.kind == RT_scene_link || r.kind == RT_export_obj) {
        std::free(r.payload.save.path);
        std::free(r.payload.save.folder);
        rt_request::wipe_text(r.payload.save.password);
        r.payload.save.path = r.payload.save.folder = nullptr;
    } else if (r.kind == RT_render_image_external_process || r.kind == RT_render_queue_add) {
        vorn_free(r.payload.save.path);
        r.payload.save.path = nullptr;
    } else if ((r.kind == RT_node_edit_free || r.kind == RT_animation_edit_free) && r.payload.edit) {
        delete r.payload.edit;
        r.payload.edit = nullptr;
    } else if (r.kind == RT_custom_event && r.payload.custom_event) {
        r.payload.custom_event->release(1);
        r.payload.custom_event = nullptr;
    } else {
        rt_release_material_payload(r);
        rt_thread_state::release_setting_payload(r);
    }
}

// Queues a call-back or custom event that asked to run again after the batch.
void append_repost(rt_request* copy, rt_request*& head, rt_request*& tail) {
    copy->next.store(nullptr, std::memory_order_relaxed);
    if (tail)
        tail->next.store(copy, std::memory_order_relaxed);
    else
        head = copy;
    tail = copy;
}
}  // namespace

rt_thread_state::rt_thread_state(void** cell) : rt_thread_links(cell), lock_(vorn_lock_alloc()) {
    queue_.set_release(release_payload);
}

rt_thread_state::~rt_thread_state() {
    std::free(client_text);
    std::free(client_text2);
    if (lock_) vorn_lock_free(lock_);
}

void rt_thread_state::scene_lock() {
    vorn_lock(lock_);
    lock_count_.fetch_add(1, std::memory_order_relaxed);
}

void rt_thread_state::scene_unlock() {
    vorn_unlock(lock_);
}

bool rt_thread_state::scene_try_lock() {
    if (!vorn_try_lock(lock_)) return false;
    lock_count_.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void rt_thread_state::interrupt_sampler() {
    with_sampler([](vornImage_sampler& s) { s.skip_frame(true); });
    sampler_interrupted.store(true, std::memory_order_relaxed);
}

void rt_thread_state::idle_sleep(int milliseconds) const {
    vorn_sleep(no_idle_sleep ? 0 : milliseconds);
}

void rt_thread_state::post_request(rt_request* record) {
    switch (record->kind) {
        case RT_object_hide:
        case RT_object_unhide:
            if (!options || !options->render_motion_blur) interrupt_sampler();
            break;
        case RT_object_delete:
        case RT_object_undelete:
        case RT_set_global_illumination:
        case RT_set_performance_mode:
        case RT_change_renderer:
            interrupt_sampler();
            break;
        default:
            break;
    }
    // Back-pressure on a render thread that does not keep up; never on the render thread itself,
    // which would wait for itself.
    while (queue_.backlog() >= max_backlog && running.load(std::memory_order_relaxed) &&
           !stop_requested.load(std::memory_order_relaxed) &&
           std::this_thread::get_id() != render_thread_id_.load(std::memory_order_relaxed))
        vorn_sleep(1);
    queue_.push(record);
    posted.store(true, std::memory_order_release);
}

void rt_thread_state::stop() {
    bool had = false;
    with_sampler([&had](vornImage_sampler& s) {
        s.skip_frame(true);
        had = true;
    });
    if (had) sampler_interrupted.store(true, std::memory_order_relaxed);
    stop_requested.store(true, std::memory_order_release);
}

void rt_thread_state::execute(rt_request* record, vornScene* scene, vornRay* ray, bool& done,
                              batch_effects& fx, rt_request*& repost_head, rt_request*& repost_tail) {
    if (execute_control_request(record, scene, ray, done, fx, repost_head, repost_tail)) return;
    if (execute_object_request(record, scene, ray, fx)) return;
    if (execute_group_request(record, scene, ray, fx)) return;
    if (execute_frame_request(record, scene, fx)) return;
    if (execute_material_request(record, scene, ray, fx)) return;
    // Camera, environment and render-setting kinds.
    if (execute_setting_request(record, scene, ray, fx)) return;
    // Kinds whose operations are not part of this build are consumed like RT_nop.
    queue_.advance(record);
}

// Refreshes, pauses, call-backs, synchronisation, no-reset brackets, custom events and scene
// outputs.
bool rt_thread_state::execute_control_request(rt_request* record, vornScene* scene, vornRay* ray, bool& done,
                                              batch_effects& fx, rt_request*& repost_head,
                                              rt_request*& repost_tail) {
    scene_update_class* uc = update_class.load(std::memory_order_acquire);
    switch (record->kind) {
        case RT_refresh_render:
            if (record->payload.flag) fx.reset64 = true;
            if (fx.reset64 && uc) uc->scene_changed();
            fx.changed = fx.env = fx.full = true;
            queue_.advance(record);
            return true;
        case RT_pause_render: {
            const bool p = record->payload.flag != 0;
            pause_requested.store(p, std::memory_order_relaxed);
            paused.store(p, std::memory_order_relaxed);
            done = p;
            fx.pause = true;
            queue_.advance(record);
            return true;
        }
        case RT_call_back: {
            // The record may be freed by a producer once head has passed it: work on a copy.
            rt_request* copy = record->copy();
            queue_.advance(record);
            scene_unlock();
            const bool keep = copy->payload.call_back.function
                                  ? copy->payload.call_back.function(copy->payload.call_back.argument)
                                  : false;
            scene_lock();
            if (keep)
                append_repost(copy, repost_head, repost_tail);
            else
                delete copy;
            return true;
        }
        case RT_sync:
            if (rt_sync_cell* cell = record->payload.sync) {
                record->payload.sync = nullptr;
                cell->value.store(1, std::memory_order_release);
                cell->release();
            }
            queue_.advance(record);
            return true;
        case RT_begin_no_reset:
            fx.no_reset_open = true;
            fx.no_reset_value = fx.changed;
            queue_.advance(record);
            return true;
        case RT_end_no_reset:
            fx.changed = fx.no_reset_open ? fx.no_reset_value : false;
            queue_.advance(record);
            return true;
        case RT_custom_event: {
            rt_request* copy = record->copy();
            queue_.advance(record);
            modified.store(true, std::memory_order_relaxed);
            vornRT_custom_event* event = copy->payload.custom_event;
            bool keep = false;
            if (event) {
                unsigned flags = event->handle(scene);
                if ((flags & 3u) == 3u) {
                    vorn_critical("Incompatible custom event flags %d!\n", static_cast<int>(flags));
                    flags &= ~2u;
                }
                if (flags & 4u) fx.changed = fx.env = fx.full = true;
                if (flags & 1u) event->release(1);
                keep = (flags & 2u) != 0;
            }
            if (keep)
                append_repost(copy, repost_head, repost_tail);
            else
                delete copy;
            return true;
        }
        case RT_scene_save:
        case RT_scene_link:
        case RT_export_obj:
        case RT_render_image_external_process:
        case RT_render_queue_add:
            queue_.advance(record);
            execute_scene_output(record, scene, ray, done);
            return true;
        default:
            return false;
    }
}

// Clearing the model, and the objects: transforms, hiding, deleting and rounded edges.
bool rt_thread_state::execute_object_request(rt_request* record, vornScene* scene, vornRay* ray,
                                             batch_effects& fx) {
    scene_update_class* uc = update_class.load(std::memory_order_acquire);
    switch (record->kind) {
        case RT_model_clear: {
            queue_.advance(record);
            if (scene) {
                if (fx.environment) {
                    int one = 1;
                    vorn_call_info_shader(ray, fx.environment, 740, &one);
                }
                vorn_clear_scene(scene, 1);
                if (fx.environment) vorn_call_info_shader(ray, fx.environment, 740, nullptr);
            }
            busy.store(false, std::memory_order_release);
            if (uc) uc->scene_changed();
            fx.changed = fx.reset64 = fx.full = fx.camera = fx.env = true;
            modified.store(false);
            return true;
        }
        case RT_object_transform2:
        case RT_object_transform2_fast: {
            vornMatrix local, world;
            std::memcpy(local.e, record->payload.object_transform.local, sizeof local.e);
            std::memcpy(world.e, record->payload.object_transform.world, sizeof world.e);
            const int id = record->payload.object_transform.id;
            const bool slow = record->kind == RT_object_transform2;
            queue_.advance(record);
            modified.store(true);
            vornObject* o = scene ? vorn_object_from_id(scene, id) : nullptr;
            if (!o) return true;
            if (slow) fx.env = fx.full = true;
            if (!(o->flags & VORN_OBJECT_INSTANCE)) {
                vorn_critical("Object \"%s\" [id %d] is not an instance: its transform cannot be set\n",
                              o->name ? o->name : "", id);
                return true;
            }
            o->set_local_transform(local);
            o->set_transform(world);
            o->transform_changed();
            fx.animation_mask = 1;
            if (uc) uc->object_changed(static_cast<uint32_t>(id), 1);
            fx.changed = fx.reset128 = true;
            return true;
        }
        case RT_object_hide:
        case RT_object_unhide:
        case RT_object_delete:
        case RT_object_undelete: {
            const int kind = record->kind;
            const int id = record->payload.object.id;
            queue_.advance(record);
            modified.store(true);
            if (!scene) return true;
            vornObject* o = nullptr;
            if (kind == RT_object_hide || kind == RT_object_unhide) {
                o = vorn_object_from_id(scene, id);
                if (!o) return true;
            } else {
                vornGroup_item* item = vorn_group_item_from_id(scene, id);
                if (!item || (item->kind != VORN_ITEM_OBJECT && item->kind != VORN_ITEM_INSTANCE))
                    return true;
                o = item->object;
                if (!o) {
                    vorn_critical("Missing object for id #%u\n", static_cast<unsigned>(id));
                    return true;
                }
                if (kind == RT_object_delete && (o->flags & VORN_OBJECT_INSTANCE)) o->instance_detach();
            }
            const uint32_t bit = (kind == RT_object_hide || kind == RT_object_unhide) ? VORN_OBJECT_HIDDEN
                                                                                      : VORN_OBJECT_DELETED;
            if (kind == RT_object_hide || kind == RT_object_delete)
                o->flags |= bit;
            else
                o->flags &= ~bit;
            if (error_info) error_info->object_changed(static_cast<uint32_t>(o->id));
            if (uc) uc->object_changed(static_cast<uint32_t>(o->id), 8);
            vorn_scene_force_geometry_update(scene);
            fx.changed = fx.full = fx.env = fx.reset64 = true;
            return true;
        }
        case RT_object_rounded_edges: {
            const int id = record->payload.object.id;
            float values[2] = {record->payload.object.values[0], record->payload.object.values[1]};
            queue_.advance(record);
            modified.store(true);
            vornObject* o = scene ? vorn_object_from_id(scene, id) : nullptr;
            if (!o) return true;
            o->info(ray, VORN_OBJECT_QUERY_ROUNDED_EDGES_SET, values);
            if (error_info) error_info->object_changed(static_cast<uint32_t>(id));
            if (uc) uc->object_changed(static_cast<uint32_t>(id), 8);
            fx.changed = true;
            return true;
        }
        default:
            return false;
    }
}

// Parameter edits and the hierarchy: group transforms and moves.
bool rt_thread_state::execute_group_request(rt_request* record, vornScene* scene, vornRay* ray,
                                            batch_effects& fx) {
    scene_update_class* uc = update_class.load(std::memory_order_acquire);
    switch (record->kind) {
        case RT_animation_edit_set:
        case RT_node_edit_set: {
            vornParameter_edit* edit = record->payload.edit;
            const bool animation = record->kind == RT_animation_edit_set;
            queue_.advance(record);
            if (edit) edit->set_parameters(ray);
            if (animation) {
                fx.animation_mask = 0xff;
                fx.changed = true;
            }
            modified.store(true);
            return true;
        }
        case RT_animation_edit_free:
        case RT_node_edit_free: {
            vornParameter_edit* edit = record->payload.edit;
            record->payload.edit = nullptr;
            queue_.advance(record);
            delete edit;
            return true;
        }
        case RT_group_transform:
        case RT_group_transform_fast: {
            vornMatrix m;
            std::memcpy(m.e, record->payload.group_transform.matrix, sizeof m.e);
            const int id = record->payload.group_transform.id;
            const bool slow = record->kind == RT_group_transform;
            queue_.advance(record);
            modified.store(true);
            if (slow) fx.env = fx.full = true;
            vornGroup_item* group = scene ? vorn_group_item_from_id(scene, id) : nullptr;
            if (!group || m.is_identity()) return true;
            group->apply_local_transform(m);
            fx.animation_mask = 1;
            if (uc) uc->object_changed(static_cast<uint32_t>(id), 1);
            fx.changed = fx.reset128 = true;
            return true;
        }
        case RT_move_group_item: {
            const int item_id = record->payload.move.item;
            const int parent_id = record->payload.move.parent;
            int previous_id = record->payload.move.previous;
            queue_.advance(record);
            modified.store(true);
            if (!scene) return true;
            vornGroup_item* item = vorn_group_item_from_id(scene, item_id);
            vornGroup_item* parent = vorn_group_item_from_id(scene, parent_id);
            if (!item) {
                vorn_critical("Cannot find node #%d\n", item_id);
                return true;
            }
            if (!parent) {
                vorn_critical("Cannot find parent group with id %d?\n", parent_id);
                return true;
            }
            if (previous_id == parent_id) {
                vorn_critical("Bad previous node id (ignoring)\n");
                previous_id = -1;
            }
            vornGroup_item* previous =
                previous_id >= 0 ? vorn_group_item_from_id(scene, previous_id) : nullptr;
            if (!previous) {
                // Without a previous sibling the item goes last.
                for (vornGroup_item* c = parent->first_child; c; c = c->next)
                    if (c != item) previous = c;
                // An empty parent (or one holding only the item) takes it as its first child.
            }
            if (vorn_group_item_move(scene, item, parent, previous)) fx.changed = true;
            return true;
        }
        case RT_group_item_transform: {
            vornMatrix m;
            std::memcpy(m.e, record->payload.group_transform.matrix, sizeof m.e);
            const int id = record->payload.group_transform.id;
            const uint8_t flags = record->payload.group_transform.flags;
            queue_.advance(record);
            modified.store(true);
            if (!(flags & 1)) fx.env = fx.full = true;
            vornGroup_item* group = scene ? vorn_group_item_from_id(scene, id) : nullptr;
            if (!group || group->kind != VORN_ITEM_GROUP) return true;
            if (flags & 2) group->set_local_transform(vornMatrix{});
            group->apply_local_transform(m);
            if (uc) uc->object_changed(static_cast<uint32_t>(id), 1);
            fx.animation_mask = 1;
            fx.changed = fx.reset128 = true;
            return true;
        }
        default:
            return false;
    }
}

// Time, animation, geometry shaders, the modified flag and the image hand-over.
bool rt_thread_state::execute_frame_request(rt_request* record, vornScene* scene, batch_effects& fx) {
    scene_update_class* uc = update_class.load(std::memory_order_acquire);
    switch (record->kind) {
        case RT_set_time: {
            const float time = record->payload.number;
            queue_.advance(record);
            if (!scene) return true;
            if (static_cast<double>(time) != scene->options.animation_time ||
                time != render_options.animation_set_time) {
                scene->options.animation_time = time;
                render_options.animation_set_time = time;
                fx.animation_mask |= 0xff;
                fx.anim = true;
                if (uc) uc->time_changed(50, 0);
                fx.changed = fx.reset64 = fx.env = true;
            }
            return true;
        }
        case RT_execute_geometry_shaders: {
            const int material = record->payload.value;
            queue_.advance(record);
            if (material < 0 || (fx.geometry && fx.geometry_material != material)) fx.geometry_all = true;
            fx.geometry_material = material;
            fx.geometry = true;
            return true;
        }
        case RT_clear_scene_changed:
            queue_.advance(record);
            modified.store(false);
            return true;
        case RT_animation_eval: {
            const uint32_t mask = static_cast<uint32_t>(record->payload.value);
            queue_.advance(record);
            fx.animation_mask |= mask;
            const bool reset = (fx.animation_mask & 1u) != 0;
            if (reset) fx.reset64 = true;
            if (uc) uc->time_changed(reset ? 1 : 0, fx.animation_mask);
            fx.anim = fx.changed = fx.env = true;
            return true;
        }
        case RT_render_image: {
            // The loop parks after this batch until the image render gives the scene back, unless
            // the caller has given this request up.
            const int32_t token = record->payload.value;
            queue_.advance(record);
            if (token != 0) {
                image_request_taken = token;
                auto dropped = std::find(image_requests_dropped.begin(), image_requests_dropped.end(), token);
                if (dropped != image_requests_dropped.end()) {
                    image_requests_dropped.erase(dropped);
                    return true;
                }
            }
            image_requested.store(true);
            image_in_progress.store(true);
            return true;
        }
        default:
            return false;
    }
}

// The material kinds run on a copy of the record, through the material handlers.
bool rt_thread_state::execute_material_request(rt_request* record, vornScene* scene, vornRay* ray,
                                               batch_effects& fx) {
    if (!rt_is_material_request(record->kind)) return false;
    rt_request* copy = record->copy();
    queue_.advance(record);
    rt_material_effects mfx;
    const rt_material_context context{this, error_info, &update_class, &free_images_countdown};
    rt_execute_material_request(context, *copy, scene, ray, mfx);
    delete copy;
    if (mfx.modified) modified.store(true);
    fx.changed |= mfx.changed;
    fx.full |= mfx.full;
    fx.env |= mfx.env;
    fx.reset64 |= mfx.reset64;
    if (mfx.geometry) {
        if (fx.geometry && fx.geometry_material != mfx.geometry_material) fx.geometry_all = true;
        fx.geometry_material = mfx.geometry_material;
        fx.geometry = true;
    }
    return true;
}

// The pass and time limits end the rendering while nothing is queued; the images an edit
// replaced are released a few batches later, once no pass uses them.
void rt_thread_state::check_limits(vornScene* scene, int pass, bool pending, bool& done) {
    if (!pending) {
        const int limit = pass_limit.load(std::memory_order_relaxed);
        if (time_limit > 0.0f && vorn_get_time() > deadline) {
            done = true;
            finished.store(true, std::memory_order_relaxed);
        }
        if (limit > 0 && scene && pass >= limit * scene->options.sub_pass_factor) {
            done = true;
            finished.store(true, std::memory_order_relaxed);
        }
    }
    if (free_images_countdown > 0 && --free_images_countdown == 0 && scene) {
        scene_lock();
        vorn_image_free_mode(scene, 0, 1);
        scene_unlock();
    }
}

bool rt_thread_state::process_requests(vornScene* scene, vornRay* ray, int pass, bool& done) {
    const bool queued = !queue_.empty();
    const bool pending = background_gamma_changed.load(std::memory_order_relaxed) != 0 || queued;
    const bool newly_posted = posted.load(std::memory_order_acquire);
    check_limits(scene, pass, pending, done);
    if (!pending) return false;
    if (!newly_posted && finished.load(std::memory_order_relaxed)) return false;
    if (newly_posted) done = paused.load(std::memory_order_relaxed);

    std::lock_guard<std::recursive_mutex> one_consumer(consumer_);
    batch_effects fx;
    fx.changed = restart_pending.exchange(false, std::memory_order_relaxed);
    const bool dirty_before = scene ? vorn_geometry_shader_scene_is_dirty(scene) : false;
    scene_lock();
    processing.store(true, std::memory_order_relaxed);
    posted.store(false, std::memory_order_relaxed);
    begin_batch(scene, fx);
    scene_update_class* uc = update_class.load(std::memory_order_acquire);
    if (uc) uc->begin_batch();
    run_batch(scene, ray, done, fx);
    end_batch_locked(scene, ray, fx);
    processing.store(false, std::memory_order_relaxed);
    scene_unlock();
    const bool changed = end_batch_unlocked(scene, ray, fx, uc, dirty_before, done);
    if (process_again.exchange(false, std::memory_order_relaxed))
        return process_requests(scene, ray, pass, done) || changed;
    return changed;
}

// The batch starts from the camera in use, its environment shader and a changed background gamma.
void rt_thread_state::begin_batch(vornScene* scene, batch_effects& fx) {
    if (!scene) return;
    vornCamera* camera = vorn_camera_get(scene);
    vornCamera* active = vorn_camera_get(scene, "active");
    if (active && active != camera) camera = active;
    fx.camera_object = camera;
    fx.environment = camera ? camera->environment : nullptr;
    if (background_gamma_changed.load(std::memory_order_relaxed) & 1) {
        scene->options.background_gamma[0] = background_gamma_pair[0];
        scene->options.background_gamma[1] = background_gamma_pair[1];
        fx.sampler = true;
    }
}

// Executes the queue until it is empty; what asked to run again is queued after it.
void rt_thread_state::run_batch(vornScene* scene, vornRay* ray, bool& done, batch_effects& fx) {
    rt_request* repost_head = nullptr;
    rt_request* repost_tail = nullptr;
    while (rt_request* record = queue_.peek()) {
        if (verbose_events) {
            const int k = record->kind;
            vorn_info("Process event \"%s\"\n", rt_request_kind_names[k >= 0 && k <= RT_LAST ? k : RT_LAST]);
        }
        execute(record, scene, ray, done, fx, repost_head, repost_tail);
    }
    for (rt_request* r = repost_head; r;) {
        rt_request* next = r->next.load(std::memory_order_relaxed);
        queue_.push(r);
        posted.store(true, std::memory_order_release);
        r = next;
    }
}

// The end of the batch that needs the scene lock: geometry shaders, the environment's refresh and
// gamma, animation, render resets and the dirty set.
void rt_thread_state::end_batch_locked(vornScene* scene, vornRay* ray, batch_effects& fx) {
    if (fx.geometry && scene) {
        if (fx.geometry_all) {
            vorn_execute_all_geometry_shaders(scene);
        } else if (vornMaterial* m = vorn_material_get(scene, fx.geometry_material)) {
            vorn_execute_geometry_shader(scene, m);
        }
    }
    if (fx.refresh && fx.environment) vorn_call_info_shader(ray, fx.environment, 745, nullptr);
    if (fx.gamma) {
        gamma = fx.pending_gamma;
        if (fx.environment && gamma > 0.0f) {
            vorn_call_info_shader(ray, fx.environment, 723, &gamma);
            fx.changed = fx.full = fx.env = true;
        }
    }
    if (fx.anim && scene) {
        // Items and cameras go where their animations put them at the batch time.
        vorn_animation_eval(scene, scene->options.animation_time, static_cast<int>(fx.animation_mask));
        fx.posdep = fx.full = true;
    }
    if (fx.posdep) fx.reset64 = true;  // the position-dependent refresh: a full render reset here
    if (render && (fx.reset64 || fx.reset128)) {
        render->setup(fx.reset64 ? VORN_SETUP_RESET_RENDER : VORN_SETUP_RESET_TRANSFORM);
        if (fx.bbox && scene) vorn_scene_hierarchy_update_bounding_boxes(scene);
    }
    if (fx.dirty && scene) vorn_geometry_shader_update_dirty_set(scene);
    background_gamma_changed.store(0, std::memory_order_relaxed);
}

// The end of the batch after the scene lock is given back: cameras, sampler, environment and
// illumination updates, the feedback events and the finished state. True when the rendering must
// restart.
bool rt_thread_state::end_batch_unlocked(vornScene* scene, vornRay* ray, batch_effects& fx,
                                         scene_update_class* uc, bool dirty_before, bool& done) {
    if (fx.camera && scene) rt_cameras::camera_refresh(environment_cell, scene);
    if (fx.sampler || fx.threads) {
        if (vornImage_sampler* s = sampler) {
            if (scene) s->update(*scene);
        }
    }
    if (fx.env && fx.environment && ray) vorn_call_info_shader(ray, fx.environment, 706, nullptr);
    if (scene && scene->illum && (fx.full || fx.camera || fx.changed)) {
        scene->illum->reset(*scene, fx.full ? 0u : 1u);
    }
    bool changed = fx.changed;
    if (sampler_interrupted.load(std::memory_order_relaxed)) {
        if (vornImage_sampler* s = sampler) s->skip_frame(false);
        changed = true;
    }
    if (uc) {
        if (options && options->render_motion_blur) uc->time_changed(0, 0);
        uc->end_batch();
    }
    const bool dirty_after = scene ? vorn_geometry_shader_scene_is_dirty(scene) : false;
    if (dirty_after != dirty_before && session) {
        vorn_vnote("Posting geometry dirty feedback event %s -> %s\n", dirty_before ? "yes" : "no",
                   dirty_after ? "yes" : "no");
        session->feedback_event_push(new vornRT_feedback_event(VORN_RT_EVENT_GEOMETRY_DIRTY));
    }
    if (fx.geometry && session)
        session->feedback_event_push(new vornRT_feedback_event(VORN_RT_EVENT_GEOMETRY_SHADERS));
    if (changed || fx.pause) {
        finished.store(false, std::memory_order_relaxed);
        deadline = vorn_get_time() + time_limit;
    } else {
        done = done || finished.load(std::memory_order_relaxed);
    }
    return changed;
}

void rt_thread_state::sync_updates(vornScene* scene, vornRay* ray, bool wait) {
    const bool pending = background_gamma_changed.load(std::memory_order_relaxed) != 0 ||
                         posted.load(std::memory_order_acquire);
    const bool is_busy = wait && processing.load(std::memory_order_relaxed);
    if (!running.load(std::memory_order_acquire) || image_in_progress.load(std::memory_order_relaxed)) {
        if (pending) {
            bool local_done = false;
            process_requests(scene, ray, 1, local_done);
        }
        return;
    }
    if (!pending && !is_busy) return;
    rt_sync_cell* cell = nullptr;
    if (wait) {
        cell = rt_sync_cell::make();
        rt_request* r = new_request();
        r->kind = RT_sync;
        r->payload.sync = cell;
        post_request(r);
    }
    with_sampler([](vornImage_sampler& s) { s.skip_frame(true); });
    if (!wait) return;
    while (cell->value.load(std::memory_order_acquire) == 0 && !(scene && vorn_stop_requested(scene)) &&
           running.load(std::memory_order_acquire))
        idle_sleep(50);
    cell->release();
}

int32_t rt_image_handover::image_request_tag(rt_request& r) {
    int32_t token = image_request_tokens.fetch_add(1) + 1;
    if (token == 0) token = image_request_tokens.fetch_add(1) + 1;
    r.payload.value = token;
    return token;
}

bool rt_thread_state::image_request_give_up(int32_t token) {
    scene_lock();
    const bool taken_over = parked.load();
    if (!taken_over && token != 0) {
        if (image_request_taken == token)
            image_in_progress.store(false);  // taken but not parked yet: the loop goes on
        else
            image_requests_dropped.push_back(token);
    }
    scene_unlock();
    return taken_over;
}

void rt_thread_state::park_for_image(vornScene* scene) {
    const bool stop_before = vorn_stop_requested(scene);
    const float factor = scene->options.sub_pass_factor;
    scene_lock();
    if (image_in_progress.load()) parked.store(true);
    scene_unlock();
    while (image_in_progress.load(std::memory_order_acquire)) vorn_sleep(100);
    scene->options.sub_pass_factor = factor;
    scene_lock();
    image_requested.store(false);
    scene_unlock();
    if (!stop_before) vorn_stop_clear(scene);
}

void rt_thread_state::render_loop(vornScene* scene, vornRay* ray) {
    render_thread_id_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    render_start = 0.0;
    render_time = 0.0;
    bool done = false;
    bool timing = true;
    if (!stop_requested.load()) {
        while (!vorn_stop_requested(scene) && hold_start.load(std::memory_order_relaxed)) {
            process_requests(scene, ray, 0, done);
            vorn_sleep(50);
            if (stop_requested.load()) break;
        }
    }
    if (options && options->realtime_region_rendering && sampler)
        sampler->set_region(options->realtime_region_sx, options->realtime_region_ex,
                            options->realtime_region_sy, options->realtime_region_ey);
    int pass = 1;
    speed_pass = 1;
    scene->options.pass_count = scene->options.displayed_pass_count = 1;
    pass_count.store(1, std::memory_order_release);
    while (!stop_requested.load(std::memory_order_acquire) && !vorn_stop_requested(scene)) {
        const bool changed = process_requests(scene, ray, pass, done);
        if (image_requested.load(std::memory_order_acquire)) park_for_image(scene);
        if (stop_requested.load(std::memory_order_acquire) || vorn_stop_requested(scene)) break;
        if (sampler_interrupted.exchange(false, std::memory_order_relaxed) || changed) {
            pass = 1;
            speed_pass = 1;
            scene->options.pass_count = scene->options.displayed_pass_count = 1;
            pass_count.store(1, std::memory_order_release);
            render_start = vorn_get_time();
            render_time = 0.0;
            first_image_shown.store(false, std::memory_order_relaxed);
        }
        if (done) {
            if (timing) {
                render_time += vorn_get_time() - render_start;
                timing = false;
            }
            idle_sleep(100);
            continue;
        }
        if (!timing) {
            render_start = vorn_get_time();
            timing = true;
        }
        vornImage_sampler* s = sampler;
        if (s) {
            const bool single = !(options && options->render_motion_blur);
            if (scene->illum) scene->illum->init_frame(*scene);
            s->render_frame(*scene, pass, single);
            if (scene->illum) scene->illum->exit_frame(*scene);
        } else {
            vorn_sleep(0);
        }
        ++pass;
        frame_rendered.store(true, std::memory_order_release);
        scene->options.pass_count = pass;
        pass_count.store(pass, std::memory_order_release);
        scene->options.displayed_pass_count = displayed_pass_count(pass, scene->options.sub_pass_factor);
        if (!paused.load(std::memory_order_relaxed) && (speed_pass == 1 || pass - speed_pass > 8)) {
            const double now = vorn_get_time();
            if (now > speed_time)
                passes_per_second.store(static_cast<float>((pass - speed_pass) / (now - speed_time)),
                                        std::memory_order_relaxed);
            speed_time = now;
            speed_pass = pass;
        }
    }
}

void rt_thread_state::idle_loop(vornScene* scene, vornRay* ray) {
    render_thread_id_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (stop_requested.load()) return;
    while (!vorn_stop_requested(scene)) {
        bool done = false;
        process_requests(scene, ray, 1, done);
        if (image_requested.load(std::memory_order_acquire)) park_for_image(scene);
        idle_sleep(100);
        if (stop_requested.load(std::memory_order_acquire)) break;
    }
}
