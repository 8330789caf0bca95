#pragma once
// Camera operations of a real-time session: the ones the render thread runs for the camera
// requests, and the ones the session's slots run under the scene lock. Each takes the session's
// environment cell (the current environment shader) first.

#include <cstdint>

#include "vorn/rt_api.h"

struct vornCamera;
namespace rt_cameras {

// Camera flag bits the session uses.
enum : uint32_t {
    CAMERA_CURRENT = 0x1,  // cleared when a camera becomes current
    CAMERA_USER = 0x2,     // a user camera
    CAMERA_NO_AUTO = 0x8,  // not activated automatically
    CAMERA_OWN_ENVIRONMENT = 0x10,
    CAMERA_HAS_TARGET = 0x20,
    CAMERA_APPLIED = 0x80,
    CAMERA_FOREIGN_LENS = 0x1000,  // its lens is managed by another party
};

// Information codes of lens and environment shaders.
enum : int {
    LENS_BLOCK_GET = 4116,
    LENS_BLOCK_SET = 4117,
    ENV_DATA_SET = 8195,
    ENV_SECOND_SET = 8196,
    ENV_RESET = 8197,
    ENV_DATA_GET = 8198,
    ENV_SECOND_GET = 8199,
};

// Payloads of the camera requests (carried in the record's bytes).
struct set_payload {
    vornRT_camera record;
    uint32_t id;
    uint8_t sync_environment;
    uint8_t activate;
};
struct id_payload {
    uint32_t id;
    int32_t value;
};

// The camera's four half angles in degrees (the core keeps radians, or only the fov).
void camera_half_angles(const vornCamera& camera, float degrees[4]);
// Fills record from the camera (mask and target_distance untouched).
void camera_record_get(vornRay* ray, const vornCamera& camera, vornRT_camera& record);
void camera_record_apply(void** cell, vornRay* ray, const vornRT_camera& record, vornCamera* camera,
                         bool activate);
void camera_activate(void** cell, vornRay* ray, vornCamera* camera);
// A new camera of the scene copied from camera (with its item); name null keeps camera's name.
vornCamera* camera_clone(void** cell, vornScene* scene, vornCamera* camera, const char* name = nullptr);
void environment_copy(void** cell, vornRay* ray, vornShader* from, vornShader* to);
uint32_t camera_new_from_current(void** cell, vornRay* ray, const char* name);

void active_camera_set(void** cell, vornRay* ray, const vornRT_camera& record);
void camera_set_by_id(void** cell, vornRay* ray, uint32_t id, const vornRT_camera& record,
                      bool sync_environment, bool activate);
void camera_use_object(void** cell, vornRay* ray, vornCamera* camera);
bool camera_remove_by_id(void** cell, vornScene* scene, uint32_t id);
void camera_environment_lock(void** cell, vornScene* scene, uint32_t id, bool lock);
void camera_window_fit(void** cell, vornScene* scene, int width, int height);
void camera_refresh(void** cell, vornScene* scene);
void initial_camera_activate(void** cell, vornRay* ray);

// The camera switch of an animation: "active" takes over the named camera; gamma is the
// session's environment gamma.
void switch_to_camera(vornScene* scene, vornRay* ray, const char* name, float gamma);

}  // namespace rt_cameras
