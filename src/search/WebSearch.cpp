/*
 * Runs web requests slot by slot on the event loop and hands back their answers through callbacks.
 * Search stores the code under a fresh number and either starts its request or lets it wait behind
 * the running one. When a request ends, requestEnded compares numbers to decide between answering,
 * starting the waiting code and doing nothing. The slot table is shared by these steps without a
 * lock, so calls belong on this object's thread.
 */
#include "search/WebSearch.h"

#include "platform/Win1252.h"
#include "search/HttpGet.h"
#include "search/SearchLimits.h"
#include "search/WebPage.h"

#include <QTimer>
#include <QUrl>
#include <chrono>

namespace {

constexpr int DefaultLimitSeconds = 8;

} // namespace

// Only a reference to settings is kept, so the caller's object must outlive this one.
WebSearch::WebSearch(const Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

WebSearch::~WebSearch() {
    slots_.clear(); // each GET closes its connection; its answer never comes
}

void WebSearch::Forget(int slot) {
    const auto it = slots_.find(slot);
    if (it == slots_.end()) {
        return;
    }
    // The slot entry itself stays, since its GET may still be running. With newest empty,
    // requestEnded finds nobody to answer.
    it->second.newest.reset();
    if (it->second.inFlight()) {
        superseded(slot, it->second);
    }
}

void WebSearch::Search(int slot, const std::string& code, Answered answered) {
    // Counted in 64 bits: a day of seconds in milliseconds is past no integer.
    const std::chrono::milliseconds limit =
        std::chrono::seconds(search::LimitSeconds(settings_.TempoLimite, DefaultLimitSeconds));
    Slot& s = slots_[slot];
    // Replacing newest also drops the callback of a code still waiting. Numbers run across all
    // slots from 1, so the initial getNumber of 0 matches no code. The deadline starts here, so
    // time spent waiting counts against the limit.
    s.newest =
        Code{++lastNumber_, code, std::move(answered), QDeadlineTimer(limit, Qt::PreciseTimer)};
    if (s.inFlight()) {
        superseded(slot, s); // the newest code waits for the request in flight
        return;
    }
    start(slot, s);
}

QUrl WebSearch::requestUrl(const std::string& code) {
    const std::string url =
        search::web_page::RequestUrl(settings_.URL, settings_.Arquivo, settings_.Recurso, code);
    return QUrl(win1252::toUnicode(url), QUrl::TolerantMode);
}

// Needs a code in s.newest and no GET running; the callers see to both.
void WebSearch::start(int slot, Slot& s) {
    static const QByteArray Headers =
        "Accept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    const Code& code = *s.newest;
    s.getNumber = code.number;
    // A timer left over from the previous request would cut this one's grace short, because
    // superseded does not restart a running timer.
    if (s.grace) {
        s.grace->stop(); // a moment for this request only once it is superseded
    }
    ++requestsStarted_;
    if (!s.get) {
        s.get = std::make_unique<HttpGet>(cookies_, &pool_);
    }
    // The remaining time is rounded up, so 0.4 ms becomes 1 and not 0. The number is captured by
    // value because newest may hold another code when the response comes.
    s.get->get(
        requestUrl(code.code), Headers,
        std::chrono::ceil<std::chrono::milliseconds>(code.deadline.remainingTimeAsDuration()),
        [this, slot, number = code.number](const HttpGet::Response& response) {
            requestEnded(slot, number, response);
        });
}

void WebSearch::superseded(int slot, Slot& s) {
    if (!s.grace) {
        s.grace = std::make_unique<QTimer>();
        s.grace->setSingleShot(true);
        connect(s.grace.get(), &QTimer::timeout, this, [this, slot] { graceOver(slot); });
    }
    // Restarting the timer for each new code would let a terminal sending one every 60 ms put off
    // the abort for as long as it goes on.
    if (!s.grace->isActive()) {
        s.grace->start(SupersededGraceMs); // from the first code that came meanwhile
    }
}

void WebSearch::graceOver(int slot) {
    Slot& s = slots_[slot];
    // Nothing to cut off when the request has ended or already serves the newest code. After a
    // Forget newest is empty, so the request is aborted and none follows.
    if (!s.inFlight() || (s.newest && s.newest->number == s.getNumber)) {
        return;
    }
    // Closes its connection at once; its answer never comes.
    s.get->abort();
    if (s.newest) {
        start(slot, s);
    }
}

void WebSearch::requestEnded(int slot, quint64 number, const HttpGet::Response& response) {
    const auto it = slots_.find(slot);
    if (it == slots_.end() || it->second.getNumber != number) {
        return;
    }
    Slot& s = it->second;
    if (s.newest && s.newest->number == number) {
        // The code is moved out and the slot emptied before the callback runs, because the
        // callback may call Search for this same slot; a reset afterwards would wipe out that new
        // code.
        const Code done = std::move(*s.newest);
        s.newest.reset();
        done.answered(resultOf(response, done.code, settings_.Moeda).answer);
    } else if (s.newest) {
        // A newer code waited for this request, whose answer is of no use now.
        start(slot, s);
    }
}

WebSearch::Result WebSearch::resultOf(const HttpGet::Response& response, const std::string& code,
                                      const std::string& currency) {
    if (response.failed()) {
        return {search::FailureAnswer(code, search::web_page::FailedConnectionText),
                response.failure};
    }
    const std::string page = search::web_page::PageText(
        std::string_view(response.body.constData(), static_cast<std::size_t>(response.body.size())),
        std::string_view(response.contentType.constData(),
                         static_cast<std::size_t>(response.contentType.size())));
    const std::string fields = search::web_page::ParsePage(code, page, currency);
    // Only an empty string means not found. A page without markers still gives the code and ";",
    // and so counts as found.
    return {fields.empty() ? search::NotFoundAnswer(code) : search::FoundFromFields(fields), {}};
}
