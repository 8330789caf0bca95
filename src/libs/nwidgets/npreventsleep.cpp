#include "npreventsleep.h"

#include <QCoreApplication>
#include <QDebug>
#include <QUdpSocket>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#endif

SleepInhibitBackend::~SleepInhibitBackend() = default;

namespace {

constexpr int kRenewInterval = 25000;

class NoSleepInhibitor : public SleepInhibitBackend {
public:
    bool acquire() override { return false; }
    bool isHeld() const override { return true; }
    void release() override {}
};

#if defined(Q_OS_LINUX)
// The login manager's "sleep:idle" block inhibitor, held as long as its descriptor is open.
class LoginSleepInhibitor : public SleepInhibitBackend {
public:
    ~LoginSleepInhibitor() override { release(); }

    bool acquire() override {
        release();
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep:idle") << QCoreApplication::applicationName()
             << QStringLiteral("Preventing OS sleep") << QStringLiteral("block");
        const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
        if (!reply.isValid() || !reply.value().isValid()) return false;
        m_fd = ::dup(reply.value().fileDescriptor());
        return m_fd >= 0;
    }

    bool isHeld() const override { return m_fd >= 0 && ::fcntl(m_fd, F_GETFD) != -1; }

    void release() override {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};
#endif

}  // namespace

std::unique_ptr<SleepInhibitBackend> SleepInhibitBackend::createDefault() {
#if defined(Q_OS_LINUX)
    return std::make_unique<LoginSleepInhibitor>();
#else
    return std::make_unique<NoSleepInhibitor>();
#endif
}

// ---------------------------------------------------------------------------------------------
// PreventSleep

PreventSleep::PreventSleep() : PreventSleep(SleepInhibitBackend::createDefault()) {}

PreventSleep::PreventSleep(std::unique_ptr<SleepInhibitBackend> backend)
    : m_timer(this), m_backend(std::move(backend)) {
    if (!m_backend) m_backend = std::make_unique<NoSleepInhibitor>();
    connect(&m_timer, &QTimer::timeout, this, &PreventSleep::renew);
    start();
}

PreventSleep::~PreventSleep() {
    stop();
}

void PreventSleep::start() {
    qDebug("Preventing OS sleep");
#if defined(Q_OS_WIN)
    SetThreadExecutionState(ES_SYSTEM_REQUIRED);
#else
    if (!m_backend->isHeld()) m_backend->acquire();
#endif
    m_timer.start(kRenewInterval);
}

void PreventSleep::renew() {
#if defined(Q_OS_WIN)
    SetThreadExecutionState(ES_SYSTEM_REQUIRED);
#else
    // The inhibitor can be lost (the login manager restarted): take it again.
    if (!m_backend->isHeld()) m_backend->acquire();
#endif
}

void PreventSleep::stop() {
    qDebug("Enabling OS sleep");
    m_timer.stop();
#if defined(Q_OS_WIN)
    SetThreadExecutionState(ES_CONTINUOUS);
#else
    m_backend->release();
#endif
}

// ---------------------------------------------------------------------------------------------
// Multicast

Multicast::Multicast(QObject* parent) : QObject(parent) {
    qRegisterMetaType<QByteArray>();
    qRegisterMetaType<QHostAddress>();
    qRegisterMetaType<quint16>("ushort");
}

Multicast::~Multicast() = default;

void Multicast::addSocket(QUdpSocket* socket) {
    if (!socket || m_sockets.contains(socket)) return;
    m_sockets.append(socket);
    connect(socket, &QUdpSocket::readyRead, this, &Multicast::onMulticastReady);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_sockets.removeAll(socket); });
}

void Multicast::removeSocket(QUdpSocket* socket) {
    if (!m_sockets.removeAll(socket)) return;
    disconnect(socket, nullptr, this, nullptr);
}

void Multicast::onMulticastReady() {
    const QList<QUdpSocket*> sockets = m_sockets;
    for (QUdpSocket* socket : sockets) {
        while (socket->hasPendingDatagrams()) {
            const qint64 size = socket->pendingDatagramSize();
            // -1 reports an error on the socket: leave it for now.
            if (size < 0) break;
            QByteArray data(static_cast<int>(size), Qt::Uninitialized);
            QHostAddress sender;
            quint16 port = 0;
            const qint64 read = socket->readDatagram(data.data(), data.size(), &sender, &port);
            if (read < 0) break;
            data.truncate(static_cast<int>(read));
            emit multicastDatagramReady(data, sender, port);
        }
    }
}
