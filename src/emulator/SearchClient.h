#pragma once

#include "ProductList.h"

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <string>

namespace brevindo {

enum class ConnectionStatus { None, Connecting, Connected, NoConnection, Disconnected, Closed };

// The text of status panel 1 for a state ("" before the first "Iniciar").
QString StatusText(ConnectionStatus status);

// The connection to the search relay of the server: connects, retries 2000 ms after every
// failure until closed by hand, and answers each request automatically from the product
// list or hands it on for a manual reply.
//
// Bad input: a search request is a few bytes ("31;" and a code of at most 14 characters),
// so the socket buffers at most kReadBuffer bytes (the rest waits in the kernel and TCP
// throttles the sender), a read of more than kMaxRequest bytes is not a request and is
// dropped without a reply (and said: requestDropped), and a reply is dropped while more than
// kMaxPendingOutput bytes
// of earlier replies wait for a peer that does not read them.
class SearchClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kReconnectMs = 2000;
    static constexpr quint16 kDefaultPort = 5050;
    static constexpr qint64 kMaxRequest = 1024;
    static constexpr qint64 kReadBuffer = 64 * 1024;
    static constexpr qint64 kMaxPendingOutput = 64 * 1024;

    explicit SearchClient(const ProductList& products, QObject* parent = nullptr);
    ~SearchClient() override;

    // The port named by the text of the port field: a decimal number from 1 to 65535,
    // blanks around it allowed; anything else gives 5050.
    static quint16 PortFromText(const QString& text);

    // "Iniciar": the port is the number in portText, 5050 when it is not a number.
    void Iniciar(const QString& address, const QString& portText);
    // "Fechar": closes without a new attempt.
    void Fechar();

    void SetAutomatic(bool automatic) { automatic_ = automatic; }
    bool Automatic() const { return automatic_; }

    // The enabled states of "Iniciar" and "Fechar"; "Fechar" enabled means "keep retrying".
    bool StartEnabled() const { return !closeEnabled_; }
    bool CloseEnabled() const { return closeEnabled_; }
    bool IsConnected() const;
    ConnectionStatus Status() const { return status_; }
    QString Address() const { return address_; }
    quint16 Port() const { return port_; }
    // Bytes received since creation, requests or not.
    qint64 ReceivedBytes() const { return received_; }

    // Sends a reply on the open connection; false when not connected or dropped (see above).
    bool SendReply(const std::string& reply);

    // Socket and timer events.
    void ClientSocket1Connect();
    void ClientSocket1Error(QAbstractSocket::SocketError error);
    void ClientSocket1Disconnect();
    void ClientSocket1Read();
    void Timer1Timer();

    QTcpSocket ClientSocket1;
    // One-shot delay before a new connection attempt.
    QTimer Timer1;

signals:
    void statusChanged(brevindo::ConnectionStatus status);
    void buttonsChanged();
    // A request received while "Automático" is off: the whole text, slot and ";" included.
    void manualRequest(const std::string& request);
    // A read too long to be a request was dropped without a reply.
    void requestDropped(qint64 bytes);

private:
    void connectAgain();
    void setStatus(ConnectionStatus status);
    void setCloseEnabled(bool enabled);

    const ProductList& products_;
    bool automatic_ = true;
    bool closeEnabled_ = false;
    ConnectionStatus status_ = ConnectionStatus::None;
    QString address_;
    quint16 port_ = kDefaultPort;
    qint64 received_ = 0;
};

} // namespace brevindo
