#pragma once

#include "language/MessageTables.h"
#include "querylog/ChainForwarder.h"
#include "querylog/QueryLog.h"
#include "screens/ScreenSet.h"
#include "search/SearchSystems.h"
#include "settings/Settings.h"
#include "terminal/StandbyTimer.h"
#include "terminal/TerminalServer.h"
#include "terminal/TerminalTable.h"

#include <QObject>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The service of one program folder: owns the settings, the message tables, the terminal
// table, the screen set, the search systems, the terminal server and the standby timer,
// and wires them together. The windows and the headless mode drive it through its
// commands and read its state; they change nothing of it directly.
class TerminalService : public QObject {
    Q_OBJECT
public:
    // folder: the program's folder, ending with "/". Reads Configuracao.ini once, so
    // that the language code is known before any window exists.
    explicit TerminalService(std::string folder, QObject* parent = nullptr);
    // clock: the local time the standby screens' schedules are held against (tests set it).
    TerminalService(std::string folder, StandbyTimer::Clock clock, QObject* parent = nullptr);
    ~TerminalService() override;

    const std::string& folder() const { return folder_; }
    const Settings& settings() const { return settings_; }
    const MessageTables& messages() const { return messages_; }
    const TerminalTable& table() const { return table_; }
    const ScreenSet& screens() const { return screens_; }
    const TerminalServer& server() const { return server_; }
    // What every terminal was last sent and answered, for the windows and the console.
    const LiveView& liveView() const { return server_.liveView(); }
    // The sender of the chain's query log: its rows sent and waiting.
    const querylog::ChainForwarder& chainLog() const { return chain_; }
    bool standbyActive() const { return standby_.isActive(); }

    // The language code in force ([Programa] Linguagem, or the last one chosen).
    int languageCode() const { return settings_.Linguagem; }
    // Loads the message tables of code (writing missing language files first) and makes it
    // the language in force. Called at start-up with the stored code, and by a switch.
    void UseLanguage(int code);
    // The first start's choice: [Programa] Linguagem is written and the language is used.
    void ChooseLanguage(int code);
    // The language switch: the answer screens change language, then as ChooseLanguage; the
    // configuration window's language becomes pending and the connection log holds only the
    // restart notice. Choosing the language in force does nothing.
    void SwitchLanguage(int code);
    // Whether the configuration window is still to take the language in force (and re-read
    // the settings) at its next activation: set at start and by every switch.
    bool configLanguagePending() const { return configLanguagePending_; }
    // Clears the flag; true when it was set.
    bool TakeConfigLanguagePending() { return std::exchange(configLanguagePending_, false); }
    // The end of the main window empties the message tables.
    void ClearMessages() { messages_.clear(); }

    // The creation sequence of the service: screen set emptied, settings, table reset,
    // screen set loaded, then the servers on unless the product table is selected and its
    // file is missing (the log says so). False when a listener could not be opened; the
    // servers are then off (status "Fechado"). A ScreenError of the screen set passes to the
    // caller with the servers still off.
    bool Start();
    // The screen editor deleted the last screen file: the set counts none until a refresh.
    void EmptyScreenSet() { screens_.Empty(); }
    // The end of the program: standby stopped, screen set freed, servers off.
    void Stop();

    // Reads Configuracao.ini; a changed port applies only while the server is closed.
    void LoadSettings();
    void ResetSlots(bool clearAddresses);
    // The refresh command: settings, screen set, slots reset (addresses kept), connection
    // log; refreshed() follows; while the servers are on, the settings that need no new
    // listening port apply at once (see ApplyToRunningServers). A ScreenError of the screen
    // set passes to the caller.
    void Refresh();
    // The refresh as the windows run it: a failure is told through failed().
    void RefreshCommand();

    // Servers on (false when the terminal listener cannot be opened) and off; both
    // empty the connection log and tell serversSwitched().
    bool SwitchServersOn();
    void SwitchServersOff();
    // The connect command (tbConectar, "Desconectar"): off when switched on, else on. A
    // switch-on whose listener cannot open still counts as switched on (the next command
    // switches off) and is told through serversFailed().
    void ConnectCommand();
    // Whether the servers are switched on, as the connect command and the windows see it.
    bool switchedOn() const { return switchedOn_; }
    // Whether the listeners of the last switch-on opened and are still open.
    bool serversOn() const { return serversOn_; }
    // The port that the last switch-on could not listen on (the terminal port or the relay's),
    // and why.
    int failedPort() const { return failedPort_; }
    // Why that port could not be listened on, in words and as the socket's error.
    const QString& failedReason() const { return failedReason_; }
    QAbstractSocket::SocketError failedError() const { return failedError_; }
    // The port the relay listens on while the external search is chosen (0 when closed).
    quint16 relayPort() const { return search_.relay().listeningPort(); }

    // The answer that the configured search system gives for code, without a
    // terminal: the technician's check of a table (a weighed label as a terminal shows
    // it). The external search answers only through a terminal, so it gives nullopt.
    std::optional<search::Answer> Lookup(const std::string& code);

    // The product table's index as the search uses it: its lines (0 without one), and
    // whether one is being built.
    std::size_t tableIndexLines() const { return search_.table().indexedLines(); }
    bool tableIndexBuilding() const { return search_.table().indexBuilding(); }
    // Whether the query log is open, and its rows waiting for the next write.
    bool queryLogOpen() const { return queryLog_.isOpen(); }
    std::size_t queryLogPending() const { return queryLog_.pending(); }
    // The query log's file.
    std::string queryLogPath() const { return folder_ + querylog::FileName; }

    // The frame cache of the answer screens is on from the start; off only to measure
    // what it gains.
    void UseFrameCache(bool on) { server_.UseFrameCache(on); }

    // Tests: a recorder in place of the search systems, and one standby tick.
    void UseSearch(CodeSearch& search) { server_.dispatcher().setSearch(search); }
    void tmTrocaMsgTimer() { standby_.tmTrocaMsgTimer(); }
    void StopStandby() { standby_.Stop(); }
    // Tests: states of the terminal table that only many real terminals or ticks would reach.
    TerminalTable& tableForTest() { return table_; }
    ScreenSet& screensForTest() { return screens_; }
    TerminalServer& serverForTest() { return server_; }
    // Tests: the local date that decides whether a promotion holds.
    void setTodayForTest(QueryDispatcher::Today today) {
        server_.dispatcher().setToday(std::move(today));
    }

    // The connection log, which the windows and the headless mode observe.
    ConnectionLog& log() { return server_.log(); }
    const std::vector<std::string>& connectionLog() const { return server_.connectionLog(); }
    void AppendLog(const std::string& line) { server_.AppendLog(line); }

signals:
    // The on/off state of the servers changed (or was set again) by a command or the start.
    void serversSwitched(bool on);
    // The connect command could not listen on port (the terminal port or the relay's).
    void serversFailed(int port);
    // The language code in force changed (a switch, a choice, a settings load).
    void languageChanged(int code);
    // The refresh command ran to its end.
    void refreshed();
    // A command of the windows failed for a reason other than a port (the screen set).
    void failed(const QString& what);
    // Status bar panel 1 of the main window.
    void statusText(const QString& text);
    // A terminal was accepted and greeted (the window hides on the first one).
    void terminalAccepted();
    // A code found no external search program connected: the main window comes forward.
    void searchOffline();
    // A code was answered (or found the search offline) and shown: what the query log
    // records, for the console's counters.
    void answered(const AnsweredCode& code);

private:
    // Logs the settings and screen files of the last load that could not be read, and
    // the product table's failure (once, see search::ProductTable).
    void ReportFileProblems();
    bool OpenServers();
    void SetSwitchedOn(bool on);
    void SetLanguage(int code);
    // Loads the screen set; a failure still reports the file problems before it passes on.
    void LoadScreens();
    // The settings that the running servers take without a new port: the relay's allowed
    // addresses (programs no longer allowed are closed), the relay opened or closed as the
    // external search is chosen or not, the query log switched on or off and its days.
    // The ports themselves apply at the next switch-on.
    void ApplyToRunningServers();
    void OpenQueryLog();
    // The chain's log sender runs while the query log is open and [Registro] Driver is
    // QPSQL, restarted when its server or shop name changed; stopped otherwise.
    void ApplyChainLog();

    std::string folder_;
    // Why Configuracao.ini could not be read at the last load; empty when it was.
    std::string settingsProblem_;
    Settings settings_;
    MessageTables messages_;
    TerminalTable table_;
    ScreenSet screens_;
    SearchSystems search_;
    TerminalServer server_;
    StandbyTimer standby_;
    // Consultas.db while the servers are on and [Registro] Ativo is not 0.
    querylog::QueryLog queryLog_;
    querylog::ChainForwarder chain_;
    bool serversOn_ = false;
    bool switchedOn_ = false;
    bool configLanguagePending_ = true;
    int failedPort_ = 0;
    // The last ports from the settings that were ports (none before the first), and why
    // the last load's were not.
    std::optional<int> goodPort_;
    std::optional<int> goodSearchPort_;
    std::vector<std::string> portProblems_;
    QString failedReason_;
    QAbstractSocket::SocketError failedError_ = QAbstractSocket::UnknownSocketError;
};
