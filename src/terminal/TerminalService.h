#pragma once

#include "language/MessageTables.h"
#include "platform/ServerSocket.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"
#include "settings/Settings.h"
#include "terminal/QueryDispatcher.h"
#include "terminal/SearchBackends.h"
#include "terminal/TerminalTable.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace search {
class ProductTable;
}

// The terminal service: the terminal table, the terminal server ServerSocket1 with its
// four events, the output channel to the terminals, code entry and the connection log.
// It holds the state that the main window and the headless mode show; everything runs on
// the thread that owns it, one event at a time.
class TerminalService : public QObject, public SearchBackends {
    Q_OBJECT
public:
    // folder: the program's folder, ending with "/".
    explicit TerminalService(std::string folder, QObject* parent = nullptr);
    ~TerminalService() override;

    const std::string& folder() const { return folder_; }
    Settings& settings() { return settings_; }
    TerminalTable& table() { return table_; }
    MessageTables& messages() { return messages_; }
    ServerSocket& ServerSocket1() { return server1_; }
    QTimer& tmTrocaMsg() { return tmTrocaMsg_; }
    ScreenSet& screens() { return screens_; }

    // Replaces the search systems and the answer display (tests observe dispatches here).
    void setBackends(SearchBackends& backends) { dispatcher_.setBackends(backends); }

    // The creation sequence of the service: screen set emptied, settings, table reset,
    // screen set loaded, then the servers on unless the product table is selected and its
    // file is missing (the log says so). False when a listener could not be opened; the
    // servers are then off. A ScreenError of the screen set passes to the caller with the
    // servers still off.
    bool Start();

    // Reads Configuracao.ini; a changed port applies only while the server is closed.
    void LoadSettings();
    void ResetSlots(bool clearAddresses);
    // The refresh command: settings, screen set, slots reset (addresses kept), connection
    // log. A ScreenError of the screen set passes to the caller.
    void Refresh();

    // Servers on (false when the terminal listener cannot be opened) and off; both
    // empty the connection log.
    bool SwitchServersOn();
    void SwitchServersOff();
    bool serversOn() const { return serversOn_; }

    void TerminalKey(int slot, unsigned char key) { dispatcher_.TerminalKey(slot, key); }

    // The answer string that the configured search system gives for code, without a
    // terminal: the technician's check of a table. The external search answers only
    // through a terminal, so it gives nullopt.
    std::optional<std::string> Lookup(const std::string& code);

    // Output channel. A slot reaches its live connection by its recorded address; a free
    // slot or an offline terminal gives false and nothing is written.
    int FindConnection(const std::string& address) const;
    bool SendText(int slot, const std::string& text);
    bool SendBuffer(int slot, const char* bytes, int count);
    void ClearScreen(int slot);
    // Draws fields on screen `screen` of the screen set and sends the bitmap command to
    // slot; nothing is sent for a screen not in the set. A ScreenError (an unreadable
    // background picture) passes to the caller before anything is sent.
    void RenderScreen(int slot, int screen, const std::string& fields);

    // Connection log: one line "%2.2d - %s" per live connection, plus added notices.
    const std::vector<std::string>& connectionLog() const { return log_; }
    void RefreshConnectionLog();
    void AppendLog(const std::string& line);

    // SearchBackends
    std::string PesquisaTexto(const std::string& code) override;
    void PesquisaRede(int slot, const std::string& code) override;
    std::string PesquisaHTML(const std::string& code) override;
    void ShowAnswer(int slot, const std::string& answer) override;

    // The standby timer's tick: counts every connected slot's DisplayTimer down and shows
    // the next standby screen on those that reach 0. The timer is off while it runs.
    void tmTrocaMsgTimer();

    // Events of ServerSocket1.
    void ServerSocket1Accept(QTcpSocket* socket);
    void ServerSocket1ClientRead(QTcpSocket* socket);
    void ServerSocket1ClientDisconnect(QTcpSocket* socket);
    void ServerSocket1ClientError(QTcpSocket* socket);

signals:
    void logCleared();
    void logLineAdded(const QString& line);
    // Status bar panel 1 of the main window.
    void statusText(const QString& text);
    // A terminal was accepted and greeted (the window hides on the first one).
    void terminalAccepted();

private:
    void clearLog();
    // The live connection of slot's terminal, or nullptr.
    QTcpSocket* connectionOf(int slot) const;

    std::string folder_;
    Settings settings_;
    TerminalTable table_;
    MessageTables messages_;
    ServerSocket server1_;
    QTimer tmTrocaMsg_;
    ScreenSet screens_;
    ScreenRenderer renderer_;
    screens::BitmapBuffer bitmap_{};
    QueryDispatcher dispatcher_;
    std::unique_ptr<search::ProductTable> productTable_; // made at the first table search
    std::vector<std::string> log_;
    // Connections whose next block of bytes is already scheduled.
    QSet<QTcpSocket*> readsPending_;
    bool serversOn_ = false;
};
