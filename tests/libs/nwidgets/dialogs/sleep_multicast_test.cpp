/*
 * Checks a helper that keeps the system awake and a listener that passes on UDP datagrams. The
 * first gets a fake inhibitor whose counters live outside it, so they can be read and altered
 * while the helper owns the fake and after it is gone; timer ticks are triggered by hand. The
 * second reads from real sockets on the loopback address, where arrival is asynchronous, so the
 * test waits for data before it drains them.
 */
#include <gtest/gtest.h>
#include <npreventsleep.h>

#include <QTest>
#include <QUdpSocket>

#include "test_support.h"

namespace {

// Records what PreventSleep asks of its inhibitor.
struct InhibitorLog {
    int acquired = 0;
    int released = 0;
    bool held = false;
};

class FakeInhibitor : public SleepInhibitBackend {
public:
    // The log is borrowed and has to outlive the inhibitor, which the tested object owns and
    // destroys.
    explicit FakeInhibitor(InhibitorLog* log) : m_log(log) {}
    bool acquire() override {
        ++m_log->acquired;
        m_log->held = true;
        return true;
    }
    // Reads the shared flag, so a test can fake a lost inhibitor by clearing it from outside.
    bool isHeld() const override { return m_log->held; }
    void release() override {
        ++m_log->released;
        m_log->held = false;
    }

private:
    InhibitorLog* m_log;
};

}  // namespace

TEST(PreventSleep, LogsAndHoldsTheInhibitorWhileStarted) {
    InhibitorLog inhibitor;
    MessageCapture log;
    auto sleep = std::make_unique<PreventSleep>(std::make_unique<FakeInhibitor>(&inhibitor));
    // Construction alone starts the helper: the line is logged, the timer runs and the inhibitor
    // is taken without a call to start().
    EXPECT_EQ(log.all(), QStringList{QStringLiteral("Preventing OS sleep")});
    EXPECT_TRUE(sleep->isActive());
    EXPECT_EQ(sleep->interval(), 25000);
    EXPECT_EQ(inhibitor.acquired, 1);

    // A second start restarts the timer and keeps the one inhibitor.
    sleep->start();
    EXPECT_TRUE(sleep->isActive());
    EXPECT_GT(sleep->remainingTime(), 24000);
    EXPECT_EQ(inhibitor.acquired, 1);

    // Every tick checks the inhibitor: a held one is kept, a lost one is taken again.
    auto* timer = sleep->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // Emits the timer's signal directly, which saves waiting the 25 seconds for a tick.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(inhibitor.acquired, 1);
    inhibitor.held = false;
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(inhibitor.acquired, 2);
    EXPECT_TRUE(inhibitor.held);
    sleep->stop();
    EXPECT_FALSE(sleep->isActive());
    EXPECT_EQ(inhibitor.released, 1);
    EXPECT_FALSE(inhibitor.held);
    // Stopping again when already stopped still logs, so the count reaches 2; destruction below
    // adds the third line.
    sleep->stop();
    EXPECT_EQ(log.all().count(QStringLiteral("Enabling OS sleep")), 2);
    sleep.reset();
    EXPECT_EQ(log.all().count(QStringLiteral("Enabling OS sleep")), 3);
    EXPECT_EQ(log.all().last(), QStringLiteral("Enabling OS sleep"));
    // One line from the constructor and one from the second start(). Taking a lost inhibitor again
    // on a tick logs nothing.
    EXPECT_EQ(log.all().count(QStringLiteral("Preventing OS sleep")), 2);
}

TEST(PreventSleep, DefaultBackendWithoutASystemBusOnlyLogs) {
    // Whether or not this machine has a system bus, creating and destroying must be quiet
    // beyond the two lines.
    MessageCapture log;
    {
        PreventSleep sleep;
        EXPECT_TRUE(sleep.isActive());
    }
    QStringList lines = log.all();
    // Once the two expected lines are removed, nothing left may mention sleep; unrelated messages
    // are tolerated.
    lines.removeAll(QStringLiteral("Preventing OS sleep"));
    lines.removeAll(QStringLiteral("Enabling OS sleep"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("sleep"), Qt::CaseInsensitive));
    EXPECT_EQ(log.all().count(QStringLiteral("Preventing OS sleep")), 1);
    EXPECT_EQ(log.all().count(QStringLiteral("Enabling OS sleep")), 1);
}

namespace {

struct Datagram {
    QByteArray data;
    QHostAddress sender;
    quint16 port;
};

// Port 0 lets the system pick a free port, so parallel runs do not collide; the tests ask
// localPort() for the result.
std::unique_ptr<QUdpSocket> boundSocket() {
    auto socket = std::make_unique<QUdpSocket>();
    EXPECT_TRUE(socket->bind(QHostAddress::LocalHost, 0));
    return socket;
}

}  // namespace

TEST(Multicast, DeliversEveryDatagramOfOneSocketBeforeTheNext) {
    auto first = boundSocket();
    auto second = boundSocket();
    auto sender = boundSocket();
    ASSERT_EQ(sender->writeDatagram(QByteArray("one"), QHostAddress::LocalHost, first->localPort()), 3);
    ASSERT_EQ(sender->writeDatagram(QByteArray("two"), QHostAddress::LocalHost, first->localPort()), 3);
    ASSERT_EQ(sender->writeDatagram(QByteArray("three"), QHostAddress::LocalHost, second->localPort()), 5);
    // An empty datagram is valid in UDP. Sending it returns 0 bytes, whereas a failure would
    // return -1.
    ASSERT_EQ(sender->writeDatagram(QByteArray(), QHostAddress::LocalHost, second->localPort()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(second->hasPendingDatagrams() && first->hasPendingDatagrams(), 5000);

    Multicast listener;
    QList<Datagram> got;
    // The address arrives by reference, so it is copied into the record and does not depend on the
    // sender's variable afterwards.
    QObject::connect(&listener, &Multicast::multicastDatagramReady,
                     [&](QByteArray data, QHostAddress& from, quint16 port) {
                         got.append({data, from, port});
                     });
    listener.addSocket(first.get());
    listener.addSocket(second.get());
    // Called directly, so the sockets are drained in the order they were added: both datagrams of
    // the first, then those of the second.
    listener.onMulticastReady();
    // Three and not four: the wait above proves that the second socket has something pending, not
    // that its empty datagram has arrived too.
    ASSERT_GE(got.size(), 3);
    EXPECT_EQ(got[0].data, QByteArray("one"));
    EXPECT_EQ(got[1].data, QByteArray("two"));
    EXPECT_EQ(got[2].data, QByteArray("three"));
    for (const Datagram& d : got) {
        EXPECT_EQ(d.sender, QHostAddress(QHostAddress::LocalHost));
        EXPECT_EQ(d.port, sender->localPort());
    }
    // The empty datagram, once it is there, is an empty byte array.
    QTRY_VERIFY_WITH_TIMEOUT(got.size() == 4, 5000);
    EXPECT_TRUE(got[3].data.isEmpty());
    // The signal's port type has to be known to Qt under this name; quint16 is an alias of
    // unsigned short.
    EXPECT_EQ(QMetaType::fromName("ushort"), QMetaType::fromType<quint16>());
    EXPECT_TRUE(QMetaType::fromName("QHostAddress").isValid());
}
