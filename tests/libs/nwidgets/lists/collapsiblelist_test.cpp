#include <NSettings.h>
#include <gtest/gtest.h>
#include <ncollapsiblelist.h>

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <memory>

#include "nwidgetstexts.h"

namespace {

class ProbeList : public NCollapsibleList {
public:
    using NCollapsibleList::combo;
    using NCollapsibleList::list;
    using NCollapsibleList::NCollapsibleList;
};

class CollapsibleList : public ::testing::Test {
protected:
    void SetUp() override {
        NSettings(QStringLiteral("LNCollapsibleList")).removeKey(nwidgets::texts::collapsedStateKey);
        for (const char* name : {"Sky", "Ground", "Wall", "Roof"}) model.appendRow(new QStandardItem(name));
    }
    std::unique_ptr<ProbeList> shown() {
        auto list = std::make_unique<ProbeList>(QStringLiteral("L"), &model);
        list->resize(300, 240);
        list->show();
        list->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
        return list;
    }
    QPoint centre(ProbeList& list, int row) { return list.list()->visualRect(model.index(row, 0)).center(); }
    QStandardItemModel model;
};

}  // namespace

TEST_F(CollapsibleList, StartsExpandedAndStoresItsStateWhenDestroyed) {
    auto list = std::make_unique<ProbeList>(QStringLiteral("L"), &model);
    QSignalSpy changed(list.get(), &NCollapsibleList::stateChanged);
    EXPECT_EQ(list->state(), NCollapsibleList::Expanded);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(list->list()->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr,
                                               list->list()),
              1);
    list->setState(NCollapsibleList::Collapsed);
    EXPECT_EQ(changed.count(), 1);
    list.reset();
    EXPECT_EQ(
        NSettings(QStringLiteral("LNCollapsibleList")).value(nwidgets::texts::collapsedStateKey).toInt(), 1);
    ProbeList again(QStringLiteral("L"), &model);
    EXPECT_EQ(again.state(), NCollapsibleList::Collapsed);
    EXPECT_TRUE(again.combo()->isVisibleTo(&again));
    EXPECT_FALSE(again.list()->isVisibleTo(&again));
}

TEST_F(CollapsibleList, CollapsingCarriesTheCurrentRowAndExpandingRestoresTheHeight) {
    auto list = shown();
    list->setHeightRange(50, 400);
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(*list, 2));
    EXPECT_EQ(list->currentIndex().row(), 2);
    const int expandedHeight = list->height();
    list->toggleState();
    EXPECT_EQ(list->combo()->currentIndex(), 2);
    EXPECT_EQ(list->height(), list->sizeHint().height());
    EXPECT_EQ(list->minimumHeight(), list->maximumHeight());
    ASSERT_EQ(list->currentSelection().size(), 1);
    EXPECT_EQ(list->currentSelection().first().row(), 2);
    // Stored while collapsed, applied at the next expansion.
    list->setHeightRange(60, 300);
    EXPECT_EQ(list->maximumHeight(), list->sizeHint().height());
    list->toggleState();
    QApplication::processEvents();
    EXPECT_EQ(list->height(), expandedHeight);
    EXPECT_EQ(list->minimumHeight(), 60);
    EXPECT_EQ(list->maximumHeight(), 300);
}

TEST_F(CollapsibleList, CollapsingWithoutACurrentRowLeavesTheComboEmpty) {
    auto list = shown();
    list->list()->setCurrentIndex(QModelIndex());
    list->toggleState();
    EXPECT_EQ(list->combo()->currentIndex(), -1);
    EXPECT_TRUE(list->currentSelection().isEmpty());
}

TEST_F(CollapsibleList, SingleClickActivatesModifiedClicksOnlySelect) {
    auto list = shown();
    QSignalSpy current(list.get(), &NCollapsibleList::currentIndexChanged);
    QSignalSpy selection(list.get(), &NCollapsibleList::selectionChanged);
    QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, Qt::NoModifier, centre(*list, 0));
    EXPECT_EQ(current.count(), 1);
    for (Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier}) {
        current.clear();
        selection.clear();
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, modifier,
                          centre(*list, modifier == Qt::ControlModifier ? 3 : 1));
        EXPECT_EQ(current.count(), 0) << modifier;
        EXPECT_GE(selection.count(), 1) << modifier;
    }
    EXPECT_GE(list->currentSelection().size(), 2);
}

TEST_F(CollapsibleList, SetCurrentIndexIsSilentInBothForms) {
    auto list = shown();
    QSignalSpy current(list.get(), &NCollapsibleList::currentIndexChanged);
    QSignalSpy selection(list.get(), &NCollapsibleList::selectionChanged);
    list->setCurrentIndex(model.index(1, 0));
    EXPECT_EQ(list->currentIndex().row(), 1);
    list->toggleState();
    list->setCurrentIndex(model.index(3, 0));
    EXPECT_EQ(list->currentIndex().row(), 3);
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(selection.count(), 0);
}

TEST_F(CollapsibleList, ChoosingInTheComboReportsIt) {
    auto list = shown();
    list->toggleState();
    list->setCurrentIndex(model.index(0, 0));
    QSignalSpy current(list.get(), &NCollapsibleList::currentIndexChanged);
    QSignalSpy selection(list.get(), &NCollapsibleList::selectionChanged);
    list->combo()->setFocus();
    QTest::keyClick(list->combo(), Qt::Key_Down);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(list->list()->currentIndex().row(), 1);
}
