#include <NsgColor.h>
#include <gtest/gtest.h>
#include <ncollapsiblelist.h>
#include <niconlistwidget.h>
#include <nlistviews.h>
#include <nmulticolorlist.h>
#include <nshortcuthandler.h>
#include <ntoolbutton.h>

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "gallery_pages.h"
#include "test_support.h"

namespace {

bool dropColour(QWidget* widget, const QMimeData& data, QPoint pos) {
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

}  // namespace

TEST(GalleryLists, ThePageDrivenByTheUser) {
    TestResources icons("gallery.rcc");
    ListsPage page;
    // The host program's start-up: from here on the registry resolves keys shared in a window.
    NShortcutHandler::instance()->setSystemInitialized(&page);
    NShortcutHandler::instance()->restoreSettings();
    page.resize(640, 480);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_EQ(page.thumbnailModel->rowCount(), 30);
    EXPECT_FALSE(page.thumbnailModel->item(0)->icon().isNull());

    // The Copy key in the thumbnails.
    QSignalSpy copy(page.thumbnails, &NListView::copyRequest);
    page.thumbnails->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page.thumbnails; }));
    QTest::sendKeyEvent(QTest::Click, page.thumbnails, Qt::Key_Copy, QString(), Qt::NoModifier);
    EXPECT_EQ(copy.count(), 1);
    NShortcutHandler::instance()->setSystemInitialized(nullptr);

    // Ctrl+wheel over the thumbnails: the page grows the icons.
    const int before = page.thumbnailSize();
    QWidget* viewport = page.thumbnails->viewport();
    const QPointF at(40, 40);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_GT(page.thumbnailSize(), before);
    EXPECT_EQ(page.thumbnails->iconSize(), QSize(page.thumbnailSize(), page.thumbnailSize()));

    // The collapsible list folds into its combo box and comes back at its height.
    const int expanded = page.collapsible->height();
    QComboBox* combo = page.collapsible->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    QTest::mouseClick(page.collapsible->toggleButton(), Qt::LeftButton);
    EXPECT_EQ(page.collapsible->state(), NCollapsibleList::Collapsed);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_LT(page.collapsible->height(), expanded);
    QTest::mouseClick(page.collapsible->toggleButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(page.collapsible->state(), NCollapsibleList::Expanded);
    EXPECT_EQ(page.collapsible->height(), expanded);

    // Dragging two icons of the icon list: the fanned picture.
    page.iconList->item(0)->setSelected(true);
    page.iconList->item(1)->setSelected(true);
    const QPoint from = page.iconList->visualItemRect(page.iconList->item(1)).center();
    QTest::mousePress(page.iconList->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(page.iconList->viewport(), from + QPoint(10, 10));
    QTest::mouseMove(page.iconList->viewport(), from + QPoint(30, 30));
    QTest::mouseRelease(page.iconList->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 30));
    const QList<QDrag*> drags = page.iconList->findChildren<QDrag*>();
    ASSERT_FALSE(drags.isEmpty());
    EXPECT_EQ(drags.last()->pixmap().size(), QSize(128, 128));

    // A colour dropped on the multi-colour list becomes its fourth entry.
    QMimeData data;
    data.setColorData(QColor(Qt::magenta));
    EXPECT_TRUE(dropColour(page.multiColor->viewport(), data, QPoint(20, 10)));
    ASSERT_EQ(page.colour->nColors(), 4);
    EXPECT_EQ(page.colour->getColor(3).name(), "Color #1");
}
