#include "search/DatabaseSearch.h"

#include "search/SearchLimits.h"

#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int DefaultLimitSeconds = 5;

// A timer of a pending code may be the one whose time-out is being handled: it goes with
// the next turn of the event loop, or with its parent.
void deleteTimerLater(QTimer* timer) {
    timer->stop();
    timer->deleteLater();
}

} // namespace

// The codes waiting for a worker, at most one per key, in the order they came; the keys
// whose query runs; the worker threads, started as codes need them.
class DatabaseSearch::Pool {
public:
    // done is called on the worker's thread with each job's result.
    using Done = std::function<void(const DatabaseJob&, DatabaseResult)>;

    Pool(int maxWorkers, Done done) : max_(std::max(1, maxWorkers)), done_(std::move(done)) {}

    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            waiting_.clear();
            for (auto& [key, cancel] : running_) {
                cancel->cancel(DatabaseCancel::Reason::Stop);
            }
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // Takes the place of a code of the same key that still waits.
    void submit(DatabaseJob job) {
        {
            std::lock_guard lock(mutex_);
            const int key = job.key;
            std::erase_if(waiting_,
                          [key](const DatabaseJob& waiting) { return waiting.key == key; });
            waiting_.push_back(std::move(job));
            const auto runnable =
                std::count_if(waiting_.begin(), waiting_.end(), [this](const DatabaseJob& waiting) {
                    return !running_.contains(waiting.key);
                });
            if (runnable > idle_ && static_cast<int>(threads_.size()) < max_) {
                static std::atomic<int> names{0};
                ++idle_; // counted as idle from now: a flood of codes starts one thread
                threads_.emplace_back([this, index = names.fetch_add(1)] { work(index); });
            }
        }
        wake_.notify_one();
    }

    // The code of key numbered id no longer waits (answered by its limit, or superseded).
    void drop(int key, std::uint64_t id) {
        std::lock_guard lock(mutex_);
        std::erase_if(waiting_, [key, id](const DatabaseJob& waiting) {
            return waiting.key == key && waiting.id == id;
        });
    }

    int workers() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(threads_.size());
    }

private:
    std::deque<DatabaseJob>::iterator runnable() {
        return std::find_if(waiting_.begin(), waiting_.end(), [this](const DatabaseJob& waiting) {
            return !running_.contains(waiting.key);
        });
    }

    void work(int index) {
        DatabaseWorker worker(QStringLiteral("plinvard-banco-%1").arg(index));
        bool connected = false;
        std::unique_lock lock(mutex_);
        for (bool first = true;; first = false) {
            const auto ready = [this] { return stopping_ || runnable() != waiting_.end(); };
            if (!first) {
                ++idle_; // the first time submit() counted it
            }
            if (connected) {
                if (!wake_.wait_for(lock, std::chrono::seconds(IdleSeconds), ready)) {
                    --idle_;
                    lock.unlock();
                    worker.close();
                    lock.lock();
                    connected = false;
                    continue;
                }
            } else {
                wake_.wait(lock, ready);
            }
            --idle_;
            if (stopping_) {
                return;
            }
            const auto next = runnable();
            DatabaseJob job = std::move(*next);
            waiting_.erase(next);
            if (job.cancel->cancelled()) {
                continue;
            }
            running_.emplace(job.key, job.cancel);
            lock.unlock();
            DatabaseResult result = worker.run(job);
            connected = true;
            done_(job, std::move(result));
            lock.lock();
            running_.erase(job.key);
            // A code of the same key that waited for this one may run now.
            wake_.notify_one();
        }
    }

    const int max_;
    const Done done_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<DatabaseJob> waiting_;
    std::unordered_map<int, std::shared_ptr<DatabaseCancel>> running_;
    std::vector<std::thread> threads_;
    long idle_ = 0;
    bool stopping_ = false;
};

DatabaseSearch::DatabaseSearch(const Settings& settings, int maxWorkers)
    : settings_(settings), pool_(std::make_unique<Pool>(
                               maxWorkers, [this](const DatabaseJob& job, DatabaseResult result) {
                                   QMetaObject::invokeMethod(
                                       &context_,
                                       [this, key = job.key, id = job.id,
                                        result = std::move(result)] { finish(key, id, result); },
                                       Qt::QueuedConnection);
                               })) {}

DatabaseSearch::~DatabaseSearch() {
    pool_.reset(); // no worker may post an answer while the rest is taken down
}

int DatabaseSearch::workerCount() const {
    return pool_->workers();
}

void DatabaseSearch::Forget(int slot) {
    const auto it = pending_.find(slot);
    if (it == pending_.end()) {
        return;
    }
    const std::shared_ptr<DatabaseCancel> cancel = it->second.cancel;
    cancel->cancel(DatabaseCancel::Reason::Superseded);
    pool_->drop(slot, it->second.id);
    pending_.erase(it);
    if (cancel->running()) {
        // The slot's next code waits for this query: stopped if it still runs a moment
        // later. One timer per running query at most, so a flood costs none.
        QTimer::singleShot(SupersededGraceMs, &context_,
                           [cancel] { cancel->cancel(DatabaseCancel::Reason::Stop); });
    }
}

void DatabaseSearch::Search(const std::string& code, CodeSearch::Answered answered) {
    Search(nextOwnKey_--, code, std::move(answered));
}

void DatabaseSearch::Search(int slot, const std::string& code, CodeSearch::Answered answered) {
    Forget(slot);
    DatabaseJob job;
    job.key = slot;
    job.id = nextId_++;
    job.code = code;
    job.consulta = settings_.BancoConsulta;
    job.target =
        DatabaseTarget{settings_.BancoDriver,
                       settings_.BancoServidor,
                       settings_.BancoBase,
                       settings_.BancoUsuario,
                       settings_.BancoSenha,
                       settings_.BancoPorta,
                       search::LimitSeconds(settings_.BancoTempoLimite, DefaultLimitSeconds)};
    Pending& pending = pending_[slot];
    pending.id = job.id;
    pending.answered = std::move(answered);
    pending.cancel = job.cancel;
    auto* timer = new QTimer(&context_);
    pending.limit = std::unique_ptr<QTimer, void (*)(QTimer*)>(timer, &deleteTimerLater);
    timer->setSingleShot(true);
    // A coarse timer may fire 5 % early; a limit never does.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &context_,
                     [this, slot, id = job.id, code, seconds = job.target.timeoutSeconds] {
                         timedOut(slot, id, code, seconds);
                     });
    pending.deadline =
        QDeadlineTimer(std::chrono::seconds(job.target.timeoutSeconds), Qt::PreciseTimer);
    timer->start(std::chrono::seconds(job.target.timeoutSeconds));
    pool_->submit(std::move(job));
}

void DatabaseSearch::timedOut(int key, std::uint64_t id, const std::string& code, int seconds) {
    const auto it = pending_.find(key);
    if (it == pending_.end() || it->second.id != id) {
        return;
    }
    if (!it->second.deadline.hasExpired()) {
        it->second.limit->start(std::chrono::ceil<std::chrono::milliseconds>(
            it->second.deadline.remainingTimeAsDuration()));
        return;
    }
    it->second.cancel->cancel(DatabaseCancel::Reason::Stop);
    pool_->drop(key, id);
    finish(key, id,
           DatabaseResult{search::DatabaseFailureAnswer(code),
                          "no answer within " + std::to_string(seconds) + " s"});
}

void DatabaseSearch::finish(int key, std::uint64_t id, const DatabaseResult& result) {
    const auto found = pending_.find(key);
    if (found == pending_.end() || found->second.id != id) {
        return; // answered already, superseded or forgotten
    }
    CodeSearch::Answered answered = std::move(found->second.answered);
    pending_.erase(found);
    if (result.failed() && log_) {
        log_("Banco de dados: " + result.failure);
    }
    answered(result.answer);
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
