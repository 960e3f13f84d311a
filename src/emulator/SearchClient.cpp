#include "SearchClient.h"

namespace brevindo {

QString StatusText(ConnectionStatus status) {
    switch (status) {
    case ConnectionStatus::None:
        return {};
    case ConnectionStatus::Connecting:
        return QStringLiteral("Conectando...");
    case ConnectionStatus::Connected:
        return QStringLiteral("Conectado!");
    case ConnectionStatus::NoConnection:
        return QStringLiteral("Sem Conexão!");
    case ConnectionStatus::Disconnected:
        return QStringLiteral("Desconectado!");
    case ConnectionStatus::Closed:
        return QStringLiteral("Conexão fechada!");
    }
    return {};
}

SearchClient::SearchClient(const ProductList& products, QObject* parent)
    : QObject(parent), products_(products) {
    ClientSocket1.setReadBufferSize(kReadBuffer);
    Timer1.setInterval(kReconnectMs);
    Timer1.setSingleShot(true);
    connect(&ClientSocket1, &QTcpSocket::connected, this, &SearchClient::ClientSocket1Connect);
    connect(&ClientSocket1, &QTcpSocket::errorOccurred, this, &SearchClient::ClientSocket1Error);
    connect(&ClientSocket1, &QTcpSocket::disconnected, this,
            &SearchClient::ClientSocket1Disconnect);
    connect(&ClientSocket1, &QTcpSocket::readyRead, this, &SearchClient::ClientSocket1Read);
    connect(&Timer1, &QTimer::timeout, this, &SearchClient::Timer1Timer);
}

SearchClient::~SearchClient() {
    // A socket destroyed while open reports a disconnect; by then the timer and the
    // listeners are gone, so the events of this last close must not reach them.
    QObject::disconnect(&ClientSocket1, nullptr, this, nullptr);
    ClientSocket1.abort();
}

quint16 SearchClient::PortFromText(const QString& text) {
    bool number = false;
    const int port = text.trimmed().toInt(&number);
    // A number outside the TCP range names no port: taken like any other non-number.
    return number && port > 0 && port <= 65535 ? static_cast<quint16>(port) : kDefaultPort;
}

void SearchClient::Iniciar(const QString& address, const QString& portText) {
    address_ = address;
    port_ = PortFromText(portText);
    // "Fechar" is enabled before the attempt, so a failure reported at once is retried too.
    setCloseEnabled(true);
    connectAgain();
}

void SearchClient::Fechar() {
    // Disabling "Fechar" first keeps the disconnect event of our own close from scheduling
    // a new attempt.
    setCloseEnabled(false);
    if (ClientSocket1.state() != QAbstractSocket::UnconnectedState) {
        ClientSocket1.flush();
        ClientSocket1.abort();
    }
    Timer1.stop();
    setStatus(ConnectionStatus::Closed);
}

bool SearchClient::IsConnected() const {
    return ClientSocket1.state() == QAbstractSocket::ConnectedState;
}

bool SearchClient::SendReply(const std::string& reply) {
    if (!IsConnected() || ClientSocket1.bytesToWrite() > kMaxPendingOutput) {
        return false;
    }
    return ClientSocket1.write(reply.data(), static_cast<qint64>(reply.size())) ==
           static_cast<qint64>(reply.size());
}

void SearchClient::ClientSocket1Connect() {
    setStatus(ConnectionStatus::Connected);
}

void SearchClient::ClientSocket1Error(QAbstractSocket::SocketError error) {
    // The server closing an open connection is a disconnect, reported by its own event;
    // Qt may report it as this error as well.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        return;
    }
    setStatus(ConnectionStatus::NoConnection);
    if (closeEnabled_) {
        Timer1.start();
    }
}

void SearchClient::ClientSocket1Disconnect() {
    if (closeEnabled_) {
        Timer1.start();
    }
    setStatus(ConnectionStatus::Disconnected);
}

void SearchClient::ClientSocket1Read() {
    // Each read event carries one request; the buffer limit bounds it.
    const QByteArray text = ClientSocket1.read(kReadBuffer);
    received_ += text.size();
    if (text.isEmpty()) {
        return;
    }
    if (text.size() > kMaxRequest) {
        qWarning("brevindo: a read of %lld bytes is no search request (at most %lld); dropped "
                 "without a reply",
                 static_cast<long long>(text.size()), static_cast<long long>(kMaxRequest));
        emit requestDropped(text.size());
        return;
    }
    const std::string request(text.constData(), static_cast<std::size_t>(text.size()));
    if (automatic_) {
        SendReply(products_.AutomaticReply(request));
    } else {
        emit manualRequest(request);
    }
}

void SearchClient::Timer1Timer() {
    Timer1.stop();
    connectAgain();
}

void SearchClient::connectAgain() {
    ClientSocket1.abort();
    setStatus(ConnectionStatus::Connecting);
    ClientSocket1.connectToHost(address_, port_);
}

void SearchClient::setStatus(ConnectionStatus status) {
    status_ = status;
    emit statusChanged(status);
}

void SearchClient::setCloseEnabled(bool enabled) {
    closeEnabled_ = enabled;
    emit buttonsChanged();
}

} // namespace brevindo
