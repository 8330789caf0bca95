// The render job's emitter, the output driver and its mappers.

#include "render_output.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstring>
#include <thread>
#include <vector>

#include "engine_test_support.h"
#include "render_job.h"
#include "vorn/messages.h"
#include "vorn/scene.h"

namespace {

// Both lists grow together in one callback, so the same index in each belongs to the same emitted
// block.
struct Received {
    std::vector<RenderOutputImageBlock> blocks;
    std::vector<float> progress;
};

// The block's place and size in the picture.
void expect_place(const RenderOutputImageBlock& b, int x, int y, int width, int height) {
    EXPECT_EQ(b.x, x);
    EXPECT_EQ(b.y, y);
    EXPECT_EQ(b.width, width);
    EXPECT_EQ(b.height, height);
}

// A driver built the way the core builds it, over a fresh scene of a core session.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test::ensure_application();
        inner = emitter.outputEmitter();
        // The driver emits on the inner emitter while the test listens on the outer one, so each
        // block passes through both. Everything runs in one thread, so a block is in received as
        // soon as the driver call returns.
        QObject::connect(&emitter, &RenderJobOutputProvider::putBlock,
                         [this](RenderOutputImageBlock b, float p) {
                             received.blocks.push_back(b);
                             received.progress.push_back(p);
                         });
    }
    void TearDown() override {
        // The driver was constructed inside the memory vector, so it is ended by an explicit
        // destructor call and never by delete. This runs before the members it may use, such as
        // the session, are destroyed.
        if (driver) driver->~vornOutput_driver();
    }
    vornOutput_driver* make_driver(std::unique_ptr<RenderOutputMapper> mapper, int element_offset = 0,
                                   std::shared_ptr<OutputShownSize> shown = nullptr) {
        std::shared_ptr<const RenderOutputMapper> shared(std::move(mapper));
        installer = std::make_unique<outfx_installer>(inner, shared, std::move(shown));
        // Resizing may move the bytes, so a driver from an earlier call must be destroyed before
        // this function is called again.
        memory.resize(installer->instance_size() + 16);
        driver = static_cast<vornOutput_driver*>(installer->construct(session.scene(), memory.data()));
        // Has to agree with the stride of 7 floats that block() writes.
        session.scene()->options.floats_per_pixel = 7;
        driver->init(session.scene(), 8, 8, 1.0f, "", element_offset, 3);
        return driver;
    }
    // A block of w x h pixels of 7 floats; pixel i has the channels (i, 2i, 3i) from element 0
    // and (10i, 20i, 30i) from element 4.
    std::vector<float> block(int w, int h) {
        // The first four floats are room for the header; pixels start at index 4. With a width or
        // height of 0 only the header remains.
        std::vector<float> b(4 + static_cast<size_t>(w * h) * 7, 0.0f);
        const int32_t head[4] = {3, 5, w, h};
        // The header is four 32-bit integers, x, y, width and height, copied as bytes into the
        // float buffer. Every block therefore starts at (3, 5) unless a test overwrites it.
        std::memcpy(b.data(), head, sizeof head);
        for (int i = 0; i < w * h; ++i) {
            float* p = b.data() + 4 + i * 7;
            // Element 3 is left at 0, so a read at a wrong offset gives values that differ from
            // both sets.
            p[0] = i, p[1] = 2.0f * i, p[2] = 3.0f * i;
            p[4] = 10.0f * i, p[5] = 20.0f * i, p[6] = 30.0f * i;
        }
        return b;
    }
    static const vornImage_block* as_block(const std::vector<float>& b) {
        // Only a view of the vector's data, so the vector must live until the driver call has
        // returned.
        return reinterpret_cast<const vornImage_block*>(b.data());
    }

    sim_test::Session session;
    RenderJobOutputEmitter emitter;
    std::shared_ptr<RenderOutputEmitter> inner;
    std::unique_ptr<outfx_installer> installer;
    std::vector<unsigned char> memory;
    vornOutput_driver* driver = nullptr;
    Received received;
};

TEST(RenderOutputMappers, DaylightFactorDividesEachChannelByItsReference) {
    const float reference[3] = {2.0f, 4.0f, 5.0f};
    // With 1 in every channel the results are the reciprocals 1 / 2, 1 / 4 and 1 / 5, so swapped
    // channels would show.
    const RenderJobOutput::Pixel p = RenderOutputDovuvudaFactorMapper(reference).map(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(p.r, 0.5f);
    EXPECT_FLOAT_EQ(p.g, 0.25f);
    EXPECT_FLOAT_EQ(p.b, 0.2f);
    const RenderJobOutput::Pixel q = RenderOutputPassThroughMapper().map(1.5f, 2.5f, 3.5f);
    EXPECT_EQ(q.r, 1.5f);
    EXPECT_EQ(q.b, 3.5f);
}

TEST_F(DriverTest, BlockPixelsAreReadAtTheElementOffsetAndMapped) {
    for (int offset : {0, 4}) {
        // Both rounds share one fixture; without the reset the second would find two blocks.
        received = {};
        const float reference[3] = {2.0f, 4.0f, 5.0f};
        // The driver of the first round goes before make_driver reuses its memory. In the first
        // round there is none.
        if (driver) driver->~vornOutput_driver();
        make_driver(std::make_unique<RenderOutputDovuvudaFactorMapper>(reference), offset);
        // The scene's progress value is what the driver sends along with the block, checked at the
        // end of the round.
        vorn_progress_set(session.scene(), 0.25f);
        const std::vector<float> b = block(3, 2);
        driver->output_block(as_block(b));
        ASSERT_EQ(received.blocks.size(), 1u);
        const RenderOutputImageBlock& got = received.blocks[0];
        expect_place(got, 3, 5, 3, 2);
        ASSERT_EQ(got.pixels.size(), 6u);
        // Pixel 5 is the last of 3 x 2. At offset 0 it holds (5, 10, 15), which the references
        // turn into (2.5, 2.5, 3); at offset 4 everything is ten times as large.
        const float scale = offset == 0 ? 1.0f : 10.0f;
        EXPECT_FLOAT_EQ(got.pixels[5].r, 5.0f * scale / 2.0f);
        EXPECT_FLOAT_EQ(got.pixels[5].g, 10.0f * scale / 4.0f);
        EXPECT_FLOAT_EQ(got.pixels[5].b, 15.0f * scale / 5.0f);
        EXPECT_FLOAT_EQ(received.progress[0], 0.25f);
    }
}

TEST_F(DriverTest, EmptyAndConstantBlocks) {
    make_driver(std::make_unique<RenderOutputPassThroughMapper>());
    // A block without width is still passed on, with its place but no pixels.
    const std::vector<float> empty = block(0, 4);
    driver->output_block(as_block(empty));
    ASSERT_EQ(received.blocks.size(), 1u);
    EXPECT_TRUE(received.blocks[0].pixels.empty());

    const float pixel[7] = {0.1f, 0.2f, 0.3f, 1.0f, 0, 0, 0};
    // A constant block holds a pointer to one pixel, which the driver repeats over the area: 8 * 8
    // = 64 copies.
    const vornImage_constant_block constant{0, 0, 8, 8, pixel};
    driver->output_constant_block(&constant);
    ASSERT_EQ(received.blocks.size(), 2u);
    ASSERT_EQ(received.blocks[1].pixels.size(), 64u);
    for (const auto& p : received.blocks[1].pixels) {
        EXPECT_FLOAT_EQ(p.r, 0.1f);
        EXPECT_FLOAT_EQ(p.b, 0.3f);
    }
}

// A picture rendered at 4 x 3 pixels and shown at 12 x 9: each block reaches the window over the
// shown pixels it covers, each the nearest rendered pixel, until the finished picture comes at
// the shown size.
TEST_F(DriverTest, BlocksOfAPictureRenderedAtFewerPixelsAreSpreadOverTheShownOnes) {
    auto shown = std::make_shared<OutputShownSize>();
    shown->width = 12;
    shown->height = 9;
    make_driver(std::make_unique<RenderOutputPassThroughMapper>(), 0, shown);
    // The picture size is set after init, which was given 8 x 8, so the scale of 12 / 4 = 3 and 9
    // / 3 = 3 comes from the scene's options when a block is put out.
    session.scene()->options.width = 4;
    session.scene()->options.height = 3;
    std::vector<float> b = block(2, 2);
    // Moves the block to pixel (1, 1); its red channels remain 0, 1, 2 and 3.
    const int32_t head[4] = {1, 1, 2, 2};
    std::memcpy(b.data(), head, sizeof head);
    driver->output_block(as_block(b));
    const float pixel[7] = {0.5f, 0.25f, 0.125f, 1.0f, 0, 0, 0};
    const vornImage_constant_block constant{3, 2, 1, 1, pixel};
    driver->output_constant_block(&constant);
    ASSERT_EQ(received.blocks.size(), 2u);
    const RenderOutputImageBlock& got = received.blocks[0];
    // Place and size are both multiplied by 3: (1, 1) becomes (3, 3) and 2 x 2 becomes 6 x 6.
    expect_place(got, 3, 3, 6, 6);
    ASSERT_EQ(got.pixels.size(), 36u);
    // Every rendered pixel fills a 3 x 3 square. At x = 4, y = 2 the expected red is 0 * 2 + 1 =
    // 1, and one row further down it is 1 * 2 + 1 = 3.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(got.pixels[static_cast<size_t>(y * 6 + x)].r, float((y / 3) * 2 + x / 3))
                << x << " " << y;
    const RenderOutputImageBlock& corner = received.blocks[1];
    // The last rendered pixel (3, 2) lands at (9, 6) and ends exactly at the shown 12 x 9.
    expect_place(corner, 9, 6, 3, 3);
    ASSERT_EQ(corner.pixels.size(), 9u);
    EXPECT_EQ(corner.pixels[8].g, 0.25f);

    // The size object is shared with the driver, so the change applies to the next block without a
    // new driver. Blocks then pass with their own place and size.
    shown->blocks_at_shown_size = true;
    driver->output_block(as_block(b));
    ASSERT_EQ(received.blocks.size(), 3u);
    expect_place(received.blocks[2], 1, 1, 2, 2);
    EXPECT_EQ(received.blocks[2].pixels.size(), 4u);
}

TEST_F(DriverTest, AfterDisconnectTheNextBlockStopsTheCoreOnceAndEmitsNothing) {
    make_driver(std::make_unique<RenderOutputPassThroughMapper>());
    sim_test::MessageCapture log;
    vornOutput_event event{0, 0};
    // Before the disconnect there is no event, and the code stays as the caller set it.
    EXPECT_FALSE(driver->poll_event(&event));
    EXPECT_EQ(event.code, 0);

    EXPECT_TRUE(emitter.disconnect());
    // Only the call that ends the connection returns true.
    EXPECT_FALSE(emitter.disconnect());
    EXPECT_FALSE(inner->isActive());
    const std::vector<float> b = block(2, 2);
    // Blocks may keep coming after the stop, from either output call. None is emitted, and the
    // message appears once for all three.
    driver->output_block(as_block(b));
    driver->output_block(as_block(b));
    driver->show_block(as_block(b));
    EXPECT_TRUE(received.blocks.empty());
    EXPECT_EQ(log.count_exact("Stopping rendering due to stop request!\n"), 1);
    EXPECT_TRUE(vorn_stop_requested(session.scene()));
    // The stop also reaches a core that polls for events, not only one that looks at the scene's
    // stop request.
    EXPECT_TRUE(driver->poll_event(&event));
    EXPECT_EQ(event.code, VORN_OUTPUT_EVENT_STOP);
}

TEST(RenderJobOutputEmitter, FinishingDeactivatesAndDisconnectingAfterwardsReportsInactive) {
    engine_test::ensure_application();
    RenderJobOutputEmitter emitter;
    EXPECT_TRUE(emitter.isActive());
    EXPECT_FALSE(emitter.isFinished());
    emit emitter.renderJobFinished();  // same thread: the finishing functor runs at once
    EXPECT_TRUE(emitter.isFinished());
    EXPECT_FALSE(emitter.isActive());
    // Finishing must switch off the inner emitter too, since that is the one a driver asks.
    EXPECT_FALSE(emitter.outputEmitter()->isActive());
    // False because finishing already ended the activity, so there is nothing left to disconnect.
    EXPECT_FALSE(emitter.disconnect());
}

TEST(RenderJobOutputEmitter, BlocksTravelQueuedToTheGuiThreadUnderTheirRegisteredName) {
    engine_test::ensure_application();
    RenderJobOutputEmitter emitter;
    // A queued signal copies its arguments by their registered type. The name looked up here
    // differs from the type name used in this test, so the registration must keep it.
    EXPECT_TRUE(QMetaType::fromName("RenderJobOutput::ImageBlock").isValid());
    int got = 0;
    QObject::connect(&emitter, &RenderJobOutputProvider::putBlock,
                     [&got](RenderOutputImageBlock b, float) { got = static_cast<int>(b.pixels.size()); });
    std::shared_ptr<RenderOutputEmitter> inner = emitter.outputEmitter();
    // The shared pointer is captured by value, so the inner emitter lives as long as the worker
    // needs it.
    std::thread worker([inner] {
        RenderOutputImageBlock b;
        b.pixels.resize(5);
        emit inner->putBlock(b, 0.5f);
    });
    worker.join();
    // The worker has already been joined, so a 0 means the block is waiting in the event queue and
    // was not delivered in the worker's thread.
    EXPECT_EQ(got, 0);  // not yet: queued
    QCoreApplication::processEvents();
    EXPECT_EQ(got, 5);
}

TEST(RenderTaskJob, StopReturnsTrueOnceAndProvidersAreTheSameEmitter) {
    engine_test::ensure_application();
    scene document;
    // The job is never started: stop and the provider must work on one that has not begun to
    // render.
    RenderTaskJob<RenderTaskImage> job("render_task", &document);
    std::shared_ptr<RenderJobOutputProvider> a = job.outputProvider();
    std::shared_ptr<RenderJobOutputProvider> b = job.outputProvider();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_TRUE(job.stop());
    EXPECT_FALSE(job.stop());
    EXPECT_FALSE(job.stop());
}

}  // namespace
