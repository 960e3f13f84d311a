#include "search/DatabaseSearch.h"

#include "platform/Win1252.h"

#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace search {

Answer DatabaseFailureAnswer(const std::string& code) {
    return FailureAnswer(code, DatabaseFailureText);
}

namespace {

std::string fieldText(const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    std::string text = win1252::fromUnicode(value.toString());
    for (char& c : text) {
        if (c == ';') {
            c = ',';
        }
    }
    return text;
}

bool isInteger(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// "9.9" -> "990", "12" -> "1200", "1.005" -> "101": the amount in cents, rounded.
std::string cents(const QVariant& value) {
    bool ok = false;
    const double amount = value.toDouble(&ok);
    if (!ok) {
        return fieldText(value);
    }
    const qlonglong c = qRound64(amount * 100.0);
    return std::to_string(c);
}

} // namespace

Answer DatabaseAnswer(const std::string& code, const QVariant& description, const QVariant& price,
                      const QVariant& note, bool decimalPrice) {
    std::string priceText;
    if (!price.isNull()) {
        const int type = price.metaType().id();
        if (isInteger(price)) {
            priceText = std::to_string(price.toLongLong());
        } else if (type == QMetaType::Double || type == QMetaType::Float || decimalPrice) {
            priceText = cents(price);
        } else {
            priceText = fieldText(price);
        }
    }
    return FoundAnswer(code, fieldText(description), priceText, fieldText(note));
}

} // namespace search

namespace {

// What one query needs, copied from the settings on the event-loop thread.
struct Target {
    std::string driver, server, base, user, password;
    int port = 0;
    int timeout = 5;
    bool operator==(const Target&) const = default;
};

struct Job {
    std::uint64_t id = 0;
    std::string code;
    std::string consulta;
    Target target;
    // Set by the event loop when the answer was already given (time-out): skip the job.
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

std::string redact(std::string text, const std::string& secret) {
    if (secret.empty()) {
        return text;
    }
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

QString connectOptions(const Target& t) {
    const QString s = QString::number(t.timeout);
    if (t.driver == "QSQLITE") {
        // Read only: a missing file is an error, not a new empty database.
        return QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
            .arg(t.timeout * 1000);
    }
    if (t.driver == "QPSQL") {
        // libpq counts its connect time-out in whole seconds of the wall clock, so N
        // seconds may end after N - 1. One second more leaves the failure to the limit,
        // on time; the driver's own time-out then only frees the worker.
        return "connect_timeout=" + QString::number(t.timeout + 1);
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

} // namespace

struct DatabaseSearch::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

namespace {

// One worker thread: its own connection, opened on first use and after every failure.
class Worker {
public:
    explicit Worker(int index) : name_(QStringLiteral("plinvard-banco-%1").arg(index)) {}
    ~Worker() { drop(); }

    // The answer, or nullopt with error set.
    std::optional<search::Answer> run(const Job& job, std::string& error) {
        const bool reused = open_ && job.target == target_;
        std::optional<search::Answer> answer = attempt(job, error);
        if (!answer && reused && !job.done->load()) {
            // A connection kept from an earlier code may have been cut meanwhile (the server
            // restarted, an idle limit): once on a fresh connection before the code fails,
            // or every worker would fail one code after the database is back.
            error.clear();
            answer = attempt(job, error);
        }
        return answer;
    }

private:
    std::optional<search::Answer> attempt(const Job& job, std::string& error) {
        if (!open_ || !(job.target == target_)) {
            drop();
            if (!connect(job.target, error)) {
                drop();
                return std::nullopt;
            }
        }
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        std::optional<search::Answer> answer;
        {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            // Numbers of a decimal column arrive as their exact text, not a rounded double.
            query.setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!query.prepare(QString::fromUtf8(job.consulta))) {
                error = query.lastError().text().toStdString();
            } else {
                query.bindValue(QStringLiteral(":codigo"), win1252::toUnicode(job.code));
                if (!query.exec()) {
                    error = query.lastError().text().toStdString();
                } else if (!query.next()) {
                    answer = query.lastError().isValid()
                                 ? std::optional<search::Answer>()
                                 : std::optional<search::Answer>(search::NotFoundAnswer(job.code));
                    if (!answer) {
                        error = query.lastError().text().toStdString();
                    }
                } else {
                    const QSqlRecord record = query.record();
                    const bool decimal =
                        record.count() > 1 && record.field(1).metaType().id() == QMetaType::Double;
                    answer = search::DatabaseAnswer(job.code, query.value(0), query.value(1),
                                                    query.value(2), decimal);
                }
            }
        }
        if (!answer) {
            // The connection may be the cause: the next code opens a fresh one.
            drop();
        }
        return answer;
    }

    bool connect(const Target& t, std::string& error) {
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
            QSqlQuery(QStringLiteral("SET statement_timeout = %1").arg(t.timeout * 1000), db);
        }
        target_ = t;
        open_ = true;
        return true;
    }

    void drop() {
        if (QSqlDatabase::contains(name_)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name_, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name_);
        }
        open_ = false;
    }

    QString name_;
    Target target_;
    bool open_ = false;
};

} // namespace

DatabaseSearch::DatabaseSearch(const Settings& settings, int workers)
    : settings_(settings), shared_(std::make_shared<Shared>()) {
    static std::atomic<int> instances{0};
    const int base = instances.fetch_add(1) * 1000;
    for (int i = 0; i < workers; ++i) {
        shared_->threads.emplace_back(
            [shared = shared_.get(), context = &context_, this, index = base + i] {
                Worker worker(index);
                for (;;) {
                    Job job;
                    {
                        std::unique_lock lock(shared->mutex);
                        shared->wake.wait(
                            lock, [shared] { return shared->stopping || !shared->jobs.empty(); });
                        if (shared->stopping) {
                            return;
                        }
                        job = std::move(shared->jobs.front());
                        shared->jobs.pop_front();
                    }
                    if (job.done->load()) {
                        continue; // answered by its time-out while it waited
                    }
                    std::string error;
                    const std::optional<search::Answer> answer = worker.run(job, error);
                    error = redact(error, job.target.password);
                    QMetaObject::invokeMethod(
                        context,
                        [this, id = job.id, answer, error, code = job.code] {
                            finish(id, answer ? *answer : search::DatabaseFailureAnswer(code),
                                   answer ? std::string() : error);
                        },
                        Qt::QueuedConnection);
                }
            });
    }
}

DatabaseSearch::~DatabaseSearch() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->jobs.clear();
    }
    shared_->wake.notify_all();
    for (std::thread& t : shared_->threads) {
        t.join();
    }
}

void DatabaseSearch::Search(const std::string& code, CodeSearch::Answered answered) {
    Job job;
    job.id = nextId_++;
    job.code = code;
    job.consulta = settings_.BancoConsulta;
    job.target = Target{settings_.BancoDriver,
                        settings_.BancoServidor,
                        settings_.BancoBase,
                        settings_.BancoUsuario,
                        settings_.BancoSenha,
                        settings_.BancoPorta,
                        settings_.BancoTempoLimite > 0 ? settings_.BancoTempoLimite : 5};
    pending_.emplace(job.id, std::move(answered));
    QTimer::singleShot(job.target.timeout * 1000, &context_,
                       [this, id = job.id, done = job.done, code, limit = job.target.timeout] {
                           done->store(true);
                           finish(id, search::DatabaseFailureAnswer(code),
                                  "no answer within " + std::to_string(limit) + " s");
                       });
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(std::move(job));
    }
    shared_->wake.notify_one();
}

void DatabaseSearch::finish(std::uint64_t id, const search::Answer& answer,
                            const std::string& error) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) {
        return; // answered already (by its time-out, or by the worker before it)
    }
    CodeSearch::Answered answered = std::move(found->second);
    pending_.erase(found);
    if (!error.empty() && log_) {
        log_("Banco de dados: " + error);
    }
    answered(answer);
}

search::Answer DatabaseSearch::SearchNow(const std::string& code) {
    std::optional<search::Answer> answer;
    QEventLoop loop;
    Search(code, [&answer, &loop](const search::Answer& a) {
        answer = a;
        loop.quit();
    });
    if (!answer) {
        loop.exec();
    }
    return *answer;
}
