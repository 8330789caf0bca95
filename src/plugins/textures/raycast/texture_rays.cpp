/*
 * Holds the shared point table and sets up the per-thread memo that textures of one kind use
 * together. The first node to join reserves the memo and records its offset in the scene
 * repository; later nodes read it from there.
 */
#include "raycast/texture_rays.h"

#include "raycast/poisson_points.h"
#include "vorn/memory.h"
#include "vorn/rt_api.h"
#include "vorn/threads.h"

namespace vorn {

// Brace elision lays the flat list out as x, y pairs.
const float sequential_poisson_square_dist[256][2] = {VORN_SEQUENTIAL_POISSON_POINTS};

}  // namespace vorn

namespace vorn::tex {

int32_t TextureRayMemoShare::join(vornRay& ray) {
    vornRepository* entry = vorn_repository_open(ray.scene, repository_);
    if (!entry) return 0;
    int32_t offset = 0;
    {
        // Covers the lookup and the allocation together, so nodes joining at once cannot both
        // reserve storage.
        std::lock_guard<std::mutex> lock(mutex_);
        auto* stored = static_cast<int32_t*>(vorn_repository_get_pointer(entry));
        if (!stored) {
            stored = static_cast<int32_t*>(vorn_malloc(sizeof(int32_t)));
            if (stored) {
                *stored = vorn_tls_alloc(ray, sizeof(TextureRayMemo));
                if (*stored) {
                    const int slots = vorn_tls_get_count(ray.scene);
                    for (int i = 0; i < slots; ++i) {
                        char* block = vorn_tls_get_by_index(ray.scene, i);
                        if (!block) continue;
                        auto* memo = reinterpret_cast<TextureRayMemo*>(block + *stored);
                        // Marks the memo empty: no node has a null address, so memoRecall cannot
                        // match it.
                        memo->stamp = -1;
                        memo->node = nullptr;
                    }
                }
                // The scene frees it when it goes.
                vorn_memory_auto_free(ray.scene, stored);
                // Recorded even when the reservation gave 0, so later joins do not try again.
                vorn_repository_set_pointer(entry, stored);
            }
        }
        if (stored) offset = *stored;
    }
    // Reached with or without an offset, so each opened entry is closed.
    vorn_repository_close(entry);
    return offset;
}

}  // namespace vorn::tex
