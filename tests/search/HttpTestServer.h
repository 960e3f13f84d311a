#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A real HTTP/1.x server on 127.0.0.1 (a free port) for the web search tests. Reads each
// request head up to its empty line, records it, and lets the test's reply function
// decide what goes back: bytes to write, and whether to close the connection afterwards
// (a reply that does not close and writes nothing, or half a page, hangs). A held reply
// is written only when the test calls release(). Requests on a kept connection are
// answered one after another. events() tells what happened on which connection (numbered
// from 1 in the order they came): "open 1", "request 1 /p?c=1", "reply 1", "closed 1"
// (by either side).
class HttpTestServer : public QObject {
public:
    struct Reply {
        QByteArray bytes;
        bool close = true;
        bool hold = false;
    };
    using Handler = std::function<Reply(const std::string& requestHead)>;

    explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const int number = ++connections_;
                numbers_[socket] = number;
                ++open_;
                events_.push_back("open " + std::to_string(number));
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --open_;
                    events_.push_back("closed " + std::to_string(numbers_[socket]));
                    held_.erase(socket);
                    buffers_.erase(socket);
                    socket->deleteLater();
                });
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }

    ~HttpTestServer() override {
        // Its connections go with server_, after the records their signals would touch.
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
            socket->disconnect(this);
        }
    }

    quint16 port() const { return server_.serverPort(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }
    const std::vector<std::string>& requests() const { return requests_; }
    const std::vector<std::string>& events() const { return events_; }
    // Connections accepted so far, and of them still open.
    int connections() const { return connections_; }
    int open() const { return open_; }
    // Requests read whose reply is held.
    int held() const { return static_cast<int>(held_.size()); }

    // Writes every held reply.
    void release() {
        const std::map<QTcpSocket*, Reply> held = std::move(held_);
        held_.clear();
        for (const auto& [socket, reply] : held) {
            send(socket, reply);
        }
    }
    // Closes every connection (as a server whose keep-alive time ran out).
    void closeAll() {
        for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>()) {
            socket->disconnectFromHost();
        }
    }

    // A complete response with the given status line, extra header lines and body; the
    // server closes the connection after it and says so.
    static Reply Page(const QByteArray& body, const QByteArray& status = "200 OK",
                      const QByteArray& headers = "Content-Type: text/html\r\n") {
        return {"HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                true};
    }
    // The same, keeping the connection open for the next request.
    static Reply KeptPage(const QByteArray& body, const QByteArray& status = "200 OK",
                          const QByteArray& headers = "Content-Type: text/html\r\n") {
        return {"HTTP/1.1 " + status + "\r\n" + headers +
                    "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
                false};
    }
    static Reply Hang() { return {QByteArray(), false}; }
    static Reply Held(Reply reply) {
        reply.hold = true;
        return reply;
    }

private:
    void onRead(QTcpSocket* socket) {
        const QByteArray incoming = socket->readAll();
        // A read that finds the peer gone ends the connection within readAll: its buffer
        // went with it, and nobody is left to answer.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            return;
        }
        QByteArray& buffer = buffers_[socket];
        buffer += incoming;
        for (qsizetype end = buffer.indexOf("\r\n\r\n"); end >= 0 && !held_.contains(socket);
             end = buffer.indexOf("\r\n\r\n")) {
            const std::string head = buffer.left(end + 4).toStdString();
            buffer.remove(0, end + 4);
            requests_.push_back(head);
            const std::string line = head.substr(0, head.find("\r\n"));
            const std::size_t from = line.find(' ') + 1;
            events_.push_back("request " + std::to_string(numbers_[socket]) + " " +
                              line.substr(from, line.rfind(' ') - from));
            const Reply reply = handler_(head);
            if (reply.hold) {
                held_[socket] = reply;
                return;
            }
            send(socket, reply);
            // A reply that closed the connection may have ended it at once: its buffer is
            // gone with it.
            if (!buffers_.contains(socket)) {
                return;
            }
        }
    }

    void send(QTcpSocket* socket, const Reply& reply) {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        if (!reply.bytes.isEmpty()) {
            events_.push_back("reply " + std::to_string(numbers_[socket]));
        }
        socket->write(reply.bytes);
        if (reply.close) {
            socket->disconnectFromHost();
        } else if (const auto buffer = buffers_.find(socket);
                   buffer != buffers_.end() && buffer->second.contains("\r\n\r\n")) {
            onRead(socket); // a request that waited for this reply
        }
    }

    Handler handler_;
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    std::map<QTcpSocket*, int> numbers_;
    std::map<QTcpSocket*, Reply> held_;
    std::vector<std::string> requests_;
    std::vector<std::string> events_;
    int connections_ = 0;
    int open_ = 0;
};
