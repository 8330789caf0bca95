// Surface sampling of a real-time session: it goes through the session's interface alone, so a
// plug-in finds it in the core whichever program made the session.

#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/uniform_illum.h"

namespace {
vornUniform_illum g_uniform;
}  // namespace

vornUniform_illum& uniform_illumination() {
    return g_uniform;
}

int vornUniform_illum::compute_direct(float* out, vornRay&, const vornShader*) {
    out[0] = out[1] = out[2] = 0.0f;
    return 0;
}

int vornUniform_illum::compute_indirect(vornColor& out, vornRay&) {
    out.r = out.g = out.b = 3.1415927f;
    return 1;
}

// ---- surface sampling for plug-ins: the uniform module lights every surface ----

vornRay* vornRT_utility::begin_surface_sampling(vornRT_api& session) {
    vornScene* scene = session.scene_get();
    session.pause(true, true);
    vornUniform_illum& module = uniform_illumination();
    if (scene) {
        module.saved_trace_level = scene->options.trace_depth;
        module.saved_photons = scene->options.photons;
        scene->options.trace_depth = 0;
        scene->options.photons = 0;
        module.saved_module = scene->illum;
        scene->illum = &module;
    }
    vornRT_pick pick;
    session.pick(0, 0, pick, 0);
    vornRay* ray = pick.ray;
    if (ray) {
        ray->flags = 4;
        ray->importance = 1.0f;
    }
    return ray;
}

void vornRT_utility::end_surface_sampling(vornRT_api& session) {
    vornScene* scene = session.scene_get();
    vornUniform_illum& module = uniform_illumination();
    if (scene) {
        scene->options.trace_depth = module.saved_trace_level;
        scene->options.photons = module.saved_photons != 0;
        scene->illum = module.saved_module;
    }
    session.pause(false, false);
    session.render_restart(true);
}
