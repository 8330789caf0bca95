// The environment settings of a camera (slots 53 and 54) and the environment matrices of the
// settings kinds; the settings kinds of slots 51 and 52 are in rt_setting_kinds.cpp.

#include "rt_session_environment.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "rt_cameras.h"
#include "rt_request.h"
#include "rt_session_links.h"
#include "rt_setting_payloads.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/environment_settings.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace {

// Query codes for vorn_call_info_shader. The alternate flag of environment_settings_get chooses
// 753 over 8214.
enum : int { INFO_ENV_SETTINGS_ALT = 753, INFO_ENV_SETTINGS = 8214, INFO_BACKPLATE_GET = 718 };
// Bytes copied for a posted record. The offsets read from it below (256, 264 and 322) all lie
// inside this size.
constexpr size_t kEnvironmentRecordSize = 480;

// strdup must not be given null, so a missing text stays null in the copy.
char* heap_dup(const char* text) {
    return text ? strdup(text) : nullptr;
}

}  // namespace

// Finds the camera first, then lets the shader in its environment slot fill the record. Each
// failure to find a camera or its environment is reported and gives false.
bool rt_session_environment::environment_settings_get(void* record, unsigned camera_id, bool alternate) {
    vornCamera* camera = nullptr;
    // An id with all bits set, as from -1 cast to unsigned, asks for the scene's current camera
    // instead of a lookup by item id.
    if (camera_id == 0xFFFFFFFFu) {
        camera = links_.scene ? vorn_camera_get(links_.scene) : nullptr;
    } else {
        vornGroup_item* item =
            links_.scene ? vorn_group_item_from_id(links_.scene, static_cast<int>(camera_id)) : nullptr;
        if (!item) {
            vorn_critical("Invalid id [%u] specified for environment_settings_get\n", camera_id);
            return false;
        }
        if (item->kind != VORN_ITEM_CAMERA) {
            vorn_critical("The id specified [%u] is not a camera\n", camera_id);
            return false;
        }
        camera = item->camera;
    }
    if (!camera) {
        vorn_critical("No camera available?\n");
        return false;
    }
    // The decision is kept in a variable so that the unlock below matches the lock, even if
    // processing changes in between.
    const bool take_lock = links_.state && !links_.session->is_locked() && !links_.state->processing.load();
    if (take_lock) links_.session->lock();
    bool ok = false;
    if (!camera->environment) {
        vorn_critical("Missing environment in camera?\n");
    } else {
        ok = vorn_call_info_shader(links_.ray, camera->environment,
                                   alternate ? INFO_ENV_SETTINGS_ALT : INFO_ENV_SETTINGS, record) != 0;
    }
    if (take_lock) links_.session->unlock();
    return ok;
}

// Works on a private copy, because the render thread handles the request after this call may have
// returned. The result is true even when nothing was posted.
bool rt_session_environment::environment_settings_set(const void* record) {
    if (!record || !links_.state) return true;
    const auto* in = static_cast<const unsigned char*>(record);
    // Byte 322 goes into the state at once, ahead of the queued request.
    links_.state->background_gamma_override = in[322] != 0;
    auto* copy = static_cast<unsigned char*>(vorn_malloc(kEnvironmentRecordSize));
    if (!copy) return true;
    std::memcpy(copy, in, kEnvironmentRecordSize);
    // Offsets 256 and 264 hold text pointers. After the plain memcpy both records would share the
    // caller's texts, so each pointer is replaced with a duplicate and the caller may free its
    // own.
    for (size_t offset : {size_t{256}, size_t{264}}) {
        const char* text;
        std::memcpy(&text, in + offset, sizeof text);
        char* own = heap_dup(text);
        std::memcpy(copy + offset, &own, sizeof own);
    }
    rt_request* r = links_.post(RT_environment_settings_set);
    // The request carries just the address of the copy, so the block has to outlive this call and
    // is not freed here.
    rt_payloads::pointer p{copy};
    std::memcpy(r->payload.bytes, &p, sizeof p);
    links_.post_request(r);
    return true;
}

// Needs a render thread state, which it uses unchecked. It takes the scene lock directly, without
// asking is_locked(). When no camera, environment or ray is there, the buffer receives the matrix
// as default-constructed.
double* rt_session_environment::environment_transform(bool with_second) {
    vornMatrix m;
    links_.state->scene_lock();
    vornCamera* camera = links_.scene ? vorn_camera_get(links_.scene) : nullptr;
    // The query hands back pointers to matrices, not copies, so they are read before the scene
    // lock is released.
    const double* pair[2] = {nullptr, nullptr};
    if (camera && camera->environment && links_.ray &&
        vorn_call_info_shader(links_.ray, camera->environment, VORN_QUERY_RT_ENVIRONMENT_MATRICES, pair)) {
        if (with_second && pair[1]) std::memcpy(m.e, pair[1], sizeof m.e);
        if (pair[0]) {
            vornMatrix first;
            std::memcpy(first.e, pair[0], sizeof first.e);
            // The second matrix stands on the left: with both present the result is second *
            // first, and swapping them would change it.
            m = m * first;
        }
    }
    links_.state->scene_unlock();
    std::memcpy(environment_transform_buffer_, m.e, sizeof m.e);
    return environment_transform_buffer_;
}

// Takes the camera from the ray's scene, where environment_transform uses the session's scene. The
// shader writes straight into the local matrix under the lock, and the buffer is filled after it.
// A state is required here as well.
double* rt_session_environment::backplate_transform() {
    vornMatrix m;
    links_.state->scene_lock();
    vornScene* ray_scene = links_.ray ? links_.ray->scene : nullptr;
    vornCamera* camera = ray_scene ? vorn_camera_get(ray_scene) : nullptr;
    if (camera && camera->environment)
        vorn_call_info_shader(links_.ray, camera->environment, INFO_BACKPLATE_GET, m.e);
    links_.state->scene_unlock();
    std::memcpy(backplate_transform_buffer_, m.e, sizeof m.e);
    return backplate_transform_buffer_;
}
