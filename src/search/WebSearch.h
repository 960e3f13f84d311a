#pragma once

#include "search/Answer.h"
#include "search/BoundedCookieJar.h"
#include "search/HttpGet.h"
#include "settings/Settings.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

// The web search on the event loop: one GET per code (see HttpGet), answered later, so a
// slow web server holds only the terminal that asked. Every request ends within
// Settings::TempoLimite seconds (at most a day); a failure of any kind answers
// the failure with web_page::FailedConnectionText; a page with a not-found word is not
// found, any other page found. Only the newest request of a slot may answer: a newer one
// aborts the older, whose answer never comes. Cookies are kept for the life of this object,
// in a bounded jar. Reads the settings at every search.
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

    explicit WebSearch(const Settings& settings, QObject* parent = nullptr);
    ~WebSearch() override;

    // answered is called exactly once, always later on the event loop, unless a newer
    // Search or Forget for slot comes first (then never).
    void Search(int slot, const std::string& code, Answered answered);
    // Drops the slot's pending request, if any; its connection is closed.
    void Forget(int slot);

    const BoundedCookieJar& cookies() const { return cookies_; }

    // The answer for code from a response: the failure answer, or the page's answer.
    static Result resultOf(const HttpGet::Response& response, const std::string& code,
                           const std::string& currency);

private:
    struct Pending {
        quint64 number = 0;
        std::string code;
        Answered answered;
        QDeadlineTimer deadline; // from the search, not from the start of the request
        HttpGet* get = nullptr;  // none until started; deleted later, as its signal may run
    };

    void startPending();

    const Settings& settings_;
    BoundedCookieJar cookies_;
    std::unordered_map<int, Pending> pending_;
    quint64 lastNumber_ = 0;
    bool startScheduled_ = false;
};
