/*
 * Plays a year of monthly renderings into an AnnualOverviewImageManager by hand and checks what it
 * offers at each stage. A test calls make() first, then pushes frames through the shared emitter,
 * and finish() ends the job. Until that signal the manager follows the newest month and refuses a
 * choice; afterwards the months received can be chosen through the month box, the overview or
 * setActiveImage. Image indices count from 0, while the month box counts from 1.
 */
#include "annual_overview_image_manager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "color_mapping_toolset.h"
#include "false_color_settings.h"
#include "frame_feed.h"
#include "info_widget.h"
#include "location_settings.h"
#include "p_widgets.h"
#include "render_settings.h"
#include "tool_containers.h"
#include "tool_widgets.h"
#include "vorn/scene.h"

using namespace render_output;
using render_output_test::block;
using render_output_test::HandJob;
using render_output_test::sendFrame;

namespace {

// Month k (0-based) is rendered at the value 0.1 (k + 1), so later months are brighter.
float monthValue(int k) {
    return 0.1f * float(k + 1);
}

// An empty image gives 0, because the divisor is held at 1 or more.
double meanGrey(const QImage& image) {
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
    return sum / std::max(1, image.width() * image.height());
}

// Members are destroyed in reverse order of declaration, so the manager goes before the toolbox
// and the settings it was built with.
class AnnualOverview : public ::testing::Test {
protected:
    // A failed assertion in here ends only this function, not the test that called it.
    void make(int width, int height) {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
        settings.simulation_kind = 0;
        settings.result_type = 1;
        location.month = 6;
        location.hour = 9;
        location.minute = 5;
        // The job's address and its emitter must be taken before the move into the manager, which
        // leaves handJob null.
        auto handJob = std::make_unique<HandJob>();
        job = handJob.get();
        emitter = handJob->emitter;
        manager = std::make_unique<AnnualOverviewImageManager>(
            1, std::array<float, 3>{1.0f, 1.0f, 1.0f}, 12000.0f, location, width, height,
            std::make_unique<ColorMappingToolset>(scale, settings), std::move(handJob));
        // The month widget exists only once the manager has put its tools into the box, so it is
        // looked up there by type.
        manager->setupTools(box);
        months = nullptr;
        for (Tool* t : box.tools())
            if (auto* m = qobject_cast<MonthSelectionWidget*>(t)) months = m;
        ASSERT_NE(months, nullptr);
        // sendMonths() builds its frames from these, so they match the size the manager was made
        // with.
        w = width;
        h = height;
    }
    // Each call starts again at January: a second call sends month 0 anew rather than carrying on
    // after the last one.
    void sendMonths(int count) {
        for (int k = 0; k < count; ++k) sendFrame(*emitter, k, w, h, monthValue(k));
    }
    void finish() { emit emitter->renderJobFinished(); }
    int shownMonth() const { return months->spinBox()->value(); }
    bool monthBoxEnabled() const { return months->spinBox()->isEnabled(); }

    false_color_settings scale;
    render_settings settings;
    location_settings location;
    ToolboxWidget box;
    std::unique_ptr<AnnualOverviewImageManager> manager;
    // Not owned: the job was handed over to the manager, so this must not be used once the manager
    // is gone.
    HandJob* job = nullptr;
    // Shared ownership keeps the emitter usable after the manager has been destroyed.
    std::shared_ptr<RenderJobOutputEmitter> emitter;
    MonthSelectionWidget* months = nullptr;
    int w = 0, h = 0;
};

}  // namespace

TEST_F(AnnualOverview, WhileRenderingOnlyTheMonthsReceivedAreReady) {
    make(8, 6);
    QSignalSpy begun(manager.get(), &CameraImageManager::beginRenderingImage);
    QSignalSpy done(manager.get(), &CameraImageManager::doneRenderingImage);
    QSignalSpy progress(manager.get(), &CameraImageManager::renderProgress);
    EXPECT_FALSE(monthBoxEnabled());
    EXPECT_EQ(manager->activeImageIndex(), 0u);
    EXPECT_FALSE(manager->isImageReady(0));

    sendMonths(5);
    EXPECT_EQ(manager->imageCount(), 5u);
    // Five frames have the indices 0 to 4, so the newest is 4 and the box shows it as month 5.
    EXPECT_EQ(manager->activeImageIndex(), 4u);
    EXPECT_TRUE(manager->isImageReady(4));
    EXPECT_FALSE(manager->isImageReady(5));
    EXPECT_EQ(shownMonth(), 5);
    EXPECT_FALSE(monthBoxEnabled());
    // April has already arrived, yet it is refused: the choice stays locked until the job has
    // finished.
    EXPECT_FALSE(manager->setActiveImage(3));
    EXPECT_EQ(manager->activeImageIndex(), 4u);
    EXPECT_FALSE(manager->isMeasurable());
    EXPECT_FALSE(manager->hasOverview());
    EXPECT_FALSE(manager->isFinished());
    EXPECT_EQ(begun.count(), 5);
    EXPECT_EQ(done.count(), 5);
    EXPECT_EQ(done.last().at(0).value<std::size_t>(), 4u);
    // Two reports for each of the five months. The last is 1.0 although seven months are still to
    // come, so progress is counted per picture and not over the year.
    EXPECT_EQ(progress.count(), 10);
    EXPECT_DOUBLE_EQ(progress.last().at(0).toDouble(), 1.0);
}

TEST_F(AnnualOverview, AfterTwelveMonthsEveryMonthCanBeChosen) {
    make(100, 80);
    QSignalSpy all(manager.get(), &CameraImageManager::doneRenderingAllImages);
    QSignalSpy active(manager.get(), &CameraImageManager::newActiveImage);
    sendMonths(12);
    finish();
    EXPECT_EQ(all.count(), 1);
    EXPECT_TRUE(manager->isFinished());
    // Finishing moves the display from the newest month back to January.
    EXPECT_EQ(manager->activeImageIndex(), 0u);
    EXPECT_EQ(shownMonth(), 1);
    EXPECT_TRUE(monthBoxEnabled());
    EXPECT_TRUE(manager->hasOverview());
    EXPECT_TRUE(manager->isMeasurable());
    // The valid indices are 0 to 11, so 12 is the first one past the end.
    EXPECT_FALSE(manager->setActiveImage(12));

    // The pictures follow the months' values: in false colour (how illuminance opens) they
    // differ, in grey the later month is brighter.
    EXPECT_NE(manager->image(1).image, manager->image(10).image);
    for (Tool* t : box.tools())
        if (auto* mapping = qobject_cast<ColorMappingWidget*>(t)) mapping->setMapping(NoMapping, true);
    EXPECT_LT(meanGrey(manager->image(1).image), meanGrey(manager->image(10).image));
    // Measuring reads the rendered value, 0.4 for index 3, whatever colour mapping was just set
    // for the pictures.
    EXPECT_EQ(manager->measureData(3).pixels->front()[0], monthValue(3));

    const OverviewPicture overview = manager->overviewPicture();
    EXPECT_EQ(overview.image.size(), QSize(450, 280));  // (4 (w + 10) + 10) x (3 (h + 10) + 10)
    ASSERT_EQ(overview.cells.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(overview.cells[std::size_t(i)], QRect((i % 4) * 110 + 10, (i / 4) * 90 + 10, 100, 80)) << i;

    // A click on the overview picks the month under it.
    bool found = false;
    // Cell 9 lies in column 1 of row 2, with its corner at (120, 190), so its centre must lead
    // back to index 9.
    const std::size_t cell = overview.hitTest(overview.cells[9].center(), found);
    ASSERT_TRUE(found);
    EXPECT_TRUE(manager->selectFromOverview(cell));
    EXPECT_EQ(manager->activeImageIndex(), 9u);
    EXPECT_EQ(shownMonth(), 10);
    // The spy has listened since before the first frame, so this single signal is the click's:
    // neither the arriving months nor the jump back to January sent one.
    EXPECT_EQ(active.count(), 1);

    // Choosing July in the box.
    months->spinBox()->setValue(7);
    // The box's 7 becomes index 6.
    EXPECT_EQ(manager->activeImageIndex(), 6u);
    EXPECT_EQ(active.count(), 2);
    // Pointers are compared here, so both calls must give the very same buffer and not just equal
    // values.
    EXPECT_EQ(manager->currentMeasureData().pixels, manager->measureData(6).pixels);
}

TEST_F(AnnualOverview, InfoShowsTheMonthAtTheScenesTime) {
    make(4, 4);
    sendMonths(12);
    finish();
    InfoWidget info;
    manager->updateInfo(info, 0);
    // The month comes from the image index and not from the scene's own month, which is 6; the
    // minute 5 is padded to two digits.
    EXPECT_EQ(info.rowValue(2), QStringLiteral("January at 09:05"));
    manager->updateInfo(info, 11);
    EXPECT_EQ(info.rowValue(2), QStringLiteral("December at 09:05"));
}

TEST_F(AnnualOverview, AJobThatEndedEarlyOffersOnlyItsMonths) {
    make(8, 6);
    sendMonths(7);
    finish();
    EXPECT_TRUE(monthBoxEnabled());
    // The box's limit is the number of months received. Its top value 7 is index 6, so index 7 is
    // already out of reach.
    EXPECT_EQ(months->spinBox()->maximum(), 7);
    EXPECT_FALSE(manager->isImageReady(7));
    EXPECT_FALSE(manager->setActiveImage(7));
    EXPECT_TRUE(manager->setActiveImage(6));
    EXPECT_EQ(shownMonth(), 7);
    EXPECT_EQ(manager->overviewPicture().cells.size(), 7u);
    // Asking for a month that never came is allowed: there are no pixels to measure, and its
    // picture has no brightness.
    EXPECT_EQ(manager->measureData(9).pixels, nullptr);
    EXPECT_EQ(meanGrey(manager->image(9).image), 0.0);
}

TEST_F(AnnualOverview, AJobWithoutFramesOffersNothing) {
    make(8, 6);
    QSignalSpy all(manager.get(), &CameraImageManager::doneRenderingAllImages);
    finish();
    // The end of the job is announced even when it brought no picture.
    EXPECT_EQ(all.count(), 1);
    EXPECT_FALSE(monthBoxEnabled());
    EXPECT_FALSE(manager->isMeasurable());
    EXPECT_FALSE(manager->hasOverview());
    EXPECT_FALSE(manager->setActiveImage(0));
    // A picture of the full size is returned even without a frame.
    EXPECT_EQ(manager->image(0).image.size(), QSize(8, 6));
}

TEST_F(AnnualOverview, StrayBlocksAreDroppedOrClipped) {
    make(8, 6);
    // Before the first frame: nowhere to go.
    emit emitter->putBlock(block(0, 0, 8, 6, 9.0f), 0.1f);
    // Starting the frame gives it a buffer of zeros; the 9.0 sent just before must not turn up in
    // it.
    emit emitter->renderingFrame(0);
    EXPECT_EQ(manager->measureData(0).pixels->at(0)[0], 0.0f);
    // Reaching past the right and bottom edges, and over the top-left corner.
    emit emitter->putBlock(block(6, 4, 5, 5, 2.0f), 0.2f);
    // This block spans x from -2 to 1 and y from -3 to 0, so only the pixels (0, 0) and (1, 0)
    // fall inside the picture.
    emit emitter->putBlock(block(-2, -3, 4, 4, 3.0f), 0.3f);
    // A block that claims more pixels than it carries.
    RenderOutputImageBlock shortBlock = block(0, 2, 8, 2, 4.0f);
    // The block claims 8 x 2 = 16 pixels but carries 3, so only x = 0 to 2 of row 2 can be filled.
    shortBlock.pixels.resize(3);
    emit emitter->putBlock(shortBlock, 0.4f);
    const std::vector<Rgb>& f = *manager->measureData(0).pixels;
    // Pixels are stored row by row, 8 to a row; the first channel is enough for grey blocks.
    auto at = [&](int x, int y) { return f[std::size_t(y * 8 + x)][0]; };
    EXPECT_EQ(at(7, 5), 2.0f);
    EXPECT_EQ(at(6, 4), 2.0f);
    // One pixel left of the clipped block, which starts at x = 6: clipping must not shift what
    // remains.
    EXPECT_EQ(at(5, 4), 0.0f);
    EXPECT_EQ(at(0, 0), 3.0f);
    EXPECT_EQ(at(1, 0), 3.0f);
    EXPECT_EQ(at(2, 0), 0.0f);
    EXPECT_EQ(at(2, 2), 4.0f);
    // The fourth pixel of the short block had no data and keeps its zero.
    EXPECT_EQ(at(3, 2), 0.0f);
}

TEST_F(AnnualOverview, FollowsTheRenderersGammaAndTheColourTools) {
    make(4, 4);
    // The gamma in use until the renderer reports its own options.
    EXPECT_FLOAT_EQ(manager->gamma(), 2.2f);
    vornOptions options;
    options.gamma = 1.5f;
    emit emitter->newRenderOptions(&options);
    EXPECT_FLOAT_EQ(manager->gamma(), 1.5f);

    QSignalSpy changed(manager.get(), &CameraImageManager::activeImageChanged);
    // The index relies on the order in which setupTools() adds its tools; the cast and the check
    // below catch a change in that order.
    auto* exposure = qobject_cast<ExposureWidget*>(box.tools()[2]);
    ASSERT_NE(exposure, nullptr);
    exposure->slider()->setValue(exposure->slider()->value() + 100);
    EXPECT_GE(changed.count(), 1);

    manager->start();
    // Starting the manager starts its job exactly once.
    EXPECT_EQ(job->starts, 1);
}

TEST_F(AnnualOverview, AGoneManagerHearsNoMore) {
    make(4, 4);
    sendMonths(2);
    // From here on the emitter has no receiver, and the frames sent below must not reach the
    // destroyed object.
    manager.reset();
    // The task may still hold the emitter and send.
    sendMonths(3);
    emit emitter->renderJobFinished();
    // The fixture holds the last reference, so neither the manager nor its job left one behind.
    EXPECT_EQ(emitter.use_count(), 1);
}

// A month whose values lie above the range's top draws them in its top colour: its legend says
// so, as a still picture's does, and the legend of a month within the range does not.
TEST_F(AnnualOverview, TheLegendSaysWhenTheShownMonthLiesAboveItsRange) {
    make(8, 6);
    // Read from the legend, so that the values sent below fit whatever range the scale opens with.
    const float top = manager->legendDescription().maximum;
    ASSERT_EQ(manager->legendDescription().mode, FalseColor);
    // The legend's numbers are 100 times the values sent: top / 200 stands at half the top, top /
    // 50 at twice the top.
    sendFrame(*emitter, 0, w, h, top / 200.0f);  // half the top
    sendFrame(*emitter, 1, w, h, top / 50.0f);   // twice the top
    finish();
    // The flag belongs to the month shown, so each month has to be made active before its legend
    // is asked.
    ASSERT_TRUE(manager->setActiveImage(0));
    EXPECT_FALSE(manager->legendDescription().aboveRange);
    ASSERT_TRUE(manager->setActiveImage(1));
    EXPECT_TRUE(manager->legendDescription().aboveRange);
}
