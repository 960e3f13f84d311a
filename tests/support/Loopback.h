#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <string>

// Runs the event loop until done() holds or timeoutMs pass; returns done().
// Server and clients live on the test's thread, so waiting must keep events flowing.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for ms milliseconds.
void Pump(int ms);

// A terminal stand-in: a real TCP client bound to a chosen loopback address, collecting
// every byte it receives.
class LoopbackClient {
public:
    // Connects from localAddress (any 127.x.y.z) to 127.0.0.1:port; check connected().
    LoopbackClient(const QString& localAddress, quint16 port);
    ~LoopbackClient();

    bool connected() const;
    // Waits until at least count bytes arrived in total.
    bool waitFor(int count, int timeoutMs = 5000);
    // Removes and returns the first count received bytes (after waiting for them).
    std::string take(int count, int timeoutMs = 5000);
    const QByteArray& received() const { return received_; }
    void clear() { received_.clear(); }
    bool waitDisconnected(int timeoutMs = 5000);

    void send(const std::string& bytes);
    QTcpSocket& socket() { return *socket_; }

private:
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray received_;
};
