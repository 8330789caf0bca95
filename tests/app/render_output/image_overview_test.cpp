/*
 * Checks how frames of equal size are laid out in one picture and how a point in that picture
 * leads back to its frame. Solid red frames, each with its own mapper, go into the compose
 * functions; the tests then read single pixels and compare the cells with calculated rectangles.
 * Cells have 10 pixels between them and around the outside. Hit testing works on the same cells,
 * so the layout and the index found must agree.
 */
#include "image_overview.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace render_output;

namespace {

std::vector<std::vector<Rgb>> frames(int n, int w, int h) {
    return std::vector<std::vector<Rgb>>(std::size_t(n),
                                         std::vector<Rgb>(std::size_t(w * h), Rgb{1.0f, 0.0f, 0.0f}));
}

std::vector<std::unique_ptr<ColorMapper>> directMappers(int n) {
    std::vector<std::unique_ptr<ColorMapper>> m;
    for (int i = 0; i < n; ++i) m.push_back(std::make_unique<DirectColorMapper>());
    return m;
}

}  // namespace

TEST(ImageOverview, TwelveMonthsMakeAFourByThreeGrid) {
    const ImageOverview o = composeOverview(frames(12, 100, 80), 100, 80, 4, directMappers(12), {});
    // Four columns of 100 + 10 plus the border make 450; three rows of 80 + 10 plus the border
    // make 280.
    EXPECT_EQ(o.image.size(), QSize(450, 280));
    EXPECT_EQ(o.image.format(), QImage::Format_RGB888);
    ASSERT_EQ(o.cells.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(o.cells[std::size_t(i)], QRect((i % 4) * 110 + 10, (i / 4) * 90 + 10, 100, 80)) << i;
    EXPECT_EQ(o.cells.back().topLeft(), QPoint(340, 190));
    // Frames fill their cells; gaps and borders stay black.
    EXPECT_EQ(o.image.pixel(60, 50), qRgb(255, 0, 0));
    EXPECT_EQ(o.image.pixel(449, 279), qRgb(0, 0, 0));
    EXPECT_EQ(o.image.pixel(115, 50), qRgb(0, 0, 0));
    EXPECT_EQ(o.image.pixel(5, 5), qRgb(0, 0, 0));
}

TEST(ImageOverview, APartRowStillGetsItsRow) {
    const int w = 30, h = 20;
    const ImageOverview o = composeOverview(frames(5, w, h), w, h, 4, directMappers(5), {});
    // Five frames in four columns need two rows, so the picture is 170 x 70 and the fifth cell
    // starts at y = 10 + 30 = 40.
    EXPECT_EQ(o.image.size(), QSize(4 * (w + 10) + 10, 2 * (h + 10) + 10));
    ASSERT_EQ(o.cells.size(), 5u);
    EXPECT_EQ(o.cells[4].topLeft(), QPoint(10, h + 20));
    EXPECT_EQ(o.image.pixel(15, h + 25), qRgb(255, 0, 0));
}

TEST(ImageOverview, AFrameWithoutMapperStaysBlack) {
    auto mappers = directMappers(2);
    mappers[1].reset();
    const ImageOverview o = composeOverview(frames(2, 10, 10), 10, 10, 4, mappers, {});
    EXPECT_EQ(o.image.pixel(15, 15), qRgb(255, 0, 0));
    // The second cell covers x from 30 to 39, so this point lies inside the cell and not in a gap.
    EXPECT_EQ(o.image.pixel(35, 15), qRgb(0, 0, 0));
}

TEST(ImageOverview, HitTestFindsTheCellUnderAPoint) {
    const ImageOverview o = composeOverview(frames(12, 100, 80), 100, 80, 4, directMappers(12), {});
    struct Case {
        QPoint p;
        bool found;
        std::size_t index;
    };
    // The points (109, 89) and (439, 269) are the last pixels of cells 0 and 11; one step further
    // right or down is a gap.
    for (const Case& c :
         {Case{QPoint(10, 10), true, 0}, Case{QPoint(109, 89), true, 0}, Case{QPoint(250, 150), true, 6},
          Case{QPoint(439, 269), true, 11}, Case{QPoint(115, 50), false, 0}, Case{QPoint(5, 5), false, 0},
          Case{QPoint(449, 279), false, 0}, Case{QPoint(60, 95), false, 0}}) {
        // Starts as the opposite of the expected answer, so the check fails if hitTest leaves it
        // unset. A miss also returns index 0, and only this flag tells it from the first cell.
        bool found = !c.found;
        EXPECT_EQ(o.hitTest(c.p, found), c.index) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(found, c.found) << c.p.x() << "," << c.p.y();
    }
}

TEST(ImageOverview, EmptyOverviewHasNoCells) {
    const ImageOverview o = emptyOverview(0, 0);
    EXPECT_TRUE(o.cells.empty());
    EXPECT_EQ(o.image.size(), QSize(0, 0));
    bool found = true;
    EXPECT_EQ(o.hitTest(QPoint(0, 0), found), 0u);
    EXPECT_FALSE(found);
    const ImageOverview black = emptyOverview(8, 6);
    EXPECT_EQ(black.image.size(), QSize(8, 6));
    EXPECT_EQ(black.image.format(), QImage::Format_RGB888);
    EXPECT_EQ(black.image.pixel(7, 5), qRgb(0, 0, 0));
}

TEST(ImageOverview, PaintKeepsTheAspectRatio) {
    const OverviewPicture o = composeOverviewPicture(frames(12, 100, 80), 100, 80, 4, directMappers(12), {});
    QImage target(450, 450, QImage::Format_RGB888);
    // Blue occurs neither in the frames nor in the borders, so it marks what painting left alone.
    target.fill(Qt::blue);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&target);
        o.paint(painter, QPoint(0, 0), QSize(225, 450));
    }
    // Half size: 225 x 140 at the top, the rest untouched.
    EXPECT_EQ(target.pixel(30, 25), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(100, 200), qRgb(0, 0, 255));
}
