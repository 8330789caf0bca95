// Stand-in for the photon-mapping plug-in in the engine tests: a module "appm" that answers every
// ray with one constant colour and logs the calls the sessions make of it.

#include <new>

#include "vorn/illum.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/scene.h"

namespace {

class ConstantModule : public vornIllum_api {
public:
    int compute_radiance(vornColor& out, vornRay&) const override {
        out = vornColor(0.5f, 1.0f, 0.25f);
        return 1;
    }
    void init_frame(vornScene&) override { vorn_info("appm init_frame\n"); }
    int init(vornScene&) override {
        vorn_info("appm init\n");
        return 1;
    }
    void exit(vornScene&) override { vorn_info("appm exit\n"); }
    void reset(vornScene&, unsigned flags) override { vorn_info("appm reset %u\n", flags); }
    const char* name() const override { return "appm"; }
    int set_options(vornScene&, vornIllum_option option, vornIllum_val& value) override {
        vorn_info("appm option %d %d\n", static_cast<int>(option), static_cast<int>(value));
        return 1;
    }
};

}  // namespace

VORN_PLUGIN_EXPORT void vorn_initialize(vornScene* scene) {
    void* memory = vorn_malloc(sizeof(ConstantModule));
    if (!memory) return;
    auto* module = new (memory) ConstantModule;
    vorn_add_illum_api(scene, module);
    vorn_memory_auto_free(scene, memory);
}
