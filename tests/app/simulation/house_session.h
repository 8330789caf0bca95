#pragma once
// The example house, defined by the program's own scene writer inside a real-time session.

#include <QString>
#include <functional>
#include <memory>

#include "project_file.h"
#include "project_geometry_source.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "scene_writer.h"
#include "simulation_test_support.h"
#include "solmere_test_paths.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

namespace sim_test {

// examples/house.vuo in a session on the program folder, 32 x 24 pixels in the interior mode,
// set up but not yet rendering. The shader types come from stand-ins, replaced by the real
// plug-ins when `realPlugins` is set; `prepare` may change the project before the scene is built.
struct HouseSession {
    scene document;
    render::ModelRendererMaterials materials;
    std::unique_ptr<render::ProjectGeometrySource> source;
    std::unique_ptr<render::ExportModel> model;
    vornRT_api* session = nullptr;
    rt_session* rt = nullptr;
    vornScene* vs = nullptr;
    bool ready = false;

    explicit HouseSession(bool realPlugins = false, const std::function<void(scene&)>& prepare = {}) {
        if (!project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document)) return;
        if (prepare) prepare(document);
        source = std::make_unique<render::ProjectGeometrySource>(
            document, materials, [](scene& project) { project.building.mesh().build(project.building); });
        model = std::make_unique<render::ExportModel>(document, *source);
        session = vorn_rt_api_init();
        vornRT_init_options options;
        options.application_path = SOLMERE_BIN_DIR "/obrant";
        options.skip_environment_checks = 1;
        if (!session || session->init(options) != 0) return;
        rt = static_cast<rt_session*>(session);
        vs = session->scene_get();
        register_stand_ins(vs);
        // The real shaders replace the stand-ins of the same names.
        vornRender* render = rt->render_object();
        if (realPlugins)
            for (const char* p : {"vornbsdf.so", "vornObrant_dovuvuda.so", "vornObrant_materials.so"})
                if (!render->load_plugin(p)) return;
        render::build_render_scene(vs, *render->scene_api(), *model, true, false);
        vs->options.width = 32;
        vs->options.height = 24;
        rt->options()->render_engine = 1;
        ready = session->setup() == 0;
    }
    ~HouseSession() {
        if (!session) return;
        session->render_stop();
        session->exit();
        vorn_rt_api_exit(session);
    }
    HouseSession(const HouseSession&) = delete;
    HouseSession& operator=(const HouseSession&) = delete;

    bool wait_for_passes(int passes) {
        for (int i = 0; i < 6000 && rt->state()->pass_count.load() <= passes; ++i) vorn_sleep(10);
        return rt->state()->pass_count.load() > passes;
    }
};

}  // namespace sim_test
