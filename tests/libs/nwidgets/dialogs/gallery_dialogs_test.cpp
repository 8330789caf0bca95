#include <NSettings.h>
#include <globaleventfilter.h>
#include <gtest/gtest.h>
#include <nbasicwidgets.h>
#include <ndialwidget.h>
#include <ndoubleslideredit.h>
#include <nimagecrop.h>
#include <nprogressdialog.h>
#include <nsplashwindow.h>
#include <nsplitters.h>
#include <nswitchcontrol.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTest>

#include "gallery_pages.h"
#include "solmere_test_paths.h"
#include "test_support.h"

namespace {

// The dialogs page as a window of its own, under the program's dark look.
class GalleryDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalEventFilter::instance();
        ASSERT_TRUE(applyGalleryTheme(QStringLiteral("Dark")));
        page = std::make_unique<DialogsPage>();
        page->resize(760, 560);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override {
        page.reset();
        qApp->setStyleSheet(QString());
    }
    static void save(const QPixmap& shot, const char* name) {
        EXPECT_TRUE(shot.save(QStringLiteral(SOLMERE_BIN_DIR "/") + QLatin1String(name)));
    }
    static void moveTo(QWidget* w, const QPoint& local) {
        QCursor::setPos(w->mapToGlobal(local));
        QTest::mouseMove(w, local);
    }

    TestResources resources{"gallery.rcc"};
    std::unique_ptr<DialogsPage> page;
};

const QString kPanelKey = QStringLiteral("NStableSplitterGalleryDialogsPanelheight");

}  // namespace

TEST_F(GalleryDialogs, PageShowsItsWidgets) {
    ASSERT_EQ(page->pushButtons.size(), 3);
    EXPECT_EQ(page->pushButtons[1]->property("rank").toString(), QStringLiteral("Secondary"));
    EXPECT_FALSE(DialogsPage::picture().isNull());
    const QSize shown = page->pixmapLabel->pixmap().size();
    EXPECT_TRUE(shown.width() == 240 || shown.height() == 125) << shown.width() << "x" << shown.height();
    EXPECT_LE(shown.width(), 240);
    EXPECT_LE(shown.height(), 125);
    EXPECT_TRUE(page->switchControl->isChecked());
    EXPECT_TRUE(page->scaleWidget->uniformSlider()->isVisible());
    EXPECT_DOUBLE_EQ(page->dial->getValue(), 135);
    EXPECT_EQ(page->splitter->settingsKey(), kPanelKey);
    save(page->grab(), "gallery_dialogs_page.png");
}

TEST_F(GalleryDialogs, SplitterDragResizesThePanelAndClosingStoresIt) {
    NSettings ui(QStringLiteral("ui"));
    ui.removeKey(kPanelKey);
    QSplitterHandle* handle = page->splitter->handle(1);
    const QPoint grip = handle->rect().center();
    const int before = page->panel->height();
    moveTo(handle, grip);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    moveTo(handle, grip + QPoint(0, 60));
    const int dragged = page->panel->height();
    EXPECT_NEAR(dragged, before + 60, 2);
    moveTo(handle, grip + QPoint(0, 2000));
    EXPECT_EQ(page->panel->height(), 400);
    moveTo(handle, grip + QPoint(0, 70));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 70));
    const int final = page->panel->height();
    EXPECT_GE(final, 100);
    EXPECT_LE(final, 400);
    EXPECT_FALSE(ui.hasKey(kPanelKey));
    page->close();
    EXPECT_EQ(ui.value(kPanelKey).toInt(), final);
}

TEST_F(GalleryDialogs, ProgressAppearsAfterADelayAndAutoClosesForGood) {
    std::unique_ptr<NProgressDialog> progress(page->openProgress());
    QElapsedTimer clock;
    clock.start();
    progress->setValue(10);
    EXPECT_FALSE(progress->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 5000);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(progress->parentWidget(), page.get());
    save(page->grab(), "gallery_dialogs_page_before_progress.png");
    save(progress->grab(), "gallery_progress.png");
    progress->setValue(100);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(progress->isShowTimerActive());
}

TEST_F(GalleryDialogs, SplashStepsAsideForAWindowModalDialog) {
    QPointer<NSplashWindow> splash = page->showSplash();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    EXPECT_FLOAT_EQ(splash->progress(), 0.5f);
    save(splash->grab(), "gallery_splash.png");
    QDialog question(page.get());
    question.setWindowModality(Qt::WindowModal);
    auto* edit = new QLineEdit(&question);
    question.show();
    QApplication::setActiveWindow(&question);
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 5000);
}

TEST_F(GalleryDialogs, CropDialogCropsThePictureToItsSelection) {
    std::unique_ptr<NImageCropDialog> crop(page->openCrop());
    crop->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(crop.get()));
    NImageCropWidget* widget = crop->cropWidget();
    const QRect start(widget->selector().position(), widget->selector().cropSize());
    const QPoint corner = start.bottomRight() + QPoint(1, 1);
    QTest::mouseMove(widget, corner - QPoint(1, 0));
    QTest::mouseMove(widget, corner);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, corner);
    QTest::mouseMove(widget, corner + QPoint(160, 60));
    save(crop->grab(), "gallery_crop_drag.png");
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, corner + QPoint(160, 60));
    const QSize selection = widget->selector().cropSize();
    EXPECT_GT(selection.width(), start.width());
    EXPECT_NEAR(double(selection.width()) / selection.height(), 320.0 / 180.0, 0.02);
    QPushButton* cropButton = crop->findChild<QPushButton*>(QStringLiteral("CropButton"));
    QTest::mouseClick(cropButton, Qt::LeftButton);
    EXPECT_EQ(crop->getImage().size(), selection);
}
