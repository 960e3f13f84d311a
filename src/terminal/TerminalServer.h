#pragma once

#include "language/MessageTables.h"
#include "platform/ServerSocket.h"
#include "screens/FrameCache.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"
#include "search/CodeSearch.h"
#include "settings/Settings.h"
#include "terminal/AnswerDisplay.h"
#include "terminal/AnswerFormat.h"
#include "terminal/ConnectionLog.h"
#include "terminal/QueryDispatcher.h"
#include "terminal/RepeatCounter.h"
#include "terminal/TerminalTable.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <array>
#include <map>
#include <string>
#include <vector>

// The terminal server ServerSocket1: accepts terminals and records each connection's slot
// at the accept, feeds their bytes to code entry, and is the output channel to them (text,
// clear screen, bitmap screens, answers). Keeps the connection log. A send reaches the
// connection recorded for the slot; nothing searches for a socket by address again.
// Everything runs on the thread that owns it, one event at a time.
class TerminalServer : public QObject, public AnswerDisplay {
    Q_OBJECT
public:
    // Connections refused for a full table that are held open at most; past it the
    // oldest of them is dropped, so a stream of strangers cannot use up the descriptors.
    static constexpr int MaxRefused = 64;
    // How often the repeated events of an address are summed up in the log.
    static constexpr int SummaryIntervalMs = 60 * 1000;

    // The records it is given outlive it; search answers the codes the terminals send.
    TerminalServer(TerminalTable& table, const Settings& settings, const MessageTables& messages,
                   ScreenSet& screens, CodeSearch& search, QObject* parent = nullptr);
    ~TerminalServer() override;

    // Listener. setPort applies only while closed; open() is false (with errorString())
    // when the port cannot be listened on; close() drops every connection.
    void setPort(int port);
    int port() const { return socket_.port(); }
    quint16 listeningPort() const { return socket_.listeningPort(); }
    bool open() { return socket_.open(); }
    void close() { socket_.close(); }
    bool isListening() const { return socket_.isListening(); }
    QString errorString() const { return socket_.errorString(); }
    QAbstractSocket::SocketError error() const { return socket_.error(); }
    int connectionCount() const { return socket_.connectionCount(); }
    // The live connections in order of arrival (the newest last).
    QTcpSocket* connection(int position) const { return socket_.connection(position); }

    QueryDispatcher& dispatcher() { return dispatcher_; }
    void TerminalKey(int slot, unsigned char key) { dispatcher_.TerminalKey(slot, key); }

    // Output channel. A free slot or an offline terminal gives false and nothing is written.
    bool SendText(int slot, const std::string& text);
    bool SendBuffer(int slot, const char* bytes, int count);
    void ClearScreen(int slot);
    // Draws fields on screen `screen` of the screen set and sends the bitmap command to
    // slot; nothing is sent for a screen not in the set. A ScreenError (an unreadable
    // background picture) passes to the caller before anything is sent, and is logged.
    void RenderScreen(int slot, int screen, const std::string& fields);
    // The answer screens (not found, found) of the same fields are sent from the frame
    // cache while their picture stays the same.
    void ShowAnswer(int slot, const search::Answer& answer) override;
    // The frame cache of the answer screens; off, every answer is drawn (the benchmark
    // compares both).
    const screens::FrameCache& frameCache() const { return frames_; }
    void UseFrameCache(bool on) {
        frames_.setCapacity(on ? screens::FrameCache::DefaultCapacity : 0);
    }
    // The slots of the live terminal connections, in order of arrival.
    std::vector<int> ConnectedSlots() const;

    // Connection log: one line "%2.2d - %s" per live connection, plus added notices.
    ConnectionLog& log() { return log_; }
    const std::vector<std::string>& connectionLog() const { return log_.lines(); }
    void RefreshConnectionLog();
    void AppendLog(const std::string& line) { log_.Append(line); }
    void ClearLog() { log_.Clear(); }
    // A connection from address was refused: line is logged for the first refusal of the
    // address in a minute, the others are counted for the summary.
    void LogRefused(const std::string& address, const std::string& line);
    // One line per address whose events repeated since the last summary ("ADDRESS: N
    // refused connections in the last minute"); run every SummaryIntervalMs.
    void SummariseRepeats();

    // Events of ServerSocket1.
    void ServerSocket1Accept(QTcpSocket* socket);
    void ServerSocket1ClientRead(QTcpSocket* socket);
    void ServerSocket1ClientDisconnect(QTcpSocket* socket, const std::string& address);
    void ServerSocket1ClientError(QTcpSocket* socket);

signals:
    // Status bar panel 1 of the main window.
    void statusText(const QString& text);
    // A terminal was accepted and greeted (the window hides on the first one, the standby
    // timer starts).
    void terminalAccepted();
    // A code found no external search program: the main window is to come forward.
    void searchOffline();

private:
    void ShowOffline(int slot);
    answer_format::PromotionTexts promotionTexts() const;
    // The live connection of slot's terminal, or nullptr.
    QTcpSocket* connectionOf(int slot) const;
    // Holds a connection refused for a full table, dropping the oldest one past MaxRefused.
    void holdRefused(QTcpSocket* socket);
    // RenderScreen, the command taken from the frame cache when fromCache is true.
    void SendScreen(int slot, int screen, std::string_view fields, bool fromCache);

    TerminalTable& table_;
    const Settings& settings_;
    const MessageTables& messages_;
    ScreenSet& screens_;
    ServerSocket socket_;
    ScreenRenderer renderer_;
    screens::BitmapBuffer bitmap_{};
    screens::FrameCache frames_;
    QueryDispatcher dispatcher_;
    // The connection each slot's sends go to, recorded at the accept.
    std::array<QTcpSocket*, MaxTerminals> live_{};
    // The slot of every accepted terminal connection; a refused one has none.
    QHash<const QTcpSocket*, int> slotOf_;
    ConnectionLog log_;
    // Connections whose next block of bytes is already scheduled.
    QSet<QTcpSocket*> readsPending_;
    // Connections refused for a full table, the oldest first.
    QList<QTcpSocket*> refused_;
    // The failure last logged for each screen that could not be drawn.
    std::map<int, std::string> renderFailures_;
    RepeatCounter refusals_;
    RepeatCounter codeFloods_;
    QTimer summary_;
};
