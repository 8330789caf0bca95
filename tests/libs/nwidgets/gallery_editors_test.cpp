#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>

#include "editor_support.h"
#include "gallery_pages.h"
#include "globaleventfilter.h"
#include "ncoordinateedit.h"
#include "ndoubleedit.h"
#include "ndoubleslideredit.h"
#include "nintegeredit.h"
#include "nsizeedit.h"
#include "nspecificslideredit.h"
#include "ntimeedit.h"
#include "test_support.h"

namespace {

// The middle of a slider's handle, where a user takes hold of it.
QPoint handleCentre(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.subControls = QStyle::SC_All;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

class GalleryEditors : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        GlobalEventFilter::instance();
        ASSERT_TRUE(applyGalleryTheme(QString::fromLatin1(GetParam())));
        window = std::make_unique<GalleryWindow>();
        ASSERT_TRUE(window->showPage(QStringLiteral("editors")));
        // Shorter than the page, so the page scrolls.
        window->resize(640, 260);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        page = window->editors();
    }
    void TearDown() override {
        window.reset();
        qApp->setStyleSheet(QString());
    }

    // What every field shows is what its variable holds.
    void expectFieldsShowTheVariables() {
        EXPECT_EQ(page->exposureEdit->edit()->textFromValue(page->exposure),
                  page->exposureEdit->edit()->text());
        EXPECT_EQ(page->samplesEdit->edit()->text(), QString::number(page->samples));
        EXPECT_EQ(page->samplesEdit->sliderWdg()->value(),
                  std::min(page->samples, page->samplesEdit->sliderWdg()->maximum()));
        EXPECT_EQ(page->zoomSlider->value(), page->zoom);
        EXPECT_EQ(page->qualityEdit->field()->text(), QString::number(page->quality));
        EXPECT_EQ(page->timeEdit->edit()->time(), NTimeEdit::toQTime(page->timeEdit->time()));
        EXPECT_EQ(page->sizeEdit->widthField()->edit()->text(),
                  QStringLiteral("%1 mm").arg(std::round(page->sizeEdit->width() * 1000.0f)));
        EXPECT_EQ(page->sizeEdit->heightField()->edit()->text(),
                  QStringLiteral("%1 mm").arg(std::round(page->sizeEdit->height() * 1000.0f)));
        float latitude = 0;
        float longitude = 0;
        page->coordinateEdit->coordinates(latitude, longitude);
        EXPECT_EQ(page->coordinateEdit->text(), QStringLiteral("%1° N, %2° E")
                                                    .arg(double(latitude), 0, 'g', 6)
                                                    .arg(double(longitude), 0, 'g', 6));
    }

    TestResources resources{"gallery.rcc"};
    std::unique_ptr<GalleryWindow> window;
    EditorsPage* page = nullptr;
};

TEST_P(GalleryEditors, NothingIsClipped) {
    for (QWidget* w : std::initializer_list<QWidget*>{page->exposureEdit, page->samplesEdit, page->zoomSlider,
                                                      page->qualityEdit, page->timeEdit, page->sizeEdit,
                                                      page->coordinateEdit}) {
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->metaObject()->className();
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->metaObject()->className();
    }
    // Fields and sliders of the stacked editors line up on the right.
    const int right =
        page->exposureEdit->edit()->mapTo(page, QPoint(page->exposureEdit->edit()->width(), 0)).x();
    EXPECT_EQ(page->samplesEdit->edit()->mapTo(page, QPoint(page->samplesEdit->edit()->width(), 0)).x(),
              right);
    EXPECT_EQ(page->qualityEdit->field()->mapTo(page, QPoint(page->qualityEdit->field()->width(), 0)).x(),
              right);
    // The suffix fits the field.
    NDoubleEdit* width = page->sizeEdit->widthField()->edit();
    EXPECT_LE(width->fontMetrics().horizontalAdvance(width->text()), width->width());
    expectFieldsShowTheVariables();
}

TEST_P(GalleryEditors, DrivenLikeAUser) {
    // Typing 37 widens the automatic range; the handle lands near the middle.
    typeInto(page->exposureEdit->edit(), QStringLiteral("37"));
    EXPECT_EQ(page->exposure, 37.0f);
    EXPECT_EQ(page->exposureEdit->sliderMinimum(), 0.0);
    EXPECT_EQ(page->exposureEdit->sliderMaximum(), 80.0);
    EXPECT_NEAR(page->exposureEdit->slider()->value(), 462, 2);

    // Dragging the integer slider to its end and letting go grows its range by a tenth.
    QSlider* samples = page->samplesEdit->sliderWdg();
    QSignalSpy released(page->samplesEdit, &NIntegerSliderEdit::sliderReleased);
    const QPoint grip = handleCentre(samples);
    QTest::mousePress(samples, Qt::LeftButton, Qt::NoModifier, grip);
    ASSERT_TRUE(samples->isSliderDown());
    for (int x = grip.x(); x < samples->width() + 20; x += 40) QTest::mouseMove(samples, QPoint(x, grip.y()));
    QTest::mouseMove(samples, QPoint(samples->width() + 20, grip.y()));
    QTest::mouseRelease(samples, Qt::LeftButton, Qt::NoModifier, QPoint(samples->width() + 20, grip.y()));
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(page->samples, 100);
    EXPECT_EQ(samples->maximum(), 110);
    expectFieldsShowTheVariables();

    // A plain wheel scrolls the page and changes no value.
    const float exposure = page->exposure;
    const int samplesValue = page->samples;
    const int zoom = page->zoom;
    const int quality = page->quality;
    const float seconds = page->timeEdit->seconds();
    const float sizeWidth = page->sizeEdit->width();
    QScrollBar* bar = page->scrollArea->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{
             page->exposureEdit->edit(), page->exposureEdit->slider(), page->samplesEdit->edit(),
             page->samplesEdit->sliderWdg(), page->zoomSlider->slider(), page->timeEdit->edit()}) {
        bar->setValue(0);
        sendWheel(w, Qt::NoModifier, -120);
        EXPECT_GT(bar->value(), 0) << w->metaObject()->className();
    }
    EXPECT_EQ(page->exposure, exposure);
    EXPECT_EQ(page->samples, samplesValue);
    EXPECT_EQ(page->zoom, zoom);
    EXPECT_EQ(page->quality, quality);
    EXPECT_EQ(page->timeEdit->seconds(), seconds);
    EXPECT_EQ(page->sizeEdit->width(), sizeWidth);

    // Ctrl+wheel changes the editor under the pointer and nothing else, and does not scroll.
    bar->setValue(0);
    QWidget* field = page->samplesEdit->edit();
    const QPoint at = field->mapTo(window.get(), QPoint(field->width() / 2, field->height() / 2));
    QWidget* under = window->childAt(at);
    ASSERT_NE(under, nullptr);
    QWidget* target = under;
    while (target && target != field) target = target->parentWidget();
    ASSERT_EQ(target, field);
    sendWheel(under, Qt::ControlModifier, 120, under->mapFrom(window.get(), at));
    EXPECT_EQ(page->samples, samplesValue + 1);
    EXPECT_EQ(bar->value(), 0);
    sendWheel(page->zoomSlider->slider(), Qt::ControlModifier, 120);
    EXPECT_EQ(page->zoom, 9);
    EXPECT_EQ(page->exposure, exposure);
    expectFieldsShowTheVariables();
}

INSTANTIATE_TEST_SUITE_P(Looks, GalleryEditors, ::testing::Values("Dark", "Light"));

}  // namespace
