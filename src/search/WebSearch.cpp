#include "search/WebSearch.h"

#include "platform/Win1252.h"
#include "search/WebPage.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// 8 managers of 6 connections each: 48 requests at once, more than the terminals of a shop.
constexpr int ManagerCount = 8;
constexpr int DefaultLimitSeconds = 8;

} // namespace

WebSearch::WebSearch(const Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    for (int i = 0; i < ManagerCount; ++i) {
        auto manager = std::make_unique<QNetworkAccessManager>();
        manager->setProxy(QNetworkProxy::NoProxy);
        manager->setCookieJar(&cookies_);
        // The jar is a member: no manager may delete it.
        cookies_.setParent(nullptr);
        managers_.push_back(std::move(manager));
    }
}

WebSearch::~WebSearch() {
    // A reply aborted here must not call back into an owner that is going away.
    for (auto& [slot, pending] : pending_) {
        if (pending.reply) {
            pending.reply->disconnect(this);
            pending.reply->abort();
        }
    }
    pending_.clear();
}

QNetworkAccessManager& WebSearch::managerFor(int slot) {
    const int index = (slot % ManagerCount + ManagerCount) % ManagerCount;
    return *managers_[static_cast<std::size_t>(index)];
}

void WebSearch::Forget(int slot) {
    const auto it = pending_.find(slot);
    if (it == pending_.end()) {
        return;
    }
    const QPointer<QNetworkReply> reply = it->second.reply;
    // Erased first: abort() emits finished at once, and that answer must be dropped.
    pending_.erase(it);
    if (reply) {
        reply->abort();
    }
}

void WebSearch::Search(int slot, const std::string& code, Answered answered) {
    Forget(slot);
    const quint64 number = ++lastNumber_;
    const int limitSeconds =
        settings_.TempoLimite > 0 ? settings_.TempoLimite : DefaultLimitSeconds;
    const int limitMs = limitSeconds * 1000;

    const std::string url =
        search::web_page::RequestUrl(settings_.URL, settings_.Arquivo, settings_.Recurso, code);
    QNetworkRequest request(QUrl(win1252::toUnicode(url), QUrl::TolerantMode));
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setTransferTimeout(limitMs);
    QNetworkReply* reply = managerFor(slot).get(request);
    pending_[slot] = Pending{number, reply};

    // The transfer time-out restarts with every byte; this bounds the whole request.
    QTimer::singleShot(limitMs, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::finished, this,
            [this, slot, number, code, answered = std::move(answered), reply] {
                reply->deleteLater();
                const auto it = pending_.find(slot);
                if (it == pending_.end() || it->second.number != number) {
                    return; // superseded or forgotten
                }
                pending_.erase(it);
                answered(answerOf(*reply, code));
            });
}

search::Answer WebSearch::answerOf(QNetworkReply& reply, const std::string& code) const {
    const auto failed = [&code] {
        return search::FailureAnswer(code, search::web_page::FailedConnectionText);
    };
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() != QNetworkReply::NoError || status < 200 || status > 299) {
        return failed();
    }
    try {
        const QByteArray body = reply.readAll();
        const QByteArray contentType = reply.rawHeader("Content-Type");
        const std::string page = search::web_page::PageText(
            std::string_view(body.constData(), static_cast<std::size_t>(body.size())),
            std::string_view(contentType.constData(),
                             static_cast<std::size_t>(contentType.size())));
        const std::string fields = search::web_page::ParsePage(code, page, settings_.Moeda);
        return fields.empty() ? search::NotFoundAnswer(code) : search::FoundFromFields(fields);
    } catch (const std::exception&) {
        return failed();
    }
}
