#pragma once

#include "search/Answer.h"
#include "settings/Settings.h"

#include <QNetworkCookieJar>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// The web search on the event loop: one GET per code, answered later, so a slow web server
// holds only the terminal that asked. Every request ends within Settings::TempoLimite
// seconds; a failure of any kind answers the failure with web_page::FailedConnectionText.
// A page with a not-found word is not found, any other page found. Only the newest
// request of a slot may answer: a newer one aborts the older, whose answer never comes.
// Cookies are kept for the life of this object. Reads the settings at every search.
class WebSearch : public QObject {
public:
    using Answered = std::function<void(const search::Answer& answer)>;

    explicit WebSearch(const Settings& settings, QObject* parent = nullptr);
    ~WebSearch() override;

    // answered is called exactly once, always later on the event loop, unless a newer
    // Search or Forget for slot comes first (then never).
    void Search(int slot, const std::string& code, Answered answered);
    // Drops the slot's pending request, if any.
    void Forget(int slot);

private:
    struct Pending {
        quint64 number = 0;
        QPointer<QNetworkReply> reply;
    };

    QNetworkAccessManager& managerFor(int slot);
    search::Answer answerOf(QNetworkReply& reply, const std::string& code) const;

    const Settings& settings_;
    // Shared by every manager; outlives them (declared first).
    QNetworkCookieJar cookies_;
    // Qt opens at most six connections per host and manager; several managers let the
    // terminals' requests run side by side instead of queueing six at a time.
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers_;
    std::unordered_map<int, Pending> pending_;
    quint64 lastNumber_ = 0;
};
