#pragma once
// What our own SketchUp layer can tell about itself beyond the SDK calls: live objects, how often
// some calls ran, and why the last model file was refused. For tests and diagnostics; the
// converter never includes this, so it builds unchanged against the real SDK.

#include <cstddef>
#include <string>

namespace sketchup_sdk {

struct layer_counts {
    int initialized = 0;              // SUInitialize calls not yet matched by SUTerminate
    std::size_t models = 0;           // models created and not released
    std::size_t strings = 0;          // strings created and not released
    std::size_t mesh_helpers = 0;     // mesh helpers created and not released
    std::size_t face_list_reads = 0;  // SUEntitiesGetNumFaces calls on valid entity lists
};

layer_counts counts();
// Sets the call counter back to zero (live objects are not touched).
void reset_call_counts();
// Why the last SUModelCreateFromFileWithStatus call failed; empty after a success.
std::string last_load_error();

// The first bytes of a file written by SketchUp itself: true when `bytes` starts with them.
bool is_sketchup_file_header(const unsigned char* bytes, std::size_t size);

}  // namespace sketchup_sdk
