#include "querylog/QueryLog.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <atomic>

namespace querylog {

QueryLog::QueryLog(Clock now)
    : now_(now ? std::move(now) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {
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
    Close();
    report_ = std::move(report);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(QString::fromStdString(path));
        if (!db.open()) {
            const std::string error = db.lastError().text().toStdString();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection_);
            if (report_) {
                report_("Registro de consultas desligado: " + error);
            }
            return false;
        }
        open_ = true;
        QSqlQuery q(db);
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
            if (!db.record(QStringLiteral("consultas")).contains(QString::fromLatin1(column)) &&
                !q.exec(QStringLiteral("ALTER TABLE consultas ADD COLUMN %1 INTEGER")
                            .arg(QString::fromLatin1(column)))) {
                fail(q.lastError().text().toStdString());
                return false;
            }
        }
    }
    days_ = days;
    lastReport_ = now_();
    if (!purge()) {
        return false;
    }
    timer_.start();
    return true;
}

bool QueryLog::purge() {
    lastPurge_ = now_();
    if (days_ <= 0) {
        return true;
    }
    std::string error;
    {
        QSqlQuery q(QSqlDatabase::database(connection_, false));
        q.prepare(QStringLiteral("DELETE FROM consultas WHERE hora < :limite"));
        q.bindValue(QStringLiteral(":limite"), qint64(lastPurge_ - qint64(days_) * DayMs));
        if (!q.exec()) {
            error = q.lastError().text().toStdString();
        }
    }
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
    Flush();
    timer_.stop();
    if (open_) {
        QSqlDatabase::database(connection_, false).close();
        open_ = false;
    }
    QSqlDatabase::removeDatabase(connection_);
}

void QueryLog::fail(const std::string& what) {
    // Reported once; the service goes on without its log.
    timer_.stop();
    waiting_.clear();
    QSqlDatabase::database(connection_, false).close();
    open_ = false;
    QSqlDatabase::removeDatabase(connection_);
    if (report_) {
        report_("Registro de consultas desligado: " + what);
    }
}

void QueryLog::Add(Record record, Shown shown) {
    if (!open_) {
        return;
    }
    RowBudget& budget = budgets_[record.slot];
    const std::int64_t second = record.time / 1000;
    if (budget.second != second) {
        budget = RowBudget{second, 0};
    }
    if (budget.rows >= MaxRowsPerTerminalPerSecond) {
        ++rowsNotWritten_;
        // The addresses are those of the slots: at most one per terminal slot.
        ++notWritten_[record.address];
        return;
    }
    ++budget.rows;
    waiting_.emplace_back(std::move(record), shown);
}

void QueryLog::reportRowsNotWritten() {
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
    std::string error;
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (!db.transaction()) {
            error = db.lastError().text().toStdString();
        } else {
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "INSERT INTO consultas (hora, slot, endereco, codigo, sistema, resultado, ms, "
                "gramas, promocao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const auto& [r, shown] : waiting_) {
                q.addBindValue(qint64(r.time));
                q.addBindValue(r.slot);
                q.addBindValue(QString::fromStdString(r.address));
                q.addBindValue(QString::fromLatin1(r.code.data(), qsizetype(r.code.size())));
                q.addBindValue(r.system);
                q.addBindValue(QString::fromStdString(r.outcome));
                q.addBindValue(r.milliseconds < 0 ? QVariant(QMetaType::fromType<qint64>())
                                                  : QVariant(qint64(r.milliseconds)));
                q.addBindValue(shown.grams ? QVariant(qint64(*shown.grams))
                                           : QVariant(QMetaType::fromType<qint64>()));
                q.addBindValue(shown.promotion ? 1 : 0);
                if (!q.exec()) {
                    error = q.lastError().text().toStdString();
                    break;
                }
            }
            if (error.empty() && !db.commit()) {
                error = db.lastError().text().toStdString();
            }
            if (!error.empty()) {
                db.rollback();
            }
        }
    }
    waiting_.clear();
    if (!error.empty()) {
        fail(error);
    }
}

} // namespace querylog
