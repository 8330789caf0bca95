#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

#include "nwidgets_export.h"

class QUdpSocket;

// What keeps the system awake for PreventSleep: on Linux a sleep inhibitor of the login manager
// on the system bus; replaceable for tests.
class NWIDGETS_EXPORT SleepInhibitBackend {
public:
    virtual ~SleepInhibitBackend();
    // Takes the inhibitor; false when there is none to take.
    virtual bool acquire() = 0;
    // Whether the inhibitor taken is still held.
    virtual bool isHeld() const = 0;
    virtual void release() = 0;

    // The platform's own: the login manager's inhibitor on Linux, nothing elsewhere (Windows
    // uses the thread's execution state directly).
    static std::unique_ptr<SleepInhibitBackend> createDefault();
};

// Keeps the computer from going to sleep while it exists and is started; the requirement is
// renewed every 25 seconds.
class NWIDGETS_EXPORT PreventSleep : public QObject {
    Q_OBJECT

public:
    PreventSleep();
    explicit PreventSleep(std::unique_ptr<SleepInhibitBackend> backend);
    ~PreventSleep() override;

    bool isActive() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }
    int remainingTime() const { return m_timer.remainingTime(); }

public slots:
    void start();
    void stop();

private:
    void renew();

    QTimer m_timer;
    std::unique_ptr<SleepInhibitBackend> m_backend;
};

// Hands on every datagram arriving on its UDP sockets as a signal, all waiting datagrams of one
// socket before the next socket's.
//
// The bytes come from any sender on the network: whoever connects to multicastDatagramReady must
// check the sender and bound what it parses.
class NWIDGETS_EXPORT Multicast : public QObject {
    Q_OBJECT

public:
    explicit Multicast(QObject* parent = nullptr);
    ~Multicast() override;

    // Reads the socket from now on (not owned; it must outlive the listener or be removed).
    void addSocket(QUdpSocket* socket);
    void removeSocket(QUdpSocket* socket);
    QList<QUdpSocket*> sockets() const { return m_sockets; }

signals:
    void multicastDatagramReady(QByteArray data, QHostAddress& sender, quint16 senderPort);

public slots:
    void onMulticastReady();

private:
    QList<QUdpSocket*> m_sockets;
};
