#pragma once
// The way a rendering's image reaches the results window. The renderer core hands finished pixel
// blocks to the program's output driver ("glgui", "gfx") on its own threads; the driver maps each
// pixel (unchanged, or as daylight factor) and emits the block with the core's progress through
// the job's emitter, whose signals the results window receives queued on the GUI thread.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "vorn/installer.h"
#include "vorn/output_driver.h"

struct vornOptions;

namespace RenderJobOutput {

struct Pixel {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

// One block of mapped pixels, width x height in the order the core laid them out.
struct ImageBlock {
    std::vector<Pixel> pixels;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

}  // namespace RenderJobOutput

using RenderOutputImageBlock = RenderJobOutput::ImageBlock;
Q_DECLARE_METATYPE(RenderOutputImageBlock)
Q_DECLARE_OPAQUE_POINTER(vornOptions*)

// What a render job hands out to the results window.
class RenderJobOutputProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isFinished() const = 0;

signals:
    void renderJobStarted();
    // The options record of the frame's session; it stays valid as long as the emitter lives.
    void newRenderOptions(vornOptions* options);
    void renderingFrame(int frame);
    void putBlock(RenderOutputImageBlock block, float progress);
    void completedFrame(int frame);
    void renderJobFinished();
    // A job that could not run tells why before it finishes.
    void renderJobFailed(QString message);
    // The unobstructed sky's horizontal irradiance per channel (render units) and the global
    // horizontal illuminance (lux) of the frame's sky, before the frame renders (only where the
    // job was asked for it, see RenderTask::setSkyReferenceWanted).
    void skyReference(float red, float green, float blue, float globalHorizontal);
};

// The emitter the output drivers hold: its signal is relayed by the job's emitter.
class RenderOutputEmitter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void deactivate() { active_.store(false); }
    bool isActive() const { return active_.load(); }

signals:
    void putBlock(RenderOutputImageBlock block, float progress);

private:
    std::atomic<bool> active_{true};
};

// The emitter of one render job, shared by the job and its task; made on the GUI thread.
class RenderJobOutputEmitter : public RenderJobOutputProvider {
    Q_OBJECT
public:
    RenderJobOutputEmitter();
    ~RenderJobOutputEmitter() override;

    // Stops the job's output: the drivers drop further blocks and ask the core to stop. Returns
    // whether the emitter was still active (true once).
    bool disconnect();
    bool isActive() const { return active_.load(); }
    bool isFinished() const override { return finished_.load(); }
    std::shared_ptr<RenderOutputEmitter> outputEmitter() const { return inner_; }

    // A copy of a frame's options record that lives as long as the emitter, for newRenderOptions:
    // the session that owns the original ends before queued receivers run.
    vornOptions* keepOptions(const vornOptions& options);

private:
    std::shared_ptr<RenderOutputEmitter> inner_;
    std::atomic<bool> active_{true};
    std::atomic<bool> finished_{false};
    std::mutex options_mutex_;
    std::deque<std::unique_ptr<vornOptions>> options_;
};

// ---- mappers -------------------------------------------------------------------------------------

class RenderOutputMapper {
public:
    virtual ~RenderOutputMapper() = default;
    virtual RenderJobOutput::Pixel map(float r, float g, float b) const = 0;
};

class RenderOutputPassThroughMapper : public RenderOutputMapper {
public:
    RenderJobOutput::Pixel map(float r, float g, float b) const override { return {r, g, b}; }
};

// Each channel divided by the unobstructed sky's horizontal irradiance of that channel (a ratio,
// not in percent).
class RenderOutputDovuvudaFactorMapper : public RenderOutputMapper {
public:
    explicit RenderOutputDovuvudaFactorMapper(const float reference[3])
        : reference_{reference[0], reference[1], reference[2]} {}
    RenderJobOutput::Pixel map(float r, float g, float b) const override {
        return {r / reference_[0], g / reference_[1], b / reference_[2]};
    }

private:
    float reference_[3];
};

// ---- the output driver ---------------------------------------------------------------------------

// The size the job shows where the core renders a work plane's plan picture at fewer pixels
// (plan_picture_render_size): the drivers spread each rendered block over the shown pixels, each
// taking the nearest rendered pixel, until the task sends the finished picture at the shown size.
struct OutputShownSize {
    int width = 0, height = 0;  // 0: blocks are shown as they come
    std::atomic<bool> blocks_at_shown_size{false};
};

class vuo2Output_driver : public vornOutput_driver {
public:
    vuo2Output_driver(std::shared_ptr<RenderOutputEmitter> emitter,
                      std::shared_ptr<const RenderOutputMapper> mapper,
                      std::shared_ptr<const OutputShownSize> shown = nullptr)
        : emitter_(std::move(emitter)), mapper_(std::move(mapper)), shown_(std::move(shown)) {}

    // The first element is where the three channels of the job's values begin in a pixel.
    bool init(vornScene* scene, int width, int height, float display_gamma, const char* file_name,
              int first_element, int element_count) override;
    void exit(vornScene* scene) override;
    void output_block(const vornImage_block* block) override;
    void output_constant_block(const vornImage_constant_block* block) override;
    // Event 4 (stop) once the job no longer wants blocks.
    bool poll_event(vornOutput_event* event) override;
    // The job shows every pass: a display update goes out like a finished block.
    void show_block(const vornImage_block* block) const override;
    ~vuo2Output_driver() override = default;

private:
    // False (after asking the core to stop, once) when the job no longer wants blocks.
    bool wanted() const;
    void deliver(const vornImage_block* block) const;
    RenderJobOutput::Pixel map(const float* pixel) const;
    // The block spread over the shown picture, where that is larger than the rendered one.
    void spread(RenderJobOutput::ImageBlock& block) const;

    std::shared_ptr<RenderOutputEmitter> emitter_;
    std::shared_ptr<const RenderOutputMapper> mapper_;
    std::shared_ptr<const OutputShownSize> shown_;
    int element_offset_ = 0;
    int stride_ = VORN_PIXEL_FLOATS;
    vornScene* scene_ = nullptr;
};

class outfx_installer : public vornInstaller {
public:
    outfx_installer(std::shared_ptr<RenderOutputEmitter> emitter,
                    std::shared_ptr<const RenderOutputMapper> mapper,
                    std::shared_ptr<OutputShownSize> shown = nullptr)
        : emitter_(std::move(emitter)), mapper_(std::move(mapper)), shown_(std::move(shown)) {}
    ~outfx_installer() override = default;
    size_t instance_size() const override { return sizeof(vuo2Output_driver); }
    void* construct(vornScene*, void* memory) const override;
    const vornParameter_info* parameter_info() const override;
    int parameter_offset() const override { return 0; }
    OutputShownSize* shown() const { return shown_.get(); }

private:
    std::shared_ptr<RenderOutputEmitter> emitter_;
    std::shared_ptr<const RenderOutputMapper> mapper_;
    std::shared_ptr<OutputShownSize> shown_;
};

namespace render {

// Registers "glgui" and "gfx" on the scene, both building drivers over the emitter and mapper.
// The installer is kept for the scene until take_output_drivers, so sessions running at the
// same time never share one.
// With a shown size (width and height above 0) the drivers spread the rendered blocks over it.
void register_output_drivers(vornScene* scene, std::shared_ptr<RenderOutputEmitter> emitter,
                             std::unique_ptr<RenderOutputMapper> mapper, int shown_width = 0,
                             int shown_height = 0);
// From now on the scene's drivers take blocks as the job shows them (the finished picture,
// spread over the shown size by the task).
void send_blocks_at_shown_size(vornScene* scene);
// Takes the scene's installer out of the registry, while the scene still lives: a session
// opened later may get a scene at the same address and register its own. The installer goes with
// the handle (null when the scene had none), which must outlive the scene's render object.
std::unique_ptr<outfx_installer> take_output_drivers(vornScene* scene);

}  // namespace render
