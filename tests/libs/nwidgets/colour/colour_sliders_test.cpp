/*
 * Checks the colour sliders from the inside out: the pixels of their strips, the black-body
 * arithmetic behind the temperature slider, and then rows and panels driven by field edits, mouse
 * and key events with signal spies on the results. The display gamma is process-wide state, so
 * tests whose expected numbers depend on it hold a GammaScope, which puts the old values back at
 * the end. Panels take in a new colour at once only while visible, which is why several tests show
 * them first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "colour_support.h"
#include "ncolorsliders.h"
#include "solmere_test_paths.h"

namespace {

// The slider is needed just while its strip is made; the returned image stands on its own.
QImage strip(NColorSlider::RGBMode mode, const NColor& color) {
    NColorSlider slider(mode);
    return colorSliderGradient(&slider, mode, color, true).toImage();
}

TEST(ColourSliders, StripsHaveTheirWidthsAndColours) {
    // With the correction on, linear and displayed values differ (0.5 shows as 186 at gamma 2.2),
    // and the plain value * 255 pixels expected below would not hold.
    GammaScope gamma(false, 1.0f);
    const NColor red = NColor::fromRgb(1.0f, 0.0f, 0.0f);
    struct Case {
        NColorSlider::RGBMode mode;
        int width;
    };
    for (const Case& c :
         {Case{NColorSlider::Red, 256}, Case{NColorSlider::Hue, 360}, Case{NColorSlider::Saturation, 100},
          Case{NColorSlider::Brightness, 256}, Case{NColorSlider::LabL, 100}, Case{NColorSlider::LabA, 256},
          Case{NColorSlider::LabB, 256}, Case{NColorSlider::Temperature, 100}}) {
        const QImage image = strip(c.mode, red);
        EXPECT_EQ(image.width(), c.width) << int(c.mode);
        EXPECT_EQ(image.height(), 1);
    }
    // Saturation of pure red: white to 0.99-saturation red.
    const QImage saturation = strip(NColorSlider::Saturation, red);
    EXPECT_EQ(saturation.pixelColor(0, 0), QColor(255, 255, 255));
    // Column 99 of 100 stands for saturation 0.99, which leaves 0.01 in green and blue. 0.01 * 255
    // = 2.55 is cut to 2, not rounded to 3.
    EXPECT_EQ(saturation.pixelColor(99, 0), QColor(255, int(0.01f * 255.0f), int(0.01f * 255.0f)));
    // Grey is the same for every colour.
    EXPECT_EQ(strip(NColorSlider::Brightness, red),
              strip(NColorSlider::Brightness, NColor::fromRgb(0.1f, 0.7f, 0.3f)));
    EXPECT_EQ(strip(NColorSlider::Brightness, red).pixelColor(200, 0), QColor(200, 200, 200));
    // The a* strip runs from -128 at the left: the same lightness, a* only.
    const NColor lab = NColor::fromLab(50.0f, 0.0f, 0.0f);
    const QImage a = strip(NColorSlider::LabA, lab);
    // Column x stands for a* = x - 128, so column 128 is a* = 0, the colour itself. The tolerance
    // of 1 per channel allows for rounding.
    EXPECT_TRUE(near(a.pixelColor(128, 0), toQColor(lab).toRgb(), 1));
    EXPECT_GT(a.pixelColor(255, 0).red(), a.pixelColor(0, 0).red());
}

TEST(ColourSliders, BlackBodyChromaticityAndTemperatureColour) {
    // Lower-case x, y, z are the chromaticity, which sums to 1; X and Z are the components of the
    // colour that the panel makes at Y = 50.
    struct Case {
        float kelvin;
        float x, y, z;
        float X, Z;
    };
    // X = 50 * x / y and Z = 50 * z / y: at 6500 K, 50 * 0.3136 / 0.3238 = 48.42 and 50 * 0.3626 /
    // 0.3238 = 55.99.
    for (const Case& c : {Case{6500.0f, 0.3136f, 0.3238f, 0.3626f, 48.42f, 55.99f},
                          Case{4000.0f, 0.3805f, 0.3769f, 0.2426f, 50.48f, 32.19f}}) {
        const std::array<float, 3> xyz = blackbodyChromaticity(c.kelvin);
        EXPECT_NEAR(xyz[0], c.x, 1e-4) << c.kelvin;
        EXPECT_NEAR(xyz[1], c.y, 1e-4) << c.kelvin;
        EXPECT_NEAR(xyz[2], c.z, 1e-4) << c.kelvin;

        NTemperatureColorInput panel(NColor::fromRgb(0.5f, 0.5f, 0.5f), false);
        QSignalSpy spy(&panel, &NColorInput::colorChanged);
        panel.rows()[0]->setValue(c.kelvin);
        ASSERT_EQ(spy.count(), 1);
        const NColor made = spy.last()[0].value<NColor>();
        EXPECT_EQ(made.space(), NColor::XYZ);
        EXPECT_NEAR(made.components()[0], c.X, 0.01);
        EXPECT_NEAR(made.components()[1], 50.0f, 0.01);
        EXPECT_NEAR(made.components()[2], c.Z, 0.01);
    }
}

// The 40 rows of the code against the standard table of Debian's colord-data, 5-nm steps from 360 nm.
TEST(ColourSliders, ObserverRowsMatchThePublishedTable) {
    QFile file(QStringLiteral(SOLMERE_COLORD_CMF_DIR "/CIE1931-2deg-XYZ.cmf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "colord-data is missing: run scripts/setup";
    const QString text = QString::fromLatin1(file.readAll());
    const int begin = text.indexOf(QStringLiteral("BEGIN_DATA\n"));
    // The 11 characters of the start marker are skipped, so an END_DATA that occurs earlier in the
    // text cannot match.
    const int end = text.indexOf(QStringLiteral("END_DATA"), begin + 11);
    ASSERT_GT(begin, 0);
    const QStringList lines =
        text.mid(begin + 11, end - begin - 11).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per axis, in the order X, Y, Z, each with all its wavelengths.
    ASSERT_EQ(lines.size(), 3);
    const auto& rows = standardObserver1931();
    for (int axis = 0; axis < 3; ++axis) {
        const QStringList values = lines[axis].simplified().split(QLatin1Char(' '));
        // 95 values in 5-nm steps from 360 nm reach 360 + 94 * 5 = 830 nm.
        ASSERT_EQ(values.size(), 95);
        for (int i = 0; i < 40; ++i) {
            // The rows of the code step by 10 nm from 380 nm, so they use every second column: i =
            // 0 is column 4, and i = 39 (770 nm) is column 82.
            const int column = (380 + 10 * i - 360) / 5;
            EXPECT_FLOAT_EQ(rows[size_t(i)][size_t(axis)], values[column].toFloat()) << 380 + 10 * i << " nm";
        }
    }
}

TEST(ColourSliders, TemperatureFieldBeyondTheSliderAndBelowAnyColour) {
    NTemperatureColorInput panel(NColor::fromRgb(0.5f, 0.5f, 0.5f), false);
    NColorSliderEdit* row = panel.rows()[0];
    QSignalSpy rowSpy(row, &NColorSliderEdit::valueChanged);
    QSignalSpy panelSpy(&panel, &NColorInput::colorChanged);
    // The slider stops at its upper end, 9500, but the row reports the typed 12000. The slider's
    // clamped value must not find its way back into the field or the signal.
    row->field()->setValue(12000.0);
    EXPECT_EQ(row->slider()->value(), 9500);
    ASSERT_EQ(rowSpy.count(), 1);
    EXPECT_EQ(rowSpy.last()[0].toInt(), 12000);
    ASSERT_EQ(panelSpy.count(), 1);
    // This starts from black while the panel started from grey; equal results show that the
    // temperature alone decides the colour.
    NColor expected = NColor::fromXyz(0, 0, 0);
    ASSERT_TRUE(setColorSliderValue(NColorSlider::Temperature, expected, 12000.0f));
    EXPECT_TRUE(panelSpy.last()[0].value<NColor>().isSameColor(expected));

    // No colour at 0 K or 100 K: the panel keeps its colour and emits nothing; the field keeps it.
    for (double kelvin : {100.0, 0.0}) {
        row->field()->setValue(kelvin);
        // The count stays at the 1 from the 12000 K edit.
        EXPECT_EQ(panelSpy.count(), 1) << kelvin;
        EXPECT_EQ(row->field()->value(), kelvin);
        EXPECT_TRUE(panel.emittedColor().isSameColor(expected));
    }
    NColor untouched = NColor::fromRgb(0.2f, 0.3f, 0.4f);
    // On failure the function returns false and leaves its in-out argument as it was, so callers
    // can go on using the colour.
    EXPECT_FALSE(setColorSliderValue(NColorSlider::Temperature, untouched, 0.0f));
    EXPECT_TRUE(untouched.isSameColor(NColor::fromRgb(0.2f, 0.3f, 0.4f)));
}

TEST(ColourSliders, PressesOnlyWithTheLeftButtonInsideAndDragsClampOutside) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* slider = new NColorSlider(NColorSlider::Red);
    // At 256 pixels wide, one pixel is one step of the range 0 to 255, so a press at x = 100 gives
    // the value 100.
    slider->setFixedSize(256, 16);
    layout->addWidget(slider);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    slider->setValue(10);
    QSignalSpy spy(slider, &QSlider::valueChanged);

    QTest::mousePress(slider, Qt::RightButton, Qt::NoModifier, QPoint(128, 8));
    QTest::mouseRelease(slider, Qt::RightButton, Qt::NoModifier, QPoint(128, 8));
    EXPECT_EQ(slider->value(), 10);
    // x = 300 lies beyond the 256-pixel slider. The event is sent straight to the slider so that
    // it has to turn the press down itself.
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(300, 8), slider->mapToGlobal(QPointF(300, 8)),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &outside);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(spy.count(), 0);

    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
    EXPECT_EQ(slider->value(), 100);
    // A move event carries no button of its own; the held left button is in the buttons argument,
    // and it is reported as held in every call, even after the release.
    auto move = [&](int x) {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 8), slider->mapToGlobal(QPointF(x, 8)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    };
    move(400);
    EXPECT_EQ(slider->value(), 255);
    move(-50);
    EXPECT_EQ(slider->value(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(-50, 8));
    // The event still claims that the left button is down, so the unchanged 0 shows that the
    // release ended the drag and that the slider goes by its own press state.
    move(100);
    EXPECT_EQ(slider->value(), 0);
}

TEST(ColourSliders, ReturnInAFieldNeverReachesTheDefaultButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new NColorSliderEdit(NColor::fromRgb(0.2f, 0.4f, 0.6f), NColorSlider::Green,
                                     QStringLiteral("Green"), false);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    layout->addWidget(row);
    layout->addWidget(ok);
    QSignalSpy pressed(ok, &QPushButton::clicked);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    row->field()->setFocus();
    // A QDialog clicks its default button for a Return or Enter that its children leave unhandled,
    // so the row or its field has to consume both keys.
    QTest::keyClick(row->field(), Qt::Key_Return);
    QTest::keyClick(row->field(), Qt::Key_Enter);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ColourSliders, PanelsSkipTinyChangesAndCatchUpWhenShown) {
    GammaScope gamma(false, 1.0f);
    NRGBColorInput panel(NColor::fromRgb(0.2f, 0.4f, 0.6f), false);
    panel.show();
    panel.setColor(NColor::fromRgb(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(panel.isDirty());
    NColorSliderEdit* red = panel.rows()[0];
    // 0.5 * 255 = 127.5 is rounded up to 128.
    EXPECT_EQ(red->slider()->value(), 128);
    // Within 1e-5: nothing, not even a new strip.
    const qint64 before = red->slider()->strip().cacheKey();
    panel.setColor(NColor::fromRgb(0.500004f, 0.5f, 0.5f));
    EXPECT_EQ(red->slider()->strip().cacheKey(), before);
    // The row's own setColor always rebuilds.
    red->setColor(NColor::fromRgb(0.5f, 0.5f, 0.5f), false);
    EXPECT_NE(red->slider()->strip().cacheKey(), before);

    panel.hide();
    // While hidden, the panel just remembers the colour and marks itself dirty: the row stays at
    // 128 until show() brings it to 255.
    panel.setColor(NColor::fromRgb(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(panel.isDirty());
    EXPECT_EQ(red->slider()->value(), 128);
    panel.show();
    EXPECT_FALSE(panel.isDirty());
    EXPECT_EQ(red->slider()->value(), 255);
}

TEST(ColourSliders, GammaCorrectedInputShowsAndTakesBackTheSameColour) {
    GammaScope gamma(true, 2.2f);
    NRGBColorInput panel(NColor::fromRgb(0.0f, 0.0f, 0.0f), true);
    panel.show();
    const NColor grey = NColor::fromRgb(0.5f, 0.5f, 0.5f);
    panel.setColor(grey);
    // 0.5 ^ (1 / 2.2) = 0.7297, and 0.7297 * 255 = 186.
    for (NColorSliderEdit* row : panel.rows()) EXPECT_EQ(row->slider()->value(), 186);
    QSignalSpy spy(&panel, &NColorInput::colorChanged);
    // Typing the shown values back (each field first off by one so that it changes).
    for (NColorSliderEdit* row : panel.rows()) {
        row->field()->setValue(185.0);
        row->field()->setValue(186.0);
    }
    ASSERT_GE(spy.count(), 1);
    const NColor::Float3 back = spy.last()[0].value<NColor>().toRgb();
    // One step of 1/255 in display values is about 0.005 in linear values here.
    for (float v : back) EXPECT_NEAR(v, 0.5f, 0.002f);
}

}  // namespace
