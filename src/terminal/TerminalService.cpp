/*
 * Drives one program folder's terminal service from settings to listeners. LoadSettings fills
 * settings_, which the terminal server and its helpers read by reference, so a reload reaches them
 * without being passed on. Start, Refresh and the connect command then load screens, reset slots
 * and open or close the listeners. Each answered code comes back through the dispatcher's observer
 * into the live view, the query log and the answered signal. serversOn_ records that the terminal
 * listener opened, switchedOn_ what the last command asked for, and the two can differ.
 */
#include "terminal/TerminalService.h"

#include "terminal/PortCheck.h"

#include "language/LanguageFiles.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "screens/DefaultScreens.h"
#include "search/WeighedCode.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsKeys.h"

#include <QDateTime>
#include <QSysInfo>
#include <tuple>

namespace {

// A problem of a file names the file by its local path (UTF-8): as Windows-1252 text for
// the connection log.
std::string FromLocal(const std::string& text) {
    // Example: an é in a path is the two UTF-8 bytes C3 A9 and comes out as the single
    // Windows-1252 byte E9. The text is read as a C string, so it ends at the first zero byte.
    return win1252::fromUnicode(QString::fromLocal8Bit(text.c_str()));
}

} // namespace

namespace {

// The outcome as the query log stores it.
const char* OutcomeText(search::Outcome outcome) {
    // There is no default case, so a compiler that checks switches can warn when an Outcome is
    // added; until it gets a case, such a value is stored as NotConfigured.
    switch (outcome) {
    case search::Outcome::Found:
        return querylog::Found;
    case search::Outcome::NotFound:
        return querylog::NotFound;
    case search::Outcome::Failed:
        return querylog::Failed;
    case search::Outcome::Offline:
        return querylog::Offline;
    case search::Outcome::NotConfigured:
        break;
    }
    return querylog::NotConfigured;
}

} // namespace

TerminalService::TerminalService(std::string folder, QObject* parent)
    : TerminalService(std::move(folder), StandbyTimer::Clock(), parent) {}

// The initialisers hand out references between members, so the declaration order in the header
// matters: settings_, table_, messages_ and screens_ come before the search systems, the server
// and the standby timer that use them.
TerminalService::TerminalService(std::string folder, StandbyTimer::Clock clock, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), search_(settings_),
      server_(table_, settings_, messages_, screens_, search_),
      standby_(table_, settings_, screens_, server_, std::move(clock)) {
    connect(&server_, &TerminalServer::statusText, this, &TerminalService::statusText);
    connect(&server_, &TerminalServer::searchOffline, this, &TerminalService::searchOffline);
    connect(&search_.relay(), &SearchRelay::replied, this,
            [this](int slot, const search::Answer& answer) {
                server_.dispatcher().RelayReplied(slot, answer);
            });
    connect(&search_.relay(), &SearchRelay::refused, this, [this](const std::string& address) {
        server_.LogRefused(address, messages_.MessageBoxCaption[message::SocketError] + ": " +
                                        address + " (" + settings::keys::Permitidos.section + " " +
                                        settings::keys::Permitidos.name + ")");
    });
    connect(&server_, &TerminalServer::terminalAccepted, this, [this] {
        standby_.StartIfIdle();
        emit terminalAccepted();
    });
    search_.database().setLog([this](const std::string& line) { server_.AppendLog(line); });
    // The table's lines name its path as the file system does (UTF-8); the log is
    // Windows-1252 like every other text of the program.
    search_.table().setLog([this](const std::string& line) { server_.AppendLog(FromLocal(line)); });
    // Runs for each answered code. One time stamp is taken for both records, so the live view and
    // the query log agree on the moment, and both are updated before answered() goes out to its
    // listeners.
    server_.dispatcher().setObserver([this](const AnsweredCode& a) {
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        server_.liveView().Answered(a.slot, a.code, a.milliseconds(), now);
        queryLog_.Add({now, a.slot, a.address, a.code, settings::TipoOf(a.system),
                       OutcomeText(a.outcome), a.milliseconds()},
                      {a.grams, a.promotion});
        emit answered(a);
    });
    // Last, once the log callbacks are in place. The languageChanged() it may emit reaches no
    // window, since nobody outside can have connected yet; they read languageCode() instead.
    LoadSettings();
}

// queryLog_ and chain_ are declared after server_ and are therefore destroyed before it. Closing
// the server here, while every member still exists, ends its connections before the observer's
// targets go.
TerminalService::~TerminalService() {
    standby_.Stop();
    server_.close();
}

// The code is stored before the signal, so a listener that asks for languageCode() gets the new
// one. Setting the same code again emits nothing.
void TerminalService::SetLanguage(int code) {
    const bool changed = settings_.Linguagem != code;
    settings_.Linguagem = code;
    if (changed) {
        emit languageChanged(code);
    }
}

void TerminalService::UseLanguage(int code) {
    SetLanguage(code);
    language::CreateLanguageFolder(folder_);
    const std::string problem = language::LoadLanguage(folder_, code, messages_);
    if (!problem.empty()) {
        server_.AppendLog(FromLocal(problem) + " (language file not read: the messages are kept)");
    }
}

void TerminalService::SwitchLanguage(int code) {
    if (code == settings_.Linguagem) {
        return;
    }
    try {
        // Must run before ChooseLanguage: settings_ still holds the old language here, and the new
        // one is passed beside it.
        screens::SwitchAnswerScreens(folder_, settings_, code);
    } catch (const std::exception&) {
        // A screen file that cannot be written keeps its language; the switch goes on.
    }
    // Set ahead of ChooseLanguage, whose languageChanged() may already lead a listener to ask for
    // the flag.
    configLanguagePending_ = true;
    ChooseLanguage(code);
    // The new texts of the windows and of the terminals need a restart.
    server_.ClearLog();
    // messages_ was reloaded by ChooseLanguage, so the notice is taken from the tables now in
    // force.
    server_.AppendLog(messages_.MessageBoxText[message::RestartNeeded]);
}

void TerminalService::ChooseLanguage(int code) {
    // The stored value has to follow the choice, because the next LoadSettings replaces settings_
    // as a whole and would bring the old code back.
    WriteProfileString(folder_ + settings::FileName, settings::keys::Linguagem.section,
                       settings::keys::Linguagem.name, std::to_string(code));
    UseLanguage(code);
}

bool TerminalService::Start() {
    SetSwitchedOn(false);
    try {
        screens_.Empty();
        LoadSettings();
        ResetSlots(true);
        LoadScreens();
    } catch (...) {
        emit statusText(win1252::toUnicode(messages_.ObjectText[message::ServersClosed]));
        throw;
    }
    bool on = true;
    // Only the product table needs a file to exist beforehand; any other search system goes
    // straight to opening the listeners. With the file missing, on stays true, so the caller gets
    // true although no listener was opened.
    if (settings_.system() != settings::SearchSystem::Table ||
        platform::FileExists(win1252::toLocalPath(settings_.Tabela))) {
        on = OpenServers();
        // The servers count as on only when the terminal listener opened.
        SetSwitchedOn(serversOn_);
    } else {
        server_.AppendLog(messages_.ObjectText[message::ConfigureSystem]);
    }
    // After the switch-on, which empties the connection log.
    ReportFileProblems();
    if (!on) {
        emit statusText(win1252::toUnicode(messages_.ObjectText[message::ServersClosed]));
    }
    return on;
}

void TerminalService::SetSwitchedOn(bool on) {
    switchedOn_ = on;
    emit serversSwitched(on);
}

void TerminalService::LoadScreens() {
    try {
        screens_.LoadScreenSet(folder_, settings_);
    } catch (...) {
        // The exception skips the ReportFileProblems call at the end of Start and Refresh, so the
        // problems are logged here before it passes on.
        ReportFileProblems();
        throw;
    }
}

void TerminalService::ReportFileProblems() {
    for (const std::string& problem : portProblems_) {
        server_.AppendLog(problem);
    }
    if (!settingsProblem_.empty()) {
        server_.AppendLog(FromLocal(settingsProblem_) +
                          " (settings not read: every key takes its default)");
    }
    for (const std::string& problem : screens_.problems()) {
        server_.AppendLog(FromLocal(problem) +
                          " (screen file not read: its values take their defaults)");
    }
    for (const std::string& problem : screens_.scheduleProblems()) {
        server_.AppendLog(problem + " (schedule not understood: the screen is not shown)");
    }
    if (settings_.system() == settings::SearchSystem::Table) {
        search_.table().Check(win1252::toLocalPath(settings_.Tabela));
    }
    std::string weighedProblem;
    // Called just for the problem text; the codes it reads are not kept.
    search::ReadWeighedCodes(settings_.BalancaAtivo, settings_.BalancaPrefixos,
                             settings_.BalancaLayout, &weighedProblem);
    if (!weighedProblem.empty()) {
        server_.AppendLog("Balanca: " + weighedProblem +
                          ": weighed labels are looked up as plain codes");
    }
}

// A plain code goes straight to the search. For a weighed label the item codes are tried in order
// until one gives anything but NotFound, so a Failed or Offline answer also ends the search.
// Example: with two item codes, NotFound for the first and Found for the second, the second answer
// is combined with the label; if both are NotFound, the last NotFound is used.
std::optional<search::Answer> TerminalService::Lookup(const std::string& code) {
    const std::optional<search::WeighedLabel> label = search::WeighedLabelOf(settings_, code);
    if (!label) {
        return search_.Lookup(code);
    }
    std::optional<search::Answer> item;
    for (const std::string& itemCode : search::ItemCodes(label->item)) {
        item = search_.Lookup(itemCode);
        if (!item || item->outcome != search::Outcome::NotFound) {
            break;
        }
    }
    if (!item) {
        return std::nullopt;
    }
    search::WeighedTexts texts{settings_.Moeda, messages_.MessageBoxText[message::WeighedItem]};
    // A message table without this text falls back to the built-in one of the same language.
    if (texts.weighedItem.empty()) {
        texts.weighedItem = language::BuiltInMessageTables(settings_.Linguagem)
                                .MessageBoxText[message::WeighedItem];
    }
    return search::WeighedAnswer(*label, *item, QDate::currentDate(), texts);
}

// The standby timer works on the screen set, so it stops before the set is freed.
void TerminalService::Stop() {
    standby_.Stop();
    screens_.FreeScreenSet();
    SwitchServersOff();
}

void TerminalService::LoadSettings() {
    // Remembered before the assignment overwrites it, to tell whether the file brought another
    // language. Only the signal follows; the message tables are loaded by UseLanguage.
    const int language = settings_.Linguagem;
    settings_ = settings::LoadSettings(folder_, &settingsProblem_);
    // A setting that is no port keeps the last good one, and the log says so.
    portProblems_.clear();
    for (auto [key, port, good] :
         {std::tuple{"Porta", &settings_.Porta, &goodPort_},
          std::tuple{"Porta de pesquisa", &settings_.PortaPesquisa, &goodSearchPort_}}) {
        // Example: after a load with Porta 7000, a file with 99999 puts 7000 back into settings_,
        // leaves goodPort_ at 7000 and adds a line to portProblems_. The search port is checked
        // the same way with its own last good value.
        const terminal::PortCheck checked = terminal::CheckPort(key, *port, *good);
        *port = checked.port;
        if (checked.problem.empty()) {
            *good = checked.port;
        } else {
            portProblems_.push_back(checked.problem);
        }
    }
    server_.setPort(settings_.Porta);
    if (settings_.Linguagem != language) {
        emit languageChanged(settings_.Linguagem);
    }
}

// clearAddresses is true at the start, when no terminal is known, and false on a refresh, where
// connected terminals must keep their address and number. The display and code entry state is
// reset in both cases, for free slots too.
void TerminalService::ResetSlots(bool clearAddresses) {
    if (clearAddresses) {
        server_.liveView().Reset();
    }
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        if (clearAddresses) {
            table_.Terminals[slot].Address.clear();
            table_.Terminals[slot].Number = NoSlot;
        }
        table_.DisplayTimer[slot] = 1;
        table_.StandbyScreen[slot] = 2;
        table_.EntryState[slot] = 0;
        table_.EntryActive[slot] = false;
        server_.TerminalKey(slot, 0);
    }
}

// Settings come first because the screen set is loaded from them. If LoadScreens throws, the new
// settings are already in settings_, but slots and running servers stay as they were and
// refreshed() is not emitted.
void TerminalService::Refresh() {
    LoadSettings();
    LoadScreens();
    ResetSlots(false);
    server_.RefreshConnectionLog();
    ApplyToRunningServers();
    ReportFileProblems();
    emit refreshed();
}

void TerminalService::RefreshCommand() {
    try {
        Refresh();
    } catch (const std::exception& error) {
        emit failed(QString::fromLocal8Bit(error.what()));
    }
}

void TerminalService::ApplyToRunningServers() {
    if (!serversOn_) {
        return;
    }
    if (!settings_.RegistroAtivo) {
        queryLog_.Close();
    } else if (!queryLog_.isOpen()) {
        // Must come before ApplyChainLog, which stops the sender when it finds the query log
        // closed.
        OpenQueryLog();
    } else {
        queryLog_.setDays(settings_.RegistroDias);
    }
    ApplyChainLog();
    SearchRelay& relay = search_.relay();
    relay.setAllowed(settings_.Permitidos);
    if (settings_.system() != settings::SearchSystem::Relay) {
        relay.close();
    } else if (!relay.isListening()) {
        // A relay that is already listening does not get here and keeps its port. A failed open is
        // only logged: the terminal listener stays on and failedPort() is unchanged.
        relay.setPort(settings_.PortaPesquisa);
        if (!relay.open()) {
            server_.AppendLog("Sistema_Pesquisa: cannot listen on port " +
                              std::to_string(settings_.PortaPesquisa) + ": " +
                              relay.errorString().toStdString());
        }
    }
}

void TerminalService::ApplyChainLog() {
    const std::string& driver = settings_.RegistroDriver;
    if (driver != "QPSQL") {
        // Told at each start and reload, as the other problems of the settings are.
        if (driver != settings::keys::RegistroDriver.fallback && queryLog_.isOpen()) {
            server_.AppendLog("Registro de consultas: Driver=" + driver +
                              " cannot hold the chain's log (QPSQL or QSQLITE): the rows stay "
                              "in " +
                              querylog::FileName);
        }
        chain_.Stop();
        return;
    }
    if (!queryLog_.isOpen()) {
        chain_.Stop();
        return;
    }
    querylog::ChainTarget target{settings_.RegistroServidor, settings_.RegistroPorta,
                                 settings_.RegistroBase,     settings_.RegistroUsuario,
                                 settings_.RegistroSenha,    settings_.RegistroLoja};
    // Filled in before the comparison below, so that an unset shop is compared by the name the
    // sender really runs under.
    if (target.shop.empty()) {
        target.shop = win1252::fromUnicode(QSysInfo::machineHostName());
    }
    if (!chain_.isRunning() || !(chain_.target() == target)) {
        chain_.Start(folder_, target, [this](const std::string& line) { server_.AppendLog(line); });
    }
}

void TerminalService::OpenQueryLog() {
    queryLog_.Open(folder_ + querylog::FileName, settings_.RegistroDias,
                   [this](const std::string& line) { server_.AppendLog(line); });
}

bool TerminalService::SwitchServersOn() {
    const bool on = OpenServers();
    // Switched on even after a failure, unlike Start, which follows serversOn_; the next connect
    // command then switches off.
    SetSwitchedOn(true);
    return on;
}

void TerminalService::ConnectCommand() {
    if (switchedOn_) {
        SwitchServersOff();
        return;
    }
    if (!SwitchServersOn()) {
        emit serversFailed(failedPort_);
    }
}

// False has two meanings, told apart by serversOn_. If the terminal port is taken, nothing else is
// opened and serversOn_ is false. If only the relay's port is taken, terminals are served and
// serversOn_ is true. Example: Porta 7000 opens and PortaPesquisa 7001 does not, so the result is
// false with failedPort_ 7001.
bool TerminalService::OpenServers() {
    server_.ClearLog();
    failedPort_ = settings_.Porta;
    if (!server_.open()) {
        failedReason_ = server_.errorString();
        failedError_ = server_.error();
        serversOn_ = false;
        return false;
    }
    serversOn_ = true;
    if (settings_.RegistroAtivo && !queryLog_.isOpen()) {
        OpenQueryLog();
    }
    ApplyChainLog();
    emit statusText(QString());
    // The relay listens only while the external search is the chosen system; a port it
    // cannot take is reported, and every code then finds the external search off line.
    if (settings_.system() == settings::SearchSystem::Relay) {
        SearchRelay& relay = search_.relay();
        relay.setPort(settings_.PortaPesquisa);
        relay.setAllowed(settings_.Permitidos);
        if (!relay.open()) {
            failedPort_ = settings_.PortaPesquisa;
            failedReason_ = relay.errorString();
            failedError_ = relay.error();
            return false;
        }
    }
    return true;
}

// Sources close before sinks: relay and terminals first, then the sender, then the query log that
// the answers were written to. The connection log is cleared last, which also removes lines added
// while closing.
void TerminalService::SwitchServersOff() {
    search_.relay().close();
    server_.close();
    chain_.Stop();
    queryLog_.Close();
    serversOn_ = false;
    SetSwitchedOn(false);
    emit statusText(win1252::toUnicode(messages_.ObjectText[message::ServersClosed]));
    server_.ClearLog();
}
