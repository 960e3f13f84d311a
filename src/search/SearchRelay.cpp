#include "search/SearchRelay.h"

#include "search/RelayReply.h"

#include <algorithm>

SearchRelay::SearchRelay(QObject* parent) : QObject(parent) {
    connect(&socket_, &ServerSocket::accepted, this, &SearchRelay::ServerSocket2Accept);
    connect(&socket_, &ServerSocket::readable, this, &SearchRelay::ServerSocket2ClientRead);
    // Errors of a search program's connection are ignored: a broken one leaves the list
    // when it closes.
}

void SearchRelay::setAllowed(const std::string& allowed) {
    allowed_.clear();
    std::size_t start = 0;
    while (start <= allowed.size()) {
        std::size_t end = allowed.find(',', start);
        if (end == std::string::npos) {
            end = allowed.size();
        }
        std::string address = allowed.substr(start, end - start);
        address.erase(0, address.find_first_not_of(" \t"));
        address.erase(address.find_last_not_of(" \t") + 1);
        if (!address.empty()) {
            allowed_.push_back(address);
        }
        start = end + 1;
    }
    std::vector<QTcpSocket*> dropped;
    for (int i = 0; i < socket_.connectionCount(); ++i) {
        QTcpSocket* program = socket_.connection(i);
        const std::string address = socket_.remoteAddress(program);
        if (!address.empty() && !isAllowed(address)) {
            dropped.push_back(program);
        }
    }
    // Closed after the walk: a closed connection leaves the list at once.
    for (QTcpSocket* program : dropped) {
        const std::string address = socket_.remoteAddress(program);
        ServerSocket::abortConnection(program);
        emit refused(address);
    }
}

bool SearchRelay::isAllowed(const std::string& address) const {
    return std::find(allowed_.begin(), allowed_.end(), address) != allowed_.end();
}

bool SearchRelay::PesquisaRede(int slot, const std::string& code) {
    for (int i = socket_.connectionCount() - 1; i >= 0; --i) {
        QTcpSocket* program = socket_.connection(i);
        if (!socket_.remoteAddress(program).empty()) {
            const std::string request = search::RelayRequest(slot, code);
            return ServerSocket::send(program, request.data(), static_cast<qint64>(request.size()));
        }
    }
    return false;
}

void SearchRelay::ServerSocket2Accept(QTcpSocket* socket) {
    const std::string address = socket_.remoteAddress(socket);
    if (address.empty()) {
        return; // gone already
    }
    if (!isAllowed(address)) {
        socket->abort();
        emit refused(address);
    }
}

void SearchRelay::ServerSocket2ClientRead(QTcpSocket* socket) {
    // Everything that arrived is one reply. The socket holds at most
    // ServerSocket::ReadBufferLimit bytes, so a flood is read, and ignored, a block at a time.
    const QByteArray bytes = socket->readAll();
    const auto reply = search::ParseRelayReply(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (reply) {
        emit replied(reply->slot, reply->answer);
    }
}
