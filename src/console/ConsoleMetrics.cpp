/*
 * Counts answers and their times in memory and writes them out in the Prometheus text format.
 * Answered feeds a table of counters by system and outcome, and a histogram of times; Text reads
 * both and adds the momentary values that its caller supplies in Gauges. The counters only grow
 * while the object lives, as Prometheus expects of a counter, and neither method takes a lock.
 */
#include "console/ConsoleMetrics.h"

#include <cstdio>

namespace {

// Labels are found by position, so their order has to follow the numbers of TipoOf, and those of
// search::Outcome below; a new value needs a label, a new modulus and a larger table.
constexpr const char* SystemNames[] = {"table", "relay", "web", "database"};
constexpr const char* OutcomeNames[] = {"found", "not_found", "failed", "offline",
                                        "not_configured"};

std::size_t systemIndex(settings::SearchSystem system) {
    // The remainder keeps the index inside the table: 3 stays 3, while 4 would wrap to 0.
    return static_cast<std::size_t>(settings::TipoOf(system)) % 4;
}

std::size_t outcomeIndex(search::Outcome outcome) {
    return static_cast<std::size_t>(outcome) % 5;
}

std::string seconds(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ms) / 1000.0);
    return text;
}

std::string secondsOfMicroseconds(std::int64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(us) / 1e6);
    return text;
}

void family(std::string& out, const char* name, const char* type, const char* help) {
    // The format wants these two lines once per metric, ahead of its samples, so this is called
    // before any value is added.
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void gauge(std::string& out, const char* name, const char* help, std::int64_t value) {
    family(out, name, "gauge", help);
    out += std::string(name) + " " + std::to_string(value) + "\n";
}

} // namespace

void ConsoleMetrics::Answered(settings::SearchSystem system, search::Outcome outcome,
                              std::int64_t microseconds) {
    // Counted before the time is looked at: an answer with a negative time still shows in the
    // totals but stays out of the histogram, so the two counts may differ.
    ++answers_[systemIndex(system)][outcomeIndex(outcome)];
    if (microseconds < 0) {
        return;
    }
    std::size_t bucket = 0;
    // Bounds are inclusive, as "le" demands: for a bound of 100 ms, 100000 microseconds stay in
    // its bucket and 100001 move to the next. A time above every bound ends at index
    // BucketsMs.size(), the extra last bucket. The bounds must ascend for this search to work.
    while (bucket < BucketsMs.size() && microseconds > std::int64_t{BucketsMs[bucket]} * 1000) {
        ++bucket;
    }
    ++buckets_[bucket];
    ++timed_;
    sumUs_ += microseconds;
}

std::uint64_t ConsoleMetrics::answers(settings::SearchSystem system,
                                      search::Outcome outcome) const {
    return answers_[systemIndex(system)][outcomeIndex(outcome)];
}

std::string ConsoleMetrics::Text(const Gauges& gauges) const {
    std::string out;
    family(out, "plinvard_answers_total", "counter",
           "Codes answered, by the search system that answered and the outcome.");
    // Combinations that never occurred are written as 0, so each series exists from the first
    // reading on.
    for (std::size_t s = 0; s < Systems; ++s) {
        for (std::size_t o = 0; o < Outcomes; ++o) {
            out += std::string("plinvard_answers_total{system=\"") + SystemNames[s] +
                   "\",outcome=\"" + OutcomeNames[o] + "\"} " + std::to_string(answers_[s][o]) +
                   "\n";
        }
    }
    family(out, "plinvard_answer_seconds", "histogram",
           "Time from a code's last key to its answer on the terminal.");
    // Buckets are stored separately but published as running totals: stored counts 2, 3 and 1 come
    // out as 2, 5 and 6.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < BucketsMs.size(); ++b) {
        cumulative += buckets_[b];
        out += "plinvard_answer_seconds_bucket{le=\"" + seconds(BucketsMs[b]) + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    // The last bucket has no bound of its own. With it the total equals timed_, because Answered
    // raises one bucket for each timed answer.
    cumulative += buckets_.back();
    out += "plinvard_answer_seconds_bucket{le=\"+Inf\"} " + std::to_string(cumulative) + "\n";
    // Six decimals keep the microseconds: 1500 is written as 0.001500.
    out += "plinvard_answer_seconds_sum " + secondsOfMicroseconds(sumUs_) + "\n";
    out += "plinvard_answer_seconds_count " + std::to_string(timed_) + "\n";
    gauge(out, "plinvard_listening", "1 while the terminal port listens.", gauges.listening);
    gauge(out, "plinvard_terminals_connected", "Terminal connections open now.",
          gauges.terminalsConnected);
    gauge(out, "plinvard_table_index_lines",
          "Lines of the product table's index in use (0 without one).", gauges.tableIndexLines);
    gauge(out, "plinvard_table_index_building", "1 while an index of the product table is built.",
          gauges.tableIndexBuilding);
    gauge(out, "plinvard_querylog_open", "1 while the query log is open.", gauges.queryLogOpen);
    gauge(out, "plinvard_querylog_rows_pending", "Query log rows waiting for the next write.",
          gauges.queryLogPending);
    // Written without the gauge helper, which would declare the wrong type for a value that is a
    // counter.
    family(out, "plinvard_console_refused_total", "counter",
           "Console requests refused (403, or past a bound).");
    out += "plinvard_console_refused_total " + std::to_string(gauges.consoleRefused) + "\n";
    return out;
}
