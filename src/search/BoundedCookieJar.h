#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <cstddef>

// The web search's cookies, kept for the life of the search, with the matching and expiry
// rules of QNetworkCookieJar, and bounded: a server that sets a new cookie with every
// answer cannot make the jar, nor every request that carries its cookies, grow for ever.
// When a bound is passed the oldest cookies go first (a replaced cookie counts as new).
class BoundedCookieJar : public QNetworkCookieJar {
public:
    // Per host (the cookie's domain): at most this many cookies and bytes of names and
    // values, so a request carries at most 16 KB of cookies.
    static constexpr int MaxPerHost = 50;
    static constexpr std::size_t MaxBytesPerHost = 16 * 1024;
    // Over every host.
    static constexpr int MaxTotal = 200;
    static constexpr std::size_t MaxTotalBytes = 64 * 1024;

    using QNetworkCookieJar::QNetworkCookieJar;

    // The jar's cookies, oldest first (for tests and checks).
    QList<QNetworkCookie> cookies() const { return allCookies(); }
    bool empty() const { return allCookies().isEmpty(); }

protected:
    bool insertCookie(const QNetworkCookie& cookie) override;
};
