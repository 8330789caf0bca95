#include <NGammaPolicy.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "nspectrum.h"
#include "theme_support.h"

namespace {

class GammaScope {
public:
    GammaScope(bool enabled, float gamma) {
        NGammaPolicy::get()->setGamma(gamma);
        NGammaPolicy::get()->setEnableGammaCorrection(enabled);
    }
    ~GammaScope() {
        NGammaPolicy::get()->setGamma(m_gamma);
        NGammaPolicy::get()->setEnableGammaCorrection(m_enabled);
    }

private:
    float m_gamma = NGammaPolicy::get()->getGamma();
    bool m_enabled = NGammaPolicy::get()->isGammaCorrectionEnabled();
};

TEST(SaturationValuePicture, CornersOfHueZero) {
    GammaScope gamma(false, 2.2f);
    const QImage image = makeSaturationValueImage(0.0f);
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(255, 0), QColor(255, 0, 0));
    for (int x = 0; x < 256; x += 51) EXPECT_EQ(image.pixelColor(x, 255), QColor(0, 0, 0)) << x;
    EXPECT_EQ(image.pixelColor(0, 204), QColor(51, 51, 51));
}

TEST(SaturationValuePicture, GammaCorrectionRaisesToTheInverseGamma) {
    GammaScope gamma(true, 2.2f);
    ASSERT_NEAR(NGammaPolicy::get()->getInvGamma(), 1.0f / 2.2f, 1e-6f);
    const QImage image = makeSaturationValueImage(0.0f);
    EXPECT_EQ(image.pixelColor(0, 204), QColor(122, 122, 122));
}

TEST(Spectrum, ClicksPickSaturationAndValueClampedToTheSquare) {
    NRGBSpectrum spectrum(NColor::fromHsv(120.0f, 0.5f, 0.5f));
    spectrum.resize(200, 200);
    spectrum.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spectrum));
    QSignalSpy picked(&spectrum, &NRGBSpectrum::colorChanged);
    QTest::mouseClick(&spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(199, 199));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_FLOAT_EQ(picked.last()[0].toFloat(), 1.0f);
    EXPECT_FLOAT_EQ(picked.last()[1].toFloat(), 0.0f);
    EXPECT_NEAR(spectrum.color().toHsv()[0], 120.0f, 1e-3f);

    QTest::mousePress(&spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(-50, 300), QPointF(spectrum.mapToGlobal(QPoint(-50, 300))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&spectrum, &move);
    QTest::mouseRelease(&spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FLOAT_EQ(picked.last()[0].toFloat(), 0.0f);
    EXPECT_FLOAT_EQ(picked.last()[1].toFloat(), 0.0f);
}

TEST(HueSlider, HeightMapsToHue) {
    NHueSlider slider;
    slider.resize(slider.width(), 200);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    ASSERT_EQ(slider.height(), 200);
    for (const auto& [y, hue] : {std::pair{0, 359}, {100, 180}, {199, 2}}) {
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider.width() / 2, y));
        EXPECT_EQ(slider.value(), hue) << y;
    }
    EXPECT_EQ(slider.width(), int(16 / slider.devicePixelRatioF()));
    EXPECT_FALSE(slider.grab().isNull());
}

TEST(SpectrumDisplay, HiddenDisplaySyncsItsChildrenWhenShown) {
    const NColor first = NColor::fromHsv(120.0f, 0.5f, 0.5f);
    NRGBSpectrumDisplay display(first, nullptr);
    EXPECT_EQ(display.hueSlider()->value(), 0);
    const NColor second = NColor::fromHsv(200.0f, 0.25f, 0.75f);
    display.setColor(second);
    EXPECT_EQ(display.hueSlider()->value(), 0);
    EXPECT_TRUE(display.spectrum()->color().isDifferentColor(second));
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    EXPECT_EQ(display.hueSlider()->value(), 200);
    EXPECT_FALSE(display.spectrum()->color().isDifferentColor(second));
    display.resize(240, 200);
    QTest::qWait(120);  // the picture follows the hue after its quiet period
    saveShot(display, "spectrum_display.png");
}

TEST(SpectrumDisplay, NameSurvivesWhenTheHueRoundsToTheSlider) {
    NRGBSpectrumDisplay display(NColor::fromHsv(120.0f, 0.5f, 0.5f), nullptr);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    QSignalSpy changed(&display, &NSpectrumDisplay::colorChanged);
    NColor named = NColor::fromHsv(120.2f, 0.4f, 0.6f);
    named.setName("leaf");
    display.setColor(named);
    EXPECT_EQ(display.color().name(), "leaf");
    NColor other = NColor::fromHsv(200.0f, 0.4f, 0.6f);
    other.setName("sky");
    display.setColor(other);
    EXPECT_EQ(display.hueSlider()->value(), 200);
    EXPECT_EQ(display.color().name(), "");
    EXPECT_EQ(changed.count(), 0);

    // A user change of the hue reaches the owner with the square's saturation and value.
    display.hueSlider()->setValue(30);
    ASSERT_EQ(changed.count(), 1);
    const NColor reported = changed.last()[0].value<NColor>();
    EXPECT_NEAR(reported.toHsv()[0], 30.0f, 1e-3f);
    EXPECT_NEAR(reported.toHsv()[1], 0.4f, 1e-3f);
}

}  // namespace
