#include "search/DatabaseWorker.h"

#include "platform/Win1252.h"
#include "search/DatabaseRow.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace {

std::string redact(std::string text, const std::string& secret) {
    if (secret.empty()) {
        return text;
    }
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

QString connectOptions(const DatabaseTarget& t) {
    const QString s = QString::number(t.timeoutSeconds);
    if (t.driver == "QSQLITE") {
        // Read only: a missing file is an error, not a new empty database.
        return QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
            .arg(t.timeoutSeconds * 1000);
    }
    if (t.driver == "QPSQL") {
        // libpq counts its connect time-out in whole seconds of the wall clock, so N
        // seconds may end after N - 1. One second more leaves the failure to the limit,
        // on time; the driver's own time-out then only frees the worker.
        return "connect_timeout=" + QString::number(t.timeoutSeconds + 1);
    }
    if (t.driver == "QMYSQL") {
        return QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;"
                              "MYSQL_OPT_WRITE_TIMEOUT=%1")
            .arg(s);
    }
    if (t.driver == "QODBC") {
        return "SQL_ATTR_LOGIN_TIMEOUT=" + s + ";SQL_ATTR_CONNECTION_TIMEOUT=" + s;
    }
    return {};
}

// How the price column (the second) is declared. SQLite keeps a value in whatever storage
// it fits, so only the declared type tells that 10 in a NUMERIC(10,2) column is ten
// units of the currency; the other drivers type their fields by the column.
// How column `column` of the query's result is declared (the price is column 1).
search::PriceColumn priceColumn(const QSqlQuery& query, const QString& driver, int column = 1) {
    if (driver == QLatin1String("QSQLITE")) {
        const QVariant handle = query.result()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
            auto* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
            if (statement != nullptr && ::sqlite3_column_count(statement) > column) {
                const char* declared = ::sqlite3_column_decltype(statement, column);
                return search::PriceColumnOfDeclaredType(declared != nullptr ? declared : "");
            }
        }
        return search::PriceColumn::Undeclared;
    }
    const QSqlRecord record = query.record();
    return record.count() > column ? search::PriceColumnOfFieldType(record.field(column).metaType())
                                   : search::PriceColumn::Undeclared;
}

} // namespace

DatabaseResult DatabaseWorker::run(const DatabaseJob& job) {
    DatabaseResult result;
    const bool reused = open_ && job.target == target_;
    if (!attempt(job, result) && reused && !job.cancel->cancelled()) {
        // A connection kept from an earlier code may have been cut meanwhile (the server
        // restarted, an idle limit): once on a fresh connection before the code fails,
        // or every worker would fail one code after the database is back.
        result = {};
        attempt(job, result);
    }
    if (result.failed()) {
        result.answer = search::DatabaseFailureAnswer(job.code);
        result.failure = redact(result.failure, job.target.password);
    }
    return result;
}

// True with result.answer set when the database answered; false with result.failure set.
bool DatabaseWorker::attempt(const DatabaseJob& job, DatabaseResult& result) {
    if (!open_ || !(job.target == target_)) {
        close();
        if (!connect(job.target, result.failure)) {
            if (result.failure.empty()) {
                result.failure = "cannot open the database";
            }
            close();
            return false;
        }
    }
    const QString driver = QString::fromStdString(job.target.driver);
    bool answered = false;
    {
        // Every handle of the connection ends with this block, so that closing it below
        // finds it unused.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Numbers of a decimal column arrive as their exact text, not a rounded double.
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
        job.cancel->attach(driver, db.driver()->handle());
        if (job.cancel->cancelled()) {
            result.failure = "cancelled before the query ran";
        } else if (!query.prepare(win1252::toUnicode(job.consulta))) {
            result.failure = query.lastError().text().toStdString();
        } else {
            query.bindValue(QStringLiteral(":codigo"), win1252::toUnicode(job.code));
            if (!query.exec()) {
                result.failure = query.lastError().text().toStdString();
            } else if (!query.next()) {
                if (query.lastError().isValid()) {
                    result.failure = query.lastError().text().toStdString();
                } else {
                    result.answer = search::NotFoundAnswer(job.code);
                    answered = true;
                }
            } else {
                const std::optional<search::Answer> answer =
                    search::DatabaseAnswer(job.code, query.value(0), query.value(1), query.value(2),
                                           priceColumn(query, driver));
                if (answer) {
                    result.answer = *answer;
                    // A fourth and fifth column are the promotion's price and last day.
                    if (query.record().count() >= 5) {
                        search::AddPromotion(result.answer, query.value(3), query.value(4),
                                             priceColumn(query, driver, 3));
                    }
                    answered = true;
                } else {
                    result.failure = "the price " + query.value(1).toString().toStdString() +
                                     " of code " + job.code + " cannot be shown";
                }
            }
        }
        job.cancel->detach();
    }
    if (!answered) {
        if (result.failure.empty()) {
            result.failure = "unknown error";
        }
        // The connection may be the cause: the next code opens a fresh one. An
        // interrupted SQLite query leaves its connection as good as before.
        if (!(job.cancel->cancelled() && driver == QLatin1String("QSQLITE"))) {
            close();
        }
    }
    return answered;
}

bool DatabaseWorker::connect(const DatabaseTarget& t, std::string& error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromStdString(t.driver), name_);
    if (!db.isValid()) {
        error = "driver " + t.driver + " not available";
        return false;
    }
    db.setHostName(win1252::toUnicode(t.server));
    if (t.port > 0) {
        db.setPort(t.port);
    }
    db.setDatabaseName(win1252::toUnicode(t.base));
    db.setUserName(win1252::toUnicode(t.user));
    db.setPassword(win1252::toUnicode(t.password));
    db.setConnectOptions(connectOptions(t));
    if (!db.open()) {
        error = db.lastError().text().toStdString();
        return false;
    }
    if (t.driver == "QPSQL") {
        // A query of a server that is alive but slow ends at the limit too.
        QSqlQuery(QStringLiteral("SET statement_timeout = %1").arg(t.timeoutSeconds * 1000), db);
    } else if (t.driver == "QSQLITE") {
        // Up to one connection per terminal: 512 KB of pages each instead of SQLite's 2 MB
        // (the file's pages stay in the system's cache anyway).
        QSqlQuery(QStringLiteral("PRAGMA cache_size = -512"), db);
    }
    target_ = t;
    open_ = true;
    return true;
}

void DatabaseWorker::close() {
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    open_ = false;
}
