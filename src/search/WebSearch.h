#pragma once

#include "search/Answer.h"
#include "search/BoundedCookieJar.h"
#include "search/HttpConnectionPool.h"
#include "search/HttpGet.h"
#include "settings/Settings.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

// The web search on the event loop: one GET per code (see HttpGet), answered later, so a
// slow web server holds only the terminal that asked. Every code is answered within
// Settings::TempoLimite seconds (at most a day) from its search; a failure of any kind
// answers the failure with web_page::FailedConnectionText; a page with a not-found word is
// not found, any other page found. Cookies are kept for the life of this object, in a
// bounded jar; connections are kept alive in a bounded pool. Reads the settings at every
// search.
//
// Per slot at most one request is in flight, and only the slot's newest code counts: a code
// that waits is replaced by the slot's next one (never requested), and an older answer never
// replaces a newer one. A newer code waits for the slot's request in flight, so a terminal
// that floods codes costs the web server one request at a time; a superseded request that
// still runs SupersededGraceMs later is aborted (its connection closed) for the newest code.
class WebSearch : public QObject {
public:
    using Answered = std::function<void(const search::Answer& answer)>;

    // What one request made of a code. The outcome is decided here and only here: a
    // failure (no whole 2xx page within the limits) carries its reason; otherwise the
    // answer is a product, or not found when the page says so.
    struct Result {
        search::Answer answer;
        std::string failure;
        bool failed() const { return !failure.empty(); }
    };

    // A superseded request that still runs after this long is aborted.
    static constexpr int SupersededGraceMs = 100;

    explicit WebSearch(const Settings& settings, QObject* parent = nullptr);
    ~WebSearch() override;

    // answered is called exactly once, always later on the event loop, unless a newer
    // Search or Forget for slot comes first (then never).
    void Search(int slot, const std::string& code, Answered answered);
    // Drops the slot's code, if any: its answer never comes. A request of the slot still in
    // flight is aborted after SupersededGraceMs, and until it ends the slot's next code waits.
    void Forget(int slot);

    const BoundedCookieJar& cookies() const { return cookies_; }
    // Requests started (for tests and checks).
    quint64 requestsStarted() const { return requestsStarted_; }

    // The answer for code from a response: the failure answer, or the page's answer.
    static Result resultOf(const HttpGet::Response& response, const std::string& code,
                           const std::string& currency);

private:
    struct Code {
        quint64 number = 0;
        std::string code;
        Answered answered;
        QDeadlineTimer deadline; // from the search, not from the start of its request
    };
    struct Slot {
        std::optional<Code> newest; // not answered yet: waits, or its request is in flight
        // The slot's GET, made for its first code and started again for each next one (a
        // slot is a terminal's, or the lookup's: a few dozen at most). Never deleted while
        // its answer is handled, as its signal is still running then.
        std::unique_ptr<HttpGet> get;
        quint64 getNumber = 0; // the code the running GET asks for
        // Runs while a superseded GET is given its moment: one timer per slot, made once.
        std::unique_ptr<QTimer> grace;
        bool inFlight() const { return get && get->running(); }
    };

    void start(int slot, Slot& s);
    void requestEnded(int slot, quint64 number, const HttpGet::Response& response);
    // A newer code or a Forget came while slot's request is in flight.
    void superseded(int slot, Slot& s);
    // SupersededGraceMs after it: the superseded request, if it still runs, is cut off.
    void graceOver(int slot);
    QUrl requestUrl(const std::string& code);

    const Settings& settings_;
    BoundedCookieJar cookies_;
    HttpConnectionPool pool_;
    std::unordered_map<int, Slot> slots_;
    quint64 lastNumber_ = 0;
    quint64 requestsStarted_ = 0;
};
