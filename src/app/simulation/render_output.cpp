#include "render_output.h"

#include <QCoreApplication>
#include <map>

#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

// ---- emitters ------------------------------------------------------------------------------------

RenderJobOutputEmitter::RenderJobOutputEmitter() : inner_(std::make_shared<RenderOutputEmitter>()) {
    qRegisterMetaType<RenderOutputImageBlock>("RenderJobOutput::ImageBlock");
    qRegisterMetaType<RenderOutputImageBlock>("RenderOutputImageBlock");
    qRegisterMetaType<vornOptions*>("vornOptions*");
    QObject::connect(inner_.get(), &RenderOutputEmitter::putBlock, this, &RenderJobOutputProvider::putBlock);
    QObject::connect(this, &RenderJobOutputProvider::renderJobFinished, this, [this] {
        finished_.exchange(true);
        inner_->deactivate();
        active_.exchange(false);
    });
}

RenderJobOutputEmitter::~RenderJobOutputEmitter() {
    inner_->deactivate();
    active_.store(false);
}

bool RenderJobOutputEmitter::disconnect() {
    inner_->deactivate();
    return active_.exchange(false);
}

vornOptions* RenderJobOutputEmitter::keepOptions(const vornOptions& options) {
    std::lock_guard<std::mutex> lock(options_mutex_);
    options_.push_back(std::make_unique<vornOptions>(options));
    return options_.back().get();
}

// ---- the output driver ---------------------------------------------------------------------------

bool vuo2Output_driver::init(vornScene* scene, int, int, float, const char*, int first_element, int) {
    scene_ = scene;
    element_offset_ = std::max(0, first_element);
    stride_ = scene ? scene->options.floats_per_pixel : VORN_PIXEL_FLOATS;
    // A stride that cannot hold the channels would read past each pixel.
    if (stride_ < element_offset_ + 3) stride_ = element_offset_ + 3;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    return true;
}

void vuo2Output_driver::exit(vornScene*) {
    vorn_info("vuo2Output_driver :: exit\n");
}

bool vuo2Output_driver::wanted() const {
    if (emitter_ && emitter_->isActive()) return true;
    // Several render threads may arrive here at once: only the one that sets the request logs.
    if (scene_ && scene_->stop_request.exchange(1) == 0)
        vorn_info("Stopping rendering due to stop request!\n");
    return false;
}

RenderJobOutput::Pixel vuo2Output_driver::map(const float* pixel) const {
    const float* p = pixel + element_offset_;
    if (!mapper_) return {p[0], p[1], p[2]};
    return mapper_->map(p[0], p[1], p[2]);
}

void vuo2Output_driver::output_block(const vornImage_block* block) {
    deliver(block);
}

void vuo2Output_driver::deliver(const vornImage_block* block) const {
    if (!block || !wanted()) return;
    RenderJobOutput::ImageBlock out;
    out.x = block->x;
    out.y = block->y;
    out.width = std::max(0, block->width);
    out.height = std::max(0, block->height);
    const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    out.pixels.reserve(n);
    const float* pixel = block->pixels();
    for (size_t i = 0; i < n; ++i, pixel += stride_) out.pixels.push_back(map(pixel));
    emit emitter_->putBlock(out, vorn_progress_get(scene_));
}

void vuo2Output_driver::output_constant_block(const vornImage_constant_block* block) {
    if (!block || !wanted()) return;
    RenderJobOutput::ImageBlock out;
    out.x = block->x;
    out.y = block->y;
    out.width = std::max(0, block->width);
    out.height = std::max(0, block->height);
    const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    const RenderJobOutput::Pixel value = block->value ? map(block->value) : RenderJobOutput::Pixel{};
    out.pixels.assign(n, value);
    emit emitter_->putBlock(out, vorn_progress_get(scene_));
}

bool vuo2Output_driver::poll_event(vornOutput_event* event) {
    if (emitter_ && emitter_->isActive()) return false;
    if (event) *event = vornOutput_event{VORN_OUTPUT_EVENT_STOP, 0};
    return true;
}

void vuo2Output_driver::show_block(const vornImage_block* block) const {
    deliver(block);
}

// ---- installer and registration -------------------------------------------------------------------

void* outfx_installer::construct(vornScene*, void* memory) const {
    return new (memory) vuo2Output_driver(emitter_, mapper_);
}

const vornParameter_info* outfx_installer::parameter_info() const {
    static const vornParameter_info none[] = {{}};
    return none;
}

namespace render {

namespace {

struct Installers {
    std::mutex mutex;
    std::map<vornScene*, std::unique_ptr<outfx_installer>> by_scene;
};

Installers& installers() {
    static Installers* i = new Installers;  // drivers may still be built while the process ends
    return *i;
}

}  // namespace

void register_output_drivers(vornScene* scene, std::shared_ptr<RenderOutputEmitter> emitter,
                             std::unique_ptr<RenderOutputMapper> mapper) {
    if (!scene) return;
    std::shared_ptr<const RenderOutputMapper> shared(std::move(mapper));
    auto installer = std::make_unique<outfx_installer>(std::move(emitter), std::move(shared));
    const outfx_installer* address = installer.get();
    {
        Installers& all = installers();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.by_scene[scene] = std::move(installer);
    }
    vorn_register_output(scene, "glgui", address);
    vorn_register_output(scene, "gfx", address);
}

void release_output_drivers(vornScene* scene) {
    Installers& all = installers();
    std::unique_ptr<outfx_installer> gone;
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.by_scene.find(scene);
    if (it == all.by_scene.end()) return;
    gone = std::move(it->second);
    all.by_scene.erase(it);
}

}  // namespace render
