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

class HttpConnectionPool;
class BoundedCookieJar;
class QTcpSocket;

// One HTTP/1.1 GET on the event loop, bounded in time and bytes whatever the server sends:
// the status line and headers at most MaxHeadBytes (past it the GET fails at once), the body
// at most MaxBodyBytes, the whole GET (connection, redirects, every byte) at most its time
// limit. Whenever it fails, its connection is closed at once, so a server that keeps sending
// costs nothing more. Redirects (301, 302, 303, 307, 308) are followed up to MaxRedirects
// times within the same limit. Cookies come from and go to the jar. No compression is asked
// for, so a body is never inflated.
//
// With a pool, the connection is kept alive: taken from the pool when one to the server is
// idle there, and given back only after a whole 2xx answer whose end was framed (a length or
// chunks), with no byte after it and no "Connection: close" (an HTTP/1.0 answer only with
// "Connection: keep-alive"). Every other end closes it. A request on a connection from the
// pool that finds it closed before any byte of the answer came (the server closed it while
// idle) is sent once more, on a new connection. Without a pool every GET asks for
// "Connection: close".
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

    // An idle GET, for get() to start again and again (one at a time). pool may be null (no
    // connection kept); jar and pool must outlive this object.
    HttpGet(BoundedCookieJar& jar, HttpConnectionPool* pool);
    // The same, started at once with get().
    HttpGet(const QUrl& url, QByteArray headers, BoundedCookieJar& jar, HttpConnectionPool* pool,
            std::chrono::milliseconds limit, Done done);
    ~HttpGet() override;

    // Starts a GET; one still running is abandoned first (as by abort()). done is called
    // exactly once, later on the event loop, unless abort(), another get() or the deletion
    // of this object comes first (then never). It may call get() again. headers are
    // "Name: value" lines, each closed by CRLF.
    void get(const QUrl& url, QByteArray headers, std::chrono::milliseconds limit, Done done);
    // Ends the GET in progress, if any, without an answer; its connection is closed.
    void abort();
    bool running() const { return static_cast<bool>(done_); }

    // Whether the connection of the answer came from the pool (for tests and checks).
    bool reusedConnection() const { return reused_; }

private:
    enum class Stage { Head, Length, Chunked, UntilClose, Done };
    enum class Chunk { Size, Data, DataEnd, Trailer };

    void start(const QUrl& url, bool fromPool = true);
    // Runs f later on the event loop, unless this GET has ended or another began meanwhile.
    void later(std::function<void()> f);
    // Writes the request; on a plain connection straight to its socket, so that no write
    // notifier is switched on and off for it.
    void write(const QByteArray& request);
    void watch();
    void sendRequest();
    // The server closed or broke a connection from the pool before answering: true when the
    // request went out again, on a new connection.
    bool retried();
    void onReadyRead();
    void onDisconnected();
    void onLimit();
    // Each takes what it can from buffer_; false when the GET ended meanwhile.
    bool readHead();
    bool readChunked();
    void finish(std::string failure);
    void closeSocket();

    QByteArray headers_;
    BoundedCookieJar& jar_;
    HttpConnectionPool* pool_;
    QString poolKey_;
    Done done_;
    QDeadlineTimer deadline_;
    std::chrono::milliseconds limit_;
    QTimer timer_;
    QUrl url_;
    std::unique_ptr<QTcpSocket> socket_;
    int redirects_ = 0;
    quint64 generation_ = 0; // of the GET in progress
    bool reused_ = false;    // the connection came from the pool
    bool retriedOnce_ = false;
    bool answerBegan_ = false; // a byte of the answer came on this connection
    bool keepAlive_ = false;   // the answer allows the connection to be kept

    Stage stage_ = Stage::Head;
    Chunk chunk_ = Chunk::Size;
    QByteArray buffer_; // received, not yet taken
    qsizetype headScanned_ = 0;
    qsizetype headBytes_ = 0; // of this response, trailers of a chunked body included
    qint64 remaining_ = 0;    // of the body (Length) or of the chunk (Chunked)
    Response response_;
};
