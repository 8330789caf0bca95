// Services of image renderings that the image samplers report through: pass and region progress,
// the scene time of a pass, display blocks.
#include <mutex>
#include <unordered_map>

#include "vorn/output_driver.h"
#include "vorn/progress.h"
#include "vorn/scene.h"

namespace {

// State per scene, keyed by the scene's address. A scene nobody has reported on has no entry, and
// the readers answer zeros for it.
struct RenderProgress {
    int pass = 0;
    int region = 0;
    int regions = 0;
};

// A static inside the function is built on first use, so the lock and the table are ready even for
// calls made during static initialisation.
std::mutex& progress_mutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<const vornScene*, RenderProgress>& progress_table() {
    static std::unordered_map<const vornScene*, RenderProgress> t;
    return t;
}

}  // namespace

void vorn_sample_progress_set(vornScene* scene, int pass) {
    if (!scene) return;
    std::lock_guard<std::mutex> lock(progress_mutex());
    progress_table()[scene].pass = pass;
}

// Looks up with find, not with the index operator, so that asking does not create an entry. Null
// is never stored, so a null scene gives 0.
int vorn_sample_progress_get(vornScene* scene) {
    std::lock_guard<std::mutex> lock(progress_mutex());
    auto it = progress_table().find(scene);
    return it == progress_table().end() ? 0 : it->second.pass;
}

void vorn_region_progress_set(vornScene* scene, int region, int count) {
    if (!scene) return;
    std::lock_guard<std::mutex> lock(progress_mutex());
    // Both values change under one lock, so a reader cannot pair a new region with an old count.
    RenderProgress& p = progress_table()[scene];
    p.region = region;
    p.regions = count;
}

// Either result pointer may be null when the caller wants one value only.
void vorn_region_progress_get(vornScene* scene, int* region, int* count) {
    std::lock_guard<std::mutex> lock(progress_mutex());
    auto it = progress_table().find(scene);
    if (region) *region = it == progress_table().end() ? 0 : it->second.region;
    if (count) *count = it == progress_table().end() ? 0 : it->second.regions;
}

void vorn_scene_set_time(vornScene* scene, double time) {
    if (scene) scene->options.animation_time = time;
}

void vorn_show_block(vornScene* scene, const vornImage_block* block) {
    vorn_output_show_block(scene, block);
}
