#include "terminal/TerminalService.h"

#include "search/ProductTable.h"
#include "terminal/AnswerFormat.h"
#include "terminal/StandbyRotation.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "settings/SettingsFile.h"

#include <cstdio>

namespace {

constexpr const char* ClearScreenBytes = "\x1b[H\x1b[J";
// Bold, two new lines and "     AGUARDE...": 23 bytes.
constexpr const char* Greeting = "\x1b[1m\r\n\r\n     AGUARDE...";
// Bytes handled in one read event of a terminal.
constexpr qint64 MaxReadBlock = 64;
// Shown after a clear screen when an answer cannot be drawn; the same in every language.
constexpr const char* SearchFailedText = "Falha na pesquisa!";

} // namespace

TerminalService::TerminalService(std::string folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), dispatcher_(table_, settings_, *this) {
    tmTrocaMsg_.setInterval(1000);
    connect(&tmTrocaMsg_, &QTimer::timeout, this, &TerminalService::tmTrocaMsgTimer);
    connect(&server1_, &ServerSocket::accepted, this, &TerminalService::ServerSocket1Accept);
    connect(&server1_, &ServerSocket::readable, this, &TerminalService::ServerSocket1ClientRead);
    connect(&server1_, &ServerSocket::disconnected, this,
            &TerminalService::ServerSocket1ClientDisconnect);
    connect(&server1_, &ServerSocket::failed, this,
            [this](QTcpSocket* socket, QAbstractSocket::SocketError) {
                ServerSocket1ClientError(socket);
            });
}

TerminalService::~TerminalService() {
    tmTrocaMsg_.stop();
    // Drop the connections without reporting them to a half-destroyed service.
    server1_.disconnect(this);
    server1_.close();
}

bool TerminalService::Start() {
    screens_.Empty();
    LoadSettings();
    ResetSlots(true);
    screens_.LoadScreenSet(folder_, settings_);
    if (settings_.Sistema_Pesquisa != 0 ||
        platform::FileExists(win1252::toLocalPath(settings_.Tabela))) {
        return SwitchServersOn();
    }
    AppendLog(messages_.ObjectText[6]);
    return true;
}

void TerminalService::LoadSettings() {
    settings_ = settings::LoadSettings(folder_);
    if (!server1_.isListening()) {
        server1_.setPort(settings_.Porta);
    }
}

void TerminalService::ResetSlots(bool clearAddresses) {
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        if (clearAddresses) {
            table_.Terminals[slot].Address.clear();
            table_.Terminals[slot].Number = NoSlot;
        }
        table_.DisplayTimer[slot] = 1;
        table_.StandbyScreen[slot] = 2;
        table_.EntryState[slot] = 0;
        table_.EntryActive[slot] = false;
        TerminalKey(slot, 0);
    }
}

void TerminalService::Refresh() {
    LoadSettings();
    screens_.LoadScreenSet(folder_, settings_);
    ResetSlots(false);
    RefreshConnectionLog();
}

bool TerminalService::SwitchServersOn() {
    clearLog();
    if (!server1_.open()) {
        serversOn_ = false;
        return false;
    }
    serversOn_ = true;
    emit statusText(QString());
    return true;
}

void TerminalService::SwitchServersOff() {
    server1_.close();
    serversOn_ = false;
    emit statusText(win1252::toUnicode(messages_.ObjectText[0]));
    clearLog();
}

int TerminalService::FindConnection(const std::string& address) const {
    if (address.empty()) {
        return -1;
    }
    for (int i = 0; i < server1_.connectionCount(); ++i) {
        if (server1_.remoteAddress(server1_.connection(i)) == address) {
            return i;
        }
    }
    return -1;
}

QTcpSocket* TerminalService::connectionOf(int slot) const {
    if (slot < 0 || slot >= MaxTerminals) {
        return nullptr;
    }
    const int position = FindConnection(table_.Terminals[slot].Address);
    return position < 0 ? nullptr : server1_.connection(position);
}

bool TerminalService::SendBuffer(int slot, const char* bytes, int count) {
    if (count < 0) {
        return false;
    }
    return ServerSocket::send(connectionOf(slot), bytes, count);
}

bool TerminalService::SendText(int slot, const std::string& text) {
    return SendBuffer(slot, text.data(), static_cast<int>(text.size()));
}

void TerminalService::ClearScreen(int slot) { SendText(slot, ClearScreenBytes); }

void TerminalService::RenderScreen(int slot, int screen, const std::string& fields) {
    // A picture that the terminal could not take now is not drawn: its bytes would be
    // dropped anyway (an offline terminal, or one that does not read what it is sent).
    QTcpSocket* connection = connectionOf(slot);
    if (!ServerSocket::canTake(connection)) {
        return;
    }
    // The command is built whole before it is handed over in one send.
    const int size = renderer_.RenderScreen(screens_, screen, fields, bitmap_);
    if (size > 0) {
        ServerSocket::send(connection, bitmap_.data(), size);
    }
}

void TerminalService::clearLog() {
    log_.clear();
    emit logCleared();
}

void TerminalService::AppendLog(const std::string& line) {
    log_.push_back(line);
    emit logLineAdded(win1252::toUnicode(line));
}

void TerminalService::RefreshConnectionLog() {
    clearLog();
    for (int i = 0; i < server1_.connectionCount(); ++i) {
        const std::string address = server1_.remoteAddress(server1_.connection(i));
        if (address.empty()) {
            continue;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%2.2d", i);
        AppendLog(std::string(number) + " - " + address);
    }
}

void TerminalService::ServerSocket1Accept(QTcpSocket* socket) {
    emit statusText(QString::number(socket->localPort()));
    const std::string address = server1_.remoteAddress(socket);
    if (address.empty()) {
        return; // gone before it could be greeted: no terminal to record
    }
    int slot = table_.FindSlot(address);
    const bool known = slot != NoSlot;
    if (!known) {
        slot = table_.FirstFreeSlot();
        if (slot == NoSlot) {
            // Table full: neither closed, recorded nor greeted; its bytes are never read.
            AppendLog(messages_.MessageBoxCaption[1] + ": " + address);
            return;
        }
        table_.Terminals[slot].Address = address;
        table_.Terminals[slot].Number = static_cast<std::uint8_t>(slot);
    } else {
        // The same terminal again: its older connection goes, so sends reach the new one.
        for (int i = 0; i + 1 < server1_.connectionCount(); ++i) {
            QTcpSocket* older = server1_.connection(i);
            if (older != socket && server1_.remoteAddress(older) == address) {
                older->close();
                break;
            }
        }
    }
    table_.DisplayTimer[slot] = 1;
    ClearScreen(slot);
    SendText(slot, Greeting);
    TerminalKey(slot, 0);
    if (!tmTrocaMsg_.isActive()) {
        tmTrocaMsg_.start();
    }
    emit terminalAccepted();
    RefreshConnectionLog();
}

void TerminalService::ServerSocket1ClientRead(QTcpSocket* socket) {
    if (readsPending_.contains(socket)) {
        return; // its next block is already on the way
    }
    const int slot = table_.FindSlot(server1_.remoteAddress(socket));
    if (slot == NoSlot) {
        return; // a refused connection: its bytes stay unread
    }
    // A terminal sends a few bytes a scan. A peer that floods codes gets them handled one
    // block at a time, with the other terminals' events between two blocks, so that its
    // searches cannot hold the others up.
    const QByteArray block = socket->read(MaxReadBlock);
    for (char byte : block) {
        TerminalKey(slot, static_cast<unsigned char>(byte));
    }
    TerminalKey(slot, 0);
    if (socket->bytesAvailable() > 0) {
        readsPending_.insert(socket);
        QTimer::singleShot(0, socket, [this, socket] {
            readsPending_.remove(socket);
            ServerSocket1ClientRead(socket);
        });
    }
}

void TerminalService::ServerSocket1ClientDisconnect(QTcpSocket* socket) {
    readsPending_.remove(socket);
    RefreshConnectionLog();
}

void TerminalService::ServerSocket1ClientError(QTcpSocket* socket) {
    socket->abort();
    RefreshConnectionLog();
}

std::optional<std::string> TerminalService::Lookup(const std::string& code) {
    switch (settings_.Sistema_Pesquisa) {
    case 0:
        return PesquisaTexto(code);
    case 1:
        return std::nullopt;
    default:
        return PesquisaHTML(code);
    }
}

std::string TerminalService::PesquisaTexto(const std::string& code) {
    if (!productTable_) {
        productTable_ = std::make_unique<search::ProductTable>();
    }
    return productTable_->PesquisaTexto(win1252::toLocalPath(settings_.Tabela), code);
}

void TerminalService::PesquisaRede(int, const std::string&) {
    // The external search relay is not part of this service yet: the code goes nowhere.
}

std::string TerminalService::PesquisaHTML(const std::string&) {
    // The web search is not part of this service yet: every code reads as not found.
    return {};
}

void TerminalService::ShowAnswer(int slot, const std::string& answer) {
    // Any failure (a background that cannot be read, say) reaches the terminal as text.
    try {
        if (answer.empty()) {
            RenderScreen(slot, 0, screens_.count() > 0 ? screens_.entry(0).MSG : std::string());
            return;
        }
        RenderScreen(slot, 1,
                     answer_format::FoundScreenFields(answer, settings_.NumCaractereLinha,
                                                      settings_.Moeda));
    } catch (const std::exception&) {
        ClearScreen(slot);
        SendText(slot, SearchFailedText);
    }
}

void TerminalService::tmTrocaMsgTimer() {
    tmTrocaMsg_.stop();
    for (int i = 0; i < server1_.connectionCount(); ++i) {
        const int slot = table_.FindSlot(server1_.remoteAddress(server1_.connection(i)));
        if (slot == NoSlot || table_.DisplayTimer[slot] == 0) {
            continue;
        }
        if (--table_.DisplayTimer[slot] != 0) {
            continue;
        }
        table_.DisplayTimer[slot] = static_cast<std::uint8_t>(settings_.Standby & 0xFF);
        const standby::Step step =
            standby::NextStep(table_, screens_, slot, settings_.Linguagem);
        try {
            RenderScreen(slot, step.screen, step.fields);
        } catch (const std::exception&) {
            // A standby screen that cannot be drawn is skipped; the rotation goes on for
            // this terminal and the others.
        }
    }
    tmTrocaMsg_.start();
}
