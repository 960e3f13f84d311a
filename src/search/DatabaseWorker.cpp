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
#include <algorithm>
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

// The statement behind a query of the QSQLITE driver, or nullptr.
sqlite3_stmt* statementOf(const QSqlQuery& query) {
    const QVariant handle = query.result()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
        return *static_cast<sqlite3_stmt* const*>(handle.constData());
    }
    return nullptr;
}

// How column `column` of an SQLite statement's result is declared (the price is column 1).
// SQLite keeps a value in whatever storage it fits, so only the declared type tells that 10
// in a NUMERIC(10,2) column is ten units of the currency. Read at every code: a table
// replaced under the kept statement may declare it otherwise.
search::PriceColumn declaredColumn(sqlite3_stmt* statement, int column) {
    if (statement != nullptr && ::sqlite3_column_count(statement) > column) {
        const char* declared = ::sqlite3_column_decltype(statement, column);
        return search::PriceColumnOfDeclaredType(declared != nullptr ? declared : "");
    }
    return search::PriceColumn::Undeclared;
}

// How column `column` of the query's result is declared; the drivers other than SQLite type
// their fields by the column.
search::PriceColumn priceColumn(const QSqlQuery& query, const QString& driver, int column = 1) {
    if (driver == QLatin1String("QSQLITE")) {
        return declaredColumn(statementOf(query), column);
    }
    const QSqlRecord record = query.record();
    return record.count() > column ? search::PriceColumnOfFieldType(record.field(column).metaType())
                                   : search::PriceColumn::Undeclared;
}

// The statement of a query just prepared by the QSQLITE driver when the worker may run it
// itself: every placeholder the driver found in the Consulta is :codigo (binding :codigo
// fills them all), and SQLite sees the same: one parameter :codigo, or none at all. Any
// other form (?, @codigo, :outro, a :codigo that only SQLite or only the driver sees) stays
// with the driver, which binds it, or refuses it, by its own rules.
sqlite3_stmt* ownStatement(QSqlQuery& query) {
    sqlite3_stmt* statement = statementOf(query);
    if (statement == nullptr) {
        return nullptr;
    }
    query.bindValue(QStringLiteral(":codigo"), QStringLiteral("codigo"));
    const QVariantList bound = query.boundValues();
    for (const QVariant& value : bound) {
        if (!value.isValid()) {
            return nullptr; // a placeholder of another name
        }
    }
    const int parameters = ::sqlite3_bind_parameter_count(statement);
    if (bound.isEmpty()) {
        return parameters == 0 ? statement : nullptr;
    }
    const char* name = parameters == 1 ? ::sqlite3_bind_parameter_name(statement, 1) : nullptr;
    return name != nullptr && qstrcmp(name, ":codigo") == 0 ? statement : nullptr;
}

// Column i of the statement's row as the QSQLITE driver gives it: a blob as bytes, an
// integer as qlonglong, a real as double, NULL as a null text, a text as UTF-16 (SQLite's
// own conversion); a column past the last one is an invalid value.
QVariant columnValue(sqlite3_stmt* statement, int i, int count) {
    if (i >= count) {
        return {};
    }
    switch (::sqlite3_column_type(statement, i)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(::sqlite3_column_blob(statement, i)),
                          ::sqlite3_column_bytes(statement, i));
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(::sqlite3_column_int64(statement, i)));
    case SQLITE_FLOAT:
        return ::sqlite3_column_double(statement, i);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QString(static_cast<const QChar*>(::sqlite3_column_text16(statement, i)),
                       ::sqlite3_column_bytes16(statement, i) / static_cast<int>(sizeof(QChar)));
    }
}

// Column i as a field of the answer (search::FieldText of the driver's value): a text of
// ASCII characters straight from SQLite's UTF-8, which holds the same bytes as the
// Windows-1252 of the driver's UTF-16; every other value through the driver's value.
std::string fieldOf(sqlite3_stmt* statement, int i, int count) {
    if (i < count && ::sqlite3_column_type(statement, i) == SQLITE_TEXT) {
        const unsigned char* text = ::sqlite3_column_text(statement, i);
        const int size = ::sqlite3_column_bytes(statement, i);
        if (text != nullptr &&
            std::all_of(text, text + size, [](unsigned char c) { return c < 0x80; })) {
            std::string field(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
            std::replace(field.begin(), field.end(), ';', ',');
            return field;
        }
    }
    return search::FieldText(columnValue(statement, i, count));
}

// The text of an SQLite failure as the QSQLITE driver words it: SQLite's message, then
// what failed.
std::string sqliteError(sqlite3* db, const char* what) {
    return (QString(static_cast<const QChar*>(::sqlite3_errmsg16(db))) + u' ' + QLatin1String(what))
        .toStdString();
}

} // namespace

DatabaseResult DatabaseWorker::run(const DatabaseJob& job) {
    DatabaseResult result;
    const bool reused = open_ && job.query->target == target_;
    if (!attempt(job, result) && reused && !job.cancel->cancelled()) {
        // A connection kept from an earlier code may have been cut meanwhile (the server
        // restarted, an idle limit): once on a fresh connection before the code fails,
        // or every worker would fail one code after the database is back.
        result = {};
        attempt(job, result);
    }
    if (result.failed()) {
        result.answer = search::DatabaseFailureAnswer(job.code);
        result.failure = redact(result.failure, job.query->target.password);
    }
    return result;
}

// True with result.answer set when the database answered; false with result.failure set.
bool DatabaseWorker::attempt(const DatabaseJob& job, DatabaseResult& result) {
    if (!open_ || !(job.query->target == target_)) {
        close();
        if (!connect(job.query->target, result.failure)) {
            if (result.failure.empty()) {
                result.failure = "cannot open the database";
            }
            close();
            return false;
        }
    }
    const QString driver = QString::fromStdString(job.query->target.driver);
    bool answered = false;
    job.cancel->attach(driver, db_.driver()->handle());
    if (job.cancel->cancelled()) {
        result.failure = "cancelled before the query ran";
    } else if (QSqlQuery* query = prepared(job.query->consulta, result.failure);
               query && statement_) {
        answered = readStatement(job, result);
    } else if (query != nullptr) {
        query->bindValue(QStringLiteral(":codigo"), win1252::toUnicode(job.code));
        if (!query->exec()) {
            result.failure = query->lastError().text().toStdString();
        } else if (!query->next()) {
            if (query->lastError().isValid()) {
                result.failure = query->lastError().text().toStdString();
            } else {
                result.answer = search::NotFoundAnswer(job.code);
                answered = true;
            }
        } else {
            const std::optional<search::Answer> answer =
                search::DatabaseAnswer(job.code, query->value(0), query->value(1), query->value(2),
                                       priceColumn(*query, driver));
            if (answer) {
                result.answer = *answer;
                // A fourth and fifth column are the promotion's price and last day.
                if (query->record().count() >= 5) {
                    search::AddPromotion(result.answer, query->value(3), query->value(4),
                                         priceColumn(*query, driver, 3));
                }
                answered = true;
            } else {
                result.failure = "the price " + query->value(1).toString().toStdString() +
                                 " of code " + job.code + " cannot be shown";
            }
        }
        // The rows after the first are not read: the statement is reset, ready for the
        // next code (an SQLite statement holds its read lock on the file until then).
        query->finish();
    }
    job.cancel->detach();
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

bool DatabaseWorker::readStatement(const DatabaseJob& job, DatabaseResult& result) {
    sqlite3_stmt* statement = statement_;
    sqlite3* db = ::sqlite3_db_handle(statement);
    bool answered = false;
    int rc = SQLITE_OK;
    if (::sqlite3_bind_parameter_count(statement) == 1) {
        // Bound as the driver binds it: the text of the Windows-1252 code.
        bound_ = job.code;
        if (std::any_of(bound_.begin(), bound_.end(), [](char c) { return c & 0x80; })) {
            bound_ = win1252::toUnicode(job.code).toStdString();
        }
        rc = ::sqlite3_bind_text(statement, 1, bound_.data(), static_cast<int>(bound_.size()),
                                 SQLITE_STATIC);
        if (rc != SQLITE_OK) {
            result.failure = sqliteError(db, "Unable to bind parameters");
        }
    }
    if (rc == SQLITE_OK) {
        rc = ::sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const int count = ::sqlite3_column_count(statement);
            const QVariant price = columnValue(statement, 1, count);
            std::optional<search::Answer> answer =
                search::FieldsAnswer(job.code, fieldOf(statement, 0, count), price,
                                     fieldOf(statement, 2, count), declaredColumn(statement, 1));
            if (answer) {
                result.answer = std::move(*answer);
                // A fourth and fifth column are the promotion's price and last day.
                if (count >= 5) {
                    search::AddPromotion(result.answer, columnValue(statement, 3, count),
                                         columnValue(statement, 4, count),
                                         declaredColumn(statement, 3));
                }
                answered = true;
            } else {
                result.failure = "the price " + price.toString().toStdString() + " of code " +
                                 job.code + " cannot be shown";
            }
        } else if (rc == SQLITE_DONE) {
            result.answer = search::NotFoundAnswer(job.code);
            answered = true;
        } else {
            if (rc == SQLITE_ERROR) {
                ::sqlite3_reset(statement); // the message of the error, not the generic one
            }
            result.failure = sqliteError(db, "Unable to fetch row");
        }
    }
    // The rows after the first are not read: reset at once, so that the statement holds no
    // read lock on the file until the next code; the code's bytes are no longer bound.
    ::sqlite3_reset(statement);
    ::sqlite3_clear_bindings(statement);
    return answered;
}

QSqlQuery* DatabaseWorker::prepared(const std::string& consulta, std::string& error) {
    if (query_ && consulta_ == consulta) {
        return &*query_;
    }
    statement_ = nullptr;
    query_.reset();
    query_.emplace(db_);
    query_->setForwardOnly(true);
    // Numbers of a decimal column arrive as their exact text, not a rounded double.
    query_->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query_->prepare(win1252::toUnicode(consulta))) {
        error = query_->lastError().text().toStdString();
        query_.reset();
        return nullptr;
    }
    consulta_ = consulta;
    if (db_.driverName() == QLatin1String("QSQLITE")) {
        statement_ = ownStatement(*query_);
    }
    return &*query_;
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
    db_ = db;
    return true;
}

void DatabaseWorker::close() {
    // The connection goes before the prepared query: a PostgreSQL query that outlived its
    // connection's driver frees nothing on the server, where a query closed first would
    // send DEALLOCATE and wait for an answer that a silent server never gives (the end of
    // the connection frees the statement there anyway; SQLite's driver finalizes its
    // statements as it closes).
    db_ = QSqlDatabase();
    consulta_.clear();
    statement_ = nullptr; // finalized by the driver as it closes
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    query_.reset();
    open_ = false;
}
