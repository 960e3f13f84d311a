#include "search/HttpGet.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTcpSocket>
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

} // namespace

HttpGet::HttpGet(const QUrl& url, QList<QByteArray> headers, QNetworkCookieJar& jar,
                 std::chrono::milliseconds limit, Done done)
    : headers_(std::move(headers)), jar_(jar), done_(std::move(done)),
      deadline_(limit, Qt::PreciseTimer), limit_(limit) {
    timer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the limit must not.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &HttpGet::onLimit);
    timer_.start(limit);
    start(url);
}

HttpGet::~HttpGet() {
    // Never deleted from inside its socket's signals (the owner deletes it later), so the
    // socket can go at once.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_.reset();
    }
}

void HttpGet::start(const QUrl& url) {
    url_ = url;
    stage_ = Stage::Head;
    buffer_.clear();
    headScanned_ = 0;
    headBytes_ = 0;
    response_ = {};
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || !(secure || scheme == QLatin1String("http"))) {
        QMetaObject::invokeMethod(
            this, [this] { finish("not an http URL"); }, Qt::QueuedConnection);
        return;
    }
#if QT_CONFIG(ssl)
    if (secure) {
        auto* tls = new QSslSocket;
        socket_.reset(tls);
        connect(tls, &QSslSocket::encrypted, this, &HttpGet::onConnected);
        tls->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
    } else
#endif
    {
        if (secure) {
            QMetaObject::invokeMethod(
                this, [this] { finish("https is not available"); }, Qt::QueuedConnection);
            return;
        }
        socket_ = std::make_unique<QTcpSocket>();
        connect(socket_.get(), &QTcpSocket::connected, this, &HttpGet::onConnected);
        socket_->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    }
    // Qt's own buffer of the socket stays small: every readyRead takes it all.
    socket_->setReadBufferSize(MaxHeadBytes);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &HttpGet::onReadyRead);
    connect(socket_.get(), &QTcpSocket::disconnected, this, &HttpGet::onDisconnected);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError) {
                    finish(socket_->errorString().toStdString());
                }
            });
}

void HttpGet::onConnected() {
    QByteArray target =
        url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) {
        target.prepend('/');
    }
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = "[" + host + "]"; // an IPv6 address
    }
    if (url_.port() >= 0) {
        host += ":" + QByteArray::number(url_.port());
    }
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& header : headers_) {
        request += header + "\r\n";
    }
    const QList<QNetworkCookie> cookies = jar_.cookiesForUrl(url_);
    if (!cookies.isEmpty()) {
        request += "Cookie: ";
        for (qsizetype i = 0; i < cookies.size(); ++i) {
            request += (i > 0 ? "; " : "") + cookies[i].toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        request += "\r\n";
    }
    request += "Connection: close\r\n\r\n";
    socket_->write(request);
}

void HttpGet::onReadyRead() {
    if (!socket_ || stage_ == Stage::Done) {
        return;
    }
    buffer_ += socket_->readAll();
    for (;;) {
        const Stage before = stage_;
        switch (stage_) {
        case Stage::Head:
            if (!readHead()) {
                return;
            }
            break;
        case Stage::Length: {
            const qint64 take = std::min<qint64>(remaining_, buffer_.size());
            response_.body += buffer_.left(take);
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
        if (stage_ == before && buffer_.isEmpty()) {
            return;
        }
    }
}

bool HttpGet::readHead() {
    qsizetype from = std::max<qsizetype>(0, headScanned_ - 3);
    qsizetype end = -1;
    for (qsizetype at = buffer_.indexOf('\n', from); at >= 0; at = buffer_.indexOf('\n', at + 1)) {
        if ((at >= 1 && buffer_[at - 1] == '\n') ||
            (at >= 2 && buffer_[at - 1] == '\r' && buffer_[at - 2] == '\n')) {
            end = at + 1;
            break;
        }
    }
    if (end < 0) {
        headScanned_ = buffer_.size();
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
        } else if (name == "set-cookie") {
            jar_.setCookiesFromUrl(QNetworkCookie::parseCookies(value), url_);
        }
    }
    if (isRedirect(status) && !location.isEmpty()) {
        if (++redirects_ > MaxRedirects) {
            finish("more than " + std::to_string(MaxRedirects) + " redirects");
            return false;
        }
        closeSocket();
        start(url_.resolved(QUrl::fromEncoded(location)));
        return false;
    }
    if (status == 204 || status == 304) {
        finish({});
        return false;
    }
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
    }
    return true;
}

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
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0 || newline > MaxChunkLine) {
                finish("malformed chunked page");
                return false;
            }
            if (size == 0) {
                chunk_ = Chunk::Trailer;
            } else if (response_.body.size() + size > MaxBodyBytes) {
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
    if (stage_ == Stage::Done) {
        return;
    }
    onReadyRead(); // what came with the close
    if (stage_ == Stage::UntilClose) {
        finish({});
    } else if (stage_ != Stage::Done) {
        finish("connection closed before the page ended");
    }
}

void HttpGet::onLimit() {
    if (!deadline_.hasExpired()) {
        timer_.start(
            std::chrono::ceil<std::chrono::milliseconds>(deadline_.remainingTimeAsDuration()));
        return;
    }
    finish("no whole page within " + milliseconds(limit_));
}

void HttpGet::finish(std::string failure) {
    if (!done_) {
        return; // ended already
    }
    stage_ = Stage::Done;
    timer_.stop();
    closeSocket();
    if (failure.empty() && (response_.status < 200 || response_.status > 299)) {
        failure = "status " + std::to_string(response_.status);
    }
    response_.failure = std::move(failure);
    const Done done = std::move(done_);
    done_ = nullptr;
    done(response_); // last: the owner may delete this object later
}

void HttpGet::closeSocket() {
    if (!socket_) {
        return;
    }
    socket_->disconnect(this);
    // abort, not close: nothing more is read or written, and the peer sees the end at once.
    socket_->abort();
    // It may be the socket whose signal is being handled.
    socket_.release()->deleteLater();
}
