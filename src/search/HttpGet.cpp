/*
 * Fetches one page at a time over HTTP/1.1 on the event loop and hands the response to the owner's
 * callback. get arms the limit and calls start, which takes a pooled connection or opens one;
 * sendRequest writes the request, and onReadyRead feeds what arrives through the stages of head
 * and body until finish reports. A redirect or a retry goes back to start under the same limit.
 * done_ is set exactly while a GET runs, so clearing it is what makes an ending final, and
 * generation_ tells a GET from the next on the same object.
 */
#include "search/HttpGet.h"

#include "search/BoundedCookieJar.h"
#include "search/HttpConnectionPool.h"

#include <QNetworkCookie>
#include <QTcpSocket>
#include <sys/socket.h>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace {

// A chunk-size line longer than this is no chunk size (16 hex digits and an extension).
constexpr qsizetype MaxChunkLine = 1024;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string milliseconds(std::chrono::milliseconds ms) {
    return std::to_string(ms.count()) + " ms";
}

// Whether the comma-separated tokens of a Connection header name token (any letter case).
bool namesToken(const QByteArray& value, const char* token) {
    // Whole tokens are compared: "keep-alive, Upgrade" names keep-alive, but "closed" does not
    // name close.
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

HttpGet::HttpGet(BoundedCookieJar& jar, HttpConnectionPool* pool) : jar_(jar), pool_(pool) {
    timer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the limit must not.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &HttpGet::onLimit);
}

HttpGet::HttpGet(const QUrl& url, QByteArray headers, BoundedCookieJar& jar,
                 HttpConnectionPool* pool, std::chrono::milliseconds limit, Done done)
    : HttpGet(jar, pool) {
    get(url, std::move(headers), limit, std::move(done));
}

void HttpGet::get(const QUrl& url, QByteArray headers, std::chrono::milliseconds limit, Done done) {
    // A GET still running is dropped without a call of its done.
    abort();
    // Calls that later queued for the previous GET carry the old number and do nothing when they
    // run.
    ++generation_;
    headers_ = std::move(headers);
    done_ = std::move(done);
    // Set here and not in start, so redirects and the retry share one limit: with 5 s, a redirect
    // answered after 4 s leaves 1 s for the next page.
    deadline_ = QDeadlineTimer(limit, Qt::PreciseTimer);
    limit_ = limit;
    redirects_ = 0;
    reused_ = false;
    retriedOnce_ = false;
    timer_.start(limit);
    start(url);
}

// Ends the GET silently: done_ is cleared, not called. Without a GET running it does nothing.
void HttpGet::abort() {
    if (!done_) {
        return;
    }
    done_ = nullptr;
    stage_ = Stage::Done;
    timer_.stop();
    closeSocket();
}

// Runs f from the event loop, not inside the caller, so a failure found in start does not call
// done before get has returned. The call is skipped if the GET has ended or been replaced by then,
// and Qt discards it if this object is destroyed.
void HttpGet::later(std::function<void()> f) {
    QMetaObject::invokeMethod(
        this,
        [this, generation = generation_, f = std::move(f)] {
            if (done_ && generation == generation_) {
                f();
            }
        },
        Qt::QueuedConnection);
}

void HttpGet::write(const QByteArray& request) {
    qint64 sent = 0;
    const qintptr fd = socket_->socketDescriptor();
    // Straight to the socket when Qt holds nothing back for it and no encryption is between.
    bool plain = true;
#if QT_CONFIG(ssl)
    plain = qobject_cast<QSslSocket*>(socket_.get()) == nullptr;
#endif
    // With bytes still queued in Qt, a direct send would overtake them, so the queue must be
    // empty.
    if (plain && fd >= 0 && socket_->bytesToWrite() == 0) {
        const ssize_t n =
            ::send(static_cast<int>(fd), request.constData(),
                   static_cast<std::size_t>(request.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        // If send takes 200 of 300 bytes, the other 100 go through Qt's buffer; on an error or a
        // full socket buffer nothing counts as sent and the whole request goes that way.
        sent = n > 0 ? n : 0;
    }
    if (sent < request.size()) {
        // What the socket did not take (or an error, which the socket reports in turn).
        socket_->write(request.constData() + sent, request.size() - sent);
    }
}

HttpGet::~HttpGet() {
    // Never deleted from inside its socket's signals (the owner deletes it later), so the
    // socket can go at once.
    if (socket_) {
        // abort can emit disconnected, which would otherwise run onDisconnected on an object being
        // destroyed.
        socket_->disconnect(this);
        socket_->abort();
        socket_.reset();
    }
}

// Begins one request of the GET: the first, one after a redirect, or the retry. Only the state of
// a single response is reset here; the limit, the count of redirects and the mark of the retry
// belong to the whole GET. The previous socket must already be closed, since socket_ is
// overwritten.
void HttpGet::start(const QUrl& url, bool fromPool) {
    url_ = url;
    stage_ = Stage::Head;
    buffer_.clear();
    headScanned_ = 0;
    headBytes_ = 0;
    response_ = {};
    answerBegan_ = false;
    keepAlive_ = false;
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || !(secure || scheme == QLatin1String("http"))) {
        later([this] { finish("not an http URL"); });
        return;
    }
    if (pool_ != nullptr) {
        poolKey_ = HttpConnectionPool::keyOf(scheme, url.host(), url.port(secure ? 443 : 80));
    }
    if (pool_ != nullptr && fromPool) {
        socket_ = pool_->take(poolKey_);
        reused_ = socket_ != nullptr;
        // A pooled socket is already connected, and encrypted for https, so no signal will
        // announce it: the request goes out at once.
        if (reused_) {
            watch();
            sendRequest();
            return;
        }
    }
#if QT_CONFIG(ssl)
    if (secure) {
        auto* tls = new QSslSocket;
        socket_.reset(tls);
        // Waits for encrypted rather than connected, because the request may only leave after the
        // TLS handshake.
        connect(tls, &QSslSocket::encrypted, this, &HttpGet::sendRequest);
        tls->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
    } else
#endif
    {
        if (secure) {
            later([this] { finish("https is not available"); });
            return;
        }
        socket_ = std::make_unique<QTcpSocket>();
        connect(socket_.get(), &QTcpSocket::connected, this, &HttpGet::sendRequest);
        socket_->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    }
    // Qt's own buffer of the socket stays small: every readyRead takes it all.
    socket_->setReadBufferSize(MaxHeadBytes);
    watch();
}

void HttpGet::watch() {
    connect(socket_.get(), &QTcpSocket::readyRead, this, &HttpGet::onReadyRead);
    connect(socket_.get(), &QTcpSocket::disconnected, this, &HttpGet::onDisconnected);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                // The server's close is left to onDisconnected, since it is the normal end of a
                // page without a length. For other errors the text is read before finish gives the
                // socket away.
                if (error != QAbstractSocket::RemoteHostClosedError && !retried()) {
                    finish(socket_->errorString().toStdString());
                }
            });
}

// Decides whether a lost connection is worth one more try, and queues it. A server may close a
// kept connection just as the request goes out, which says nothing about the page. So the try is
// made only on a reused connection, once per GET, and only while no byte of an answer has arrived,
// whether read or still waiting in the socket.
bool HttpGet::retried() {
    if (!reused_ || retriedOnce_ || answerBegan_ || stage_ == Stage::Done ||
        (socket_ && socket_->bytesAvailable() > 0)) {
        return false;
    }
    // What the server said was never seen: the same request on a connection of its own.
    retriedOnce_ = true;
    reused_ = false;
    closeSocket();
    // Passing false bypasses the pool, which might hand out another connection that the server has
    // closed. The start is queued because a signal of the old socket is still being handled.
    later([this] { start(url_, false); });
    return true;
}

void HttpGet::sendRequest() {
    QByteArray target =
        url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) {
        target.prepend('/');
    }
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = "[" + host + "]"; // an IPv6 address
    }
    // The port appears in Host only when the URL names one.
    if (url_.port() >= 0) {
        host += ":" + QByteArray::number(url_.port());
    }
    QByteArray request;
    request.reserve(target.size() + host.size() + headers_.size() + 64);
    // headers_ goes in as it is, so it must be empty or consist of whole lines, each ending in
    // CRLF; otherwise the Cookie line or the closing blank line would run into it.
    request += "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers_;
    // An empty jar (the common case) is not searched.
    const QList<QNetworkCookie> cookies =
        jar_.empty() ? QList<QNetworkCookie>() : jar_.cookiesForUrl(url_);
    if (!cookies.isEmpty()) {
        request += "Cookie: ";
        for (qsizetype i = 0; i < cookies.size(); ++i) {
            request += (i > 0 ? "; " : "") + cookies[i].toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        request += "\r\n";
    }
    // HTTP/1.1 keeps a connection open by default, so with a pool the blank line is enough;
    // without one the server is asked to close.
    request += pool_ != nullptr ? "\r\n" : "Connection: close\r\n\r\n";
    write(request);
}

void HttpGet::onReadyRead() {
    if (!socket_ || stage_ == Stage::Done) {
        return;
    }
    buffer_ += socket_->readAll();
    answerBegan_ = answerBegan_ || !buffer_.isEmpty();
    // One read may hold an interim response, the real head and part of the body, so the stages run
    // on until one needs more bytes or the GET ends.
    for (;;) {
        const Stage before = stage_;
        switch (stage_) {
        case Stage::Head:
            if (!readHead()) {
                return;
            }
            break;
        case Stage::Length: {
            // With 10 bytes due and 4 in the buffer, 4 are taken and 6 remain due; with 12 in the
            // buffer, 10 are taken and the page ends.
            const qint64 take = std::min<qint64>(remaining_, buffer_.size());
            response_.body += buffer_.left(take);
            if (buffer_.size() > take) {
                keepAlive_ = false; // bytes nobody asked for: the connection is not trusted
            }
            buffer_.clear(); // anything after the body is not ours
            remaining_ -= take;
            if (remaining_ == 0) {
                finish({});
            }
            return;
        }
        case Stage::Chunked:
            readChunked();
            return;
        case Stage::UntilClose:
            response_.body += buffer_;
            buffer_.clear();
            if (response_.body.size() > MaxBodyBytes) {
                finish("page past " + std::to_string(MaxBodyBytes) + " bytes");
            }
            return;
        case Stage::Done:
            return;
        }
        // After an interim response the stage is still Head: with bytes left over the loop parses
        // the next head, with none it waits for the next read.
        if (stage_ == before && buffer_.isEmpty()) {
            return;
        }
    }
}

// Returns true when the loop of onReadyRead may go on: a body stage is set, or an interim response
// was skipped. False means that the head is incomplete, the GET has ended, or a redirect has
// started another request.
bool HttpGet::readHead() {
    qsizetype from = std::max<qsizetype>(0, headScanned_ - 3);
    qsizetype end = -1;
    for (qsizetype at = buffer_.indexOf('\n', from); at >= 0; at = buffer_.indexOf('\n', at + 1)) {
        // The head ends at an empty line, with bare LF accepted as well as CRLF; end is one past
        // it, so that the rest of the buffer is body.
        if ((at >= 1 && buffer_[at - 1] == '\n') ||
            (at >= 2 && buffer_[at - 1] == '\r' && buffer_[at - 2] == '\n')) {
            end = at + 1;
            break;
        }
    }
    if (end < 0) {
        headScanned_ = buffer_.size();
        // headBytes_ adds up over interim responses, so an endless run of them meets the bound
        // too.
        if (headBytes_ + buffer_.size() > MaxHeadBytes) {
            finish("headers past " + std::to_string(MaxHeadBytes) + " bytes");
        }
        return false;
    }
    headBytes_ += end;
    if (headBytes_ > MaxHeadBytes) {
        finish("headers past " + std::to_string(MaxHeadBytes) + " bytes");
        return false;
    }
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    buffer_.remove(0, end);
    headScanned_ = 0;

    const QByteArray statusLine = lines.front().trimmed();
    // "HTTP/1.1 200" is the shortest line accepted: 12 characters, with the space at index 8 and
    // the status at 9 to 11.
    bool ok = statusLine.startsWith("HTTP/1.") && statusLine.size() >= 12 && statusLine[8] == ' ';
    const int status = ok ? statusLine.mid(9, 3).toInt(&ok) : 0;
    if (!ok || status < 100 || status > 999) {
        finish("not an HTTP response");
        return false;
    }
    if (status < 200) {
        return true; // an interim response ("100 Continue"): the real one follows
    }
    response_.status = status;
    // HTTP/1.1 keeps the connection unless told otherwise; HTTP/1.0 only when told to.
    keepAlive_ = statusLine[7] != '0';
    qint64 length = -1;
    bool chunked = false;
    QByteArray location;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            length = value.toLongLong(&ok);
            if (!ok || length < 0) {
                finish("malformed Content-Length");
                return false;
            }
        } else if (name == "transfer-encoding") {
            chunked = value.toLower().contains("chunked");
        } else if (name == "content-type") {
            response_.contentType = value;
        } else if (name == "location") {
            location = value;
        } else if (name == "connection") {
            // If a header names both tokens, close wins; if it names neither, the default of the
            // HTTP version stays.
            keepAlive_ = namesToken(value, "close")        ? false
                         : namesToken(value, "keep-alive") ? true
                                                           : keepAlive_;
        } else if (name == "set-cookie") {
            // Stored while the head is read, before a redirect is followed, so the next request
            // can already send the cookie.
            jar_.setCookiesFromUrl(QNetworkCookie::parseCookies(value), url_);
        }
    }
    // A redirect status without a Location is read like any other page, and finish then reports it
    // as a failure by its status.
    if (isRedirect(status) && !location.isEmpty()) {
        if (++redirects_ > MaxRedirects) {
            finish("more than " + std::to_string(MaxRedirects) + " redirects");
            return false;
        }
        closeSocket();
        start(url_.resolved(QUrl::fromEncoded(location)));
        return false;
    }
    // These answers have no body by definition, so without a length they would otherwise wait for
    // the close. finish lets 204 pass and turns 304 into a failure.
    if (status == 204 || status == 304) {
        finish({});
        return false;
    }
    // Chunked framing is tested first, so it overrides a Content-Length sent along with it.
    if (chunked) {
        stage_ = Stage::Chunked;
        chunk_ = Chunk::Size;
    } else if (length >= 0) {
        if (length > MaxBodyBytes) {
            finish("page of " + std::to_string(length) + " bytes, past " +
                   std::to_string(MaxBodyBytes));
            return false;
        }
        stage_ = Stage::Length;
        remaining_ = length;
        if (length == 0) {
            finish({});
            return false;
        }
    } else {
        stage_ = Stage::UntilClose;
        keepAlive_ = false; // its end is the close
    }
    return true;
}

// Takes chunks from the buffer for as long as it can: true means that more bytes are needed, false
// that the GET has ended. For "5 CRLF hello CRLF 0 CRLF CRLF", Size reads 5, Data takes hello,
// DataEnd takes the empty rest of the line, Size reads 0, and the empty line in Trailer finishes
// the page.
bool HttpGet::readChunked() {
    for (;;) {
        if (chunk_ == Chunk::Data) {
            const qint64 take = std::min<qint64>(remaining_, buffer_.size());
            response_.body += buffer_.left(take);
            buffer_.remove(0, take);
            remaining_ -= take;
            if (remaining_ > 0) {
                return true;
            }
            chunk_ = Chunk::DataEnd;
            continue;
        }
        const qsizetype newline = buffer_.indexOf('\n');
        if (newline < 0) {
            // Bounds a line whose end has not come, so that it cannot fill the buffer without
            // limit. After a chunk's data just CRLF may follow, hence 2.
            const qsizetype most = chunk_ == Chunk::Trailer ? MaxHeadBytes - headBytes_
                                   : chunk_ == Chunk::Size  ? MaxChunkLine
                                                            : 2;
            if (buffer_.size() > most) {
                finish("malformed chunked page");
                return false;
            }
            return true;
        }
        const QByteArray line = buffer_.left(newline).trimmed();
        buffer_.remove(0, newline + 1);
        switch (chunk_) {
        case Chunk::Size: {
            bool ok = false;
            const qsizetype extension = line.indexOf(';');
            const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
            // Fifteen hex digits stay below 2^60, so neither the number nor its sum with the
            // body's size can overflow; "1a" is 26 bytes, and an empty line fails the conversion.
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0 || newline > MaxChunkLine) {
                finish("malformed chunked page");
                return false;
            }
            if (size == 0) {
                chunk_ = Chunk::Trailer;
            } else if (response_.body.size() + size > MaxBodyBytes) {
                // Refused on the announced size, before any of the chunk's data is stored.
                finish("page past " + std::to_string(MaxBodyBytes) + " bytes");
                return false;
            } else {
                remaining_ = size;
                chunk_ = Chunk::Data;
            }
            break;
        }
        case Chunk::DataEnd:
            if (!line.isEmpty()) {
                finish("malformed chunked page");
                return false;
            }
            chunk_ = Chunk::Size;
            break;
        case Chunk::Trailer:
            // Trailer lines count towards the same bound as the head.
            headBytes_ += newline + 1;
            if (headBytes_ > MaxHeadBytes) {
                finish("headers past " + std::to_string(MaxHeadBytes) + " bytes");
                return false;
            }
            if (line.isEmpty()) {
                finish({});
                return false;
            }
            break;
        case Chunk::Data:
            break;
        }
    }
}

void HttpGet::onDisconnected() {
    if (stage_ == Stage::Done || retried()) {
        return;
    }
    keepAlive_ = false;
    const quint64 generation = generation_;
    onReadyRead(); // what came with the close
    // finish may run done inside the call above, and done may call get at once; stage_ would then
    // be that of the new GET, which this close must not touch.
    if (generation != generation_) {
        return; // it ended the GET, and its owner started the next
    }
    if (stage_ == Stage::UntilClose) {
        finish({});
    } else if (stage_ != Stage::Done) {
        finish("connection closed before the page ended");
    }
}

void HttpGet::onLimit() {
    if (!deadline_.hasExpired()) {
        // If the timer fires with 0.4 ms left, it is set for 1 ms; rounding down would give 0 and
        // make it fire over and over until the deadline.
        timer_.start(
            std::chrono::ceil<std::chrono::milliseconds>(deadline_.remainingTimeAsDuration()));
        return;
    }
    finish("no whole page within " + milliseconds(limit_));
}

// The single way to a call of done, made at most once per GET. An empty failure means that the
// page came whole, yet a status outside 200 to 299 still makes it a failure.
void HttpGet::finish(std::string failure) {
    if (!done_) {
        return; // ended already
    }
    stage_ = Stage::Done;
    timer_.stop();
    if (failure.empty() && (response_.status < 200 || response_.status > 299)) {
        failure = "status " + std::to_string(response_.status);
    }
    response_.failure = std::move(failure);
    // Kept only after a clean end: a failure of any kind (a bound, the limit, a broken or
    // unframed answer, an error status) closes the connection.
    if (pool_ != nullptr && keepAlive_ && !response_.failed() && buffer_.isEmpty() && socket_ &&
        socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0) {
        // The pool connects its own slots in put, so those of this GET have to go first.
        socket_->disconnect(this);
        pool_->put(poolKey_, std::move(socket_));
    } else {
        closeSocket();
    }
    const Done done = std::move(done_);
    // Cleared before the call: a get from inside done then finds no GET running, and what it
    // stores in done_ is not overwritten afterwards.
    done_ = nullptr;
    // Last, and from a copy: the owner may start the next GET from done, or delete this
    // object later.
    const Response response = std::move(response_);
    done(response);
}

void HttpGet::closeSocket() {
    if (!socket_) {
        return;
    }
    // Disconnected first, since abort can emit disconnected and onDisconnected would take this
    // deliberate end for a lost connection.
    socket_->disconnect(this);
    // abort, not close: nothing more is read or written, and the peer sees the end at once.
    socket_->abort();
    // It may be the socket whose signal is being handled.
    socket_.release()->deleteLater();
}
