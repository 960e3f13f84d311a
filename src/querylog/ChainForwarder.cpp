#include "querylog/ChainForwarder.h"

#include "platform/Win1252.h"
#include "querylog/QueryLog.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace querylog {
namespace {

QString connectionName(const char* role) {
    static std::atomic<int> count{0};
    return QStringLiteral("plinvard-rede-%1-%2").arg(QLatin1String(role)).arg(count.fetch_add(1));
}

// The key of the advisory lock under which a shop makes the chain's table ("plinvard").
constexpr qint64 CreateLock = 0x706c696e76617264;

void removeConnection(const QString& name) {
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

std::string errorOf(const QSqlQuery& q) {
    return q.lastError().text().simplified().toStdString();
}

} // namespace

class ChainForwarder::Worker : public QThread {
public:
    using Post = std::function<void(const std::string&)>;
    Worker(std::string folder, ChainTarget target, std::shared_ptr<Counters> counters, Post post)
        : folder_(std::move(folder)), target_(std::move(target)), counters_(std::move(counters)),
          post_(std::move(post)), destination_(win1252::toUnicode(target_.destination())),
          shop_(win1252::toUnicode(target_.shop)) {}

    void requestStop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
    }

protected:
    void run() override {
        local_ = connectionName("local");
        state_ = connectionName("marca");
        chain_ = connectionName("servidor");
        while (!stopping()) {
            pause(cycle());
        }
        removeConnection(chain_);
        removeConnection(local_);
        removeConnection(state_);
    }

private:
    struct Row {
        qint64 id;
        // hora, slot, endereco, codigo, sistema, resultado, ms, gramas, promocao
        QVariant values[9];
    };

    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }
    void pause(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    }

    // One round: count what waits, send a batch of it; the time to the next round.
    int cycle() {
        if (!openLocal()) {
            return IdleMs;
        }
        std::int64_t last = 0;
        if (!lastLocalId(last)) {
            removeConnection(local_);
            return IdleMs;
        }
        if (last < mark_) {
            // The local ids started again (the log was emptied by a purge or replaced):
            // the rows to come continue above every id this shop has sent.
            offset_ += mark_;
            mark_ = 0;
            saveState();
        }
        counters_->waiting = last - mark_;
        if (last == mark_) {
            return IdleMs;
        }
        std::vector<Row> rows;
        rows.reserve(std::size_t(std::min<std::int64_t>(last - mark_, BatchRows)));
        if (!readBatch(rows)) {
            removeConnection(local_);
            return IdleMs;
        }
        std::string error;
        const int sent = send(rows, error);
        if (sent < 0) {
            removeConnection(chain_);
            if (!failing_) {
                failing_ = true;
                post_("Registro de consultas: the chain's log at " + target_.destination() +
                      " does not take the rows (" + Redacted(error, target_.password) +
                      "); they wait in " + FileName + " and are sent once it does");
            }
            const int wait = retryMs_;
            retryMs_ = std::min(retryMs_ * 2, MaxRetryMs);
            return wait;
        }
        if (failing_) {
            failing_ = false;
            post_("Registro de consultas: the chain's log at " + target_.destination() +
                  " takes the rows again");
        }
        retryMs_ = FirstRetryMs;
        return sent == BatchRows ? 0 : IdleMs;
    }

    bool openLocal() {
        if (QSqlDatabase::contains(local_)) {
            return true;
        }
        if (origin_.isEmpty() && !loadOrigin()) {
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), local_);
        db.setDatabaseName(QString::fromStdString(folder_ + FileName));
        // Read only, and never waiting long for the writer: the log is its writer's.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=200"));
        if (!db.open()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(local_);
            return false;
        }
        loadState();
        return true;
    }

    // The origin of this Consultas.db: a random id kept in its table origem, made once (a
    // transaction of its own, so that two senders never make two). Rows are known in the
    // chain's table by shop, origin and id: two servers given the same Loja (a copied
    // machine, the same host name) keep every row of both instead of one hiding the
    // other's, while the same log's rows sent again are still kept once.
    bool loadOrigin() {
        const QString name = connectionName("origem");
        const QString path = QString::fromStdString(folder_ + FileName);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            // Never made here: the log is its writer's.
            if (QFileInfo::exists(path) && db.open()) {
                QSqlQuery q(db);
                if (q.exec(
                        QStringLiteral("CREATE TABLE IF NOT EXISTS origem (id TEXT NOT NULL)")) &&
                    q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                    QString id;
                    if (q.exec(QStringLiteral("SELECT id FROM origem ORDER BY rowid LIMIT 1")) &&
                        q.next()) {
                        id = q.value(0).toString();
                    } else {
                        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                        q.prepare(QStringLiteral("INSERT INTO origem VALUES (?)"));
                        q.addBindValue(id);
                        if (!q.exec()) {
                            id.clear();
                        }
                    }
                    if (q.exec(QStringLiteral("COMMIT"))) {
                        origin_ = id;
                    } else {
                        q.exec(QStringLiteral("ROLLBACK"));
                    }
                }
                q = QSqlQuery();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        markKey_ = destination_ + QLatin1Char(' ') + origin_;
        return !origin_.isEmpty();
    }

    bool lastLocalId(std::int64_t& last) {
        QSqlQuery q(QSqlDatabase::database(local_, false));
        if (!q.exec(QStringLiteral("SELECT max(rowid) FROM consultas")) || !q.next()) {
            return false;
        }
        last = q.value(0).toLongLong();
        return true;
    }

    // The mark of this destination in StateFileName; none (or an unreadable file) is 0,
    // which at worst sends rows again that the server then ignores.
    void loadState() {
        mark_ = 0;
        offset_ = 0;
        if (!QSqlDatabase::contains(state_)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), state_);
            db.setDatabaseName(QString::fromStdString(folder_ + StateFileName));
            QSqlQuery q(db);
            if (!db.open() ||
                !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS envio (destino TEXT PRIMARY "
                                       "KEY, enviado INTEGER NOT NULL, deslocamento INTEGER NOT "
                                       "NULL)"))) {
                return;
            }
        }
        QSqlQuery q(QSqlDatabase::database(state_, false));
        q.prepare(QStringLiteral("SELECT enviado, deslocamento FROM envio WHERE destino = ?"));
        q.addBindValue(markKey_);
        if (q.exec() && q.next()) {
            mark_ = q.value(0).toLongLong();
            offset_ = q.value(1).toLongLong();
        }
    }

    void saveState() {
        QSqlQuery q(QSqlDatabase::database(state_, false));
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO envio VALUES (?, ?, ?)"));
        q.addBindValue(markKey_);
        q.addBindValue(qint64(mark_));
        q.addBindValue(qint64(offset_));
        q.exec();
    }

    bool readBatch(std::vector<Row>& rows) {
        QSqlQuery q(QSqlDatabase::database(local_, false));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT rowid, hora, slot, endereco, codigo, sistema, resultado, "
            "ms, gramas, promocao FROM consultas WHERE rowid > ? ORDER BY rowid LIMIT ?"));
        q.addBindValue(qint64(mark_));
        q.addBindValue(BatchRows);
        if (!q.exec()) {
            return false;
        }
        while (q.next()) {
            Row row{q.value(0).toLongLong(), {}};
            for (int i = 0; i < 9; ++i) {
                row.values[i] = q.value(i + 1);
            }
            // The log keeps a code's Windows-1252 bytes one character each; the chain's
            // table holds its text.
            row.values[3] = win1252::toUnicode(row.values[3].toString().toLatin1().toStdString());
            for (int i : {6, 7, 8}) { // NULL where not known
                if (row.values[i].isNull()) {
                    row.values[i] = QVariant(QMetaType::fromType<qint64>());
                }
            }
            rows.push_back(std::move(row));
        }
        return true;
    }

    // The chain's table, made by the first shop that finds none (a login that may not
    // create tables needs it made beforehand).
    bool ensureTable(QSqlDatabase& db, std::string& error) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(ChainTable)) ||
            !q.next()) {
            error = errorOf(q);
            return false;
        }
        if (q.value(0).toBool()) {
            return true;
        }
        // Shops that start together would race in CREATE TABLE IF NOT EXISTS (the loser
        // fails on the catalogue's unique index): one at a time, under a lock of the
        // transaction, the others then find the table made.
        const QString create[] = {
            QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(CreateLock),
            QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (loja TEXT NOT NULL, id BIGINT NOT "
                           "NULL, hora BIGINT NOT NULL, slot INTEGER, endereco TEXT, codigo TEXT, "
                           "sistema INTEGER, resultado TEXT, ms BIGINT, gramas BIGINT, promocao "
                           "INTEGER, origem TEXT NOT NULL, "
                           "PRIMARY KEY (loja, origem, id))")
                .arg(ChainTable),
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_hora ON %1 (hora)").arg(ChainTable),
        };
        if (!db.transaction()) {
            error = db.lastError().text().simplified().toStdString();
            return false;
        }
        for (const QString& sql : create) {
            if (!q.exec(sql)) {
                error = errorOf(q);
                db.rollback();
                return false;
            }
        }
        if (!db.commit()) {
            error = db.lastError().text().simplified().toStdString();
            return false;
        }
        return true;
    }

    // Sends rows in one transaction; the rows sent, or -1 with error.
    int send(const std::vector<Row>& rows, std::string& error) {
        if (rows.empty()) {
            return 0;
        }
        if (!QSqlDatabase::contains(chain_)) {
            error = OpenChainDatabase(chain_, target_, TimeoutSeconds);
            if (!error.empty()) {
                return -1;
            }
            QSqlDatabase db = QSqlDatabase::database(chain_, false);
            if (!ensureTable(db, error)) {
                return -1;
            }
        }
        QSqlDatabase db = QSqlDatabase::database(chain_, false);
        QString sql = QStringLiteral("INSERT INTO %1 (loja, origem, id, hora, slot, endereco, "
                                     "codigo, sistema, resultado, ms, gramas, promocao) VALUES ")
                          .arg(ChainTable);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            sql += i ? QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     : QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        }
        sql += QStringLiteral(" ON CONFLICT (loja, origem, id) DO NOTHING");
        {
            QSqlQuery q(db);
            if (!db.transaction() || !q.prepare(sql)) {
                error = db.lastError().isValid() ? db.lastError().text().simplified().toStdString()
                                                 : errorOf(q);
                return -1;
            }
            for (const Row& row : rows) {
                q.addBindValue(shop_);
                q.addBindValue(origin_);
                q.addBindValue(qint64(offset_ + row.id));
                for (const QVariant& value : row.values) {
                    q.addBindValue(value);
                }
            }
            if (!q.exec()) {
                error = errorOf(q);
                db.rollback();
                return -1;
            }
        }
        if (!db.commit()) {
            error = db.lastError().text().simplified().toStdString();
            return -1;
        }
        mark_ = rows.back().id;
        saveState();
        counters_->sent += rows.size();
        counters_->waiting -= std::int64_t(rows.size());
        return int(rows.size());
    }

    const std::string folder_;
    const ChainTarget target_;
    std::shared_ptr<Counters> counters_;
    Post post_;
    const QString destination_;
    const QString shop_;
    QString origin_;
    // The row of this destination and origin in StateFileName.
    QString markKey_;
    QString local_, state_, chain_;
    std::int64_t mark_ = 0;
    std::int64_t offset_ = 0;
    int retryMs_ = FirstRetryMs;
    bool failing_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

ChainForwarder::ChainForwarder(QObject* parent)
    : QObject(parent), counters_(std::make_shared<Counters>()) {}

ChainForwarder::~ChainForwarder() {
    Stop();
    for (Worker* worker : stopping_) {
        worker->wait();
        delete worker;
    }
}

void ChainForwarder::Start(const std::string& folder, const ChainTarget& target, Report report) {
    Stop();
    target_ = target;
    counters_->waiting = -1;
    auto post = [this, report = std::move(report)](const std::string& line) {
        if (report) {
            // Delivered on this object's thread; dropped if it is gone by then.
            QMetaObject::invokeMethod(
                this, [report, line] { report(line); }, Qt::QueuedConnection);
        }
    };
    worker_ = std::make_unique<Worker>(folder, target, counters_, std::move(post));
    worker_->start();
}

void ChainForwarder::Stop() {
    if (!worker_) {
        return;
    }
    Worker* worker = worker_.release();
    stopping_.push_back(worker);
    // Connected before the stop is asked for, so that its end is never missed.
    connect(worker, &QThread::finished, this, [this, worker] {
        const auto it = std::find(stopping_.begin(), stopping_.end(), worker);
        if (it != stopping_.end()) {
            stopping_.erase(it);
            worker->wait();
            delete worker;
        }
    });
    worker->requestStop();
}

} // namespace querylog
