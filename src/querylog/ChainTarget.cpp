/*
 * Opens a named PostgreSQL connection with limits on connecting, on silence and on each statement,
 * and prepares texts about it for the log. OpenChainDatabase gathers any failure in one string,
 * where empty means open, and passes it through Redacted on return.
 */
#include "querylog/ChainTarget.h"

#include "platform/Win1252.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace querylog {

// An empty server and port 0 are written as the usual defaults: with base "rede" the result is
// "localhost:5432/rede".
std::string ChainTarget::destination() const {
    return (server.empty() ? std::string("localhost") : server) + ":" +
           (port > 0 ? std::to_string(port) : std::string("5432")) + "/" + base;
}

std::string Redacted(std::string text, const std::string& secret) {
    // An empty secret is found at every position, so the loop below would never end.
    if (secret.empty()) {
        return text;
    }
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

std::string OpenChainDatabase(const QString& name, const ChainTarget& target, int timeoutSeconds) {
    std::string error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (!db.isValid()) {
            error = "the driver QPSQL is not available (package libqt6sql6-psql)";
        } else {
            db.setHostName(win1252::toUnicode(target.server));
            // Port 0 is not passed on, which leaves the driver's own default in force.
            if (target.port > 0) {
                db.setPort(target.port);
            }
            db.setDatabaseName(win1252::toUnicode(target.base));
            db.setUserName(win1252::toUnicode(target.user));
            db.setPassword(win1252::toUnicode(target.password));
            // A server that goes silent (a cable pulled, a machine off) is noticed by the
            // keepalives and the socket's own limit instead of holding the sender forever.
            const QString ms = QString::number(timeoutSeconds * 1000);
            // With timeoutSeconds 60 this gives connect_timeout=60 but tcp_user_timeout=60000, as
            // the second is in milliseconds. The options count only if set before open.
            db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;"
                                                "keepalives_idle=5;keepalives_interval=2;"
                                                "keepalives_count=3;tcp_user_timeout=%2")
                                     .arg(timeoutSeconds)
                                     .arg(ms));
            if (!db.open()) {
                error = db.lastError().text().simplified().toStdString();
                // An empty string would tell the caller that the connection is open.
                if (error.empty()) {
                    error = "cannot connect";
                }
            } else {
                QSqlQuery q(db);
                // A setting of the session, so it can only follow open. If it fails, the opening
                // fails too, and no connection is left without the limit.
                if (!q.exec("SET statement_timeout = " + ms)) {
                    error = q.lastError().text().simplified().toStdString();
                }
            }
            if (!error.empty()) {
                db.close();
            }
        }
    }
    // Outside the block, because db and q must be gone before the name is removed.
    if (!error.empty()) {
        QSqlDatabase::removeDatabase(name);
    }
    return Redacted(error, target.password);
}

} // namespace querylog
