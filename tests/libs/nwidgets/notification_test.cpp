#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "nnotification.h"

namespace {

std::unique_ptr<NNotificationAction> makeAction(int priority) {
    auto a = std::make_unique<NNotificationAction>(QIcon(), QStringLiteral("n%1").arg(priority), nullptr);
    a->setPriority(priority);
    return a;
}

QList<int> priorities(const NNotificationList& list) {
    QList<int> result;
    for (int i = 0; i < list.size(); ++i) result << (list.at(i) ? list.at(i)->priority() : -1);
    return result;
}

TEST(Notifications, AddingTwiceKeepsOneEntry) {
    NNotificationList list;
    QSignalSpy changed(&list, &NNotificationList::changed);
    auto a = makeAction(1);
    list.addAction(a.get());
    list.addAction(a.get());
    list.addAction(nullptr);
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(Notifications, ListedByPriorityAndResortedOnChange) {
    NNotificationList list;
    auto five = makeAction(5), one = makeAction(1), three = makeAction(3);
    list.addAction(five.get());
    list.addAction(one.get());
    list.addAction(three.get());
    EXPECT_EQ(priorities(list), (QList<int>{1, 3, 5}));
    three->setPriority(0);
    EXPECT_EQ(list.at(0), three.get());
    EXPECT_EQ(priorities(list), (QList<int>{0, 1, 5}));

    QSignalSpy priorityChanged(three.get(), &NNotificationAction::priorityChanged);
    three->setPriority(0);
    EXPECT_EQ(priorityChanged.count(), 0);
}

TEST(Notifications, TriggerTogglesOnlyToggleableActions) {
    NNotificationList list;
    auto toggle = makeAction(1), plain = makeAction(2);
    toggle->setFlag(NNotificationAction::Toggleable, true);
    list.addAction(toggle.get());
    list.addAction(plain.get());
    QStringList order;
    QObject::connect(toggle.get(), &NNotificationAction::changed, [&] { order << "changed"; });
    QObject::connect(toggle.get(), &NNotificationAction::triggered, [&] { order << "triggered"; });
    QSignalSpy listChanged(&list, &NNotificationList::changed);
    list.trigger(0);
    EXPECT_TRUE(toggle->toggleState());
    EXPECT_EQ(order, (QStringList{"changed", "triggered"}));
    EXPECT_EQ(listChanged.count(), 1);

    QSignalSpy plainChanged(plain.get(), &NNotificationAction::changed);
    QSignalSpy plainTriggered(plain.get(), &NNotificationAction::triggered);
    list.trigger(1);
    list.trigger(7);
    EXPECT_EQ(plainChanged.count(), 0);
    EXPECT_EQ(plainTriggered.count(), 1);
    EXPECT_FALSE(plain->toggleState());
}

TEST(Notifications, FlagsAndIcon) {
    auto a = makeAction(0);
    EXPECT_TRUE(a->hasFlag(NNotificationAction::Flag(0)));
    QSignalSpy changed(a.get(), &NNotificationAction::changed);
    a->setFlag(NNotificationAction::Flag(0), true);
    EXPECT_EQ(changed.count(), 0);
    a->setFlag(NNotificationAction::Toggleable, true);
    EXPECT_TRUE(a->hasFlag(NNotificationAction::Toggleable));
    EXPECT_FALSE(a->hasFlag(NNotificationAction::Flag(0)));
    EXPECT_EQ(changed.count(), 1);
    a->setIcon(a->icon());
    EXPECT_EQ(changed.count(), 1);
    QPixmap pm(4, 4);
    pm.fill(Qt::red);
    a->setIcon(QIcon(pm));
    EXPECT_EQ(changed.count(), 2);
}

TEST(Notifications, RemovingAndDeletedEntries) {
    NNotificationList list;
    auto a = makeAction(1), b = makeAction(2), stranger = makeAction(3);
    list.addAction(a.get());
    list.addAction(b.get());
    QSignalSpy changed(&list, &NNotificationList::changed);
    list.removeAction(stranger.get());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list.size(), 2);

    a.reset();
    EXPECT_EQ(list.at(0), nullptr);
    EXPECT_EQ(list.size(), 2);
    list.trigger(0);  // ignored
    list.pruneActions();
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0), b.get());
}

TEST(Notifications, SortingWithADeletedEntryDropsIt) {
    NNotificationList list;
    auto a = makeAction(4), b = makeAction(2), c = makeAction(3);
    list.addAction(a.get());
    list.addAction(b.get());
    list.addAction(c.get());
    b.reset();
    c->setPriority(9);  // sorts with a null entry in the list
    EXPECT_EQ(priorities(list), (QList<int>{4, 9}));
}

TEST(Notifications, RemovedAndAddedAgainForwardsChangesOnce) {
    NNotificationList list;
    auto a = makeAction(1);
    list.addAction(a.get());
    list.removeAction(a.get());
    list.addAction(a.get());
    QSignalSpy changed(&list, &NNotificationList::changed);
    a->setVisible(true);
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
