#include "livelink_server.h"

#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

namespace plugin::livelink::server {

namespace {
constexpr qint64 header_size = 8;
}

Server::Server(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &Server::on_new_connection);
}

Server::~Server() {
    m_server.close();
    // The sockets go before the members their signals would reach.
    const auto open = std::move(m_connections);
    m_connections.clear();
    for (QTcpSocket* socket : open) {
        socket->disconnect(this);
        delete socket;
    }
}

bool Server::listen(quint16 port) {
    // A burst of clients waits in the system's queue instead of having its connections dropped
    // and retried a second later.
    m_server.setListenBacklogSize(1024);
    if (m_server.listen(QHostAddress::LocalHost, port)) return true;
    qWarning().noquote() << QStringLiteral("Failed to start server on port %1:").arg(port)
                         << m_server.errorString();
    return false;
}

quint16 Server::port() const {
    return m_server.serverPort();
}

void Server::add_receiver(std::shared_ptr<DataReceiver> receiver) {
    if (receiver) m_receivers.push_back(std::move(receiver));
}

void Server::drop(QTcpSocket* socket) {
    forget(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void Server::forget(QTcpSocket* socket) {
    const auto it = std::find(m_connections.begin(), m_connections.end(), socket);
    if (it != m_connections.end()) m_connections.erase(it);
}

void Server::on_new_connection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback() || m_queue.size() >= max_queued) {
            // Answered and closed: the client learns at once that nothing will be done.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A full house makes room: the connection quiet the longest goes (it has had its chance
        // to send), so that idle connections cannot keep a client out.
        if (open_connections() >= max_connections) drop(m_connections.front());
        m_connections.push_back(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A connection that stays silent is closed after the idle time-out; every piece of data
        // starts it again.
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(m_idle_timeout);
        connect(idle, &QTimer::timeout, this, [this, socket] { drop(socket); });
        idle->start();
        // Unread data of a message cut short is never more than one header and one payload.
        socket->setReadBufferSize(header_size + max_payload);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, idle] {
            idle->start();
            const auto it = std::find(m_connections.begin(), m_connections.end(), socket);
            if (it != m_connections.end()) m_connections.splice(m_connections.end(), m_connections, it);
            on_ready_read(socket);
        });
        if (socket->bytesAvailable() > 0) on_ready_read(socket);
    }
}

void Server::on_ready_read(QTcpSocket* socket) {
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() >= header_size) {
        char header[header_size];
        if (socket->peek(header, header_size) != header_size) return;
        const auto id = qFromLittleEndian<qint32>(header);
        const auto size = qFromLittleEndian<quint32>(header + 4);
        if (size > max_payload) {
            qWarning() << "Import server: message too long, connection dropped";
            drop(socket);
            return;
        }
        if (socket->bytesAvailable() < header_size + qint64(size)) return;  // the rest is on its way
        if (m_queue.size() >= max_queued) {
            if (!m_told_full) qWarning() << "Import server: too many requests waiting, connection closed";
            m_told_full = true;
            drop(socket);
            return;
        }
        socket->skip(header_size);
        m_queue.emplace_back(id, socket->read(size));
        schedule_delivery();
    }
}

void Server::schedule_delivery() {
    if (m_delivery_scheduled) return;
    m_delivery_scheduled = true;
    QMetaObject::invokeMethod(this, &Server::deliver_next, Qt::QueuedConnection);
}

void Server::deliver_next() {
    m_delivery_scheduled = false;
    // Called again from a receiver's nested event loop: the message in hand comes first.
    if (m_delivering || m_queue.empty()) return;
    m_delivering = true;
    const auto [id, payload] = std::move(m_queue.front());
    m_queue.pop_front();
    const auto receivers = m_receivers;  // a receiver may add another
    for (const auto& receiver : receivers) receiver->receive(id, payload);
    m_delivering = false;
    if (m_queue.empty())
        m_told_full = false;
    else
        schedule_delivery();
}

void ObjReceiver::receive(std::int32_t id, const QByteArray& payload) {
    if (id != 1 && id != 2) return;
    const QString path = QString::fromUtf8(payload);
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || file.suffix().toLower() != QStringLiteral("obj")) return;
    if (id == 1)
        emit importObj(file.absoluteFilePath());
    else
        emit updateObj(file.absoluteFilePath());
}

}  // namespace plugin::livelink::server
