// Soak and abuse client for two running plinvard servers, speaking to them only over the
// network: a product-table server with 32 querying terminals and a crowd of abusive peers,
// and an external-search server ("Rede") with a few terminals and a fake search program
// that mixes malformed replies into correct ones. Every answer is compared byte for byte
// with the screen captured for its code in a warm-up phase; the servers' resident memory
// and open descriptors are sampled after the warm-up, once the load has settled (after the
// first minute, or the first third of a shorter run), every 20 s and at the end.
//
//   soak_client --codes FILE --table FILE --port P --pid PID
//               --relay-port P2 --search-port P3 --relay-pid PID2
//               [--seconds 600] [--relay-terminals 4] [--think-ms 2] [--relay-think-ms 20]
//               [--fd-slack 4]
//   soak_client --self-check      checks its own stream reader and verdict rules
//
// The table server must show standby screens drawn inverted (Invertido=1): their top dot
// row is set, which no answer screen has, and that tells a standby screen from an answer
// (the warm-up checks it). Exit status 0 when every rule held, 2 when one was broken, 1
// when the run could not be set up.

#include "soak/Ledger.h"
#include "soak/Soak.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

namespace soak {
namespace {

// Checks the reader, the standby test and the ledger on made-up bytes: the soak's verdicts
// rest on them. Returns the number of failed checks.
int selfCheck() {
    int failures = 0;
    auto expect = [&failures](bool ok, const char* what) {
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "self-check failed: %s\n", what);
        }
    };
    QByteArray screen = Header + QByteArray(1024, '\0') + Trailer;
    QByteArray standby = screen;
    for (int column = 0; column < 128; ++column) {
        standby[Header.size() + column] = '\x01';
    }
    QByteArray broken = screen;
    broken[ScreenBytes - 1] = 'x';
    const QByteArray failed = ClearScreen + "Falha na pesquisa!";
    const QByteArray offline = ClearScreen + "\r\nPesquisa externa\r\nOff line";
    const QByteArray stream =
        ClearScreen + Greeting + standby + screen + failed + screen + broken + offline;
    const std::vector<std::pair<Item::Kind, qsizetype>> want = {
        {Item::Greeted, 29},         {Item::Screen, ScreenBytes}, {Item::Screen, ScreenBytes},
        {Item::Text, failed.size()}, {Item::Screen, ScreenBytes}, {Item::Garbage, ScreenBytes},
        {Item::Text, offline.size()}};
    // Whatever the pieces the bytes arrive in, the same items come out.
    for (const int piece : {1, 2, 7, 29, 1053, 100000}) {
        FrameReader reader;
        std::vector<Item> items;
        Item item;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.append(stream.mid(at, piece));
            while (reader.next(item)) {
                items.push_back(item);
            }
        }
        while (reader.next(item, true)) {
            items.push_back(item);
        }
        bool same = items.size() == want.size();
        for (std::size_t i = 0; same && i < items.size(); ++i) {
            same = items[i].kind == want[i].first && items[i].bytes.size() == want[i].second;
        }
        expect(same, "the reader splits a stream into greeting, screens and texts");
    }
    expect(isStandby(standby) && !isStandby(screen), "a standby screen is told by its top row");
    Ledger ledger;
    ledger.expect(3, screen, 0);
    expect(!ledger.take(4, screen, 1), "a screen expected on one slot does not pass on another");
    expect(ledger.take(3, screen, 1), "an expected screen passes once");
    expect(!ledger.take(3, screen, 2), "and only once");
    ledger.expect(3, standby, 0);
    expect(!ledger.take(3, standby, 60001), "an expectation expires after a minute");
    return failures;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--codes") {
            o.codes = QString::fromLocal8Bit(value);
        } else if (key == "--table") {
            o.table = QString::fromLocal8Bit(value);
        } else if (key == "--port") {
            o.port = static_cast<quint16>(std::atoi(value));
        } else if (key == "--pid") {
            o.pid = std::atol(value);
        } else if (key == "--relay-port") {
            o.relayPort = static_cast<quint16>(std::atoi(value));
        } else if (key == "--search-port") {
            o.searchPort = static_cast<quint16>(std::atoi(value));
        } else if (key == "--relay-pid") {
            o.relayPid = std::atol(value);
        } else if (key == "--seconds") {
            o.seconds = std::max(10, std::atoi(value));
        } else if (key == "--relay-terminals") {
            o.relayTerminals = std::clamp(std::atoi(value), 1, 32);
        } else if (key == "--think-ms") {
            o.thinkMs = std::max(0, std::atoi(value));
        } else if (key == "--relay-think-ms") {
            o.relayThinkMs = std::max(0, std::atoi(value));
        } else if (key == "--fd-slack") {
            o.fdSlack = std::max(0, std::atoi(value));
        } else {
            return false;
        }
    }
    return !o.codes.isEmpty() && !o.table.isEmpty() && o.port && o.pid && o.relayPort &&
           o.searchPort && o.relayPid;
}

} // namespace
} // namespace soak

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--self-check") {
        const int failures = soak::selfCheck();
        std::printf("self-check: %s\n", failures == 0 ? "ok" : "FAILED");
        return failures == 0 ? 0 : 2;
    }
    soak::Soak soak;
    if (!soak::parse(argc, argv, soak.options)) {
        std::fprintf(stderr, "usage: soak_client --codes FILE --table FILE --port P --pid PID "
                             "--relay-port P --search-port P --relay-pid PID [--seconds S] "
                             "[--relay-terminals N] [--think-ms MS] [--fd-slack N]\n");
        return 1;
    }
    if (!soak.run()) {
        return 1;
    }
    return app.exec();
}
