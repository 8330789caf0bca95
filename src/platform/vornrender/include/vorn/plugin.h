#pragma once
// Plug-ins: shared objects loaded by file name that export
//     VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene);
// (and optionally vorn_exit). The core calls vorn_initialize once per session after loading.

#include "vorn/types.h"

#define VORN_BUILD_BANNER "vornrender 4.1.0 (Solmere)"
#define VORN_API_VERSION 0x40001

using vornInitialize_entry = void (*)(vornScene* scene);

// True when the banner is this core's; a mismatch only means "built against another core".
VORN_API bool vorn_check_signature(vornScene& scene, const char* banner);
// True when a plug-in made for the API version can run here: same major version (high 16 bits),
// minor version not newer than the core's.
VORN_API bool vorn_check_api_version(vornScene& scene, int version);

// For tests: makes the two checks above answer as a core of the given banner and API version
// would (null and 0 restore this core's own).
VORN_API void vorn_set_core_identity(const char* banner, int api_version);

// Registers a node installer: the core builds its node at once (instance_size bytes of scene
// memory, construct, then build(scene, instance)), so what build creates exists right after the
// registration. The node lives as long as the scene.
VORN_API bool vorn_register_dso_installer(vornScene* scene, const vornInstaller* installer);
// Registers the installer of a module under its plug-in's file name ("vornrtopt.so"). A module
// block naming that file builds a node through it: the core loads the plug-in by file name (once
// per scene), allocates instance_size bytes of scene memory, takes the record construct(scene,
// memory) returns, writes the block's parameters by name at the offsets of the installer's table
// (the type must be the table's; booleans as 32-bit 0/1) and calls build(scene, record) at the
// block's end. A later registration of the name replaces the earlier one.
VORN_API bool vorn_register_dso_installer(vornScene* scene, const char* file, const vornInstaller* installer);
// The installer registered under a module's file name, or null.
VORN_API const vornInstaller* vorn_find_dso_installer(vornScene* scene, const char* file);
// Builds a module node as a module block does (load, memory, construct); null when no installer
// serves the file. The scene frees the memory. For the scene builder and tests.
VORN_API void* vorn_module_node_new(vornScene* scene, const char* file, const vornInstaller** installer);

// Loads a plug-in by file name and calls its vorn_initialize (once per scene). Only bare file
// names are accepted; they are looked up in the program folder, then in the scene's search paths.
// A missing file or entry point is logged as an error and returns false. quiet marks an optional
// plug-in: a file that is not installed is then only noted (a file that fails to load is still an
// error).
VORN_API bool vorn_load_shared_library(vornScene* scene, const char* file, bool quiet);
// Unloads every loaded plug-in in reverse load order: its vorn_exit (when it exports one), then
// the library is closed. Run once at the end of the process, after the last scene; tests call it.
VORN_API void vorn_unload_shared_libraries();
// Marks a library as loaded for good: later load requests in the scene do nothing.
VORN_API void vorn_no_reload_shared_library(vornScene* scene, const char* file);

// The output plug-in the core loads by itself into every new scene (quietly: it may be missing),
// after its own "texture" driver, so the plug-in's drivers take those names over.
#define VORN_OUTPUT_PLUGIN "vornoutput.so"
// The image-input plug-in the core loads the same way, with the loaders of further file types.
#define VORN_INPUT_PLUGIN "vorninput2.so"

// The program folder: the folder of the running executable (/proc/self/exe), or the folder set
// here (null restores the default). Tests point it at their plug-ins.
VORN_API void vorn_set_program_folder(const char* folder);
VORN_API const char* vorn_program_folder();
