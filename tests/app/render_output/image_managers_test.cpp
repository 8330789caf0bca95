// The still image manager on a job whose output the test plays, and the zone wrapper over a small
// zone manager.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "color_mapping_toolset.h"
#include "false_color_settings.h"
#include "info_widget.h"
#include "location_settings.h"
#include "render_job.h"
#include "render_output.h"
#include "render_settings.h"
#include "still_image_manager.h"
#include "tool_containers.h"
#include "tool_widgets.h"
#include "vorn/scene.h"
#include "zone_image_manager_wrapper.h"

using namespace render_output;

namespace {

// A job whose output the test emits itself.
class PlayedJob : public RenderJob {
public:
    // Hands out the very emitter the test fires signals on, so whatever the manager connects to
    // here is what the test plays later. Ownership is shared, so the emitter can outlive the job.
    std::shared_ptr<RenderJobOutputProvider> outputProvider() override { return emitter; }
    void start() override { ++starts; }
    // Nothing runs that could be halted. Stopping cuts the connections from the emitter's signals,
    // and later emits no longer reach those receivers.
    bool stop() override { return emitter->disconnect(); }
    void setSkyReferenceWanted(bool wanted) override { skyReferenceWanted = wanted; }

    std::shared_ptr<RenderJobOutputEmitter> emitter = std::make_shared<RenderJobOutputEmitter>();
    int starts = 0;
    bool skyReferenceWanted = false;
};

// The pixel count is w * h, as the manager demands: a block with another count is dropped. All
// three channels carry the same value, so checking one or two of them is enough.
RenderOutputImageBlock block(int x, int y, int w, int h, float value) {
    RenderOutputImageBlock b;
    b.x = x;
    b.y = y;
    b.width = w;
    b.height = h;
    b.pixels.assign(std::size_t(w) * h, RenderJobOutput::Pixel{value, value, value});
    return b;
}

class StillImage : public ::testing::Test {
protected:
    // With these settings the manager reports an illuminance metric and a false colour legend,
    // which the legend and measuring tests below rely on.
    void SetUp() override {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
        settings.result_type = 1;
        settings.simulation_kind = 0;
        settings.exposure = 0.02f;
    }

    // Builds a manager on a fresh job and points played at that job. A second call moves played on
    // to the new job, so signals for an earlier manager must be emitted before it.
    std::unique_ptr<StillImageManager> make(int width, int height,
                                            std::unique_ptr<QImage> overlay = nullptr) {
        auto job = std::make_unique<PlayedJob>();
        // Taken before the job is moved into the manager, which owns it from then on. The pointer
        // is valid only as long as that manager keeps the job.
        played = job.get();
        location.month = 6;
        location.hour = 12;
        return std::make_unique<StillImageManager>(
            1, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 10000.0f, location, width, height,
            std::make_unique<ColorMappingToolset>(scale, settings), std::move(job), std::move(overlay));
    }

    false_color_settings scale;
    render_settings settings;
    location_settings location;
    PlayedJob* played = nullptr;
};

}  // namespace

TEST_F(StillImage, BecomesActiveOnlyOnceFinished) {
    auto m = make(4, 3);
    QSignalSpy active(m.get(), &CameraImageManager::newActiveImage);
    QSignalSpy all(m.get(), &CameraImageManager::doneRenderingAllImages);
    EXPECT_EQ(m->imageCount(), 1u);
    EXPECT_FALSE(m->isMeasurable());
    // The index is valid, but the image is not finished yet: the call is refused and no signal
    // goes out.
    EXPECT_FALSE(m->setActiveImage(0));
    EXPECT_EQ(active.count(), 0);

    m->start();
    EXPECT_EQ(played->starts, 1);
    // The end of the job is enough to finish the image, even though no frame or block was sent
    // before it.
    emit played->emitter->renderJobFinished();
    EXPECT_EQ(all.count(), 1);
    EXPECT_TRUE(m->isFinished());
    EXPECT_TRUE(m->isMeasurable());
    EXPECT_TRUE(m->isImageReady(0));
    // With one image, index 1 is out of range. It is refused without a signal even after the
    // rendering is finished.
    EXPECT_FALSE(m->setActiveImage(1));
    EXPECT_EQ(active.count(), 0);
    EXPECT_TRUE(m->setActiveImage(0));
    EXPECT_EQ(active.count(), 1);
    // Clicks through an overview count as handled whatever the manager says.
    EXPECT_TRUE(m->selectFromOverview(3));
}

TEST_F(StillImage, ReEmitsTheRenderingsProgress) {
    auto m = make(8, 8);
    // One log for all signals, so that their order relative to each other is checked; separate
    // spies would give counts only.
    QStringList log;
    QObject::connect(m.get(), &CameraImageManager::beginRenderingImage,
                     [&](std::size_t id) { log << QStringLiteral("begin %1").arg(id); });
    QObject::connect(m.get(), &CameraImageManager::renderProgress,
                     [&](double p) { log << QStringLiteral("progress %1").arg(p); });
    QObject::connect(m.get(), &CameraImageManager::doneRenderingImage,
                     [&](std::size_t id) { log << QStringLiteral("done %1").arg(id); });
    QObject::connect(m.get(), &CameraImageManager::doneRenderingAllImages,
                     [&] { log << QStringLiteral("all"); });
    QObject::connect(m.get(), &CameraImageManager::activeImageChanged,
                     [&] { log << QStringLiteral("changed"); });
    auto* e = played->emitter.get();
    emit e->renderJobStarted();
    emit e->renderingFrame(0);
    // The fractions 0.25 and 0.5 are exact in binary, so they still print as short numbers after
    // the step from float to double.
    emit e->putBlock(block(0, 0, 4, 4, 1.0f), 0.25f);
    emit e->putBlock(block(4, 4, 4, 4, 1.0f), 0.5f);
    emit e->completedFrame(0);
    emit e->renderJobFinished();
    // The start of the job leaves no entry; "begin 0" follows from the frame. Each block passes
    // its fraction on unchanged.
    EXPECT_EQ(log, QStringList({"begin 0", "progress 0.25", "progress 0.5", "done 0", "all"}));

    log.clear();
    ToolboxWidget box;
    m->setupTools(box);
    // Must hold before the first tool is taken below; the cast then checks that this tool is the
    // range.
    ASSERT_EQ(box.tools().size(), 3);
    auto* range = qobject_cast<MinMaxWidget*>(box.tools()[0]);
    ASSERT_NE(range, nullptr);
    range->setMaximum(900.0, true);
    EXPECT_EQ(log, QStringList({"changed"}));
}

// Values above the range's top are drawn in its top colour: the legend says so, and only then.
TEST_F(StillImage, TheLegendSaysWhenValuesLieAboveItsRange) {
    auto m = make(4, 4);
    ASSERT_EQ(m->legendDescription().mode, FalseColor);
    // Read from the legend instead of being written down here, so the test holds for whatever
    // range the settings start with.
    const float top = m->legendDescription().maximum;
    auto* e = played->emitter.get();
    emit e->renderJobStarted();
    emit e->renderingFrame(0);
    // Illuminance is a hundred times the pixel value for equal channels. With a top of 1000, top /
    // 200 is 5 and means 500, while top / 50 is 20 and means 2000.
    emit e->putBlock(block(0, 0, 4, 4, top / 200.0f), 1.0f);  // half the top
    EXPECT_FALSE(m->legendDescription().aboveRange);
    // One pixel out of sixteen is enough to raise the flag.
    emit e->putBlock(block(1, 1, 1, 1, top / 50.0f), 1.0f);  // twice the top
    EXPECT_TRUE(m->legendDescription().aboveRange);
}

TEST_F(StillImage, BlocksFillExactlyTheirRectangle) {
    struct Case {
        int x, y, w, h;
        QRect filled;
    };
    // The last column is the block cut to the 10 x 8 image. A block from x = 8 with width 4 keeps
    // columns 8 and 9; one from x = -2 with width 3 covers -2, -1 and 0 and keeps column 0.
    const Case cases[] = {
        {7, 5, 3, 3, QRect(7, 5, 3, 3)},    // the bottom-right corner
        {0, 0, 10, 1, QRect(0, 0, 10, 1)},  // a whole first row
        {8, 6, 4, 4, QRect(8, 6, 2, 2)},    // hanging over the edge: clipped
        {-2, -1, 3, 2, QRect(0, 0, 1, 1)},  // starting before the image
    };
    for (const Case& c : cases) {
        // A new manager for each case, since pixels of an earlier block would stay in the frame
        // buffer and show up outside the expected rectangle.
        auto m = make(10, 8);
        emit played->emitter->putBlock(block(c.x, c.y, c.w, c.h, 2.5f), 0.1f);
        const std::vector<Rgb>& f = m->frameBuffer();
        ASSERT_EQ(f.size(), 80u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                const float expected = c.filled.contains(x, y) ? 2.5f : 0.0f;
                // Pixels lie row by row from the top, so (7, 5) is at 5 * 10 + 7 = 57.
                const Rgb& p = f[std::size_t(y) * 10 + x];
                EXPECT_EQ(p[0], expected) << x << "," << y;
                EXPECT_EQ(p[2], expected) << x << "," << y;
            }
    }
    // A block whose pixels do not fill its size is dropped.
    auto m = make(10, 8);
    RenderOutputImageBlock bad = block(0, 0, 2, 2, 1.0f);
    // A 2 x 2 block needs four pixels; with three, copying by its size would read past the end.
    bad.pixels.resize(3);
    m->putBlock(bad);
    for (const Rgb& p : m->frameBuffer()) EXPECT_EQ(p[0], 0.0f);
}

TEST_F(StillImage, GammaComesFromTheRenderOptions) {
    auto m = make(2, 2);
    EXPECT_FLOAT_EQ(m->gamma(), 2.2f);
    emit played->emitter->renderJobStarted();
    emit played->emitter->putBlock(block(0, 0, 2, 2, 0.5f), 1.0f);
    // Neither the start of the job nor a block changes gamma; it moves to 2.0 when the options
    // arrive below.
    EXPECT_FLOAT_EQ(m->gamma(), 2.2f);
    vornOptions options;
    options.gamma = 2.0f;
    emit played->emitter->newRenderOptions(&options);
    EXPECT_FLOAT_EQ(m->gamma(), 2.0f);
}

TEST_F(StillImage, OverlayReplacesPixelsUnlessFullyTransparent) {
    // This format does not premultiply colour by alpha, so a pixel with alpha 1 can still hold
    // full green.
    auto overlay = std::make_unique<QImage>(3, 1, QImage::Format_ARGB32);
    overlay->setPixel(0, 0, 0x00FF0000u);  // alpha 0
    overlay->setPixel(1, 0, 0x0100FF00u);  // alpha 1
    overlay->setPixel(2, 0, 0xFF0000FFu);  // opaque
    auto plain = make(3, 1);
    emit played->emitter->putBlock(block(0, 0, 3, 1, 0.4f), 1.0f);
    // From here on played is the job of the covered manager, which is why the plain one got its
    // block first.
    auto covered = make(3, 1, std::move(overlay));
    emit played->emitter->putBlock(block(0, 0, 3, 1, 0.4f), 1.0f);

    const QImage base = plain->image(0).image;
    const QImage over = covered->image(0).image;
    ASSERT_EQ(over.size(), QSize(3, 1));
    EXPECT_EQ(over.pixel(0, 0), base.pixel(0, 0));
    EXPECT_NE(base.pixel(0, 0) & 0xFFFFFFu, 0u);  // the picture itself is not black
    // Alpha acts as a switch, not as a blend factor: blending at 1 / 255 would leave the picture
    // almost unchanged, but the result is pure green. The mask drops the alpha byte from the
    // comparison.
    EXPECT_EQ(over.pixel(1, 0) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(over.pixel(2, 0) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(StillImage, FailedJobIsPassedOnAndNeverFinishes) {
    auto m = make(2, 2);
    QSignalSpy failed(m.get(), &CameraImageManager::renderJobFailed);
    QSignalSpy all(m.get(), &CameraImageManager::doneRenderingAllImages);
    emit played->emitter->renderJobStarted();
    emit played->emitter->renderJobFailed(QStringLiteral("No camera"));
    // The end signal still arrives after a failure. It must not turn the failed image into a
    // finished one, or empty pixels could be measured.
    emit played->emitter->renderJobFinished();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("No camera"));
    EXPECT_EQ(all.count(), 0);
    EXPECT_FALSE(m->isFinished());
    EXPECT_FALSE(m->isMeasurable());
}

TEST_F(StillImage, MeasureDataAndInfo) {
    auto m = make(5, 4);
    const MeasureData d = m->currentMeasureData();
    // The same address, not a copy: measure data refers to the manager's own frame buffer and must
    // not be used after the manager is gone.
    EXPECT_EQ(d.pixels, &m->frameBuffer());
    EXPECT_EQ(d.width, 5u);
    EXPECT_EQ(d.height, 4u);
    EXPECT_TRUE(std::holds_alternative<dovuvuda_metric::Illuminance>(d.metric));
    EXPECT_EQ(m->currentImage().image.size(), QSize(5, 4));
    InfoWidget info;
    m->updateCurrentInfo(info);
    // Row 4 of the panel is the sky condition.
    EXPECT_FALSE(info.rowValue(4).isEmpty());
}

// The job's sky reference, computed with the rendering, replaces the panel's lux value when it
// arrives; the sky values only where the manager takes them too. Not asked for, the job is not told.
TEST_F(StillImage, TakesTheJobsSkyReferenceAsAskedFor) {
    // Both rounds start from the values given in make, 10000 for the illuminance and 1 for each
    // sky value, so a replaced value can be told from a kept one.
    for (const bool withSky : {false, true}) {
        SCOPED_TRACE(withSky);
        auto m = make(2, 2);
        EXPECT_FALSE(played->skyReferenceWanted);
        m->useJobSkyReference(withSky);
        EXPECT_TRUE(played->skyReferenceWanted);
        emit played->emitter->skyReference(2.0f, 3.0f, 4.0f, 1234.5f);
        EXPECT_EQ(m->renderInfo().externalIlluminance, 1234.5f);
        const std::array<float, 3> sky =
            withSky ? std::array<float, 3>{2.0f, 3.0f, 4.0f} : std::array<float, 3>{1.0f, 1.0f, 1.0f};
        EXPECT_EQ(m->renderInfo().skyIlluminance, sky);
    }
    auto m = make(2, 2);
    // Sent without asking first: the manager ignores it and keeps the 10000 from make.
    emit played->emitter->skyReference(2.0f, 3.0f, 4.0f, 1234.5f);
    EXPECT_EQ(m->renderInfo().externalIlluminance, 10000.0f);
}

TEST_F(StillImage, DestructionCutsTheProviderLoose) {
    auto m = make(2, 2);
    // A task may still hold the emitter when the window and its manager are gone.
    std::shared_ptr<RenderJobOutputProvider> provider = played->outputProvider();
    // This destroys the job as well and leaves played dangling, so the provider had to be fetched
    // before.
    m.reset();
    emit provider->putBlock(block(0, 0, 2, 2, 1.0f), 0.5f);
    emit provider->renderJobFinished();
    // There is no value to check: the test passes if both emits above return without reaching the
    // destroyed manager.
    SUCCEED();
}

namespace {

// A zone manager driven by the test.
class PlayedZones : public ZoneManager {
public:
    LegendDescription legendDescription() const override { return LegendDescription::none(); }
    void start() override { ++starts; }
    bool isGenerated() const override { return generated; }
    // Not 0, so that a caller that takes the first zone instead of the current one is noticed.
    int currentZoneIndex() const override { return 1; }
    std::size_t zoneCount() const override { return 3; }
    void setGamma(float) override { emit currentZoneChanged(false); }
    // The width tells which zone was asked for: zone 1 gives 11 and zone 2 gives 12. The measure
    // data below carries the bare index in the same way.
    DisplayImage zoneImage(std::size_t index) const override {
        return blankDisplayImage(unsigned(10 + index), 5);
    }
    MeasureData zoneMeasureData(std::size_t index) const override {
        MeasureData d;
        d.width = std::uint32_t(index);
        return d;
    }
    ZoneInfo zoneInfo(std::size_t) const override {
        return ZoneInfo{QStringLiteral("z"),
                        value_statistics(std::vector<float>{}, dovuvuda_metric::Illuminance{})};
    }
    void updateInfo(InfoWidget&, std::size_t) const override {}
    void setupTools(ToolboxWidget&) override {}

    int starts = 0;
    bool generated = false;
};

}  // namespace

TEST(ZoneImageManagerWrapper, PresentsZonesAsImages) {
    auto owned = std::make_unique<PlayedZones>();
    // Kept because ownership moves to the wrapper in the next line, while the test goes on to
    // drive the zones through this pointer.
    PlayedZones* zones = owned.get();
    ZoneImageManagerWrapper wrapper(std::move(owned));
    QStringList log;
    QObject::connect(&wrapper, &CameraImageManager::beginRenderingImage,
                     [&](std::size_t id) { log << QStringLiteral("begin %1").arg(id); });
    QObject::connect(&wrapper, &CameraImageManager::renderProgress,
                     [&](double p) { log << QStringLiteral("progress %1").arg(p); });
    QObject::connect(&wrapper, &CameraImageManager::doneRenderingImage,
                     [&](std::size_t id) { log << QStringLiteral("done %1").arg(id); });
    QObject::connect(&wrapper, &CameraImageManager::doneRenderingAllImages,
                     [&] { log << QStringLiteral("all"); });
    QObject::connect(&wrapper, &CameraImageManager::activeImageChanged,
                     [&] { log << QStringLiteral("changed"); });
    QObject::connect(&wrapper, &CameraImageManager::newActiveImage, [&] { log << QStringLiteral("new"); });

    wrapper.start();
    EXPECT_EQ(zones->starts, 1);
    emit zones->generationProgress(0.0);
    emit zones->generationStatus(QStringLiteral("working"));
    emit zones->generationProgress(0.5);
    emit zones->generationError(QStringLiteral("ignored"));
    emit zones->generationProgress(1.0);
    // The beginning is reported once, ahead of the first progress. The status and error texts
    // leave no trace in the log.
    EXPECT_EQ(log, QStringList({"begin 0", "progress 0", "progress 0.5", "progress 1"}));
    EXPECT_FALSE(wrapper.isFinished());

    log.clear();
    // Set before the signal, so that a receiver asking isGenerated during the emit already gets
    // true.
    zones->generated = true;
    emit zones->doneGeneratingZones();
    emit zones->currentZoneChanged(true);
    emit zones->newCurrentZone();
    // The end of generation counts as the end of image 0 and of all images at once, although there
    // are three zones. The two zone signals then map to one image signal each.
    EXPECT_EQ(log, QStringList({"done 0", "all", "changed", "new"}));

    EXPECT_TRUE(wrapper.isFinished());
    EXPECT_TRUE(wrapper.isMeasurable());
    EXPECT_EQ(wrapper.imageCount(), 3u);
    EXPECT_EQ(wrapper.activeImageIndex(), 1u);
    EXPECT_EQ(wrapper.currentImage().image.width(), 11);
    EXPECT_EQ(wrapper.image(2).image.width(), 12);
    EXPECT_EQ(wrapper.measureData(2).width, 2u);
    // Refused even though index 0 exists and generation is done: the current zone is not chosen
    // through the wrapper.
    EXPECT_FALSE(wrapper.setActiveImage(0));
    EXPECT_FALSE(wrapper.hasOverview());
}

TEST(ZoneManager, SharedBehaviour) {
    // The class above overrides none of the methods checked here, so the answers come from
    // ZoneManager itself, built on the zone count, the current index and the per-zone methods.
    PlayedZones zones;
    EXPECT_EQ(zones.itemCount(), 3u);
    EXPECT_FALSE(zones.selectFromOverview(0));
    EXPECT_FALSE(zones.hasOverview());
    EXPECT_TRUE(zones.overviewPicture().cells.empty());
    EXPECT_FALSE(zones.isMeasurable());
    EXPECT_EQ(zones.currentImage().image.width(), 11);
    EXPECT_EQ(zones.currentMeasureData().width, 1u);
}
