#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QNetworkCookieJar;
class QTcpSocket;

// One HTTP/1.1 GET on a connection of its own ("Connection: close"), on the event loop,
// bounded in time and bytes whatever the server sends: the status line and headers at most
// MaxHeadBytes (past it the GET fails at once), the body at most MaxBodyBytes, the whole
// GET (connection, redirects, every byte) at most its time limit. Whenever it fails or
// ends, its connection is closed at once, so a server that keeps sending costs nothing
// more. Redirects (301, 302, 303, 307, 308) are followed up to MaxRedirects times within
// the same limit. Cookies come from and go to the jar. No compression is asked for, so a
// body is never inflated.
//
// Written on a plain socket because QNetworkAccessManager reads a response's header block
// without any bound until it ends, and cannot be told to stop at a size.
class HttpGet : public QObject {
public:
    static constexpr qsizetype MaxHeadBytes = 64 * 1024;
    static constexpr qsizetype MaxBodyBytes = 1024 * 1024;
    static constexpr int MaxRedirects = 5;

    struct Response {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        std::string failure; // empty when a whole 2xx response arrived
        bool failed() const { return !failure.empty(); }
    };
    using Done = std::function<void(const Response&)>;

    // Starts at once. done is called exactly once, later on the event loop, unless this
    // object is deleted first (then never). headers are "Name: value" lines without CRLF.
    HttpGet(const QUrl& url, QList<QByteArray> headers, QNetworkCookieJar& jar,
            std::chrono::milliseconds limit, Done done);
    ~HttpGet() override;

private:
    enum class Stage { Head, Length, Chunked, UntilClose, Done };
    enum class Chunk { Size, Data, DataEnd, Trailer };

    void start(const QUrl& url);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onLimit();
    // Each takes what it can from buffer_; false when the GET ended meanwhile.
    bool readHead();
    bool readChunked();
    void finish(std::string failure);
    void closeSocket();

    QList<QByteArray> headers_;
    QNetworkCookieJar& jar_;
    Done done_;
    QDeadlineTimer deadline_;
    std::chrono::milliseconds limit_;
    QTimer timer_;
    QUrl url_;
    std::unique_ptr<QTcpSocket> socket_;
    int redirects_ = 0;

    Stage stage_ = Stage::Head;
    Chunk chunk_ = Chunk::Size;
    QByteArray buffer_; // received, not yet taken
    qsizetype headScanned_ = 0;
    qsizetype headBytes_ = 0; // of this response, trailers of a chunked body included
    qint64 remaining_ = 0;    // of the body (Length) or of the chunk (Chunked)
    Response response_;
};
