#include "search/WebSearch.h"

#include "platform/Win1252.h"
#include "search/HttpGet.h"
#include "search/SearchLimits.h"
#include "search/WebPage.h"

#include <QUrl>
#include <chrono>

namespace {

constexpr int DefaultLimitSeconds = 8;

void dropLater(HttpGet* get) {
    if (get != nullptr) {
        get->deleteLater();
    }
}

} // namespace

WebSearch::WebSearch(const Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

WebSearch::~WebSearch() {
    for (auto& [slot, pending] : pending_) {
        delete pending.get; // closes its connection; its answer never comes
    }
    pending_.clear();
}

void WebSearch::Forget(int slot) {
    const auto it = pending_.find(slot);
    if (it == pending_.end()) {
        return;
    }
    HttpGet* get = it->second.get;
    pending_.erase(it);
    // Deleting it closes the connection at once and silences it.
    delete get;
}

void WebSearch::Search(int slot, const std::string& code, Answered answered) {
    Forget(slot);
    // Counted in 64 bits: a day of seconds in milliseconds is past no integer.
    const std::chrono::milliseconds limit =
        std::chrono::seconds(search::LimitSeconds(settings_.TempoLimite, DefaultLimitSeconds));
    Pending& pending = pending_[slot];
    pending.number = ++lastNumber_;
    pending.code = code;
    pending.answered = std::move(answered);
    pending.deadline = QDeadlineTimer(limit, Qt::PreciseTimer);
    // The requests start on the next turn of the event loop: of a terminal's codes that
    // arrive in one read, each superseding the one before, only the last costs a request.
    if (!startScheduled_) {
        startScheduled_ = true;
        QMetaObject::invokeMethod(this, &WebSearch::startPending, Qt::QueuedConnection);
    }
}

void WebSearch::startPending() {
    startScheduled_ = false;
    for (auto& [slot, pending] : pending_) {
        if (pending.get != nullptr) {
            continue;
        }
        const std::string url = search::web_page::RequestUrl(settings_.URL, settings_.Arquivo,
                                                             settings_.Recurso, pending.code);
        pending.get = new HttpGet(
            QUrl(win1252::toUnicode(url), QUrl::TolerantMode),
            {"Accept: text/html, */*", "User-Agent: Mozilla/3.0 (compatible; Indy Library)"},
            cookies_,
            std::chrono::ceil<std::chrono::milliseconds>(
                pending.deadline.remainingTimeAsDuration()),
            [this, slot = slot, number = pending.number](const HttpGet::Response& response) {
                const auto it = pending_.find(slot);
                if (it == pending_.end() || it->second.number != number) {
                    return; // superseded or forgotten
                }
                const Pending done = std::move(it->second);
                pending_.erase(it);
                dropLater(done.get);
                done.answered(resultOf(response, done.code, settings_.Moeda).answer);
            });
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
    return {fields.empty() ? search::NotFoundAnswer(code) : search::FoundFromFields(fields), {}};
}
