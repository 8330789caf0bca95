// The plug-in's entry points: it registers nothing; at unload it empties its caches, the AxF
// materials first, then the VDB volumes.

#include "axf_cache.h"
#include "vdb_data.h"
#include "vorn/types.h"

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene*) {}

VORN_PLUGIN_EXPORT void vorn_exit() {
    vorn::axfFlush();
    vorn::vdbFlush();
}
