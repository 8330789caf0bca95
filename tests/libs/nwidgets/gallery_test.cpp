#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>

#include "gallery_pages.h"
#include "globaleventfilter.h"
#include "iconcolortheme.h"
#include "ncombobox.h"
#include "ndragheader.h"
#include "nframe.h"
#include "nsmallwidgets.h"
#include "ntabwidget.h"
#include "ntoolbutton.h"
#include "test_support.h"
#include "theme_support.h"

namespace {

class GalleryBasics : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalEventFilter::instance();
        ASSERT_TRUE(applyGalleryTheme(QStringLiteral("Dark")));
        window = std::make_unique<GalleryWindow>();
        ASSERT_TRUE(window->showPage(QStringLiteral("basics")));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        page = window->basics();
    }
    void TearDown() override {
        window.reset();
        qApp->setStyleSheet(QString());
    }

    TestResources resources{"gallery.rcc"};
    std::unique_ptr<GalleryWindow> window;
    BasicsPage* page = nullptr;
};

TEST_F(GalleryBasics, PageHoldsTheBuildingBlocks) {
    EXPECT_FALSE(window->showPage(QStringLiteral("nothing")));
    EXPECT_EQ(page->toolButtons.size(), 3);
    for (NToolButton* button : page->toolButtons) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->iconOnlyMode());
        EXPECT_EQ(button->parentWidget(), page->toolBar);
    }
    EXPECT_TRUE(NSideBarNavigation::isNewSideBarStyle(page->sideBar));
    EXPECT_EQ(page->table->horizontalHeader(), static_cast<QHeaderView*>(page->dragHeader));
    EXPECT_EQ(page->combo->lineEdit(), page->comboEdit);
    // Nothing clipped: every visible building block gets at least its minimum size hint height.
    for (QWidget* w :
         {static_cast<QWidget*>(page->flipLabel), static_cast<QWidget*>(page->combo),
          static_cast<QWidget*>(page->clickableEdit), static_cast<QWidget*>(page->editableLabel)})
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->metaObject()->className();
    EXPECT_GE(page->flipLabel->width(), page->flipLabel->sizeHint().width());
}

TEST_F(GalleryBasics, ToolButtonIconsAreInTheThemeColour) {
    NToolButton* button = page->toolButtons.first();
    const QImage image = button->grab().toImage();
    const QColor icon(IconColorTheme::instance().color(QStringLiteral("icon")));
    ASSERT_TRUE(icon.isValid());
    EXPECT_EQ(rgbName(image, image.width() / 2, image.height() / 2), icon.name().toUpper());
}

TEST_F(GalleryBasics, FlipLabelFoldsThePanel) {
    ASSERT_TRUE(page->flipLabel->isOpen());
    ASSERT_TRUE(page->panel->isVisible());
    QTest::mouseClick(page->flipLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(page->flipLabel->isOpen());
    EXPECT_FALSE(page->panel->isVisible());
    QTest::mouseClick(page->flipLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(page->panel->isVisible());
}

TEST_F(GalleryBasics, ClickOnTheComboTextOpensThePopup) {
    QTest::mouseClick(page->comboEdit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, page->comboEdit->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->combo->view()->isVisible(); }));
    page->combo->hidePopup();
}

TEST_F(GalleryBasics, ModalDialogIsUncoveredFromTheToolWindow) {
    QDialog* dialog = page->openDialogOverToolWindow();
    QWidget* tool = page->toolWindow();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    const QRect overlap = dialog->geometry() & tool->geometry();
    const int area = dialog->width() * dialog->height();
    EXPECT_LE(overlap.isEmpty() ? 0 : overlap.width() * overlap.height(), area / 3);
    dialog->close();
    tool->close();
}

TEST_F(GalleryBasics, BothLooksLayOut) {
    for (const char* theme : {"Dark", "Light"}) {
        ASSERT_TRUE(applyGalleryTheme(QString::fromLatin1(theme)));
        QCoreApplication::processEvents();
        const QImage shot = window->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        saveShot(*window, theme[0] == 'D' ? "gallery_basics_dark.png" : "gallery_basics_light.png");
    }
}

}  // namespace
