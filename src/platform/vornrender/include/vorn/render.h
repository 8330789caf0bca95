#pragma once
// The renderer core session and its render object.

#include "vorn/types.h"

// init flags and the exit code the program passes.
enum : int { VORN_INIT_FLAGS = 0x40007, VORN_EXIT_ALL = 3 };
// set_scene_output modes.
enum : int { VORN_SCENE_OUTPUT_TEXT = 1 };
// setup() values: -1 sets up all frames; VORN_SETUP_RESET_RENDER restarts the rendering of a set
// up scene (new frames, same geometry); VORN_SETUP_RESET_TRANSFORM also re-reads transforms and
// geometry. Other positive values set up from scratch like -1, with bit 4 (4, 68) also
// re-reading the materials.
enum : int { VORN_SETUP_ALL = -1, VORN_SETUP_RESET_RENDER = 64, VORN_SETUP_RESET_TRANSFORM = 128 };

// Operations in this order (slot 0 is the destructor; 5, 9 and 15 are reserved).
class VORN_API vornRender {
public:
    virtual ~vornRender();  // 0
    // 1: starts the render object with its scene. A banner other than VORN_BUILD_BANNER fails
    // with last_error() "Incorrect vornrender version"; null skips the check.
    virtual bool init(int flags, const char* banner) = 0;
    virtual void log_file_set(const char* path) = 0;  // 2
    // 3: mode 1 with a path: every statement is also written as scene text to the path (the file
    // is written atomically when the scene ends or the render object exits); with no_file set
    // or a null path nothing is written. False when the file cannot be created.
    virtual bool set_scene_output(int mode, const char* path, bool no_file) = 0;
    // 4: reads a scene file (text, or binary as vorn_scene_api_mzb writes it) through the
    // scene-definition interface. binary asks for a binary file: a text file then fails. On
    // failure last_error() tells why ("Incorrect password" for a protected binary file opened
    // with another password). An unknown statement is skipped with its block and sets
    // last_error_node() to "Unknown Node type" without failing the read.
    virtual bool parse(const char* path, int flags, bool binary, const char* password) = 0;
    virtual void reserved5();           // 5
    virtual bool setup(int frame) = 0;  // 6
    // 7: renders one frame progressively; true when it completed, false when stopped.
    virtual bool render() = 0;
    virtual void exit(int code) = 0;            // 8
    virtual void reserved9();                   // 9
    virtual void finish() = 0;                  // 10
    virtual vornScene* scene() = 0;             // 11
    virtual vornScene_api* scene_api() = 0;     // 12
    virtual const char* last_error() = 0;       // 13
    virtual const char* last_error_node() = 0;  // 14
    virtual void reserved15();                  // 15
    // 16: loads a plug-in by file name from the program folder (then the search paths) and calls
    // its vorn_initialize once for this session. A missing file is logged and returns false.
    virtual bool load_plugin(const char* file) = 0;
    // 17: a reference to the pointer of the render settings in use: the scene's vornOptions.
    // Their render_settings_enabled byte is set while the render object is started (from init
    // to exit); module nodes write settings such as the meter scale only then. Base: the
    // scene's options.
    virtual vornOptions*& render_settings();
};

// A core instance; null when the core cannot start. Each call gives an independent instance.
VORN_API vornCore* vorn_init();
VORN_API void vorn_exit(vornCore* core);
// A new render object of the core (with its own scene), or null.
VORN_API vornRender* vorn_get_render(vornCore* core);
VORN_API void vorn_free_render(vornRender* render);
