#pragma once
// Render tasks: a still image, a movie over a time range of one day, or an annual overview of
// twelve months. A task runs on a pool thread; every frame gets a renderer session of its own
// (core, plug-ins, own shaders and output drivers), its scene built from the project, a render,
// and the session closed again. The image blocks travel from the output driver to the results
// window through the job's emitter; the task reports start, frames and end there.

#include <QRunnable>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "location_settings.h"

class scene;
class vornRender;
class RenderJobOutputEmitter;
struct vornCore;

namespace render {

class ExportModel;
class ModelGeometrySource;
struct SkyIlluminance;

}  // namespace render

class RenderTask : public QRunnable {
public:
    RenderTask(const QString& name, scene* model, std::shared_ptr<RenderJobOutputEmitter> emitter);
    ~RenderTask() override;

    void run() override = 0;

    // Another seed renders the same frames on other random streams (pixels and photon passes);
    // 0, the default, keeps the streams every rendering has always had.
    void setRandomSeed(uint32_t seed) { seed_ = seed; }
    // The job's emitter gets the sky reference (skyReference) before the first frame renders: a
    // still daylight factor's from its frame's session, which computes it for its mapper anyway;
    // any other picture's from a session of the sky and sun alone at the project's time.
    void setSkyReferenceWanted(bool wanted) { skyReferenceWanted_ = wanted; }

protected:
    bool openSession();
    bool buildScene();
    // False when the frame was stopped.
    bool renderFrame(int frame);
    // A plan view of illuminance or daylight factors: the finished picture once more, its noise
    // filtered on the work plane and spread over the shown pixels where it was rendered at fewer
    // (workplane_filter.h).
    void finishWorkplanePicture();
    void closeSession();

    // The export's view of the project; null (after reporting) when there is none.
    bool prepareModel();
    // A frame could not be made: tells the job why. The caller still finishes.
    void fail(const QString& message);
    // The picture's sky reference to the job, when it asked for it.
    void handOverSkyReference(const render::SkyIlluminance& reference);
    // When the job asked for it, the reference of the project's own sky and sun (the time the task
    // was made at), from a session of the sky and sun alone. False when the model cannot be had
    // (reported).
    bool handOverProjectSkyReference();

    QString name_;
    scene* model_;
    // The time and place the frames render at: the project's location as the task was made, on
    // the window's thread. Movies and annual overviews set each frame's time here, never on the
    // project, which the window goes on drawing and saving while the frames render.
    location_settings location_;
    vornRender* render_ = nullptr;
    vornCore* core_ = nullptr;
    std::shared_ptr<RenderJobOutputEmitter> emitter_;
    std::unique_ptr<render::ModelGeometrySource> geometry_;
    std::unique_ptr<render::ExportModel> export_;
    uint32_t seed_ = 0;
    bool skyReferenceWanted_ = false;
    // The daylight-factor reference the last session computed for its mapper (null: none).
    std::unique_ptr<render::SkyIlluminance> sessionReference_;
};

// Frame 0.
class RenderTaskImage : public RenderTask {
public:
    using RenderTask::RenderTask;
    void run() override;
};

// Frames 1 to n = frames per second x duration, spread over the time range; frame n shows the end.
class RenderTaskMovie : public RenderTask {
public:
    using RenderTask::RenderTask;
    void run() override;
    // Seconds since midnight of frame i (1..n) of a movie from start to end.
    static int frameSeconds(int start_hour, int start_minute, int end_hour, int end_minute, int frames,
                            int i);
};

// Frames 0 to 11 for the months 1 to 12.
class RenderTaskAnnualOverview : public RenderTask {
public:
    using RenderTask::RenderTask;
    void run() override;
};
