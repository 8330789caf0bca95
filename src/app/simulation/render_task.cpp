#include "render_task.h"

#include <QCoreApplication>
#include <algorithm>
#include <vector>

#include "export_model.h"
#include "geometry_source_factory.h"
#include "project_geometry_source.h"
#include "render_output.h"
#include "render_session.h"
#include "scene.h"
#include "scene_writer.h"
#include "sky_illuminance.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "workplane_filter.h"

RenderTask::RenderTask(const QString& name, scene* model, std::shared_ptr<RenderJobOutputEmitter> emitter)
    : name_(name), model_(model), emitter_(std::move(emitter)) {
    if (model_) location_ = model_->location;
}

RenderTask::~RenderTask() {
    closeSession();
}

void RenderTask::fail(const QString& message) {
    vorn_error("%s\n", message.toUtf8().constData());
    if (emitter_) emit emitter_->renderJobFailed(message);
}

void RenderTask::handOverSkyReference(const render::SkyIlluminance& reference) {
    if (!skyReferenceWanted_ || !emitter_) return;
    emit emitter_->skyReference(reference.diffuse[0], reference.diffuse[1], reference.diffuse[2],
                                reference.global_horizontal);
}

bool RenderTask::handOverProjectSkyReference() {
    if (!skyReferenceWanted_) return true;
    if (!prepareModel()) return false;
    handOverSkyReference(render::compute_sky_illuminance(*export_));
    return true;
}

bool RenderTask::prepareModel() {
    if (export_) return true;
    if (!model_) {
        fail(QCoreApplication::translate("RenderTask", "There is no project to render."));
        return false;
    }
    geometry_ = render::make_geometry_source(*model_);
    if (!geometry_) {
        fail(QCoreApplication::translate("RenderTask", "The model cannot be exported to the renderer."));
        return false;
    }
    export_ = std::make_unique<render::ExportModel>(*model_, *geometry_);
    export_->set_location(&location_);
    return true;
}

bool RenderTask::openSession() {
    closeSession();
    if (!prepareModel()) return false;
    const QByteArray path = name_.toUtf8() + ".mzl";
    vornRender* render = nullptr;
    vornCore* core = nullptr;
    std::string why;
    if (!render::start_renderer(render, core, path.constData(), true, true, true, &why)) {
        render::release_renderer(render, core);
        fail(why.empty() ? QCoreApplication::translate("RenderTask", "The renderer could not be started.")
                         : QCoreApplication::translate("RenderTask", "The renderer could not be started: %1.")
                               .arg(QString::fromStdString(why)));
        return false;
    }
    render_ = render;
    core_ = core;
    std::shared_ptr<RenderOutputEmitter> inner = emitter_ ? emitter_->outputEmitter() : nullptr;
    // A work plane's plan picture rendered at fewer pixels reaches the window at its own size.
    const render_settings& settings = export_->settings();
    int width = 0, height = 0;
    render::plan_picture_render_size(*export_, settings, true, false, width, height);
    const bool fewer = width != settings.width || height != settings.height;
    auto reference = std::make_unique<render::SkyIlluminance>();
    if (render::install_output_mapper(render_->scene(), *render_->scene_api(), *export_, inner,
                                      fewer ? settings.width : 0, fewer ? settings.height : 0,
                                      reference.get()))
        sessionReference_ = std::move(reference);
    return true;
}

bool RenderTask::buildScene() {
    if (!render_) return false;
    vornScene* scene = render_->scene();
    render::build_render_scene(scene, *render_->scene_api(), *export_, true, false);
    if (!render_->setup(VORN_SETUP_ALL)) {
        vorn_warning("Setup error!\n");
        closeSession();
        fail(QCoreApplication::translate("RenderTask", "The scene could not be set up for rendering."));
        return false;
    }
    vorn_scene_hierarchy_update_locations(scene);
    // The new method's module was started with the session, before the scene had a camera,
    // an environment or bounds; it starts again now that it can see them.
    if (scene->illum && scene->options.illumination_mode == 2) {
        scene->illum->exit(*scene);
        scene->illum->init(*scene);
        scene->illum->reset(*scene, 0);
    }
    // Illuminance and daylight-factor images are measurements: the photon module keeps every
    // photon (option 2 off), so that a pixel's estimate does not depend on how many lookups
    // reached its neighbourhood. Modules without the option ignore it.
    const int result_type = export_->settings().result_type;
    if (scene->illum && (result_type == 1 || result_type == 2)) {
        vornIllum_val keep_all = 0;
        scene->illum->set_options(*scene, 2, keep_all);
    }
    // A plan picture rendered at fewer pixels than shown draws the sky as densely over the plane as
    // the shown picture would. (One rendered at its shown size keeps the frame's budget of sky
    // draws: a small one draws far more than 3 x 3 strata a hit from it.)
    int width = 0, height = 0;
    vornIllum_val step =
        render::plan_picture_render_size(*export_, export_->settings(), true, false, width, height);
    if (scene->illum && step > 1) {
        scene->illum->set_options(*scene, 4, step);
        // Fewer camera samples, each drawing more of the sky, and fewer caustic photons.
        vornIllum_val strata = render::kPlanPictureSkyStrata;
        scene->illum->set_options(*scene, 5, strata);
        vornIllum_val caustic = render::kPlanPictureCausticPhotons;
        scene->illum->set_options(*scene, 6, caustic);
    }
    if (seed_ != 0) {
        scene->options.image_seed = seed_;
        vornIllum_val seed = static_cast<vornIllum_val>(seed_);
        if (scene->illum) scene->illum->set_options(*scene, 3, seed);
    }
    return true;
}

bool RenderTask::renderFrame(int frame) {
    if (!render_) return false;
    vornScene* scene = render_->scene();
    if (emitter_) {
        emit emitter_->newRenderOptions(emitter_->keepOptions(scene->options));
        emit emitter_->renderingFrame(frame);
    }
    if (!render_->render()) {
        vorn_warning("Stopped!\n");
        return false;
    }
    finishWorkplanePicture();
    if (emitter_) emit emitter_->completedFrame(frame);
    return true;
}

void RenderTask::finishWorkplanePicture() {
    const render_settings& settings = export_->settings();
    if (!render::is_workplane_picture(settings, export_->project_camera().type)) return;
    vornScene* scene = render_->scene();
    vornImage_sampler* sampler = vorn_get_image_sampler(scene);
    vornFrame frame;
    if (!sampler || !sampler->get_frame(frame) || !frame.pixels || frame.width <= 0 || frame.height <= 0)
        return;
    const int stride = frame.floats_per_pixel;
    const double pixel = render::plan_pixel_size(*export_, frame.width, frame.height);
    const int radius = render::workplane_filter_radius(scene->options.samples, pixel);
    const int wide_radius = render::workplane_filter_wide_radius(scene->options.samples, pixel);
    const bool fewer = frame.width != settings.width || frame.height != settings.height;
    if (stride < 4 || settings.width <= 0 || settings.height <= 0) {
        sampler->release_frame(frame);
        return;
    }
    // The whole picture once more, filtered and spread over the shown pixels, in bands of rows.
    const size_t row = static_cast<size_t>(frame.width) * static_cast<size_t>(stride);
    std::vector<float> pixels(frame.pixels, frame.pixels + row * static_cast<size_t>(frame.height));
    int width = frame.width, height = frame.height;
    sampler->release_frame(frame);
    render::workplane_light_on_plane(pixels.data(), width, height, stride);
    if (radius > 0)
        render::filter_workplane_picture(pixels.data(), width, height, stride, radius, wide_radius);
    if (fewer) {
        std::vector<float> shown(static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height) *
                                 static_cast<size_t>(stride));
        render::upsample_workplane_picture(pixels.data(), width, height, stride, shown.data(), settings.width,
                                           settings.height);
        pixels = std::move(shown);
        width = settings.width;
        height = settings.height;
        render::send_blocks_at_shown_size(scene);
    }
    const size_t shown_row = static_cast<size_t>(width) * static_cast<size_t>(stride);
    constexpr int kBand = 64;
    for (int y = 0; y < height; y += kBand) {
        const int h = std::min(kBand, height - y);
        const size_t floats = shown_row * static_cast<size_t>(h);
        std::vector<float> memory(floats + sizeof(vornImage_block) / sizeof(float));
        auto* block = reinterpret_cast<vornImage_block*>(memory.data());
        *block = vornImage_block{0, y, width, h};
        std::copy_n(pixels.data() + shown_row * static_cast<size_t>(y), floats, block->pixels());
        vorn_output_block(scene, block);
    }
}

void RenderTask::closeSession() {
    vornScene* scene = render_ ? render_->scene() : nullptr;
    if (render_) render_->finish();
    // Out of the registry before the scene goes (another session's scene may take its address);
    // the installer itself goes after the drivers, which go with the render object.
    const std::unique_ptr<outfx_installer> installer = scene ? render::take_output_drivers(scene) : nullptr;
    render::release_renderer(render_, core_);
    sessionReference_.reset();
}

void RenderTaskImage::run() {
    if (emitter_) emit emitter_->renderJobStarted();
    // A daylight factor's session computes the reference itself for its mapper, before its scene
    // (no sun: the same as without the model). Another picture's reference has the sun's direct
    // part seen over an empty scene, which the frame's session with the model cannot give.
    const bool ready = !model_ || model_->render.result_type == 2 || handOverProjectSkyReference();
    if (ready && openSession()) {
        if (sessionReference_) handOverSkyReference(*sessionReference_);
        if (buildScene()) renderFrame(0);
    }
    closeSession();
    if (emitter_) emit emitter_->renderJobFinished();
}

int RenderTaskMovie::frameSeconds(int sh, int sm, int eh, int em, int frames, int i) {
    const float span = static_cast<float>(((eh - sh) * 60 + em - sm) * 60);
    return (sh * 60 + sm) * 60 + static_cast<int>(span / static_cast<float>(frames) * static_cast<float>(i));
}

void RenderTaskMovie::run() {
    if (emitter_) emit emitter_->renderJobStarted();
    if (model_ && handOverProjectSkyReference()) {
        const render_settings& settings = model_->render;
        const int n = settings.frame_rate * settings.duration;
        for (int i = 1; i <= n; ++i) {
            // The frame's time is set before its session opens: the daylight-factor reference is
            // computed while the session starts and must see the frame's sky, not the last one.
            const int s = frameSeconds(settings.range_from_hour, settings.range_from_minute,
                                       settings.range_to_hour, settings.range_to_minute, n, i);
            location_.hour = s / 3600;
            location_.minute = (s - location_.hour * 3600) / 60;
            location_.second = s - (location_.hour * 60 + location_.minute) * 60;
            if (!openSession()) break;
            vorn_info("Render scene\n");
            if (!buildScene()) break;
            const bool completed = renderFrame(i);
            closeSession();
            if (!completed) break;
        }
        closeSession();
    }
    if (emitter_) emit emitter_->renderJobFinished();
}

void RenderTaskAnnualOverview::run() {
    if (emitter_) emit emitter_->renderJobStarted();
    if (model_ && handOverProjectSkyReference()) {
        for (int k = 0; k < 12; ++k) {
            if (emitter_ && !emitter_->isActive()) break;
            location_.month = k + 1;  // before the session, as for movies
            if (!openSession()) break;
            vorn_info("Render scene\n");
            if (!buildScene()) break;
            const bool completed = renderFrame(k);
            closeSession();
            if (!completed) break;
        }
        closeSession();
    }
    if (emitter_) emit emitter_->renderJobFinished();
}
