#include "terminal/TerminalServer.h"

#include "platform/Win1252.h"
#include "terminal/AnswerFormat.h"

#include "screens/DefaultScreens.h"

#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* ClearScreenBytes = "\x1b[H\x1b[J";
// Bold, two new lines and "     AGUARDE...": 23 bytes.
constexpr const char* Greeting = "\x1b[1m\r\n\r\n     AGUARDE...";
// Bytes handled in one read event of a terminal.
constexpr qint64 MaxReadBlock = 64;
// Shown after a clear screen when an answer cannot be drawn; the same in every language.
constexpr const char* SearchFailedText = "Falha na pesquisa!";
// The event line of a connection that closed, before its address.
constexpr const char* DisconnectedEvent = "Disconnected: ";

std::string logLine(int position, const std::string& address) {
    char number[16];
    std::snprintf(number, sizeof number, "%2.2d", position);
    return std::string(number) + " - " + address;
}

} // namespace

TerminalServer::TerminalServer(TerminalTable& table, const Settings& settings,
                               const MessageTables& messages, ScreenSet& screens,
                               CodeSearch& search, QObject* parent)
    : QObject(parent), table_(table), settings_(settings), messages_(messages), screens_(screens),
      dispatcher_(table, settings, search, *this) {
    dispatcher_.setMessages(messages_);
    connect(&socket_, &ServerSocket::accepted, this, &TerminalServer::ServerSocket1Accept);
    connect(&socket_, &ServerSocket::readable, this, &TerminalServer::ServerSocket1ClientRead);
    connect(&socket_, &ServerSocket::disconnected, this,
            &TerminalServer::ServerSocket1ClientDisconnect);
    connect(&socket_, &ServerSocket::failed, this,
            [this](QTcpSocket* socket, QAbstractSocket::SocketError) {
                ServerSocket1ClientError(socket);
            });
    summary_.setInterval(SummaryIntervalMs);
    connect(&summary_, &QTimer::timeout, this, &TerminalServer::SummariseRepeats);
    summary_.start();
    // Terminals that cannot connect for this reason see nothing but a closed connection:
    // the operator learns it here.
    connect(&socket_, &ServerSocket::acceptingPaused, this, [this](bool paused) {
        AppendLog(paused ? "Terminais: out of file descriptors; new connections are closed "
                           "until some are free"
                         : "Terminais: file descriptors free again; accepting connections");
    });
}

TerminalServer::~TerminalServer() {
    // Drop the connections without reporting them to a half-destroyed server.
    socket_.disconnect(this);
    socket_.close();
}

void TerminalServer::setPort(int port) {
    if (!socket_.isListening()) {
        socket_.setPort(port);
    }
}

QTcpSocket* TerminalServer::connectionOf(int slot) const {
    if (slot < 0 || slot >= MaxTerminals) {
        return nullptr;
    }
    QTcpSocket* socket = live_[static_cast<std::size_t>(slot)];
    return socket != nullptr && socket->state() == QAbstractSocket::ConnectedState ? socket
                                                                                   : nullptr;
}

std::vector<int> TerminalServer::ConnectedSlots() const {
    std::vector<int> result;
    for (int i = 0; i < socket_.connectionCount(); ++i) {
        QTcpSocket* socket = socket_.connection(i);
        const auto slot = slotOf_.constFind(socket);
        if (slot != slotOf_.constEnd() && connectionOf(*slot) == socket) {
            result.push_back(*slot);
        }
    }
    return result;
}

bool TerminalServer::send(int slot, QTcpSocket* connection, std::string_view bytes) {
    if (!ServerSocket::send(connection, bytes.data(), static_cast<qint64>(bytes.size()))) {
        return false;
    }
    liveView_.Sent(slot, bytes);
    return true;
}

bool TerminalServer::SendBuffer(int slot, const char* bytes, int count) {
    if (count < 0) {
        return false;
    }
    return send(slot, connectionOf(slot), std::string_view(bytes, static_cast<std::size_t>(count)));
}

bool TerminalServer::SendText(int slot, const std::string& text) {
    return SendBuffer(slot, text.data(), static_cast<int>(text.size()));
}

void TerminalServer::ClearScreen(int slot) {
    SendText(slot, ClearScreenBytes);
}

void TerminalServer::RenderScreen(int slot, int screen, const std::string& fields) {
    SendScreen(slot, screen, fields, false);
}

void TerminalServer::SendScreen(int slot, int screen, std::string_view fields, bool fromCache) {
    // A picture that the terminal could not take now is not drawn: its bytes would be
    // dropped anyway (an offline terminal, or one that does not read what it is sent).
    QTcpSocket* connection = connectionOf(slot);
    if (!ServerSocket::canTake(connection)) {
        return;
    }
    // The command is built whole before it is handed over in one send. A screen that
    // cannot be drawn (its background unreadable) is logged once per reason, again after
    // it was drawn.
    std::string_view command;
    try {
        if (fromCache) {
            command = frames_.Render(renderer_, screens_, screen, fields);
        } else {
            const int size = renderer_.RenderScreen(screens_, screen, fields, bitmap_);
            command = std::string_view(bitmap_.data(), static_cast<std::size_t>(size));
        }
    } catch (const std::exception& error) {
        if (renderFailures_[screen] != error.what()) {
            renderFailures_[screen] = error.what();
            AppendLog(error.what());
        }
        throw;
    }
    renderFailures_.erase(screen);
    if (!command.empty()) {
        send(slot, connection, command);
    }
}

void TerminalServer::ShowAnswer(int slot, const search::Answer& answer) {
    if (answer.outcome == search::Outcome::Offline) {
        ShowOffline(slot);
        return;
    }
    // Any failure (a background that cannot be read, say) reaches the terminal as text.
    try {
        if (answer.outcome == search::Outcome::NotFound) {
            SendScreen(slot, 0,
                       screens_.count() > 0 ? std::string_view(screens_.entry(0).MSG)
                                            : std::string_view(),
                       true);
            return;
        }
        SendScreen(slot, 1,
                   answer_format::FoundScreenFields(answer, settings_.NumCaractereLinha,
                                                    settings_.Moeda, dispatcher_.todayFor(answer),
                                                    promotionTexts()),
                   true);
    } catch (const std::exception&) {
        ClearScreen(slot);
        SendText(slot, SearchFailedText);
    }
}

answer_format::PromotionTexts TerminalServer::promotionTexts() const {
    answer_format::PromotionTexts texts;
    // An empty entry (no language loaded yet) keeps the Portuguese text.
    if (const std::string& text = messages_.MessageBoxText[message::RegularPrice]; !text.empty()) {
        texts.regularPrice = text;
    }
    if (const std::string& text = messages_.MessageBoxText[message::PromotionUntil];
        !text.empty()) {
        texts.until = text;
    }
    if (screens_.count() > screens::FoundScreen) {
        const auto& rows = screens_.entry(screens::FoundScreen).Linhas;
        const int note = rows[4].Y;
        texts.noteGivesWay = note == rows[answer_format::RegularPriceField].Y ||
                             note == rows[answer_format::LastDayField].Y;
    }
    return texts;
}

void TerminalServer::ShowOffline(int slot) {
    emit searchOffline();
    AppendLog(messages_.ObjectText[message::ConfigureSystem]);
    AppendLog(messages_.MessageBoxText[message::ExternalSearchOffline]);
    ClearScreen(slot);
    SendText(slot, "\r\n" + messages_.MessageBoxText[message::ExternalSearchOffline]);
}

void TerminalServer::LogRefused(const std::string& address, const std::string& line) {
    if (refusals_.Add(address)) {
        AppendLog(line);
    }
}

void TerminalServer::SummariseRepeats() {
    for (const auto& [address, count] : refusals_.TakeRepeats()) {
        AppendLog(address + ": " + std::to_string(count) +
                  " refused connections in the last minute");
    }
    for (const auto& [address, count] : codeFloods_.TakeRepeats()) {
        AppendLog(address + ": sent more than " +
                  std::to_string(QueryDispatcher::MaxCodesPerSecond) + " codes a second in " +
                  std::to_string(count) + " more seconds of the last minute");
    }
}

void TerminalServer::RefreshConnectionLog() {
    std::vector<std::string> lines;
    for (int i = 0; i < socket_.connectionCount(); ++i) {
        const std::string address = socket_.remoteAddress(socket_.connection(i));
        if (!address.empty()) {
            lines.push_back(logLine(i, address));
        }
    }
    log_.Rebuild(lines);
}

void TerminalServer::holdRefused(QTcpSocket* socket) {
    if (refused_.size() >= MaxRefused) {
        // The oldest goes: it has had the longest to give up, and the newest, which may be
        // a terminal trying again right now, is held as every refused connection is.
        // Its disconnection is delivered now and takes it off the list.
        ServerSocket::abortConnection(refused_.first());
    }
    refused_.append(socket);
}

void TerminalServer::ServerSocket1Accept(QTcpSocket* socket) {
    emit statusText(QString::number(socket->localPort()));
    const std::string address = socket_.remoteAddress(socket);
    if (address.empty()) {
        return; // gone before it could be greeted: no terminal to record
    }
    int slot = table_.FindSlot(address);
    if (slot == NoSlot) {
        slot = table_.FirstFreeSlot();
        if (slot == NoSlot) {
            // Table full: neither closed, recorded nor greeted; its bytes are ignored.
            holdRefused(socket);
            LogRefused(address, messages_.MessageBoxCaption[message::SocketError] + ": " + address);
            return;
        }
        table_.Terminals[slot].Address = address;
        table_.Terminals[slot].Number = static_cast<std::uint8_t>(slot);
    } else if (QTcpSocket* older = live_[static_cast<std::size_t>(slot)];
               older != nullptr && older != socket) {
        // The same terminal again: its older connection goes, so sends reach the new one.
        // What is still queued for it is of no use to anyone: it is dropped with it rather
        // than keep the connection open for as long as the peer does not read.
        slotOf_.remove(older);
        ServerSocket::closeConnection(older);
    }
    live_[static_cast<std::size_t>(slot)] = socket;
    slotOf_.insert(socket, slot);
    liveView_.Connected(slot, address);
    dispatcher_.Forget(slot); // an answer for the older connection's code is not shown
    table_.DisplayTimer[slot] = 1;
    ClearScreen(slot);
    SendText(slot, Greeting);
    TerminalKey(slot, 0);
    emit terminalAccepted();
    RefreshConnectionLog();
    if (const int position = socket_.positionOf(socket);
        position >= 0 && !socket_.remoteAddress(socket).empty()) {
        log_.Happened(logLine(position, address));
    }
}

void TerminalServer::ServerSocket1ClientRead(QTcpSocket* socket) {
    if (readsPending_.contains(socket)) {
        return; // its next block is already on the way
    }
    const auto found = slotOf_.constFind(socket);
    if (found == slotOf_.constEnd()) {
        // A refused connection: its bytes are read and dropped. Left unread they would
        // fill the read buffer, after which the peer's close would never be seen.
        char scratch[ServerSocket::ReadBufferLimit];
        while (socket->isOpen() && socket->read(scratch, sizeof scratch) > 0) {
        }
        return;
    }
    const int slot = *found;
    // A terminal sends a few bytes a scan. A peer that floods codes gets them handled one
    // block at a time, with the other terminals' events between two blocks, so that its
    // searches cannot hold the others up; and once it has had MaxCodesPerSecond codes in a
    // second, its bytes wait for the next second (unread, they slow the peer down).
    char block[MaxReadBlock];
    const qint64 got = std::max<qint64>(socket->peek(block, MaxReadBlock), 0);
    qint64 used = 0;
    // The budget changes only when a code of this slot is dispatched: it is looked at
    // again after each one, not at every byte.
    bool spent = dispatcher_.CodeBudgetSpent(slot);
    std::uint64_t dispatched = dispatcher_.dispatched();
    for (; used < got && !spent; ++used) {
        TerminalKey(slot, static_cast<unsigned char>(block[used]));
        if (dispatcher_.dispatched() != dispatched) {
            dispatched = dispatcher_.dispatched();
            spent = dispatcher_.CodeBudgetSpent(slot);
        }
    }
    socket->skip(used);
    if (socket->bytesAvailable() > 0) {
        int delay = 0;
        if (used < got) {
            delay = static_cast<int>(dispatcher_.MillisecondsToNextSecond());
            const std::string& address = table_.Terminals[slot].Address;
            if (codeFloods_.Add(address)) {
                AppendLog("Terminais: " + address + " sends more than " +
                          std::to_string(QueryDispatcher::MaxCodesPerSecond) +
                          " codes a second: the rest waits");
            }
        }
        readsPending_.insert(socket);
        QTimer::singleShot(delay, socket, [this, socket] {
            readsPending_.remove(socket);
            ServerSocket1ClientRead(socket);
        });
        return;
    }
    // The entry restarts once the bytes that arrived are used up, not at a block's edge:
    // the byte right after a completed code is consumed by this restart wherever it lies.
    TerminalKey(slot, 0);
}

void TerminalServer::ServerSocket1ClientDisconnect(QTcpSocket* socket, const std::string& address) {
    readsPending_.remove(socket);
    // A refused connection was logged (or counted) when it came: its end is no event.
    const bool wasRefused = refused_.removeOne(socket);
    const auto found = slotOf_.constFind(socket);
    if (found != slotOf_.constEnd()) {
        if (live_[static_cast<std::size_t>(*found)] == socket) {
            live_[static_cast<std::size_t>(*found)] = nullptr;
            dispatcher_.Forget(*found);
            liveView_.Disconnected(*found);
        }
        slotOf_.erase(found);
    }
    RefreshConnectionLog();
    // A peer gone before it was accepted has no address: its arrival was no event either.
    if (!address.empty() && !wasRefused) {
        log_.Happened(DisconnectedEvent + address);
    }
}

void TerminalServer::ServerSocket1ClientError(QTcpSocket* socket) {
    socket->abort();
    RefreshConnectionLog();
}
