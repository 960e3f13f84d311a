/*
 * Adds size limits to the Qt cookie jar by trimming it after each successful insert. The per-host
 * limits come first, then the totals over what remains, both on a copy that is written back only
 * when something was removed.
 */
#include "search/BoundedCookieJar.h"

#include <QNetworkCookie>

namespace {

std::size_t bytesOf(const QNetworkCookie& cookie) {
    return static_cast<std::size_t>(cookie.name().size() + cookie.value().size());
}

// A domain with a leading dot shares its limits with the same domain without one.
QString hostOf(const QNetworkCookie& cookie) {
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.'))) {
        domain.remove(0, 1);
    }
    return domain;
}

} // namespace

bool BoundedCookieJar::insertCookie(const QNetworkCookie& cookie) {
    // The base class removes a cookie of the same name, domain and path and appends the
    // new one: the list stays oldest first.
    const bool inserted = QNetworkCookieJar::insertCookie(cookie);
    if (!inserted) {
        return false;
    }
    QList<QNetworkCookie> all = allCookies();
    const QString host = hostOf(cookie);
    int hostCount = 0;
    std::size_t hostBytes = 0;
    std::size_t totalBytes = 0;
    for (const QNetworkCookie& c : all) {
        totalBytes += bytesOf(c);
        if (hostOf(c) == host) {
            ++hostCount;
            hostBytes += bytesOf(c);
        }
    }
    bool changed = false;
    // After a removal i stays put, since the next cookie moves into its place.
    for (qsizetype i = 0;
         i < all.size() && (hostCount > MaxPerHost || hostBytes > MaxBytesPerHost);) {
        if (hostOf(all[i]) != host) {
            ++i;
            continue;
        }
        --hostCount;
        hostBytes -= bytesOf(all[i]);
        totalBytes -= bytesOf(all[i]);
        all.removeAt(i);
        changed = true;
    }
    while (!all.isEmpty() && (all.size() > MaxTotal || totalBytes > MaxTotalBytes)) {
        totalBytes -= bytesOf(all.front());
        all.removeFirst();
        changed = true;
    }
    if (changed) {
        setAllCookies(all);
    }
    // A single 17 KB cookie passes its host's byte limit, so that host's cookies all go, the new
    // one last, and the result is false.
    return all.contains(cookie);
}
