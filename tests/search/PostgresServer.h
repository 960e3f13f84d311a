#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

// A PostgreSQL server of the test's own: a fresh cluster in a temporary folder, listening on
// 127.0.0.1 on a free port (its socket file in that folder too), logins checked by password
// (SCRAM). The server programs come from Debian's postgresql package; PostgreSQL refuses to
// run as root, so under root they run as the user nobody, who owns the folder. Stopped at
// once and removed with this object.
//
// The database Base holds what the test puts there; User logs in with Password and may only
// read its tables, as a shop's price-checker login would.
class PostgresServer {
public:
    static constexpr const char* Base = "loja";
    static constexpr const char* User = "caixa";
    // A space and quotes: the password must reach the server as it is written.
    static constexpr const char* Password = "s3nh4 'do' caixa";

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty while the server runs; otherwise what went wrong, with the server's own output.
    const std::string& error() const { return error_; }
    quint16 port() const { return port_; }

    // pg_ctl stop (fast: open connections are cut) and start again on the same port; each
    // returns when the server is down or accepts connections. False with error() set.
    bool stop();
    bool start();

    // Runs statements in database as the administrator; the first error, or empty.
    std::string run(const QStringList& statements, const QString& database = Base) const;

private:
    bool tool(const QString& name, const QStringList& arguments, int timeoutMs = 60000);

    QTemporaryDir folder_;
    QString bin_;  // the folder of initdb, pg_ctl and postgres
    QString data_; // the cluster
    quint16 port_ = 0;
    bool running_ = false;
    std::string error_;
};
