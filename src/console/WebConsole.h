#pragma once

#include "console/BoundedListener.h"
#include "console/ConsoleHttpServer.h"
#include "console/ConsoleMetrics.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHostInfo>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QHttpServerRequest;
class TerminalService;

// The read-only web console of a service, on [Console] Porta while [Console] Ativo is not 0:
// a page with every terminal's live screen, the connection log and the status line; the
// query log's report with its CSV; /metrics for a monitoring system. No request changes a
// setting or a file: only GET is answered, and nothing is written.
//
// Access: an address of [Console] Permitidos is served; any other only with [Console] Token
// ("Authorization: Bearer TOKEN", or token= in the query), compared in constant time and
// never logged; else 403. Bounds: BoundedListener's per connection; MaxRequestsPerSecond
// requests in a second of the clock in all (past it 503); a report read at most once every
// ReportReadMs (a reader asking in between gets the last one) over at most MaxReportDays.
class WebConsole : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxRequestsPerSecond = 200;
    static constexpr int ReportReadMs = 2000;
    static constexpr int MaxReportDays = 366;
    // The status line is worked out again after this long at most.
    static constexpr int StatusRefreshMs = 5000;

    // The service's status line ("Listening on port 1001, 32 terminals, table ...").
    using StatusText = std::function<QString()>;
    // Milliseconds since the epoch; tests give their own.
    using Clock = std::function<std::int64_t()>;

    WebConsole(TerminalService& service, StatusText status, QObject* parent = nullptr);
    ~WebConsole() override;

    // Takes [Console] from the service's settings: opens, moves or closes the listener.
    // A port that cannot be listened on is told in the connection log.
    void Apply();

    bool isListening() const;
    quint16 listeningPort() const;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Tests: smaller bounds per connection; the listener opens again with them.
    void setListenerLimits(const BoundedListener::Limits& limits);
    const ConsoleMetrics& metrics() const { return metrics_; }

private:
    ConsoleHttpServer::Reply handle(const QHttpServerRequest& request);
    ConsoleHttpServer::Reply route(const QHttpServerRequest& request);
    ConsoleHttpServer::Reply statusJson();
    ConsoleHttpServer::Reply screenPng(int slot);
    ConsoleHttpServer::Reply reportJson(int days);
    ConsoleHttpServer::Reply reportCsv(int days, const QString& table);
    ConsoleHttpServer::Reply metricsText();
    const QString& statusLine();
    bool readReport(int days);
    std::int64_t now() const;
    void close();

    TerminalService& service_;
    StatusText status_;
    Clock clock_;
    ConsoleMetrics metrics_;
    std::unique_ptr<ConsoleHttpServer> http_;
    BoundedListener* listener_ = nullptr; // owned by http_
    int port_ = 0;
    BoundedListener::Limits limits_;
    std::vector<QHostAddress> allowed_;
    std::string token_;
    // The machine's name, as a Host header may give it.
    QString hostName_ = QHostInfo::localHostName();
    std::uint64_t refused_ = 0;
    std::int64_t second_ = -1;
    int requests_ = 0;
    QString statusLine_;
    std::int64_t statusAt_ = -1;
    // The last screen of each slot as PNG, with the change count it was made at.
    struct Png {
        std::uint64_t changes = 0;
        QByteArray bytes;
    };
    std::array<Png, 32> pngs_;
    // The last report read.
    struct Report;
    std::unique_ptr<Report> report_;
};
