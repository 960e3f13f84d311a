/*
 * Logs queries to a SQLite table without writing on each call: Add queues rows in memory, and a
 * timer calls Flush every second to purge, report and write them. Rows are kept only between a
 * successful Open and Close; a failure after the file is opened goes through fail, which shuts the
 * log down. The table is set up through Qt, but rows are inserted through statements prepared on
 * the driver's own sqlite3 handle, so these must be finalized before the Qt connection closes.
 * There is no locking: the calls belong on the thread that owns the object.
 */
#include "querylog/QueryLog.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

namespace querylog {

QueryLog::QueryLog(Clock now)
    : now_(now ? std::move(now) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {
    // Numbers the connections, so that two logs in one process never share a Qt connection name.
    static std::atomic<int> count{0};
    connection_ = QStringLiteral("plinvard-registro-%1").arg(count.fetch_add(1));
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &QueryLog::Flush);
}

QueryLog::~QueryLog() {
    Close();
}

bool QueryLog::Open(const std::string& path, int days,
                    std::function<void(const std::string&)> report) {
    // Closing first writes the rows still waiting to the old file, and any failure there goes to
    // the old report function.
    Close();
    report_ = std::move(report);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(QString::fromStdString(path));
        if (!db.open()) {
            const std::string error = db.lastError().text().toStdString();
            // The handle is let go before the name is removed, as Qt expects no user of the
            // connection by then.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection_);
            if (report_) {
                report_("Registro de consultas desligado: " + error);
            }
            return false;
        }
        open_ = true;
        QSqlQuery q(db);
        // In WAL mode, synchronous=NORMAL syncs at checkpoints instead of at each commit: a power
        // cut may lose the latest commits but does not damage the file. The index on hora serves
        // the purge, which selects by time alone.
        const char* setup[] = {
            "PRAGMA journal_mode=WAL",
            "PRAGMA synchronous=NORMAL",
            "CREATE TABLE IF NOT EXISTS consultas (hora INTEGER NOT NULL, slot INTEGER, "
            "endereco TEXT, codigo TEXT, sistema INTEGER, resultado TEXT, ms INTEGER, "
            "gramas INTEGER, promocao INTEGER)",
            "CREATE INDEX IF NOT EXISTS consultas_hora ON consultas (hora)",
        };
        for (const char* sql : setup) {
            if (!q.exec(QString::fromLatin1(sql))) {
                fail(q.lastError().text().toStdString());
                return false;
            }
        }
        // A log written before the weight and the promotion were kept gains their columns;
        // its rows read NULL there.
        for (const char* column : {"gramas", "promocao"}) {
            // SQLite refuses to add a column that exists, so the table is asked first. A table
            // just created has both and is left as it is.
            if (!db.record(QStringLiteral("consultas")).contains(QString::fromLatin1(column)) &&
                !q.exec(QStringLiteral("ALTER TABLE consultas ADD COLUMN %1 INTEGER")
                            .arg(QString::fromLatin1(column)))) {
                fail(q.lastError().text().toStdString());
                return false;
            }
        }
    }
    // Set before purge, which reads it.
    days_ = days;
    // Starts the minute now, so the first summary is not due at the first Flush.
    lastReport_ = now_();
    if (!purge()) {
        return false;
    }
    timer_.start();
    return true;
}

bool QueryLog::purge() {
    // Noted even when nothing is to be deleted, so Flush comes back here only after another day.
    lastPurge_ = now_();
    if (days_ <= 0) {
        return true;
    }
    std::string error;
    {
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        q.prepare(QStringLiteral("DELETE FROM consultas WHERE hora < :limite"));
        // With 30 days the limit lies 2,592,000,000 ms before now. A row exactly at the limit
        // stays.
        q.bindValue(QStringLiteral(":limite"), qint64(lastPurge_ - qint64(days_) * DayMs));
        if (!q.exec()) {
            error = q.lastError().text().toStdString();
        }
    }
    // Handled after the block, because fail removes the connection and q must be gone by then.
    if (!error.empty()) {
        fail(error);
        return false;
    }
    return true;
}

void QueryLog::Close() {
    if (!open_) {
        return;
    }
    // Needs the log still open, so it comes before everything else is taken down.
    Flush();
    timer_.stop();
    // SQLite does not close a connection that still has prepared statements.
    finalizeInsert();
    // Asked again because Flush may have failed, and fail has then closed and removed the
    // connection already.
    if (open_) {
        QSqlDatabase::database(connection_, false).close();
        open_ = false;
    }
    QSqlDatabase::removeDatabase(connection_);
}

void QueryLog::fail(const std::string& what) {
    // Reported once; the service goes on without its log.
    timer_.stop();
    // Nothing can write these rows any more. With open_ false, Add drops later ones, so the queue
    // does not grow.
    waiting_.clear();
    finalizeInsert();
    QSqlDatabase::database(connection_, false).close();
    open_ = false;
    QSqlDatabase::removeDatabase(connection_);
    // Called last, so a report function that looks at the log finds it closed.
    if (report_) {
        report_("Registro de consultas desligado: " + what);
    }
}

void QueryLog::Add(Record record, Shown shown) {
    if (!open_) {
        return;
    }
    RowBudget& budget = budgets_[record.slot];
    // Windows are whole seconds of the record's own time: 5000 to 5999 ms all fall in second 5.
    const std::int64_t second = record.time / 1000;
    // Tests for a different second, not a later one, so a clock set back also starts a new budget.
    if (budget.second != second) {
        budget = RowBudget{second, 0};
    }
    // The twentieth row of a second is still queued and brings the count to 20; the twenty-first
    // is only counted.
    if (budget.rows >= MaxRowsPerTerminalPerSecond) {
        // This total runs on for the object's life, while the counts per address are cleared at
        // each summary.
        ++rowsNotWritten_;
        // The addresses are those of the slots: at most one per terminal slot.
        ++notWritten_[record.address];
        return;
    }
    ++budget.rows;
    waiting_.emplace_back(std::move(record), shown);
}

void QueryLog::reportRowsNotWritten() {
    // Set even when there is nothing to tell, so the next look is a minute away.
    lastReport_ = now_();
    for (const auto& [address, count] : notWritten_) {
        if (report_) {
            report_("Registro de consultas: " + address + ": " + std::to_string(count) +
                    " rows not written in the last minute (more than " +
                    std::to_string(MaxRowsPerTerminalPerSecond) + " a second)");
        }
    }
    notWritten_.clear();
}

namespace {

// The code as Qt stored it before (a QString read as Latin-1), in the database's UTF-8.
void latin1ToUtf8(const std::string& bytes, std::string& out) {
    out.clear();
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and pass for ASCII below.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            // Two bytes are enough up to 0xFF: 0xE9 becomes 0xC3 0xA9, the top two bits in the
            // first and the low six in the second.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
}

} // namespace

bool QueryLog::prepareInsert(std::string& error) {
    // insertOne_ is prepared last, so when it is set both statements are ready.
    if (insertOne_ != nullptr) {
        return true;
    }
    const QVariant handle = QSqlDatabase::database(connection_, false).driver()->handle();
    // The cast below is valid only if the variant really holds a sqlite3*, hence the check of the
    // type's name first.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 ||
        *static_cast<sqlite3* const*>(handle.constData()) == nullptr) {
        error = "the SQLite driver gives no connection handle";
        return false;
    }
    sqlite_ = *static_cast<sqlite3* const*>(handle.constData());
    // The columns named: a log of an earlier version gained the last two at its end.
    const std::string one = "INSERT INTO consultas (hora, slot, endereco, codigo, sistema, "
                            "resultado, ms, gramas, promocao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    std::string many = one;
    // Starts at 1 because the text already has one group. 32 groups of 9 make 288 parameters.
    for (int i = 1; i < RowsPerInsert; ++i) {
        many += ", (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    }
    if (::sqlite3_prepare_v2(sqlite_, many.c_str(), -1, &insertMany_, nullptr) != SQLITE_OK ||
        ::sqlite3_prepare_v2(sqlite_, one.c_str(), -1, &insertOne_, nullptr) != SQLITE_OK) {
        // Copied before finalizeInsert, which clears sqlite_ and frees a statement that did get
        // prepared.
        error = ::sqlite3_errmsg(sqlite_);
        finalizeInsert();
        return false;
    }
    return true;
}

// Can be called repeatedly: the pointers are null afterwards, and the next prepareInsert starts
// afresh. The handle itself belongs to the Qt driver and is only forgotten here.
void QueryLog::finalizeInsert() {
    for (sqlite3_stmt** statement : {&insertOne_, &insertMany_}) {
        if (*statement != nullptr) {
            ::sqlite3_finalize(*statement);
            *statement = nullptr;
        }
    }
    sqlite_ = nullptr;
}

// Leaves waiting_ untouched, since the bound texts point into it; the caller clears it afterwards.
std::string QueryLog::writeWaiting() {
    std::string error;
    if (!prepareInsert(error)) {
        return error;
    }
    // The rows of a second in one transaction, through statements prepared once per
    // opening that take RowsPerInsert rows at a time: the thread that serves the terminals
    // pays about a microsecond a row, most of it SQLite's own insert.
    if (::sqlite3_exec(sqlite_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return ::sqlite3_errmsg(sqlite_);
    }
    // The codes as UTF-8, kept until their statement has run (the binds do not copy).
    std::vector<std::string> codes(RowsPerInsert);
    std::size_t next = 0;
    while (error.empty() && next < waiting_.size()) {
        // Full batches first, then single rows: 70 waiting rows take two inserts of 32 and six of
        // one.
        const std::size_t rows =
            waiting_.size() - next >= static_cast<std::size_t>(RowsPerInsert) ? RowsPerInsert : 1;
        sqlite3_stmt* insert = rows == 1 ? insertOne_ : insertMany_;
        for (std::size_t i = 0; i < rows; ++i) {
            const auto& [r, shown] = waiting_[next + i];
            // SQLite numbers parameters from 1, so the second row of a batch starts at parameter
            // 10.
            const int at = static_cast<int>(i) * Columns;
            latin1ToUtf8(r.code, codes[i]);
            ::sqlite3_bind_int64(insert, at + 1, r.time);
            ::sqlite3_bind_int(insert, at + 2, r.slot);
            ::sqlite3_bind_text(insert, at + 3, r.address.data(),
                                static_cast<int>(r.address.size()), SQLITE_STATIC);
            ::sqlite3_bind_text(insert, at + 4, codes[i].data(), static_cast<int>(codes[i].size()),
                                SQLITE_STATIC);
            ::sqlite3_bind_int(insert, at + 5, r.system);
            ::sqlite3_bind_text(insert, at + 6, r.outcome.data(),
                                static_cast<int>(r.outcome.size()), SQLITE_STATIC);
            if (r.milliseconds < 0) {
                ::sqlite3_bind_null(insert, at + 7);
            } else {
                ::sqlite3_bind_int64(insert, at + 7, r.milliseconds);
            }
            if (shown.grams) {
                ::sqlite3_bind_int64(insert, at + 8, *shown.grams);
            } else {
                ::sqlite3_bind_null(insert, at + 8);
            }
            ::sqlite3_bind_int(insert, at + 9, shown.promotion ? 1 : 0);
        }
        // The error text is taken before the reset. The reset makes the statement usable for the
        // next batch, and clearing the bindings drops the pointers to this batch's texts.
        if (::sqlite3_step(insert) != SQLITE_DONE) {
            error = ::sqlite3_errmsg(sqlite_);
        }
        ::sqlite3_reset(insert);
        ::sqlite3_clear_bindings(insert);
        next += rows;
    }
    if (error.empty() &&
        ::sqlite3_exec(sqlite_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = ::sqlite3_errmsg(sqlite_);
    }
    // Covers a failed insert and a failed COMMIT. The rows of one flush are stored together or not
    // at all. The rollback's own result is ignored, as SQLite may have ended the transaction
    // already.
    if (!error.empty()) {
        ::sqlite3_exec(sqlite_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return error;
}

// The purge comes first: if it fails, the log is closed and there is nothing left to write to.
void QueryLog::Flush() {
    // A service that runs for months keeps only the days asked for.
    if (open_ && now_() - lastPurge_ >= DayMs && !purge()) {
        return;
    }
    if (now_() - lastReport_ >= 60 * 1000) {
        reportRowsNotWritten();
    }
    if (!open_ || waiting_.empty()) {
        return;
    }
    const std::string error = writeWaiting();
    // Emptied whether or not the write succeeded; a failed batch is not tried again.
    waiting_.clear();
    if (!error.empty()) {
        fail(error);
    }
}

} // namespace querylog
