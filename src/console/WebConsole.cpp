/*
 * Answers the console's HTTP requests: handle() counts and admits each one, route() picks a reply
 * by path, and the reply builders read the service's state at that moment. Apply() alone opens the
 * listener; it runs at construction, when the service is refreshed and after new listener limits.
 * Costly results are kept between requests: the status line for some seconds, a PNG per slot until
 * its change count moves, and the last report for a short while. These members have no lock, so
 * requests and service signals must arrive on one thread.
 */
#include "console/WebConsole.h"

#include "console/BoundedListener.h"
#include "console/ConsoleAccess.h"
#include "platform/ServerSocket.h"
#include "platform/Win1252.h"
#include "querylog/QueryLog.h"
#include "querylog/QueryReport.h"
#include "terminal/LiveView.h"
#include "terminal/TerminalService.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using Reply = ConsoleHttpServer::Reply;
using Status = QHttpServerResponder::StatusCode;

// days and readAt decide whether the kept reading still serves: readReport() compares both before
// it reads the log again. The type is completed here so that the header needs none of the query
// log's types.
struct WebConsole::Report {
    int days = 0;
    std::int64_t readAt = 0;
    querylog::ReportData tables;
    std::string error; // why the log could not be read; empty when it was
};

namespace {

Reply text(Status status, const char* body) {
    return {status, "text/plain; charset=utf-8", body, {}};
}

// A file of the page, from the program's resources.
Reply resource(const char* name, const char* type) {
    // The name goes into the resource path as it is, so callers must pass a fixed name or one
    // already compared whole.
    QFile file(QStringLiteral(":/console/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return text(Status::NotFound, "Not found\n");
    }
    // no-cache lets a browser keep the file but makes it ask again before each use, so a new
    // program is not shown with an old page.
    return {Status::Ok, type, file.readAll(), {{"Cache-Control", "no-cache"}}};
}

// For data that changes from one request to the next, hence no-store: a kept copy would show an
// old state as the present one.
Reply json(const QJsonObject& object) {
    return {Status::Ok,
            "application/json",
            QJsonDocument(object).toJson(QJsonDocument::Compact),
            {{"Cache-Control", "no-store"}}};
}

QString fromWin1252(const std::string& bytes) {
    return win1252::toUnicode(bytes);
}

// The days a report asks for: a whole number from 1 to the most allowed, else 7.
int daysOf(const QUrlQuery& query) {
    // toInt() clears ok for a missing, non-numeric or overflowing value, so days=abc, days=0 and
    // days=367 all give 7, not an error or the nearest bound.
    bool ok = false;
    const int days = query.queryItemValue(QStringLiteral("days")).toInt(&ok);
    return ok && days >= 1 && days <= WebConsole::MaxReportDays ? days : 7;
}

// Local time of this machine without a zone, for reading only: an hour repeated when the clocks go
// back gives the same text twice.
QString timeText(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

WebConsole::WebConsole(TerminalService& service, StatusText status, QObject* parent)
    : QObject(parent), service_(service), status_(std::move(status)) {
    // With this as the context object, the connection ends when the console is destroyed and the
    // lambda cannot run on a dead object.
    connect(&service_, &TerminalService::answered, this, [this](const AnsweredCode& a) {
        metrics_.Answered(a.system, a.outcome, a.microseconds);
    });
    // A reload takes the section again; so does a switch of the servers (the status).
    connect(&service_, &TerminalService::refreshed, this, &WebConsole::Apply);
    // -1 marks the kept status line as stale, so the next request works it out again; the listener
    // is left as it is.
    connect(&service_, &TerminalService::serversSwitched, this, [this] { statusAt_ = -1; });
    Apply();
}

// Defined where Report is complete, because unique_ptr needs the full type to delete it.
WebConsole::~WebConsole() = default;

// This is wall-clock time and can be set back, so code that keeps one of these times must also
// handle a later call giving a smaller value.
std::int64_t WebConsole::now() const {
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

bool WebConsole::isListening() const {
    return listener_ != nullptr && listener_->isListening();
}

quint16 WebConsole::listeningPort() const {
    return isListening() ? listener_->serverPort() : 0;
}

// The limits reach a listener only when it is made, and Apply() keeps an open one whose port is
// unchanged, so it has to be closed first.
void WebConsole::setListenerLimits(const BoundedListener::Limits& limits) {
    limits_ = limits;
    close();
    Apply();
}

// http_ owns the listener and deletes it too; the raw pointer is cleared with it because
// isListening() tests it for null.
void WebConsole::close() {
    http_.reset();
    listener_ = nullptr;
}

// The allowed addresses and the token are taken before any return, so a refresh changes access on
// an open listener too, without closing it.
void WebConsole::Apply() {
    const Settings& s = service_.settings();
    allowed_ = console::ParseAllowed(s.ConsolePermitidos);
    token_ = s.ConsoleToken;
    statusAt_ = -1;
    if (!s.ConsoleAtivo) {
        // Logged only when an open console is turned off; further refreshes with it off add no
        // line.
        if (isListening()) {
            service_.AppendLog("Console: off");
        }
        close();
        return;
    }
    // The port alone is not enough: port_ keeps its value after a failed listen, and testing
    // isListening() too makes the next refresh try that port again.
    if (isListening() && s.ConsolePorta == port_) {
        return;
    }
    close();
    port_ = s.ConsolePorta;
    // 0 is no port either: a console on a port the system picks could not be found.
    if (!ServerSocket::IsTcpPort(port_)) {
        service_.AppendLog("Console: Porta=" + std::to_string(port_) +
                           " is not a port (1 to 65535)");
        return;
    }
    // The server comes first because the listener is made with it as parent, and bind() comes last
    // so that only a listener that has opened is handed over.
    http_ = std::make_unique<ConsoleHttpServer>(
        [this](const QHttpServerRequest& request) { return handle(request); });
    listener_ = new BoundedListener(limits_, http_.get());
    // Any means all interfaces of the machine; who gets an answer is decided per request in
    // handle(). The cast cuts nothing, since the port was checked above.
    if (!listener_->listen(QHostAddress::Any, static_cast<quint16>(port_))) {
        // The error text is read before close(), which deletes the listener holding it.
        service_.AppendLog("Console: cannot listen on port " + std::to_string(port_) + ": " +
                           win1252::fromUnicode(listener_->errorString()));
        close();
        return;
    }
    http_->bind(listener_);
    service_.AppendLog("Console: listening on port " + std::to_string(listener_->serverPort()));
}

// The order of the checks matters. The rate comes first, so requests without access use it up too;
// the method comes last, so a caller without access gets 403 whatever the method. refused_ counts
// the 503 and 403 given here, not the 405.
Reply WebConsole::handle(const QHttpServerRequest& request) {
    const std::int64_t second = now() / 1000;
    // A fixed window per clock second, not a sliding one: 200 requests at 10.999 s and 200 more at
    // 11.000 s all pass. Testing for a different second, not a later one, also opens a new window
    // when the clock is set back.
    if (second != second_) {
        second_ = second;
        requests_ = 0;
    }
    // Counted before the comparison, so requests 1 to 200 of a second pass and the 201st is the
    // first to get 503.
    if (++requests_ > MaxRequestsPerSecond) {
        ++refused_;
        Reply busy = text(Status::ServiceUnavailable, "Busy: try again in a second\n");
        busy.headers.push_back({"Retry-After", "1"});
        return busy;
    }
    // An allowed address is served without the token only under a name of this machine,
    // so that a page of another site cannot read the console through a browser here.
    if (!console::IsAllowed(request.remoteAddress(), allowed_) ||
        !console::NamesThisMachine(request.value("host"), hostName_)) {
        // Either failed test leads here, so an allowed address that asks under a foreign host name
        // needs the token like any other.
        const std::string token =
            console::PresentedToken(request.value("authorization"),
                                    request.query().queryItemValue(QStringLiteral("token")));
        if (!console::TokensEqual(token_, token)) {
            ++refused_;
            return text(Status::Forbidden, "Forbidden\n");
        }
    }
    // HEAD is refused as well. HTTP requires a 405 to name the accepted methods in Allow.
    if (request.method() != QHttpServerRequest::Method::Get) {
        Reply refused = text(Status::MethodNotAllowed, "Only GET: the console changes nothing\n");
        refused.headers.push_back({"Allow", "GET"});
        return refused;
    }
    return route(request);
}

// Call it only through handle(), which has already decided access. Paths are compared whole and
// with case, so /report/ or /Report is a 404.
Reply WebConsole::route(const QHttpServerRequest& request) {
    const QString path = request.url().path();
    const QUrlQuery query = request.query();
    if (path == QLatin1String("/")) {
        return resource("index.html", "text/html; charset=utf-8");
    }
    if (path == QLatin1String("/report")) {
        return resource("report.html", "text/html; charset=utf-8");
    }
    if (path == QLatin1String("/console.js") || path == QLatin1String("/report.js")) {
        // mid(1) drops the slash: /console.js becomes console.js. The temporary bytes live until
        // the call has returned, so the pointer holds throughout resource().
        return resource(path.mid(1).toLatin1().constData(), "text/javascript; charset=utf-8");
    }
    if (path == QLatin1String("/console.css")) {
        return resource("console.css", "text/css; charset=utf-8");
    }
    if (path == QLatin1String("/api/status")) {
        return statusJson();
    }
    if (path.startsWith(QLatin1String("/screen/")) && path.endsWith(QLatin1String(".png"))) {
        bool ok = false;
        // The prefix takes 8 characters and the suffix 4, so a length of 14 leaves exactly two for
        // the slot: /screen/07.png is slot 7, while /screen/7.png and /screen/007.png are 404. The
        // range test then stops -1 and numbers from MaxTerminals up.
        const int slot = path.mid(8, path.size() - 12).toInt(&ok);
        if (ok && path.size() == 14 && slot >= 0 && slot < MaxTerminals) {
            return screenPng(slot);
        }
        return text(Status::NotFound, "No such slot\n");
    }
    if (path == QLatin1String("/api/report")) {
        return reportJson(daysOf(query));
    }
    if (path == QLatin1String("/report.csv")) {
        return reportCsv(daysOf(query), query.queryItemValue(QStringLiteral("table")));
    }
    if (path == QLatin1String("/metrics")) {
        return metricsText();
    }
    return text(Status::NotFound, "Not found\n");
}

// A line made at 10000 ms is kept up to 14999 and made again at 15000. The last test covers a
// clock set back: without it, one put back an hour would hold the old line for more than that
// hour.
const QString& WebConsole::statusLine() {
    const std::int64_t t = now();
    if (statusAt_ < 0 || t - statusAt_ >= StatusRefreshMs || t < statusAt_) {
        // Calling an empty std::function throws, so a console without a status callback shows an
        // empty line.
        statusLine_ = status_ ? status_() : QString();
        statusAt_ = t;
    }
    return statusLine_;
}

Reply WebConsole::statusJson() {
    const LiveView& view = service_.liveView();
    QJsonArray terminals;
    for (int slot = 0; slot < MaxTerminals; ++slot) {
        const live::SlotView& s = view.slot(slot);
        // Slots without an address are left out, so a reader must go by the slot field and not by
        // the position in the array.
        if (s.address.empty()) {
            continue;
        }
        // answeredAt stays empty while there is no code, so that a time without an answer is not
        // shown as a date.
        terminals.append(QJsonObject{
            {QStringLiteral("slot"), slot},
            {QStringLiteral("address"), QString::fromStdString(s.address)},
            {QStringLiteral("connected"), s.connected},
            {QStringLiteral("code"), fromWin1252(s.code)},
            {QStringLiteral("answerMs"), static_cast<qint64>(s.answerMs)},
            {QStringLiteral("answeredAt"), s.code.empty() ? QString() : timeText(s.answeredAt)},
            {QStringLiteral("changes"), static_cast<qint64>(s.changes)},
        });
    }
    QJsonArray log;
    // The log lines are Windows-1252 bytes and JSON takes Unicode, so each one is converted.
    for (const std::string& line : service_.connectionLog()) {
        log.append(fromWin1252(line));
    }
    return json(QJsonObject{
        {QStringLiteral("generation"), static_cast<qint64>(view.generation())},
        {QStringLiteral("status"), statusLine()},
        {QStringLiteral("listening"), service_.server().isListening()},
        {QStringLiteral("terminals"), terminals},
        {QStringLiteral("log"), log},
    });
}

Reply WebConsole::screenPng(int slot) {
    const live::SlotView& s = service_.liveView().slot(slot);
    if (s.address.empty()) {
        return text(Status::NotFound, "No terminal on this slot\n");
    }
    // route() has bounded the slot by MaxTerminals, which must not exceed the 32 places of pngs_.
    // The empty test below serves the first request, when both change counts may still be 0.
    Png& png = pngs_[static_cast<std::size_t>(slot)];
    // Encoded once per change of the slot, however many readers ask.
    if (png.bytes.isEmpty() || png.changes != s.changes) {
        // QBuffer writes over the old bytes without cutting them, so a shorter picture would
        // otherwise keep the tail of the previous one.
        png.bytes.clear();
        QBuffer buffer(&png.bytes);
        buffer.open(QIODevice::WriteOnly);
        live::Picture(s).convertToFormat(QImage::Format_Mono).save(&buffer, "PNG");
        png.changes = s.changes;
    }
    // The page asks with ?v=CHANGES, so a kept copy is never a stale one.
    return {Status::Ok, "image/png", png.bytes, {{"Cache-Control", "max-age=60"}}};
}

// True means that report_ is for these days, not that the log was readable: a failed reading is
// kept too, with its error. With 7 days read at 10000 ms, asking for 7 at 11500 gets that reading,
// 30 at 11500 gets false, and 30 at 12000 reads the log. A clock set back before readAt also
// causes a new reading.
bool WebConsole::readReport(int days) {
    const std::int64_t t = now();
    if (report_ && report_->days == days && t - report_->readAt < ReportReadMs &&
        t >= report_->readAt) {
        return true;
    }
    if (report_ && t - report_->readAt < ReportReadMs && t >= report_->readAt) {
        return false; // another reading was just made: this one waits its turn
    }
    auto report = std::make_unique<Report>();
    report->days = days;
    report->readAt = t;
    // A failure leaves empty tables in place, so callers can walk the rows without a special case
    // and look at error on its own.
    report->tables = querylog::ReadReport(service_.queryLogPath(), days, t, report->error)
                         .value_or(querylog::ReportData{});
    report_ = std::move(report);
    return true;
}

// A log that could not be read still gives 200, with empty lists and the error text; reportCsv()
// gives 500 instead, as its tables have no place for an error.
Reply WebConsole::reportJson(int days) {
    if (!readReport(days)) {
        Reply busy = text(Status::ServiceUnavailable, "Busy: try again in a second\n");
        // ReportReadMs in seconds: by then the reading in the way has run out. Change the two
        // together.
        busy.headers.push_back({"Retry-After", "2"});
        return busy;
    }
    const querylog::ReportData& t = report_->tables;
    const auto counts = [](const std::vector<querylog::ReportData::CodeCount>& rows) {
        QJsonArray out;
        for (const auto& c : rows) {
            out.append(QJsonObject{{QStringLiteral("code"), QString::fromStdString(c.code)},
                                   {QStringLiteral("times"), static_cast<qint64>(c.count)},
                                   {QStringLiteral("last"), timeText(c.last)}});
        }
        return out;
    };
    QJsonArray hours;
    for (const auto& h : t.perHour) {
        hours.append(QJsonObject{{QStringLiteral("start"), static_cast<qint64>(h.start)},
                                 {QStringLiteral("answers"), static_cast<qint64>(h.answers)},
                                 {QStringLiteral("notFound"), static_cast<qint64>(h.notFound)}});
    }
    // The period ends at the reading, not at this request, and goes back in steps of 24 hours, not
    // calendar days: 7 days are 604800000 ms. The product needs 64 bits, as it passes the range of
    // int from 25 days on.
    return json(QJsonObject{
        {QStringLiteral("days"), days},
        {QStringLiteral("since"), static_cast<qint64>(report_->readAt - qint64(days) * 86400000)},
        {QStringLiteral("until"), static_cast<qint64>(report_->readAt)},
        {QStringLiteral("error"), QString::fromStdString(report_->error)},
        {QStringLiteral("notFound"), counts(t.notFound)},
        {QStringLiteral("mostAsked"), counts(t.mostAsked)},
        {QStringLiteral("hours"), hours},
    });
}

Reply WebConsole::reportCsv(int days, const QString& table) {
    // Checked before the reading, so a wrong name costs none; it also limits what the request can
    // put into the file name below to three fixed words.
    if (table != QLatin1String("notfound") && table != QLatin1String("top") &&
        table != QLatin1String("hours")) {
        return text(Status::NotFound, "table is notfound, top or hours\n");
    }
    if (!readReport(days)) {
        Reply busy = text(Status::ServiceUnavailable, "Busy: try again in a second\n");
        busy.headers.push_back({"Retry-After", "2"});
        return busy;
    }
    const querylog::ReportData& t = report_->tables;
    if (!report_->error.empty()) {
        return text(Status::InternalServerError, "The query log cannot be read\n");
    }
    // UTF-8, RFC 4180, as plinvard --report --csv writes its tables.
    std::vector<std::vector<std::string>> rows;
    if (table == QLatin1String("hours")) {
        rows.push_back({"hora", "respostas", "nao_encontrados"});
        for (const auto& h : t.perHour) {
            rows.push_back({timeText(h.start).toStdString(), std::to_string(h.answers),
                            std::to_string(h.notFound)});
        }
    } else {
        rows.push_back({"codigo", "vezes", "ultima"});
        // After the check at the top, whatever is not top is notfound. Both arms are lvalues of
        // one type, so the loop walks the kept report without copying it.
        for (const auto& c : table == QLatin1String("top") ? t.mostAsked : t.notFound) {
            rows.push_back({c.code, std::to_string(c.count), timeText(c.last).toStdString()});
        }
    }
    const std::string csv = querylog::CsvTable(rows);
    // For example, top over 30 days is consultas-top-30d.csv.
    const QByteArray name =
        "consultas-" + table.toLatin1() + "-" + QByteArray::number(days) + "d.csv";
    return {Status::Ok,
            "text/csv; charset=utf-8",
            QByteArray::fromStdString(csv),
            {{"Content-Disposition", "attachment; filename=\"" + name + "\""},
             {"Cache-Control", "no-store"}}};
}

// The gauges are read afresh for each request, while metrics_ is fed by the answered signal from
// construction on, so answers given while the listener is closed count too.
Reply WebConsole::metricsText() {
    ConsoleMetrics::Gauges g;
    g.listening = service_.server().isListening();
    g.terminalsConnected = static_cast<int>(service_.server().ConnectedSlots().size());
    g.tableIndexLines = static_cast<std::int64_t>(service_.tableIndexLines());
    g.tableIndexBuilding = service_.tableIndexBuilding();
    g.queryLogOpen = service_.queryLogOpen();
    g.queryLogPending = static_cast<std::int64_t>(service_.queryLogPending());
    g.consoleRefused =
        static_cast<std::int64_t>(refused_ + (listener_ ? listener_->closedForBounds() : 0));
    return {Status::Ok,
            "text/plain; version=0.0.4; charset=utf-8",
            QByteArray::fromStdString(metrics_.Text(g)),
            {{"Cache-Control", "no-store"}}};
}
