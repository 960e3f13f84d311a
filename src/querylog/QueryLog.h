#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace querylog {

inline constexpr const char* FileName = "Consultas.db";

// Outcomes as the log stores them.
inline constexpr const char* Found = "encontrado";
inline constexpr const char* NotFound = "nao_encontrado";
inline constexpr const char* Failed = "falha";
inline constexpr const char* Offline = "offline";
// No product table at the configured path: the terminal was asked to configure the system.
inline constexpr const char* NotConfigured = "nao_configurado";

struct Record {
    std::int64_t time = 0; // milliseconds since the epoch
    int slot = 0;
    std::string address;
    std::string code;
    int system = 0;
    std::string outcome;
    std::int64_t milliseconds = 0; // negative: not known, stored as NULL
};

// What the terminal was shown, beside the record.
struct Shown {
    std::optional<long long> grams; // a weighed label's weight; NULL for other codes
    bool promotion = false;         // a promotion's price
};

// The query log Consultas.db: one row per answered code. Rows wait in memory and are
// written once a second in one transaction (WAL mode), from the thread that owns the log,
// so a terminal never waits for the disk and a crash loses at most the last second. Rows
// older than the days kept are deleted when the log is opened and then once a day. A log
// that cannot be opened or written is reported once and then left alone.
class QueryLog : public QObject {
public:
    // Milliseconds since the epoch: the wall clock unless given (tests pass their own).
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t DayMs = 86400000;
    // Rows one terminal (slot) may add in a second of the rows' time; a person scans a few
    // codes a second. The rows past it are counted per address, not written, and summed
    // up once a minute to the report.
    static constexpr int MaxRowsPerTerminalPerSecond = 20;

    explicit QueryLog(Clock now = {});
    ~QueryLog() override;

    // Opens (creating) the log at path and drops rows older than days (none when days is 0
    // or less). report receives the one line telling that the log cannot be used. False
    // when it cannot be opened.
    bool Open(const std::string& path, int days, std::function<void(const std::string&)> report);
    // The days kept from now on (a reload); rows older than that go at the next purge.
    void setDays(int days) { days_ = days; }
    // Writes what waits and closes the log.
    void Close();
    bool isOpen() const { return open_; }

    // Queues record unless its slot has already added MaxRowsPerTerminalPerSecond rows in
    // the second of record.time.
    void Add(Record record, Shown shown = {});
    // Writes the waiting rows now; once a day also deletes the old rows, and once a minute
    // reports the rows not written.
    void Flush();
    // Rows not written for a terminal's rate since construction.
    std::uint64_t rowsNotWritten() const { return rowsNotWritten_; }
    // Rows waiting for the next write.
    std::size_t pending() const { return waiting_.size(); }

private:
    void fail(const std::string& what);
    // Deletes the rows older than days_; false (reported) when the log failed.
    bool purge();

    void reportRowsNotWritten();
    // The waiting rows in one transaction; the error's text, or empty.
    std::string writeWaiting();
    bool prepareInsert(std::string& error);
    void finalizeInsert();

    struct RowBudget {
        std::int64_t second = -1;
        int rows = 0;
    };
    Clock now_;
    int days_ = 0;
    std::map<int, RowBudget> budgets_;                // by slot
    std::map<std::string, std::uint64_t> notWritten_; // by address, since the last report
    std::uint64_t rowsNotWritten_ = 0;
    std::int64_t lastReport_ = 0;
    std::int64_t lastPurge_ = 0;
    QString connection_;
    QTimer timer_;
    std::vector<std::pair<Record, Shown>> waiting_;
    std::function<void(const std::string&)> report_;
    bool open_ = false;
    // The connection's own SQLite handle and the inserts prepared on it (of one row and of
    // RowsPerInsert rows), while open.
    static constexpr int RowsPerInsert = 32;
    static constexpr int Columns = 9; // bound per row
    sqlite3* sqlite_ = nullptr;
    sqlite3_stmt* insertOne_ = nullptr;
    sqlite3_stmt* insertMany_ = nullptr;
};

} // namespace querylog
