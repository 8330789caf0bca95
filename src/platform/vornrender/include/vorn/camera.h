#pragma once
// Cameras of a scene. A camera record is a plain, copyable value.

#include <cstdint>

#include "vorn/matrix.h"
#include "vorn/types.h"
#include "vorn/vector.h"

// The flag word belongs to the camera's users; the core reads only these two bits. Projection,
// window and target are members, so no bit a user sets changes how the core renders.
enum : uint32_t {
    VORN_CAMERA_SKIP_ON_SAVE = 0x4,
    VORN_CAMERA_OWN_ENVIRONMENT = 0x10,
};

struct vornGroup_item;

// The block a lens shader answers to query 4116 and takes with 4117: its f-stop, focus distance
// and focal length, the diaphragm's blade count and the shutter offset.
struct vornLens_block {
    float fstop;
    float focus_distance;
    float focal_length_mm;
    int32_t one;
    int32_t meter_scale;
    uint8_t valid;
    uint8_t pad[3];
    int32_t blades;
    float shutter_offset;
};
static_assert(sizeof(vornLens_block) == 32);

struct vornCamera {
    vornVector position{0.0, 0.0, 0.0};
    vornVector direction{0.0, 1.0, 0.0};
    vornVector up{0.0, 0.0, 1.0};
    vornVector target{0.0, 1.0, 0.0};
    float fov = 60.0f;                             // degrees, horizontal ("fov")
    float half_angles[4] = {0, 0, 0, 0};           // left, right, bottom, top (radians)
    float window[4] = {-1.0f, 1.0f, -1.0f, 1.0f};  // screen window l, r, b, t ("window")
    float clipping[2] = {0.0f, 1e20f};             // near, far ("clipping")
    int32_t id = 0;                                // the id of its item (kind VORN_ITEM_CAMERA)
    uint32_t flags = 0;                            // VORN_CAMERA_... and the users' own bits
    uint8_t window_flag = 0;                       // the screen window is used ("window")
    uint8_t target_flag = 0;                       // the camera looks at target ("target")
    bool orthographic = false;                     // "projection" "orthographic"
    void* attachment = nullptr;                    // what the camera is attached to (the caller's)
    vornVector pivot{0.0, 0.0, 0.0};
    bool has_pivot = false;
    vornGroup_item* animations = nullptr;  // animation entries (kind VORN_ITEM_ANIMATION), linked by next
    vornMatrix transform;                  // camera to world, from its rotate/translate statements
    vornShader* lens = nullptr;            // "lens"
    vornShader* environment = nullptr;     // "reflection map"
    vornShader* pixel = nullptr;           // pixel shader (attached by the program)
    vornShader* output = nullptr;          // output shader
    const char* name = nullptr;
    vornCamera* next = nullptr;
    // Placement before animations: the camera's base transform and the one the last evaluation
    // gave it (a transform that differs from it was changed from outside and becomes the base).
    uint8_t animated_placement = 0;
    vornMatrix base_transform;
    vornMatrix animation_transform;
    // Set once a set-up of the scene has prepared the camera (animations that change a lens wait
    // for it).
    uint8_t ready = 0;
    // Initialisation shader: run on the session's ray before the camera's environment is read.
    vornShader* init_shader = nullptr;
    void* switch_data = nullptr;  // stays the last member

    // The camera in world space (through transform): its position, its unit view direction
    // (towards target when target_flag is set) and its up vector as stored, neither normalised nor
    // made perpendicular to the view direction.
    VORN_API void get_position_direction_up(vornVector& pos, vornVector& dir, vornVector& up_out) const;
    // The four viewing half-angles in degrees (left, right, bottom, top); a camera without
    // half-angles of its own has half its field of view on every side.
    VORN_API void half_angles_degrees(float degrees[4]) const;
};

// The current camera (the last one defined unless vorn_camera_use chose one), or null.
VORN_API vornCamera* vorn_camera_get(vornScene* scene);
VORN_API vornCamera* vorn_camera_get(vornScene* scene, const char* name);
VORN_API bool vorn_camera_use(vornScene* scene, const char* name);
// Adds a copy of camera to the scene and returns the copy. When the caller made the camera's item
// already (a kind VORN_ITEM_CAMERA item given its id by vorn_group_item_id_add and referring to
// camera or to nothing) that item becomes the copy's; otherwise the copy gets a new item below the
// root and its id.
VORN_API vornCamera* vorn_camera_add(vornScene* scene, const vornCamera* camera, bool make_current);
// Removes the camera and its item.
VORN_API bool vorn_camera_remove(vornScene* scene, vornCamera* camera);
VORN_API void vorn_camera_update(vornScene* scene);

// The matrix that takes a direction from the scene camera's position (row vector, translation in
// the last row: also a world position, as (P, 1)) to (x depth, y depth, depth), where x and y are
// the image position in pixels (x from the left edge, y from the top edge, as vorn_make_primary_ray
// takes them) and depth the distance along the view axis. An orthographic camera gives (x, y, 1)
// for positions. False without a camera.
VORN_API bool vorn_camera_pixel_matrix(vornScene* scene, vornMatrix& out);

// The current camera's frame in world space, as its primary rays use it: basis[0] the image's
// right, basis[1] the image's up (perpendicular to the view), basis[2] the view direction, all
// unit vectors. An up vector along the view direction is replaced by one across it. False
// without a camera.
VORN_API bool vorn_camera_basis(vornScene* scene, vornVector basis[3]);
