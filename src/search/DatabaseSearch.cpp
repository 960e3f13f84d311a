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

} // namespace

// The codes waiting for a worker, at most one per key, in the order they came; the keys
// whose query runs; the worker threads, started as codes need them.
//
// Waking a sleeping thread costs more than most queries, so a code is not handed to a
// thread of its own while a worker's query began less than Spill ago: that worker takes the
// code when it is done, and codes that come together run one after the other on one thread.
// A code that waited Spill for a worker is given one of its own by spill() (an idle one, or
// a new one up to the most), so a slow query holds the codes behind it for Spill at most. A
// worker that finishes takes the next code that waits before it sleeps; the worker woken
// is the one that went idle last (its connection and caches are the warmest, and the others
// stay asleep until their idle time gives their connections back).
class DatabaseSearch::Pool {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration Spill = std::chrono::milliseconds(SpillMs);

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
        for (const std::unique_ptr<Worker>& worker : workers_) {
            worker->wake.notify_one();
        }
        for (const std::unique_ptr<Worker>& worker : workers_) {
            worker->thread.join();
        }
    }

    // Takes the place of a code of the same key that still waits. True when a code waits
    // afterwards: spill() is due within Spill.
    bool submit(DatabaseJob job) {
        Worker* woken = nullptr;
        bool waits = false;
        {
            std::lock_guard lock(mutex_);
            const int key = job.key;
            std::erase_if(waiting_, [key](const Waiting& w) { return w.job.key == key; });
            const Clock::time_point now = Clock::now();
            if (running_.contains(key) || busySince(now)) {
                // After the query of its key, or after the query that runs now.
                waiting_.push_back(Waiting{std::move(job), now});
            } else {
                woken = assign(std::move(job), now);
            }
            waits = !waiting_.empty();
        }
        // Outside the lock, so that the worker does not wake into a held mutex.
        if (woken != nullptr) {
            woken->wake.notify_one();
        }
        return waits;
    }

    // Gives each code that waited Spill for a worker a worker of its own. The time until it
    // is due again, or nothing when no code waits.
    std::optional<Clock::duration> spill() {
        std::vector<Worker*> woken;
        std::optional<Clock::duration> due;
        const auto dueIn = [&due](Clock::duration in) { due = due ? std::min(*due, in) : in; };
        {
            std::lock_guard lock(mutex_);
            const Clock::time_point now = Clock::now();
            for (auto it = waiting_.begin(); it != waiting_.end();) {
                const bool full = idle_.empty() && static_cast<int>(workers_.size()) >= max_;
                if (running_.contains(it->job.key) || full) {
                    dueIn(Spill); // it waits for its key's query, or for any worker to finish
                    ++it;
                } else if (now - it->since < Spill) {
                    dueIn(Spill - (now - it->since));
                    ++it;
                } else {
                    DatabaseJob job = std::move(it->job);
                    it = waiting_.erase(it);
                    if (Worker* worker = assign(std::move(job), now)) {
                        woken.push_back(worker);
                    }
                }
            }
        }
        for (Worker* worker : woken) {
            worker->wake.notify_one();
        }
        return due;
    }

    // The code of key numbered id no longer waits (answered by its limit, or superseded).
    void drop(int key, std::uint64_t id) {
        std::lock_guard lock(mutex_);
        std::erase_if(waiting_,
                      [key, id](const Waiting& w) { return w.job.key == key && w.job.id == id; });
    }

    int workers() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(workers_.size());
    }

private:
    struct Worker {
        std::condition_variable wake;
        std::optional<DatabaseJob> job; // the code it runs next
        bool busy = false;              // from taking a job to the end of its query
        Clock::time_point since;        // when it took it
        std::thread thread;
    };
    struct Waiting {
        DatabaseJob job;
        Clock::time_point since;
    };

    // With the lock held: whether a worker's query began less than Spill ago.
    bool busySince(Clock::time_point now) const {
        return std::any_of(workers_.begin(), workers_.end(), [now](const auto& worker) {
            return worker->busy && now - worker->since < Spill;
        });
    }

    // With the lock held: the job to the worker idle last, to a new worker, or (every worker
    // busy, no more may start) to the queue. The worker to wake, if any.
    Worker* assign(DatabaseJob job, Clock::time_point now) {
        if (!idle_.empty()) {
            Worker* worker = idle_.back();
            idle_.pop_back();
            give(*worker, std::move(job), now);
            return worker;
        }
        if (static_cast<int>(workers_.size()) < max_) {
            static std::atomic<int> names{0};
            auto& worker = *workers_.emplace_back(std::make_unique<Worker>());
            give(worker, std::move(job), now);
            worker.thread =
                std::thread([this, &worker, index = names.fetch_add(1)] { work(worker, index); });
            return nullptr;
        }
        waiting_.push_back(Waiting{std::move(job), now});
        return nullptr;
    }

    // With the lock held: the job's key runs from now on, on worker.
    void give(Worker& worker, DatabaseJob job, Clock::time_point now) {
        running_.emplace(job.key, job.cancel);
        worker.job = std::move(job);
        worker.busy = true;
        worker.since = now;
    }

    void work(Worker& self, int index) {
        DatabaseWorker worker(QStringLiteral("plinvard-banco-%1").arg(index));
        bool connected = false;
        std::unique_lock lock(mutex_);
        const auto given = [this, &self] { return stopping_ || self.job.has_value(); };
        for (;;) {
            if (!given()) {
                const auto next =
                    std::find_if(waiting_.begin(), waiting_.end(), [this](const Waiting& w) {
                        return !running_.contains(w.job.key);
                    });
                if (next != waiting_.end()) {
                    DatabaseJob job = std::move(next->job);
                    waiting_.erase(next);
                    give(self, std::move(job), Clock::now());
                }
            }
            if (!given()) {
                self.busy = false;
                idle_.push_back(&self); // whoever gives it a job takes it off again
                while (!given()) {
                    if (!connected) {
                        self.wake.wait(lock, given);
                    } else if (!self.wake.wait_for(lock, std::chrono::seconds(IdleSeconds),
                                                   given)) {
                        lock.unlock();
                        worker.close();
                        lock.lock();
                        connected = false;
                    }
                }
            }
            if (stopping_) {
                return;
            }
            DatabaseJob job = std::move(*self.job);
            self.job.reset();
            if (!job.cancel->cancelled()) {
                lock.unlock();
                DatabaseResult result = worker.run(job);
                connected = true;
                done_(job, std::move(result));
                lock.lock();
            }
            // A code of the same key that waited for this one may run now: the loop takes it.
            running_.erase(job.key);
        }
    }

    const int max_;
    const Done done_;
    mutable std::mutex mutex_;
    std::deque<Waiting> waiting_;
    std::unordered_map<int, std::shared_ptr<DatabaseCancel>> running_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_; // the one idle last at the back
    bool stopping_ = false;
};

DatabaseSearch::DatabaseSearch(const Settings& settings, int maxWorkers)
    : settings_(settings), pool_(std::make_unique<Pool>(
                               maxWorkers, [this](const DatabaseJob& job, DatabaseResult result) {
                                   returned(job.key, job.id, std::move(result));
                               })) {
    limit_.setSingleShot(true);
    // A coarse timer may fire 5 % early; a limit never does.
    limit_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit_, &QTimer::timeout, &context_, [this] { limitsPassed(); });
    spill_.setSingleShot(true);
    spill_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&spill_, &QTimer::timeout, &context_, [this] {
        if (const auto due = pool_->spill()) {
            spill_.start(std::max(std::chrono::milliseconds(1),
                                  std::chrono::ceil<std::chrono::milliseconds>(*due)));
        }
    });
}

DatabaseSearch::~DatabaseSearch() {
    pool_.reset(); // no worker may post an answer while the rest is taken down
}

int DatabaseSearch::workerCount() const {
    return pool_->workers();
}

void DatabaseSearch::returned(int key, std::uint64_t id, DatabaseResult result) {
    bool first = false;
    {
        std::lock_guard lock(returnedMutex_);
        first = returned_.empty();
        returned_.push_back(Returned{key, id, std::move(result)});
    }
    if (first) {
        // One wake of the event loop for the answers that come back until it runs.
        QMetaObject::invokeMethod(
            &context_, [this] { takeReturned(); }, Qt::QueuedConnection);
    }
}

void DatabaseSearch::takeReturned() {
    std::vector<Returned> taken;
    {
        std::lock_guard lock(returnedMutex_);
        taken.swap(returned_);
    }
    for (const Returned& r : taken) {
        finish(r.key, r.id, r.result);
    }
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

std::shared_ptr<const DatabaseQuery> DatabaseSearch::query() {
    const Settings& s = settings_;
    const int seconds = search::LimitSeconds(s.BancoTempoLimite, DefaultLimitSeconds);
    const DatabaseQuery* q = query_.get();
    // Compared field by field: no copy of the settings for a code while they stay the same.
    if (q == nullptr || q->target.driver != s.BancoDriver || q->target.server != s.BancoServidor ||
        q->target.base != s.BancoBase || q->target.user != s.BancoUsuario ||
        q->target.password != s.BancoSenha || q->target.port != s.BancoPorta ||
        q->target.timeoutSeconds != seconds || q->consulta != s.BancoConsulta) {
        query_ = std::make_shared<const DatabaseQuery>(
            DatabaseQuery{DatabaseTarget{s.BancoDriver, s.BancoServidor, s.BancoBase,
                                         s.BancoUsuario, s.BancoSenha, s.BancoPorta, seconds},
                          s.BancoConsulta});
    }
    return query_;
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
    job.query = query();
    Pending& pending = pending_[slot];
    pending.id = job.id;
    pending.answered = std::move(answered);
    pending.cancel = job.cancel;
    pending.code = code;
    pending.seconds = job.query->target.timeoutSeconds;
    pending.deadline = QDeadlineTimer(std::chrono::seconds(pending.seconds), Qt::PreciseTimer);
    // The limits of the settings may have been shortened meanwhile: this one may come first.
    if (!limit_.isActive() || pending.deadline < armedFor_) {
        armLimit();
    }
    if (pool_->submit(std::move(job)) && !spill_.isActive()) {
        spill_.start(std::chrono::milliseconds(SpillMs));
    }
}

void DatabaseSearch::armLimit() {
    const auto earliest =
        std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
            return a.second.deadline < b.second.deadline;
        });
    if (earliest == pending_.end()) {
        limit_.stop();
        return;
    }
    armedFor_ = earliest->second.deadline;
    limit_.start(std::chrono::ceil<std::chrono::milliseconds>(armedFor_.remainingTimeAsDuration()));
}

void DatabaseSearch::limitsPassed() {
    // Collected first: an answer may ask for the next code, which changes pending_.
    std::vector<std::pair<int, std::uint64_t>> passed;
    for (const auto& [key, pending] : pending_) {
        if (pending.deadline.hasExpired()) {
            passed.emplace_back(key, pending.id);
        }
    }
    for (const auto& [key, id] : passed) {
        const auto it = pending_.find(key);
        if (it == pending_.end() || it->second.id != id) {
            continue; // answered by another one's answer meanwhile
        }
        it->second.cancel->cancel(DatabaseCancel::Reason::Stop);
        pool_->drop(key, id);
        const std::string code = it->second.code;
        const int seconds = it->second.seconds;
        finish(key, id,
               DatabaseResult{search::DatabaseFailureAnswer(code),
                              "no answer within " + std::to_string(seconds) + " s"});
    }
    if (!limit_.isActive()) { // an answer above may have asked for a code, which armed it
        armLimit();
    }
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
