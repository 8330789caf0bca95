/*
 * Carries finished pixel blocks from the core's render threads to the job's emitter.
 * register_output_drivers keeps one installer per scene, and the core builds its drivers through
 * it. A driver first checks that the inner emitter is still active, then maps the pixels, spreads
 * them over the shown size if there is one, and emits the block on the inner emitter, which
 * RenderJobOutputEmitter relays. Stopping runs the other way: disconnect clears the inner flag,
 * and the next block or event poll passes the stop to the core. take_output_drivers ends a scene's
 * entry.
 */
#include "render_output.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>

#include "vorn/installer.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "workplane_filter.h"

// ---- emitters ------------------------------------------------------------------------------------

RenderJobOutputEmitter::RenderJobOutputEmitter() : inner_(std::make_shared<RenderOutputEmitter>()) {
    // Blocks and options cross threads in queued signals, which need their argument types known to
    // Qt's meta-type system; the block is registered under both of its spellings.
    qRegisterMetaType<RenderOutputImageBlock>("RenderJobOutput::ImageBlock");
    qRegisterMetaType<RenderOutputImageBlock>("RenderOutputImageBlock");
    qRegisterMetaType<vornOptions*>("vornOptions*");
    // The drivers emit on render threads, so this relay is queued and the job's own putBlock goes
    // out in the thread this object lives in.
    QObject::connect(inner_.get(), &RenderOutputEmitter::putBlock, this, &RenderJobOutputProvider::putBlock);
    // With this as context, the handler runs in the emitter's thread, so isFinished turns true
    // only once that thread has handled the signal. finished_ is set before active_ is cleared, so
    // on this path an inactive job already reads as finished.
    QObject::connect(this, &RenderJobOutputProvider::renderJobFinished, this, [this] {
        finished_.exchange(true);
        inner_->deactivate();
        active_.exchange(false);
    });
}

RenderJobOutputEmitter::~RenderJobOutputEmitter() {
    // Drivers share ownership of inner_ and can outlive this object; the cleared flag makes them
    // drop further blocks.
    inner_->deactivate();
    active_.store(false);
}

bool RenderJobOutputEmitter::disconnect() {
    inner_->deactivate();
    // The exchange gives true to one caller only. After a job that ended by itself it gives false,
    // since the renderJobFinished handler has already cleared the flag.
    return active_.exchange(false);
}

vornOptions* RenderJobOutputEmitter::keepOptions(const vornOptions& options) {
    std::lock_guard<std::mutex> lock(options_mutex_);
    // Each record is allocated separately, so its address stays the same as the deque grows.
    // Nothing is removed before the emitter goes, so every call adds one record for the rest of
    // the job.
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
    // Runs the calling thread's pending events, so slots may be entered from inside init.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    return true;
}

void vuo2Output_driver::exit(vornScene*) {
    vorn_info("vuo2Output_driver :: exit\n");
}

bool vuo2Output_driver::wanted() const {
    // A driver without an emitter counts as unwanted, which is why the code after a successful
    // check uses emitter_ without testing it.
    if (emitter_ && emitter_->isActive()) return true;
    // Several render threads may arrive here at once: only the one that sets the request logs.
    if (scene_ && scene_->stop_request.exchange(1) == 0)
        vorn_info("Stopping rendering due to stop request!\n");
    return false;
}

RenderJobOutput::Pixel vuo2Output_driver::map(const float* pixel) const {
    // With an offset of 4, floats 4, 5 and 6 of the pixel are the three channels.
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
    // Negative sizes become 0 before the multiplication; converted to size_t they would turn into
    // huge counts. An empty block is still emitted, with its progress.
    out.width = std::max(0, block->width);
    out.height = std::max(0, block->height);
    const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    out.pixels.reserve(n);
    const float* pixel = block->pixels();
    // Steps by the whole pixel, stride_ floats, and takes rows as following each other without
    // padding.
    for (size_t i = 0; i < n; ++i, pixel += stride_) out.pixels.push_back(map(pixel));
    spread(out);
    emit emitter_->putBlock(out, vorn_progress_get(scene_));
}

void vuo2Output_driver::spread(RenderJobOutput::ImageBlock& block) const {
    // Once the task sends the picture at the shown size, blocks must pass unchanged, or they would
    // be enlarged a second time.
    if (!shown_ || !scene_ || shown_->blocks_at_shown_size.load()) return;
    const int rendered_width = scene_->options.width, rendered_height = scene_->options.height;
    const int shown_width = shown_->width, shown_height = shown_->height;
    if (rendered_width <= 0 || rendered_height <= 0 || shown_width <= 0 || shown_height <= 0 ||
        (rendered_width == shown_width && rendered_height == shown_height))
        return;
    using render::first_shown_pixel;
    using render::nearest_rendered_pixel;
    // Both edges go through the same function, so a block ending at 32 and its neighbour starting
    // at 32 get the same shown edge, with neither gap nor overlap.
    const int x0 = first_shown_pixel(block.x, rendered_width, shown_width);
    const int x1 = first_shown_pixel(block.x + block.width, rendered_width, shown_width);
    const int y0 = first_shown_pixel(block.y, rendered_height, shown_height);
    const int y1 = first_shown_pixel(block.y + block.height, rendered_height, shown_height);
    RenderJobOutput::ImageBlock out;
    out.x = x0;
    out.y = y0;
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    out.pixels.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = y0; y < y1; ++y) {
        // The rendered row becomes a row within this block; the clamp keeps it inside should
        // rounding name a row of the neighbouring block. For a height of 8 the result is 0 to 7.
        const int v = std::clamp(nearest_rendered_pixel(y, rendered_height, shown_height) - block.y, 0,
                                 std::max(0, block.height - 1));
        for (int x = x0; x < x1; ++x) {
            const int u = std::clamp(nearest_rendered_pixel(x, rendered_width, shown_width) - block.x, 0,
                                     std::max(0, block.width - 1));
            // Rows are stored one after another: row 2, column 3 of a block 8 wide is element 19.
            out.pixels.push_back(block.pixels[static_cast<size_t>(v) * block.width + u]);
        }
    }
    // From here on the block's position and size count shown pixels, no longer rendered ones.
    block = std::move(out);
}

void vuo2Output_driver::output_constant_block(const vornImage_constant_block* block) {
    if (!block || !wanted()) return;
    RenderJobOutput::ImageBlock out;
    out.x = block->x;
    out.y = block->y;
    out.width = std::max(0, block->width);
    out.height = std::max(0, block->height);
    const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    // One value stands for the whole block, so it is mapped once; a null value gives zeros that
    // skip the mapper.
    const RenderJobOutput::Pixel value = block->value ? map(block->value) : RenderJobOutput::Pixel{};
    out.pixels.assign(n, value);
    spread(out);
    emit emitter_->putBlock(out, vorn_progress_get(scene_));
}

bool vuo2Output_driver::poll_event(vornOutput_event* event) {
    // Reads the same flag as wanted but leaves the scene's stop_request alone; the caller learns
    // of the stop from the event.
    if (emitter_ && emitter_->isActive()) return false;
    if (event) *event = vornOutput_event{VORN_OUTPUT_EVENT_STOP, 0};
    return true;
}

void vuo2Output_driver::show_block(const vornImage_block* block) const {
    deliver(block);
}

// ---- installer and registration -------------------------------------------------------------------

void* outfx_installer::construct(vornScene*, void* memory) const {
    // Builds in the caller's memory, which must hold instance_size() bytes. The driver takes its
    // own shares of emitter, mapper and shown size, so these do not depend on the installer's
    // life.
    return new (memory) vuo2Output_driver(emitter_, mapper_, shown_);
}

const vornParameter_info* outfx_installer::parameter_info() const {
    static const vornParameter_info none[] = {{}};
    return none;
}

namespace render {

namespace {

// Owns the installers by scene address; the mutex guards the map against sessions on several
// threads.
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
                             std::unique_ptr<RenderOutputMapper> mapper, int shown_width, int shown_height) {
    if (!scene) return;
    std::shared_ptr<const RenderOutputMapper> shared(std::move(mapper));
    std::shared_ptr<OutputShownSize> shown;
    // Unless both sizes are above 0, shown stays null and spread leaves blocks as they come.
    if (shown_width > 0 && shown_height > 0) {
        shown = std::make_shared<OutputShownSize>();
        shown->width = shown_width;
        shown->height = shown_height;
    }
    auto installer =
        std::make_unique<outfx_installer>(std::move(emitter), std::move(shared), std::move(shown));
    // Taken before the pointer moves into the map; the installer itself stays where it is.
    const outfx_installer* address = installer.get();
    {
        Installers& all = installers();
        std::lock_guard<std::mutex> lock(all.mutex);
        // A second registration for the same scene destroys the installer kept before.
        all.by_scene[scene] = std::move(installer);
    }
    vorn_register_output(scene, "glgui", address);
    vorn_register_output(scene, "gfx", address);
}

void send_blocks_at_shown_size(vornScene* scene) {
    Installers& all = installers();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.by_scene.find(scene);
    // The drivers share this record with the installer, so those already built see the change too.
    if (it != all.by_scene.end() && it->second->shown())
        it->second->shown()->blocks_at_shown_size.store(true);
}

std::unique_ptr<outfx_installer> take_output_drivers(vornScene* scene) {
    Installers& all = installers();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.by_scene.find(scene);
    if (it == all.by_scene.end()) return nullptr;
    // Ownership leaves with the return value, while the core was given only the bare address.
    std::unique_ptr<outfx_installer> taken = std::move(it->second);
    all.by_scene.erase(it);
    return taken;
}

}  // namespace render
