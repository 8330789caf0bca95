#pragma once
// Pixel blocks of a rendering copied into the frame buffer of a camera image manager. The blocks
// come from another thread's output driver, so nothing about them is trusted: a block reaching
// past the frame is clipped, one with fewer pixels than its size claims is read only as far as it
// goes.

#include <QDebug>
#include <QMetaObject>
#include <exception>
#include <functional>
#include <vector>

#include "color_mapper.h"
#include "render_output.h"

namespace render_output {

// Copies block row i, column j to frame pixel (block.y + i) * width + block.x + j for the pixels
// that lie in both the block and the frame. Returns the number of pixels copied. Never throws.
int copyImageBlock(const RenderOutputImageBlock& block, std::vector<Rgb>& frame, int width,
                   int height) noexcept;

// What a camera image manager does with the signals of its render job's output provider.
struct FrameHandlers {
    std::function<void(vornOptions*)> renderOptions;
    std::function<void(int)> renderingFrame;
    std::function<void(const RenderOutputImageBlock&, float)> putBlock;
    std::function<void(int)> completedFrame;
    std::function<void()> finished;
    // The sky values (render units) and the external illuminance (lux) the job hands over before
    // its first frame (RenderJob::setSkyReferenceWanted).
    std::function<void(float, float, float, float)> skyReference;
};

// Connects the handlers that are set, to run in the receiver's thread; the connections are
// returned so the manager can cut them before its job goes.
std::vector<QMetaObject::Connection> connectFrameHandlers(RenderJobOutputProvider& provider,
                                                          QObject* receiver, FrameHandlers handlers);

// Runs a handler of a queued signal. An exception leaving a Qt slot ends the program, so whatever
// goes wrong in there is logged and dropped.
template <class Handler>
void runGuarded(const char* what, Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        qWarning("%s failed: %s", what, e.what());
    } catch (...) {
        qWarning("%s failed", what);
    }
}

}  // namespace render_output
