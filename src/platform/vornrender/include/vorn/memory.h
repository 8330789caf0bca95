#pragma once
// Memory of the renderer core. Blocks from vorn_malloc go back with vorn_free; aligned blocks
// with vorn_free_aligned. A null pointer is ignored by every free function.

#include <cstddef>

#include "vorn/types.h"

VORN_API void* vorn_malloc(size_t bytes);  // null when exhausted
VORN_API void* vorn_calloc(size_t count, size_t bytes);
VORN_API void* vorn_realloc(void* p, size_t bytes);
VORN_API void vorn_free(void* p);
VORN_API char* vorn_string_dup(const char* s);  // vorn_malloc copy; null for null

VORN_API void* vorn_malloc_aligned(size_t bytes, size_t alignment);
VORN_API void vorn_free_aligned(void* p);

// Tagged blocks (arenas and photon arrays); the tag only feeds the memory statistics.
VORN_API void* vorn_malloc2(size_t bytes, int tag);
VORN_API void* vorn_malloc2_aligned(size_t bytes, int tag, size_t alignment);
VORN_API void vorn_free2(void* p);
VORN_API void vorn_free2_aligned(void* p);

// The scene frees the vorn_malloc block p (with vorn_free) when it is destroyed.
VORN_API void vorn_memory_auto_free(vornScene* scene, void* p);
// A copy of s in the scene's memory, freed with the scene; null for null.
VORN_API char* vorn_string_dup(vornScene& scene, const char* s);

// Counts live blocks while on (vorn_memory_live_blocks).
VORN_API void vorn_memory_debug(bool on);
VORN_API long vorn_memory_live_blocks();
