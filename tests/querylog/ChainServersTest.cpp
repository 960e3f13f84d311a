#include "querylog/ChainDatabase.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/SignalProcess.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

constexpr int ScreenBytes = 1053;
constexpr int TerminalsPerShop = 3;

// The last number of a loopback address, which starts the codes of its terminal.
int firstDigits(const std::string& address) {
    return std::stoi(address.substr(address.rfind('.') + 1));
}

// A scanning terminal: one code at a time, the next once the answer screen is in.
struct Terminal {
    std::unique_ptr<LoopbackClient> client;
    std::string address;
    std::vector<std::string> answered;
    std::string pending;
    qint64 nextAt = 0;
    int sequence = 0;
};

// One shop: a headless plinvard of its own folder and Loja, on a free port, sending its
// query log to the chain's database.
struct Shop {
    Shop(const std::string& name, const PostgresServer& pg, int firstAddress)
        : name(name), pgPort(pg.port()) {
        folder.write("produtos.txt", "1001;ARROZ;1990;\r\n2002;FEIJAO;799;\r\n");
        process.setProgram(PLINVARD_PROGRAM);
        process.setArguments(
            {"--headless", "--no-timestamps", "--folder", QString::fromStdString(folder.path())});
        process.setProcessChannelMode(QProcess::MergedChannels);
        for (int i = 0; i < TerminalsPerShop; ++i) {
            terminals.push_back({});
            terminals.back().address = "127.0.0." + std::to_string(firstAddress + i);
        }
    }
    ~Shop() {
        if (SignalProcess(process, SIGTERM) && !process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Starts the server on a free port and waits until it listens. The port may be taken
    // between the probe and the server's bind (other tests run at the same time): then
    // once more on another.
    bool start() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = FreePort();
            folder.write(
                "Configuracao.ini",
                "[Programa]\r\nLinguagem=9\r\nPorta=" + std::to_string(port) +
                    "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + folder.file("produtos.txt") +
                    "\r\n[Mensagem]\r\nConsulta=60\r\n[Registro]\r\nDriver=QPSQL\r\n"
                    "Servidor=127.0.0.1\r\nPorta=" +
                    std::to_string(pgPort) + "\r\nBase=rede\r\nUsuario=" + chaindb::User +
                    "\r\nSenha=" + chaindb::Password + "\r\nLoja=" + name + "\r\n");
            process.start();
            const std::string listening = "Listening on port " + std::to_string(port);
            WaitUntil(
                [&] {
                    return output().find(listening) != std::string::npos ||
                           process.state() == QProcess::NotRunning;
                },
                10000);
            if (output().find(listening) != std::string::npos) {
                return true;
            }
            process.waitForFinished(5000);
            if (process.exitCode() != 75) { // not a taken port
                return false;
            }
        }
        return false;
    }
    bool connect() {
        for (Terminal& t : terminals) {
            t.client = std::make_unique<LoopbackClient>(QString::fromStdString(t.address), port);
            if (!t.client->connected()) {
                return false;
            }
        }
        return true;
    }
    // One step of every terminal: an answer taken, or the next code sent.
    void step(qint64 now, bool scanning) {
        for (Terminal& t : terminals) {
            if (!t.pending.empty() && t.client->received().size() >= ScreenBytes) {
                t.answered.push_back(t.pending);
                t.pending.clear();
                // Fewer codes a second than the log takes from one terminal.
                t.nextAt = now + 70;
            }
            if (scanning && t.pending.empty() && now >= t.nextAt) {
                // Every tenth code a product of the table, the others not found.
                t.pending = t.sequence % 10 == 0 ? (t.sequence % 20 == 0 ? "1001" : "2002")
                                                 : std::to_string(firstDigits(t.address)) +
                                                       std::to_string(100000 + t.sequence);
                ++t.sequence;
                t.client->clear();
                t.client->send(t.pending + "\r");
            }
        }
    }
    bool idle() const {
        return std::all_of(terminals.begin(), terminals.end(),
                           [](const Terminal& t) { return t.pending.empty(); });
    }
    std::vector<std::string> answered() const {
        std::vector<std::string> codes;
        for (const Terminal& t : terminals) {
            codes.insert(codes.end(), t.answered.begin(), t.answered.end());
        }
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    std::string output() {
        log += process.readAll().toStdString();
        return log;
    }

    std::string name;
    TempFolder folder;
    int pgPort;
    quint16 port = 0;
    QProcess process;
    std::vector<Terminal> terminals;
    std::string log;
};

long Occurrences(const std::string& text, const std::string& what) {
    long n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Two shops' servers write at once while their terminals scan, and the chain's database
// is stopped in the middle and started again: every answered code is in the chain's table
// once, under its shop, and the report across shops counts them per terminal.
TEST(ChainServers, TwoShopsLoseNoRowAndSendNoneTwiceAcrossADatabaseStop) {
    PostgresServer pg;
    ASSERT_EQ(chaindb::SetUp(pg), "");
    Shop centro("Centro", pg, 20), bairro("Bairro", pg, 30);
    // Both listen before any terminal connects: a terminal's port could otherwise be the
    // one a server is about to take.
    ASSERT_TRUE(centro.start()) << centro.output();
    ASSERT_TRUE(bairro.start()) << bairro.output();
    ASSERT_TRUE(centro.connect()) << centro.output();
    ASSERT_TRUE(bairro.connect()) << bairro.output();
    Pump(300); // the screens a new terminal gets

    QElapsedTimer clock;
    clock.start();
    std::size_t beforeStop[2] = {0, 0}, atRestart[2] = {0, 0};
    bool stopped = false, restarted = false;
    while (clock.elapsed() < 9000) {
        centro.step(clock.elapsed(), true);
        bairro.step(clock.elapsed(), true);
        if (!stopped && clock.elapsed() >= 3000) {
            beforeStop[0] = chaindb::Count(pg, "Centro");
            beforeStop[1] = chaindb::Count(pg, "Bairro");
            ASSERT_TRUE(pg.stop()) << pg.error();
            stopped = true;
        }
        if (!restarted && clock.elapsed() >= 6000) {
            ASSERT_TRUE(pg.start()) << pg.error();
            atRestart[0] = chaindb::Count(pg, "Centro");
            atRestart[1] = chaindb::Count(pg, "Bairro");
            restarted = true;
        }
        Pump(5);
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            centro.step(clock.elapsed(), false);
            bairro.step(clock.elapsed(), false);
            return centro.idle() && bairro.idle();
        },
        5000))
        << "every code answered";
    const auto codesCentro = centro.answered();
    const auto codesBairro = bairro.answered();
    EXPECT_GT(beforeStop[0], 0u) << "rows went before the stop";
    EXPECT_GT(beforeStop[1], 0u);
    EXPECT_GT(codesCentro.size(), atRestart[0] + 20) << "codes answered while it was down";
    EXPECT_GT(codesBairro.size(), atRestart[1] + 20);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return chaindb::Count(pg, "Centro") >= codesCentro.size() &&
                   chaindb::Count(pg, "Bairro") >= codesBairro.size();
        },
        60000))
        << centro.output() << bairro.output();
    Pump(2500); // a row sent twice would show by now
    auto chain = chaindb::Codes(pg);
    ASSERT_EQ(chain.size(), 2u);
    for (auto& [shop, codes] : chain) {
        std::sort(codes.begin(), codes.end());
    }
    EXPECT_EQ(chain["Centro"], codesCentro) << "each answered code once";
    EXPECT_EQ(chain["Bairro"], codesBairro);
    std::cout << "rows per shop: Centro " << codesCentro.size() << " answered, "
              << chain["Centro"].size() << " in the chain's table (" << beforeStop[0]
              << " before the stop, " << atRestart[0] << " when it started again); Bairro "
              << codesBairro.size() << " answered, " << chain["Bairro"].size() << " ("
              << beforeStop[1] << ", " << atRestart[1] << ")\n";

    for (Shop* shop : {&centro, &bairro}) {
        const std::string out = shop->output();
        EXPECT_EQ(Occurrences(out, "Registro de consultas: the chain's log at"), 2) << out;
        EXPECT_EQ(Occurrences(out, " does not take the rows ("), 1) << out;
        EXPECT_EQ(Occurrences(out, " takes the rows again"), 1) << out;
        EXPECT_EQ(out.find("s3nha"), std::string::npos) << out;
    }

    // The report across shops, from the chain's database, as a technician runs it.
    QProcess report;
    report.start(PLINVARD_PROGRAM, {"--folder", QString::fromStdString(centro.folder.path()),
                                    "--report", "--loja", "all", "--days", "1"});
    ASSERT_TRUE(report.waitForFinished(30000));
    const std::string text = report.readAllStandardOutput().toStdString();
    EXPECT_EQ(report.exitCode(), 0) << report.readAllStandardError().toStdString();
    for (Shop* shop : {&centro, &bairro}) {
        for (const Terminal& t : shop->terminals) {
            const std::string line =
                shop->name + " " + t.address + "  " + std::to_string(t.answered.size()) + "\n";
            EXPECT_NE(text.find(line), std::string::npos) << line << " not in\n" << text;
        }
    }
    // One shop's section as CSV, from another shop's folder: the chain is one database.
    QProcess csv;
    csv.start(PLINVARD_PROGRAM, {"--folder", QString::fromStdString(centro.folder.path()),
                                 "--report", "--loja", "Bairro", "--csv", "terminals"});
    ASSERT_TRUE(csv.waitForFinished(30000));
    EXPECT_EQ(csv.exitCode(), 0) << csv.readAllStandardError().toStdString();
    std::string expected = "terminal,respostas\r\n";
    for (const Terminal& t : bairro.terminals) {
        expected += t.address + "," + std::to_string(t.answered.size()) + "\r\n";
    }
    EXPECT_EQ(csv.readAllStandardOutput().toStdString(), expected);
}

} // namespace
