#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <memory>
#include <vector>

namespace soak {

class Soak;

// The fake external search program: answers the relayed requests, mostly correctly.
class SearchProgram : public QObject {
public:
    explicit SearchProgram(Soak& soak) : soak_(soak) {}
    void start();
    // No more replies; the lasting connections stay open for the final sample.
    void stop() { stopped_ = true; }

private:
    struct Link {
        QTcpSocket* socket; // a child of the program
        QByteArray requests;
    };
    std::shared_ptr<Link> open(bool persistent);
    void onRead(Link& link);
    void onRequest(int slot, const QByteArray& code);
    void reply(int slot, const QByteArray& code);
    void send(const QByteArray& bytes, int delayMs);
    void cutReply(int slot, const QByteArray& code);
    void sendAlone(const QByteArray& bytes);

    Soak& soak_;
    std::vector<std::shared_ptr<Link>> links_; // the lasting connections
    bool stopped_ = false;
};

} // namespace soak
