#pragma once
// Writing the session's scene out again: scene files in text or binary form, a link into a
// caller's scene-definition interface, and temporary scenes for other render processes.

#include <cstdint>

class rt_thread_state;
class vornScene_api;
struct vornScene;
class vornRay;
struct vornRT_render_options;
struct vornRT_opt;

namespace rt_save {

// Save flags carried by RT_scene_save.
enum : int32_t {
    SAVE_GEOMETRY_FILE = 0x100,
    SAVE_OLD_FORM = 0x200,
    SAVE_NO_PATHS = 0x400,
    SAVE_JOB = 0x800,
    SAVE_TEXT = 0x1000,
    SAVE_MODEL_SET = 0x2000,
    SAVE_PACKAGE = 0x4000,
};

// Writes the scene to path (through the one writer: a temporary file beside it, renamed when
// complete; a device or a pipe in place) or, with given, into that interface without header lines.
// False when the main file could not be opened, written or closed; the old file is then untouched.
bool scene_save(rt_thread_state& state, vornScene* scene, const char* path, const char* package_folder,
                const char* password, int32_t flags, vornScene_api* given, void* filter);

// The binary scene for a render queue or another render process (job mode). With external the
// running program is started on it; otherwise it is added to the render queue file.
bool scene_write_temporary(rt_thread_state& state, vornScene* scene, vornRay* ray, const char* path,
                           bool external);

// The saved render settings: the settings module, and the simple or job image block.
void settings_module_write(rt_thread_state& state, vornScene* scene, vornScene_api& writer, bool job,
                           bool no_paths);
void image_block_write(rt_thread_state& state, vornScene* scene, vornScene_api& writer, bool job);

// Trace levels as saved: negative becomes 1, above 256 becomes 256.
inline int32_t clamped_trace_level(int32_t level) {
    return level < 0 ? 1 : (level > 256 ? 256 : level);
}

// Adds the queue file's entry for a temporary scene after its earlier lines, through the one
// writer; false (with a message) for a path that would break the entry's line or a queue that
// cannot be written (the older queue then stays).
bool render_queue_add(const char* queue_folder, const char* path);

}  // namespace rt_save
