/*
 * Checks the behaviour that CameraImageManager adds on top of its virtual methods, using a small
 * fake with fixed images. Queries for the current image, measure data and info pass the active
 * index on to the per-index methods, and a click in the overview goes through setActiveImage. The
 * fake marks each image with its index, so a test can tell which one was delivered.
 */
#include "content_manager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "info_widget.h"
#include "tool_containers.h"

using namespace render_output;

namespace {

// Three images of 4 x 2 pixels; only the first two may be shown.
class FakeCameraManager : public CameraImageManager {
public:
    FakeCameraManager() {
        // Eight pixels are 4 x 2, and the red channel carries the image index.
        for (int i = 0; i < 3; ++i) buffers_.emplace_back(8, Rgb{float(i), 0.0f, 0.0f});
    }
    bool hasOverview() const override { return false; }
    OverviewPicture overviewPicture() const override { return OverviewPicture::empty(); }
    LegendDescription legendDescription() const override { return LegendDescription::none(); }
    bool isMeasurable() const override { return true; }
    void start() override { started_ = true; }

    std::size_t activeImageIndex() const override { return active_; }
    bool setActiveImage(std::size_t index) override {
        // A refused switch leaves the index alone and emits nothing.
        if (!isImageReady(index)) return false;
        // The index is stored before the signal goes out, so a receiver that asks for the current
        // image already gets the new one.
        active_ = index;
        emit newActiveImage();
        return true;
    }
    std::size_t imageCount() const override { return buffers_.size(); }
    bool isImageReady(std::size_t index) const override { return index < 2; }
    bool isFinished() const override { return false; }
    DisplayImage image(std::size_t index) const override {
        DisplayImage d = blankDisplayImage(4, 2);
        d.image.setText(QStringLiteral("index"), QString::number(index));
        return d;
    }
    MeasureData measureData(std::size_t index) const override {
        // The result points into this object's own buffer, so it must not be used after the
        // manager is gone.
        return MeasureData{&buffers_[index], 4, 2, {}};
    }
    void updateInfo(InfoWidget& info, std::size_t index) const override {
        // The index is turned into a month counted from 1, so image 1 shows February.
        info.setTime(int(index) + 1, 12, 0);
    }
    void setupTools(ToolboxWidget&) override {}

    // Public so that a test can see whether start() arrived.
    bool started_ = false;

private:
    std::vector<std::vector<Rgb>> buffers_;
    std::size_t active_ = 0;
};

}  // namespace

TEST(CameraImageManager, SelectFromOverviewIsHandledEvenWhenRefused) {
    FakeCameraManager m;
    QSignalSpy spy(&m, &CameraImageManager::newActiveImage);
    EXPECT_TRUE(m.selectFromOverview(1));
    EXPECT_EQ(m.activeImageIndex(), 1u);
    EXPECT_EQ(spy.count(), 1);
    // Image 2 is not ready: the switch is refused, the click still counts as handled.
    EXPECT_TRUE(m.selectFromOverview(2));
    EXPECT_EQ(m.activeImageIndex(), 1u);
    EXPECT_EQ(spy.count(), 1);
}

TEST(CameraImageManager, CurrentQueriesFollowTheActiveImage) {
    FakeCameraManager m;
    // The calls go through the base class, as they would from code that does not know it is
    // dealing with camera images.
    ContentManager& content = m;
    EXPECT_EQ(content.itemCount(), 3u);
    ASSERT_TRUE(m.setActiveImage(1));
    EXPECT_EQ(content.currentImage().image.text(QStringLiteral("index")), QStringLiteral("1"));
    const MeasureData data = content.currentMeasureData();
    ASSERT_NE(data.pixels, nullptr);
    EXPECT_EQ(data.width, 4u);
    // Red is 1 only in the buffer of image 1, so this shows that the pixels follow the active
    // index too.
    EXPECT_EQ((*data.pixels)[0][0], 1.0f);
    InfoWidget info;
    content.updateCurrentInfo(info);
    EXPECT_TRUE(info.rowValue(2).startsWith(QStringLiteral("February")));
    content.start();
    EXPECT_TRUE(m.started_);
}

TEST(CameraImageManager, WithoutOverviewTheOverviewIsEmpty) {
    FakeCameraManager m;
    EXPECT_FALSE(m.hasOverview());
    // The picture can still be requested without an overview; it has no cells and no size.
    const OverviewPicture overview = m.overviewPicture();
    EXPECT_TRUE(overview.cells.empty());
    EXPECT_EQ(overview.image.size(), QSize(0, 0));
}
