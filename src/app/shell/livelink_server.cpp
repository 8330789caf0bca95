#include "livelink_server.h"

#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

namespace plugin::livelink::server {

namespace {
constexpr qint64 header_size = 8;
}

Server::Server(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &Server::on_new_connection);
}

Server::~Server() {
    m_server.close();
}

bool Server::listen(quint16 port) {
    if (m_server.listen(QHostAddress::LocalHost, port)) return true;
    qWarning().noquote() << QStringLiteral("Failed to start server on port %1:").arg(port) << m_server.errorString();
    return false;
}

quint16 Server::port() const {
    return m_server.serverPort();
}

void Server::add_receiver(std::shared_ptr<DataReceiver> receiver) {
    if (receiver) m_receivers.push_back(std::move(receiver));
}

void Server::on_new_connection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Unread data of a message cut short is never more than one header and one payload.
        socket->setReadBufferSize(header_size + max_payload);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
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
            socket->abort();
            socket->deleteLater();
            return;
        }
        if (socket->bytesAvailable() < header_size + qint64(size)) return;  // the rest is on its way
        socket->skip(header_size);
        const QByteArray payload = socket->read(size);
        const auto receivers = m_receivers;  // a receiver may add another
        for (const auto& receiver : receivers) receiver->receive(id, payload);
    }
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
