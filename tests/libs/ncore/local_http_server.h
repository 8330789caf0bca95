#pragma once
// A tiny HTTP server on 127.0.0.1 for the network tests: it answers each request from a route
// function; a route may leave a request unanswered. Nothing leaves the machine.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

struct http_answer {
    int status = 200;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;
    bool silent = false;  // never answer
    int cut = -1;         // when not negative: only this many bytes of the body, then silence
};

class local_http_server : public QObject {
public:
    using route = std::function<http_answer(const QByteArray& path)>;

    explicit local_http_server(route r) : route_(std::move(r)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QByteArray url(const QByteArray& path) const {
        return "http://127.0.0.1:" + QByteArray::number(port()) + path;
    }
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const QByteArray path = first.size() > 1 ? first[1] : QByteArray("/");
        requests.append(path);
        const http_answer a = route_(path);
        if (a.silent) return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
        for (auto h = a.headers.cbegin(); h != a.headers.cend(); ++h)
            out += h.key() + ": " + h.value() + "\r\n";
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (a.cut >= 0) {
            socket->write(out + a.body.left(a.cut));
            return;
        }
        socket->write(out + a.body);
        socket->disconnectFromHost();
    }

    route route_;
    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};
