#pragma once
// The model import server: another program on the same machine sends the path of an OBJ file and
// the running window imports it (or updates its imported model from it).
//
// Wire format, per message, little-endian as the program's files:
//   int32  id            1 import, 2 update; other ids are ignored
//   uint32 payload size  at most Server::max_payload bytes
//   bytes  payload       the file path, UTF-8, without a terminator
// A connection may carry several messages, and a message may arrive in several pieces. A
// payload size over the limit is a malformed message: the connection is dropped. The server
// listens on the loopback interface only and drops any other peer.
//
// Messages are handed to the receivers one at a time, from the event loop, out of a queue of at
// most max_queued messages: a receiver that opens a dialog (a nested event loop) never gets the
// next message before it has returned. While the queue is full a new connection is accepted and
// closed at once, so that a flooding client costs bounded memory. A connection that sends nothing
// for the idle time-out (10 s) is closed, and a new client that finds max_connections open takes
// the place of the one quiet the longest: idle connections, however many, never keep a client
// out.

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

class QTcpSocket;

namespace plugin::livelink::server {

// Receives each complete message of every connection.
class DataReceiver {
public:
    virtual ~DataReceiver() = default;
    virtual void receive(std::int32_t id, const QByteArray& payload) = 0;
};

class Server : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint32_t max_payload = 64 * 1024;
    static constexpr std::size_t max_queued = 64;
    static constexpr int max_connections = 128;
    static constexpr std::chrono::milliseconds default_idle_timeout{10000};

    explicit Server(QObject* parent = nullptr);
    ~Server() override;

    // Listens on the loopback interface; port 0 picks a free port (see port()). On failure logs
    // "Failed to start server on port " with the port and the reason, and returns false.
    bool listen(quint16 port);
    quint16 port() const;
    void add_receiver(std::shared_ptr<DataReceiver> receiver);
    // How long a connection may stay silent, for the connections opened from now on.
    void set_idle_timeout(std::chrono::milliseconds timeout) { m_idle_timeout = timeout; }

    // Messages waiting for their turn, and connections open now.
    std::size_t queued() const { return m_queue.size(); }
    int open_connections() const { return static_cast<int>(m_connections.size()); }

private:
    void on_new_connection();
    void on_ready_read(QTcpSocket* socket);
    // Closes the connection now; it no longer counts as open.
    void drop(QTcpSocket* socket);
    void forget(QTcpSocket* socket);
    void schedule_delivery();
    void deliver_next();

    QTcpServer m_server;
    std::vector<std::shared_ptr<DataReceiver>> m_receivers;
    std::deque<std::pair<std::int32_t, QByteArray>> m_queue;
    bool m_delivering = false;
    bool m_delivery_scheduled = false;
    // The open connections, the one quiet the longest first.
    std::list<QTcpSocket*> m_connections;
    std::chrono::milliseconds m_idle_timeout = default_idle_timeout;
    bool m_told_full = false;
};

// Turns messages 1 and 2 that name an existing ".obj" file into import and update requests.
class ObjReceiver : public QObject, public DataReceiver {
    Q_OBJECT

public:
    void receive(std::int32_t id, const QByteArray& payload) override;

signals:
    void importObj(const QString& path);
    void updateObj(const QString& path);
};

}  // namespace plugin::livelink::server
