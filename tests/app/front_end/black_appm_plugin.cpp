// Stand-in for the photon-mapping plug-in in the annual end-to-end tests: a module "appm" that
// answers every ray with black, so nothing but the sky and the sun lights the scene directly.

#include <new>

#include "vorn/illum.h"
#include "vorn/memory.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"

namespace {

class BlackModule : public vornIllum_api {
public:
    int compute_radiance(vornColor& out, vornRay&) const override {
        out = vornColor(0.0f, 0.0f, 0.0f);
        return 1;
    }
    void init_frame(vornScene&) override {}
    int init(vornScene&) override { return 1; }
    void exit(vornScene&) override {}
    void reset(vornScene&, unsigned) override {}
    const char* name() const override { return "appm"; }
};

}  // namespace

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    void* memory = vorn_malloc(sizeof(BlackModule));
    if (!memory) return;
    auto* module = new (memory) BlackModule;
    vorn_add_illum_api(scene, module);
    vorn_memory_auto_free(scene, memory);
}
