#include <gtest/gtest.h>

#include <QApplication>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "ndragheader.h"
#include "test_support.h"

namespace {

class DragHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setColumnCount(4);
        model.setRowCount(3);
        header = new NDragHeader(Qt::Horizontal, QIcon());
        view.setHorizontalHeader(header);
        header->setSectionsMovable(true);
        header->setMinimumSectionSize(10);
        header->setDefaultSectionSize(100);
        view.setModel(&model);
        for (int i = 0; i < 4; ++i) header->resizeSection(i, 100);
        view.resize(600, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override {
        if (pressed) QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, last);
    }
    int y() const { return header->height() / 2; }
    void press(int x) {
        last = QPoint(x, y());
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, last);
        pressed = true;
    }
    void moveTo(int x) {
        last = QPoint(x, y());
        QTest::mouseMove(header->viewport(), last);
    }

    QStandardItemModel model;
    QTableView view;
    NDragHeader* header = nullptr;
    bool pressed = false;
    QPoint last;
};

TEST_F(DragHeaderTest, TargetsTowardsTheEnd) {
    press(50);
    moveTo(120);
    moveTo(160);
    ASSERT_TRUE(header->isMovingSection());
    EXPECT_EQ(header->movingFrom(), 0);
    EXPECT_EQ(header->movingTo(), 1);
    moveTo(140);
    EXPECT_EQ(header->movingTo(), 0);
    // Beyond the last section nothing new is found; the previous target stays.
    moveTo(590);
    EXPECT_EQ(header->movingTo(), 0);
}

TEST_F(DragHeaderTest, TargetsTowardsTheStart) {
    press(350);
    moveTo(300);
    moveTo(160);
    ASSERT_TRUE(header->isMovingSection());
    EXPECT_EQ(header->movingFrom(), 3);
    EXPECT_EQ(header->movingTo(), 2);
    moveTo(140);
    EXPECT_EQ(header->movingTo(), 1);
}

TEST_F(DragHeaderTest, NoDragAnswersMinusOne) {
    press(250);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, last);
    pressed = false;
    EXPECT_FALSE(header->isMovingSection());
    EXPECT_EQ(header->movingFrom(), -1);
    EXPECT_EQ(header->movingTo(), -1);
}

TEST(DragHeader, NullIconGivesTheDragHandle) {
    TestResources icons{"icons.rcc"};
    NDragHeader header(Qt::Vertical, QIcon());
    EXPECT_FALSE(header.icon().isNull());
    EXPECT_TRUE(header.icon().name().endsWith(QStringLiteral("draghandle.svg")))
        << header.icon().name().toStdString();
    EXPECT_EQ(header.orientation(), Qt::Vertical);
    EXPECT_TRUE(header.sectionsClickable());
    const QIcon own(QPixmap(4, 4));
    header.setIcon(own);
    EXPECT_EQ(header.icon().cacheKey(), own.cacheKey());
}

class HandleExtentStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ToolBarHandleExtent) return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

TEST(DragIndicator, AtLeastTwoWideAndPassesMouseOn) {
    QStyle* previous = QApplication::style();
    const QString previousName = previous->name();
    QApplication::setStyle(new HandleExtentStyle);
    {
        NDragIndicator indicator;
        EXPECT_EQ(indicator.sizeHint(), QSize(2, 1));
        EXPECT_EQ(indicator.cursor().shape(), Qt::SizeAllCursor);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&indicator, &press);
        EXPECT_FALSE(press.isAccepted());
    }
    QApplication::setStyle(previousName);
}

TEST(SideBarNavigation, WidestItemPlusATenth) {
    QWidget parent;
    QListWidget* list = NSideBarNavigation::create(&parent);
    EXPECT_TRUE(NSideBarNavigation::isNewSideBarStyle(list));
    QListWidget plain;
    EXPECT_FALSE(NSideBarNavigation::isNewSideBarStyle(&plain));
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(list->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    for (int width : {90, 150, 120}) {
        auto* item = new QListWidgetItem(QStringLiteral("Page"), list);
        item->setSizeHint(QSize(width, 20));
    }
    EXPECT_EQ(list->sizeHint().width(), 165);
    EXPECT_EQ(list->minimumSizeHint(), list->sizeHint());
}

TEST(SideBarNavigation, TreeHasNoRootDecorationOrHeader) {
    QWidget parent;
    QTreeWidget* tree = NSideBarNavigationTree::create(&parent);
    EXPECT_TRUE(NSideBarNavigationTree::isNewSideBarStyle(tree));
    EXPECT_FALSE(tree->rootIsDecorated());
    EXPECT_TRUE(tree->header()->isHidden());
    auto* item = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Page")});
    item->setSizeHint(0, QSize(150, 20));
    EXPECT_EQ(tree->sizeHint().width(), 165);
}

}  // namespace
