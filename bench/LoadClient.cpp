// Load client for a running plinvard: opens N terminal connections from distinct
// loopback addresses (127.0.0.2, 127.0.0.3, ...), each sending a code and CR and waiting
// for its complete 1053-byte screen before sending the next. Reports answered queries
// per second and the 50th and 99th percentile latency from the CR to the last byte of
// the answer; every answer is checked for header, length and trailer.
//
// Codes are taken from the file in turn, each terminal starting one line after the one
// before it; with --zipf S each terminal draws its codes on its own, line k (from 0) with a
// probability falling as (k + 1)^-S, so that a few codes take most scans as in a shop
// (S = 1 over 100,000 codes: the first 20% of the lines take about 86% of the scans).
//
// With --flood one more terminal, from an address of its own (127.0.1.1), sends CR after CR
// in 32 KB writes for the whole run and never reads: the measured terminals show what one
// flooding terminal costs the others. With --pid the server's resident memory is printed at
// the end, with its peak (VmHWM), and the server's CPU time (user and system, all threads)
// over the measured seconds divided by the answers of those seconds.
//
// With --rate R each terminal sends at most R codes a second (the next code is sent 1/R s
// after the last one, or when its answer came if that was later), so that the latencies show
// what holds an answer up rather than the server's budget of codes per terminal. The
// answers slower than 10 ms are counted.
//
// With --weighed FILE (weighed-goods labels, one a line) every terminal scans a label after
// each ordinary code, and the latencies of the two kinds are printed apart: what decoding a
// label and looking its item up costs beside a plain code, under the same load.
//
//   load_client --codes FILE [--terminals 32] [--seconds 20] [--host 127.0.0.1]
//               [--port 1001] [--pid SERVER_PID] [--zipf S] [--flood 1] [--weighed FILE]
//               [--rate R]
#include "FrameReader.h"
#include "ProcSampler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::ScreenBytes;
const int GreetingBytes = static_cast<int>(bench::ClearScreen.size() + bench::Greeting.size());

struct Options {
    int terminals = 32;
    int seconds = 20;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 1001;
    QString codes;
    long pid = 0;
    double zipf = 0; // 0: codes in turn
    bool flood = false;
    QString weighed; // a file of labels that alternate with the codes
    double rate = 0; // codes a second per terminal; 0: each as soon as the last is answered
};

// The codes of the file, one a line, kept as spans of the file's bytes: a file of
// millions of codes stays one block of memory.
struct Codes {
    QByteArray bytes;
    std::vector<std::pair<qsizetype, qsizetype>> lines; // start, length

    std::size_t size() const { return lines.size(); }
    QByteArray at(std::size_t i) const {
        return QByteArray::fromRawData(bytes.constData() + lines[i].first, lines[i].second);
    }
};

// Draws line numbers 0 .. n-1 with a probability falling as (k + 1)^-s: the inverse of the
// continuous power law on [1, n + 1], cut to whole lines.
class ZipfDraw {
public:
    ZipfDraw(std::size_t n, double s, unsigned seed) : n_(n), s_(s), random_(seed) {}
    std::size_t next() {
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        const double top = static_cast<double>(n_) + 1.0;
        const double x =
            s_ == 1.0 ? std::pow(top, u)
                      : std::pow(1.0 + u * (std::pow(top, 1.0 - s_) - 1.0), 1.0 / (1.0 - s_));
        const auto k = static_cast<std::size_t>(std::max(0.0, std::floor(x) - 1.0));
        return std::min(k, n_ - 1);
    }

private:
    std::size_t n_;
    double s_;
    std::mt19937_64 random_;
};

struct Totals {
    std::vector<qint64> latenciesNs;
    std::vector<qint64> weighedNs; // the labels' latencies, also in latenciesNs
    long answers = 0;
    long corrupted = 0;
    long lostConnections = 0;
    long drawn = 0;
    long drawnHot = 0; // drawn from the first 20% of the lines
};

// One terminal: waits for its greeting and first standby screen, then queries in a loop.
class Terminal : public QObject {
public:
    Terminal(int index, const Options& options, const Codes& codes, const Codes& labels,
             Totals& totals, const QElapsedTimer& clock)
        : codes_(codes), labels_(labels), totals_(totals), clock_(clock),
          next_(static_cast<std::size_t>(index)), nextLabel_(static_cast<std::size_t>(index)),
          zipf_(codes.size(), options.zipf, 1000u + static_cast<unsigned>(index)),
          drawZipf_(options.zipf > 0),
          intervalNs_(options.rate > 0 ? static_cast<qint64>(1e9 / options.rate) : 0) {
        connect(&socket_, &QTcpSocket::readyRead, this, &Terminal::onRead);
        connect(&socket_, &QTcpSocket::disconnected, this, [this] {
            if (running_) {
                ++totals_.lostConnections;
            }
        });
        socket_.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + index)), 0);
        socket_.connectToHost(options.host, options.port);
        // The first standby screen follows the greeting within a tick; start after it.
        QTimer::singleShot(1500, this, [this] { startQuerying(); });
    }

    void stop() { running_ = false; }

private:
    void startQuerying() {
        if (started_) {
            return;
        }
        started_ = true;
        buffer_.clear();
        sendNext();
    }

    void sendNext() {
        if (!running_) {
            return;
        }
        if (intervalNs_ > 0 && sentAt_ > 0) {
            const qint64 due = sentAt_ + intervalNs_ - clock_.nsecsElapsed();
            if (due > 0) {
                QTimer::singleShot(static_cast<int>((due + 999'999) / 1'000'000), Qt::PreciseTimer,
                                   this, [this] { sendNow(); });
                return;
            }
        }
        sendNow();
    }

    void sendNow() {
        if (!running_) {
            return;
        }
        // With labels, every second scan is one.
        if (labels_.size() > 0 && !label_) {
            label_ = true;
            socket_.write(labels_.at(nextLabel_++ % labels_.size()) + '\r');
            sentAt_ = clock_.nsecsElapsed();
            waiting_ = true;
            return;
        }
        label_ = false;
        std::size_t line = next_++ % codes_.size();
        if (drawZipf_) {
            line = zipf_.next();
            ++totals_.drawn;
            totals_.drawnHot += line < codes_.size() / 5 ? 1 : 0;
        }
        socket_.write(codes_.at(line) + '\r');
        sentAt_ = clock_.nsecsElapsed();
        waiting_ = true;
    }

    void onRead() {
        buffer_.append(socket_.readAll());
        if (!started_) {
            if (buffer_.size() >= GreetingBytes + ScreenBytes) {
                startQuerying();
            }
            return;
        }
        while (waiting_ && buffer_.size() >= ScreenBytes) {
            const qint64 now = clock_.nsecsElapsed();
            if (bench::IsWholeScreen(buffer_.left(ScreenBytes))) {
                ++totals_.answers;
                totals_.latenciesNs.push_back(now - sentAt_);
                if (label_) {
                    totals_.weighedNs.push_back(now - sentAt_);
                }
            } else {
                ++totals_.corrupted;
            }
            buffer_.remove(0, ScreenBytes);
            waiting_ = false;
            sendNext();
        }
    }

    QTcpSocket socket_;
    const Codes& codes_;
    const Codes& labels_;
    Totals& totals_;
    const QElapsedTimer& clock_;
    QByteArray buffer_;
    std::size_t next_;
    std::size_t nextLabel_;
    bool label_ = false; // the code waiting for its answer is a label
    ZipfDraw zipf_;
    bool drawZipf_;
    qint64 intervalNs_;
    qint64 sentAt_ = 0;
    bool started_ = false;
    bool waiting_ = false;
    bool running_ = true;
};

// A terminal that sends CRs as fast as the server takes them and reads nothing back.
class Flooder : public QObject {
public:
    explicit Flooder(const Options& options) : chunk_(32 * 1024, '\r') {
        // A small read buffer: Qt stops reading, so the server's screens pile up unread.
        socket_.setReadBufferSize(1);
        connect(&socket_, &QTcpSocket::connected, this, &Flooder::fill);
        connect(&socket_, &QTcpSocket::bytesWritten, this, &Flooder::fill);
        socket_.bind(QHostAddress(QStringLiteral("127.0.1.1")), 0);
        socket_.connectToHost(options.host, options.port);
    }
    void stop() {
        running_ = false;
        socket_.abort();
    }
    long long sent() const { return sent_; }

private:
    void fill() {
        while (running_ && socket_.state() == QAbstractSocket::ConnectedState &&
               socket_.bytesToWrite() < 2 * chunk_.size()) {
            socket_.write(chunk_);
            sent_ += chunk_.size();
        }
    }

    QTcpSocket socket_;
    QByteArray chunk_;
    long long sent_ = 0;
    bool running_ = true;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--terminals") {
            o.terminals = std::clamp(std::atoi(value), 1, 250);
        } else if (key == "--seconds") {
            o.seconds = std::max(1, std::atoi(value));
        } else if (key == "--host") {
            o.host = QString::fromLocal8Bit(value);
        } else if (key == "--port") {
            o.port = static_cast<quint16>(std::atoi(value));
        } else if (key == "--codes") {
            o.codes = QString::fromLocal8Bit(value);
        } else if (key == "--pid") {
            o.pid = std::atol(value);
        } else if (key == "--zipf") {
            o.zipf = std::max(0.0, std::atof(value));
        } else if (key == "--weighed") {
            o.weighed = QString::fromLocal8Bit(value);
        } else if (key == "--flood") {
            o.flood = std::atoi(value) != 0;
        } else if (key == "--rate") {
            o.rate = std::max(0.0, std::atof(value));
        } else {
            return false;
        }
    }
    return !o.codes.isEmpty();
}

// Reads the codes of path, one a line; false (said on standard error) when there are none.
bool readCodes(const QString& path, Codes& codes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "load_client: cannot read %s\n", qPrintable(path));
        return false;
    }
    codes.bytes = file.readAll();
    for (qsizetype start = 0; start < codes.bytes.size();) {
        qsizetype end = codes.bytes.indexOf('\n', start);
        if (end < 0) {
            end = codes.bytes.size();
        }
        qsizetype first = start;
        qsizetype last = end;
        while (first < last && std::isspace(static_cast<unsigned char>(codes.bytes[first]))) {
            ++first;
        }
        while (last > first && std::isspace(static_cast<unsigned char>(codes.bytes[last - 1]))) {
            --last;
        }
        if (last > first) {
            codes.lines.emplace_back(first, last - first);
        }
        start = end + 1;
    }
    if (codes.lines.empty()) {
        std::fprintf(stderr, "load_client: no codes in %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: load_client --codes FILE [--terminals N] [--seconds S] "
                             "[--host H] [--port P] [--pid SERVER_PID] [--zipf S] [--flood 1] "
                             "[--weighed FILE] [--rate R]\n");
        return 1;
    }
    Codes codes;
    Codes labels;
    if (!readCodes(options.codes, codes) ||
        (!options.weighed.isEmpty() && !readCodes(options.weighed, labels))) {
        return 1;
    }
    Totals totals;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<Terminal>> terminals;
    for (int i = 0; i < options.terminals; ++i) {
        terminals.push_back(std::make_unique<Terminal>(i, options, codes, labels, totals, clock));
    }
    // The flood starts once the terminals have begun: the measurement starts after it.
    std::unique_ptr<Flooder> flooder;
    if (options.flood) {
        QTimer::singleShot(2000, [&] { flooder = std::make_unique<Flooder>(options); });
    }
    // Measure from the moment every terminal has started querying.
    long answersAtStart = 0;
    std::size_t latenciesAtStart = 0;
    std::size_t weighedAtStart = 0;
    qint64 measuredFrom = 0;
    double cpuAtStart = -1;
    double cpuAtEnd = -1;
    QTimer::singleShot(3000, [&] {
        if (options.pid) {
            cpuAtStart = bench::SampleProcess(options.pid).cpuSeconds;
        }
        answersAtStart = totals.answers;
        latenciesAtStart = totals.latenciesNs.size();
        weighedAtStart = totals.weighedNs.size();
        measuredFrom = clock.nsecsElapsed();
    });
    long rssKb = -1;
    long peakKb = -1;
    long long flooded = 0;
    QTimer::singleShot(3000 + options.seconds * 1000, [&] {
        if (options.pid) {
            const bench::ProcessSample server = bench::SampleProcess(options.pid);
            rssKb = server.rssKb;
            peakKb = server.peakKb;
            cpuAtEnd = server.cpuSeconds;
        }
        for (auto& t : terminals) {
            t->stop();
        }
        if (flooder) {
            flooded = flooder->sent();
            flooder->stop();
        }
        app.quit();
    });
    app.exec();

    const double seconds = static_cast<double>(clock.nsecsElapsed() - measuredFrom) / 1e9;
    std::vector<qint64> lat(totals.latenciesNs.begin() +
                                static_cast<std::ptrdiff_t>(latenciesAtStart),
                            totals.latenciesNs.end());
    std::vector<qint64> weighed(totals.weighedNs.begin() +
                                    static_cast<std::ptrdiff_t>(weighedAtStart),
                                totals.weighedNs.end());
    std::sort(lat.begin(), lat.end());
    std::sort(weighed.begin(), weighed.end());
    auto percentileOf = [](const std::vector<qint64>& sorted, double p) {
        return sorted.empty() ? 0.0
                              : static_cast<double>(
                                    sorted[static_cast<std::size_t>(p * (sorted.size() - 1))]) /
                                    1e6;
    };
    auto percentile = [&](double p) { return percentileOf(lat, p); };
    const long answered = totals.answers - answersAtStart;
    std::printf("terminals %d, %.1f s measured\n", options.terminals, seconds);
    std::printf("answered %ld (%.0f per second), corrupted %ld, lost connections %ld\n", answered,
                answered / seconds, totals.corrupted, totals.lostConnections);
    std::printf("latency p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(0.50),
                percentile(0.99), percentile(1.0));
    const auto slow = lat.end() - std::upper_bound(lat.begin(), lat.end(), qint64{10'000'000});
    std::printf("answers slower than 10 ms: %td\n", slow);
    if (cpuAtStart >= 0 && cpuAtEnd >= 0 && answered > 0) {
        std::printf("server CPU %.2f s, %.2f us per answer\n", cpuAtEnd - cpuAtStart,
                    (cpuAtEnd - cpuAtStart) * 1e6 / static_cast<double>(answered));
    }
    if (!options.weighed.isEmpty()) {
        // The ordinary codes' latencies: every latency but the labels'.
        std::vector<qint64> ordinary;
        std::set_difference(lat.begin(), lat.end(), weighed.begin(), weighed.end(),
                            std::back_inserter(ordinary));
        std::printf("ordinary codes %zu: p50 %.3f ms, p99 %.3f ms\n", ordinary.size(),
                    percentileOf(ordinary, 0.50), percentileOf(ordinary, 0.99));
        std::printf("weighed labels %zu: p50 %.3f ms, p99 %.3f ms\n", weighed.size(),
                    percentileOf(weighed, 0.50), percentileOf(weighed, 0.99));
    }
    if (rssKb >= 0) {
        std::printf("server resident memory %.1f MB, peak %.1f MB\n", rssKb / 1024.0,
                    peakKb / 1024.0);
    }
    if (options.flood) {
        std::printf("flooding terminal 127.0.1.1: %.1f MB of CRs sent\n",
                    static_cast<double>(flooded) / (1024.0 * 1024.0));
    }
    if (options.zipf > 0 && totals.drawn > 0) {
        std::printf("codes drawn with zipf %.2f over %zu lines: the first 20%% took %.1f%% of "
                    "the scans\n",
                    options.zipf, codes.size(), 100.0 * totals.drawnHot / totals.drawn);
    }
    return totals.corrupted == 0 && totals.lostConnections == 0 ? 0 : 2;
}
