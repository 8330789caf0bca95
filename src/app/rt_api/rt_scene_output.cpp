// The render thread's side of the scene outputs: saves, links, OBJ export and the temporary
// scenes of render queues and external render processes.

#include <cstdlib>

#include "rt_obj_export.h"
#include "rt_request.h"
#include "rt_scene_save.h"
#include "rt_thread_state.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

// Carries out one output request on behalf of the render thread: it marks the state busy, hands
// the scene to the save, link, export or temporary-file code, gives back the strings the request
// carried and then clears busy and external_job. A kind it does not know returns early and leaves
// both flags as they were.
void rt_thread_state::execute_scene_output(rt_request* record, vornScene* scene, vornRay* ray, bool& done) {
    auto& p = record->payload.save;
    switch (record->kind) {
        case RT_render_image_external_process:
        case RT_render_queue_add: {
            const bool external = record->kind == RT_render_image_external_process;
            busy.store(true);
            if (external) {
                // The external case alone raises the two pause flags and sets done; a queue add
                // leaves all three untouched.
                pause_requested.store(true);
                paused.store(true);
                done = true;
            }
            rt_save::scene_write_temporary(*this, scene, ray, p.path, external);
            // This path goes back through vorn_free, the save and export strings through
            // std::free, so whoever fills the request must allocate to match. Clearing the pointer
            // keeps a later cleanup of the record from freeing it again.
            vorn_free(p.path);
            p.path = nullptr;
            break;
        }
        case RT_scene_save:
            busy.store(true);
            vorn_mode_set(scene, "Saving");
            vorn_progress_set(scene, 0.0f);
            rt_save::scene_save(*this, scene, p.path, p.folder, p.password, p.flags, nullptr, p.filter);
            std::free(p.path);
            std::free(p.folder);
            p.path = p.folder = nullptr;
            rt_request::wipe_text(p.password);
            modified.store(false);
            break;
        case RT_scene_link:
            busy.store(true);
            vorn_mode_set(scene, "Linking");
            vorn_progress_set(scene, 0.0f);
            if (p.link) rt_save::scene_save(*this, scene, nullptr, nullptr, nullptr, 0, p.link, nullptr);
            modified.store(false);
            break;
        case RT_export_obj:
            busy.store(true);
            vorn_mode_set(scene, "Exporting OBJ");
            vorn_progress_set(scene, 0.0f);
            rt_obj::obj_export(scene, ray, p.path);
            std::free(p.path);
            p.path = nullptr;
            break;
        default:
            return;
    }
    busy.store(false);
    external_job.store(false);
}
