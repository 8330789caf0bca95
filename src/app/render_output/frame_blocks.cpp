#include "frame_blocks.h"

#include <algorithm>
#include <cstdint>

namespace render_output {

int copyImageBlock(const RenderOutputImageBlock& block, std::vector<Rgb>& frame, int width,
                   int height) noexcept {
    if (width <= 0 || height <= 0 || block.width <= 0 || block.height <= 0) return 0;
    if (frame.size() < std::size_t(width) * std::size_t(height)) return 0;
    const std::int64_t available = std::int64_t(block.pixels.size());
    // Wide integers: a block position near the int limits must not wrap around into the frame.
    const std::int64_t bx = block.x, by = block.y, bw = block.width, bh = block.height;
    const std::int64_t i0 = std::max<std::int64_t>(0, -by);
    const std::int64_t i1 = std::min<std::int64_t>(bh, std::int64_t(height) - by);
    const std::int64_t j0 = std::max<std::int64_t>(0, -bx);
    const std::int64_t j1 = std::min<std::int64_t>(bw, std::int64_t(width) - bx);
    int copied = 0;
    for (std::int64_t i = i0; i < i1; ++i) {
        for (std::int64_t j = j0; j < j1; ++j) {
            const std::int64_t source = i * bw + j;
            if (source >= available) return copied;
            const RenderJobOutput::Pixel& p = block.pixels[std::size_t(source)];
            frame[std::size_t((by + i) * width + bx + j)] = Rgb{p.r, p.g, p.b};
            ++copied;
        }
    }
    return copied;
}

std::vector<QMetaObject::Connection> connectFrameHandlers(RenderJobOutputProvider& provider,
                                                          QObject* receiver, FrameHandlers handlers) {
    std::vector<QMetaObject::Connection> made;
    // The job's start needs no answer.
    if (handlers.renderOptions)
        made.push_back(QObject::connect(&provider, &RenderJobOutputProvider::newRenderOptions, receiver,
                                        std::move(handlers.renderOptions)));
    if (handlers.renderingFrame)
        made.push_back(QObject::connect(&provider, &RenderJobOutputProvider::renderingFrame, receiver,
                                        std::move(handlers.renderingFrame)));
    if (handlers.putBlock)
        made.push_back(QObject::connect(&provider, &RenderJobOutputProvider::putBlock, receiver,
                                        std::move(handlers.putBlock)));
    if (handlers.completedFrame)
        made.push_back(QObject::connect(&provider, &RenderJobOutputProvider::completedFrame, receiver,
                                        std::move(handlers.completedFrame)));
    if (handlers.finished)
        made.push_back(QObject::connect(&provider, &RenderJobOutputProvider::renderJobFinished, receiver,
                                        std::move(handlers.finished)));
    if (handlers.skyReference)
        made.push_back(QObject::connect(&provider, &RenderJobOutputProvider::skyReference, receiver,
                                        std::move(handlers.skyReference)));
    return made;
}

}  // namespace render_output
