/*
 * Exercises a 64 x 24 colour swatch through clicks, drops, setters and gamma changes, and checks
 * the stored colour, the signals and the painted pixels. The fixture shows a fresh swatch holding
 * (0.25, 0.5, 1.0), which paints as about (64, 128, 255) while the display gamma is 1.0. Pixels
 * come from a new rendering at each look, so the tests need not wait for a paint event. Stored
 * value and painted value are checked separately, because gamma, opacity and pixmap mode alter the
 * second without necessarily altering the first.
 */
#include <NMimeTypes.h>
#include <gtest/gtest.h>

#include <QMimeData>
#include <QPixmap>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "colour_support.h"
#include "ncolorwidget.h"
#include "release_agent/release_agent.h"
#include "theme_support.h"

namespace {

class ColourWidget : public ::testing::Test {
protected:
    void SetUp() override {
        widget = std::make_unique<NColorWidget>(
            nsg::Color(named(NColor::fromRgb(0.25f, 0.5f, 1.0f), "start")), QSize(64, 24), true);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }

    // Renders the whole widget on every call, so the result reflects the current state. Widget
    // coordinates index the image directly, which assumes a device pixel ratio of 1.
    QColor pixel(int x, int y) const { return widget->grab().toImage().pixelColor(x, y); }

    GammaScope gamma{true, 1.0f};
    std::unique_ptr<NColorWidget> widget;
};

TEST_F(ColourWidget, PressesAndDoubleClicksAreReported) {
    QSignalSpy clicked(widget.get(), &NColorWidget::clicked);
    QSignalSpy doubleClicked(widget.get(), &NColorWidget::doubleClicked);
    QTest::mousePress(widget.get(), Qt::LeftButton);
    QTest::mouseRelease(widget.get(), Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_TRUE(clicked.last()[0].value<NColor>().isSameColor(NColor::fromRgb(0.25f, 0.5f, 1.0f)));
    QTest::mousePress(widget.get(), Qt::RightButton);
    QTest::mouseRelease(widget.get(), Qt::RightButton);
    // The right button is reported as well, taking the total from 1 to 2.
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_EQ(doubleClicked.count(), 0);

    QSignalSpy doubles(widget.get(), &NColorWidget::doubleClicked);
    // The double click is sent on its own, without a press before it, so the count of clicked must
    // stay at 2.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &dbl);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(ColourWidget, PixmapModeEndsWithTheNextColour) {
    QPixmap red(64, 24);
    red.fill(Qt::red);
    widget->setPixmap(red);
    EXPECT_TRUE(widget->isPixmapMode());
    EXPECT_EQ(pixel(32, 12), QColor(Qt::red));
    QSignalSpy clicked(widget.get(), &NColorWidget::clicked);
    QSignalSpy updated(widget.get(), &NColorWidget::colorUpdated);
    // A click in pixmap mode is reported, but it neither updates the colour nor ends the mode.
    QTest::mouseClick(widget.get(), Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_TRUE(widget->isPixmapMode());

    widget->setActiveColor(NColor::fromRgb(0, 1, 0));
    EXPECT_FALSE(widget->isPixmapMode());
    EXPECT_EQ(pixel(32, 12), QColor(0, 255, 0));
    // Pixmap mode is entered again because setColor has to end it by itself, just as
    // setActiveColor did.
    widget->setPixmap(red);
    widget->setColor(nsg::Color(NColor::fromRgb(0, 0, 1)));
    EXPECT_FALSE(widget->isPixmapMode());
    EXPECT_EQ(pixel(32, 12), QColor(0, 0, 255));
}

TEST_F(ColourWidget, OpacityShowsOverADotPatternOnlyBelowAlmostOpaque) {
    auto innerColours = [&] {
        const QImage image = widget->grab().toImage();
        std::set<QRgb> colours;
        // Samples x 8 to 55 and y 6 to 17, clear of the edges, so that a border cannot add colours
        // to the set.
        for (int y = 6; y < 18; ++y)
            for (int x = 8; x < 56; ++x) colours.insert(image.pixel(x, y));
        return colours;
    };
    QColor half(0, 0, 255);
    half.setAlphaF(0.5f);
    widget->setColor(half, true);
    std::set<QRgb> colours = innerColours();
    // Exactly two colours means that the dots have hard edges, with no blended pixels between
    // them. Half of 255 may round to 127 or 128, so both are accepted.
    ASSERT_EQ(colours.size(), 2u);
    // Blue over white and blue over black.
    EXPECT_TRUE(colours.count(qRgb(127, 127, 255)) || colours.count(qRgb(128, 128, 255)));
    EXPECT_TRUE(colours.count(qRgb(0, 0, 127)) || colours.count(qRgb(0, 0, 128)));
    EXPECT_NEAR(widget->getQColor().alphaF(), 0.5, 0.01);

    QColor almost(0, 0, 255);
    // Blended over white, an alpha of 0.995 would leave about 0.005 * 255 = 1 in red and green and
    // so a second shade. A single pure blue shows that the colour was painted as opaque.
    almost.setAlphaF(0.995f);
    widget->setColor(almost, true);
    colours = innerColours();
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(*colours.begin(), qRgb(0, 0, 255));
}

TEST_F(ColourWidget, DroppedQtColourKeepsOnlyRedGreenBlue) {
    // Set beforehand so that its removal can be observed: the Qt colour brings no name, and the
    // drop must clear the old name and the tooltip with it.
    widget->setToolTip(QStringLiteral("start"));
    QSignalSpy updated(widget.get(), &NColorWidget::colorUpdated);
    QSignalSpy finished(widget.get(), &NColorWidget::editingFinished);
    QMimeData data;
    data.setColorData(QColor(255, 0, 0, 100));
    EXPECT_TRUE(dragEnters(widget.get(), data));
    EXPECT_TRUE(dropOn(widget.get(), data, QPoint(10, 10)));
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(widget->getNColor().isSameColor(NColor::fromRgb(1, 0, 0)));
    EXPECT_EQ(widget->getNColor().name(), "");
    EXPECT_EQ(widget->toolTip(), QString());
    // The alpha of 100 in the dropped colour is discarded, leaving full opacity.
    EXPECT_EQ(widget->getQColor().alpha(), 255);
    EXPECT_EQ(pixel(32, 12), QColor(255, 0, 0));
}

TEST_F(ColourWidget, ShiftDropMakesAMultiColourMarkedAtTheRightEdge) {
    QMimeData data;
    data.setData(NMimeTypes::COLOR, colorRecord(named(NColor::fromRgb(0, 1, 0), "green")));
    QSignalSpy updated(widget.get(), &NColorWidget::colorUpdated);
    EXPECT_TRUE(dropOn(widget.get(), data, QPoint(10, 10), Qt::ShiftModifier));
    ASSERT_EQ(updated.count(), 1);
    const nsg::Color color = widget->color();
    // With Shift the dropped colour is added at index 1 instead of replacing the existing one,
    // which still fills the swatch in the pixels read below.
    ASSERT_EQ(color.nColors(), 2);
    EXPECT_TRUE(color.isMultiColor());
    EXPECT_TRUE(color.getColor(1).isSameColor(NColor::fromRgb(0, 1, 0)));
    EXPECT_EQ(updated.last()[0].value<nsg::Color>().nColors(), 2);

    // The square icon sits in the middle of a 64 x 24 pixmap that is drawn at 38 x 14, flush
    // right and centred: the square covers x 45 +- 7 over y 5..18.
    const QImage image = widget->grab().toImage();
    saveShot(*widget, "colour_widget_multi.png");
    const QColor fill(64, 128, 255);
    EXPECT_TRUE(near(image.pixelColor(10, 12), fill, 1));
    EXPECT_TRUE(near(image.pixelColor(45, 2), fill, 1));
    EXPECT_TRUE(near(image.pixelColor(45, 12), QColor(255, 0, 255), 1))
        << image.pixelColor(45, 12).name().toStdString();
    // The drawn pixmap starts at x 64 - 38 = 26 and the square at 38, so x 34 tests that the
    // margin between them is transparent.
    EXPECT_TRUE(near(image.pixelColor(34, 12), fill, 1));
}

TEST_F(ColourWidget, MultiColourDragsNeedTheFeature) {
    QMimeData data;
    data.setData(NMimeTypes::MULTI_COLOR, colorRecord(NColor::fromRgb(0, 1, 0)));
    {
        // Each override lasts until the end of its block, so the two settings do not overlap while
        // the same data is offered twice.
        release_agent::ScopedFeatureOverride off("multi_colors", false);
        EXPECT_FALSE(dragEnters(widget.get(), data));
    }
    {
        release_agent::ScopedFeatureOverride on("multi_colors", true);
        EXPECT_TRUE(dragEnters(widget.get(), data));
    }
    QMimeData other;
    other.setText(QStringLiteral("text"));
    EXPECT_FALSE(dragEnters(widget.get(), other));
    // The drop is sent without relying on the refused enter, so the drop handler has to reject the
    // data itself.
    EXPECT_FALSE(dropOn(widget.get(), other, QPoint(5, 5)));
}

// Counts the polish calls for widgets and passes them on. Overriding one overload would hide the
// others of the base class, so the using declaration keeps them visible.
class PolishCounter : public QProxyStyle {
public:
    using QProxyStyle::polish;
    void polish(QWidget* w) override {
        ++polished;
        QProxyStyle::polish(w);
    }
    int polished = 0;
};

TEST_F(ColourWidget, ActiveBorderIsAPropertyForTheStyleSheet) {
    PolishCounter style;
    widget->setStyle(&style);
    // Setting the style can itself polish the widget, so the count is taken after it and compared
    // relatively.
    const int before = style.polished;
    widget->setBorderActive(true);
    EXPECT_TRUE(widget->property("ActiveBorder").toBool());
    // Qt does not re-evaluate style sheet selectors on a property when the property changes; the
    // widget must be polished again for the new border to show.
    EXPECT_GT(style.polished, before);
    widget->setBorderActive(false);
    EXPECT_FALSE(widget->property("ActiveBorder").toBool());
    // QWidget does not own its style, and the fixture's widget outlives this local one, so it has
    // to be detached before the function returns.
    widget->setStyle(nullptr);
}

TEST_F(ColourWidget, DisplayGammaChangesThePaintNotTheValue) {
    EXPECT_TRUE(near(pixel(32, 12), QColor(64, 128, 255), 1));
    NGammaPolicy::get()->setGamma(2.2f);
    const QColor shown = pixel(32, 12);
    // Each channel is raised to 1 / 2.2 for display: 0.25 becomes about 0.533, or 136, and 0.5
    // becomes about 0.730, or 186, while 1.0 stays 255.
    EXPECT_TRUE(near(
        shown, QColor(int(255 * std::pow(0.25, 1 / 2.2) + 0.5), int(255 * std::pow(0.5, 1 / 2.2) + 0.5), 255),
        1))
        << shown.name().toStdString();
    EXPECT_TRUE(widget->getNColor().isSameColor(NColor::fromRgb(0.25f, 0.5f, 1.0f)));
    EXPECT_TRUE(near(widget->getQColor(), QColor(64, 128, 255), 1));
    // The gamma of 2.2 is left in place; switching the correction off must be enough to bring back
    // the plain colour.
    NGammaPolicy::get()->setEnableGammaCorrection(false);
    EXPECT_TRUE(near(pixel(32, 12), QColor(64, 128, 255), 1));
}

TEST_F(ColourWidget, SetActiveColourLeavesTheCallersColourAlone) {
    nsg::Color mine(NColor::fromRgb(1, 0, 0));
    widget->setColor(mine);
    widget->setActiveColor(named(NColor::fromRgb(0, 0, 1), "blue"));
    // The widget was given this colour by setColor, so a later change of its active colour must
    // not reach back into the caller's object.
    EXPECT_TRUE(mine.getActive().isSameColor(NColor::fromRgb(1, 0, 0)));
    EXPECT_EQ(widget->color().getActive().name(), "blue");
    EXPECT_EQ(widget->color().getColorName(), "blue");
}

}  // namespace
