#include "search/DatabaseSearch.h"
#include "search/PostgresServer.h"
#include "search/SqlFixture.h"
#include "support/ExpectedScreens.h"
#include "support/Loopback.h"
#include "support/TestService.h"
#include "terminal/AnswerFormat.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int Screen = 1053;

// Stands between the database search and a real server: the first connection it takes is
// held and never answered (a database that accepts and stays silent); every later one is
// relayed to the server byte for byte. It runs on the test's thread, like the service.
class SilentFirstConnection {
public:
    explicit SilentFirstConnection(quint16 serverPort) : serverPort_(serverPort) {
        listening_ = listener_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&listener_, &QTcpServer::newConnection, [this] { accept(); });
    }
    bool listening() const { return listening_; }
    quint16 port() const { return listener_.serverPort(); }
    int accepted() const { return static_cast<int>(clients_.size()); }

private:
    void accept() {
        while (QTcpSocket* client = listener_.nextPendingConnection()) {
            clients_.emplace_back(client);
            if (clients_.size() == 1) {
                continue; // held silent
            }
            auto server = std::make_unique<QTcpSocket>();
            QTcpSocket* s = server.get();
            // Bytes written while connecting are sent once connected.
            s->connectToHost(QHostAddress::LocalHost, serverPort_);
            QObject::connect(client, &QTcpSocket::readyRead, s,
                             [client, s] { s->write(client->readAll()); });
            QObject::connect(s, &QTcpSocket::readyRead, client,
                             [client, s] { client->write(s->readAll()); });
            QObject::connect(client, &QTcpSocket::disconnected, s, &QTcpSocket::disconnectFromHost);
            QObject::connect(s, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            servers_.push_back(std::move(server));
        }
    }

    quint16 serverPort_;
    QTcpServer listener_;
    bool listening_ = false;
    std::vector<std::unique_ptr<QTcpSocket>> clients_;
    std::vector<std::unique_ptr<QTcpSocket>> servers_;
};

// Terminal A's code waits on a database connection that never answers; terminal B asks
// while A's worker is stuck and is answered by another worker at once, from the real
// database. A gets the failure answer when its limit has passed: one stuck worker holds
// neither the event loop nor the other terminals.
TEST(DatabaseQuery, ASilentConnectionHoldsOnlyTheTerminalThatWaitsOnIt) {
    PostgresServer pg;
    ASSERT_EQ(pg.error(), "");
    ASSERT_EQ(pg.run(ProductStatements("NUMERIC(12,2)")), "");
    SilentFirstConnection database(pg.port());
    ASSERT_TRUE(database.listening());
    const int limit = 2;
    TestService t("[Sistema_Pesquisa]\r\nTipo=3\r\n[Banco_Dados]\r\nDriver=QPSQL\r\n"
                  "Servidor=127.0.0.1\r\nPorta=" +
                  std::to_string(database.port()) + "\r\nBase=" + PostgresServer::Base +
                  "\r\nUsuario=" + PostgresServer::User + "\r\nSenha=" + PostgresServer::Password +
                  "\r\nTempoLimite=" + std::to_string(limit) + "\r\n[Mensagem]\r\nConsulta=4\r\n");
    ASSERT_TRUE(t.started);
    LoopbackClient a(QStringLiteral("127.0.0.60"), t.port());
    LoopbackClient b(QStringLiteral("127.0.0.61"), t.port());
    ASSERT_TRUE(a.waitFor(29));
    ASSERT_TRUE(b.waitFor(29));
    t.service->StopStandby(); // only answers reach the terminals
    Pump(50);
    a.clear();
    b.clear();
    auto screen = [&t](const search::Answer& answer) {
        return ExpectedBitmap(t.folder.path(), 1,
                              answer_format::FoundScreenFields(answer, 13, "R$"));
    };

    QElapsedTimer clock;
    clock.start();
    a.send("7893\r");
    ASSERT_TRUE(WaitUntil([&] { return database.accepted() == 1; }))
        << "A's worker is connecting to the silent database";
    b.send("7891\r");
    EXPECT_EQ(b.take(Screen),
              screen(search::FoundAnswer("7891", "ARROZ TIPO 1 5KG", "990", "OFERTA")));
    EXPECT_EQ(database.accepted(), 2) << "B's query ran on a connection of its own";
    EXPECT_TRUE(a.received().isEmpty()) << "A is still waiting when B has its answer";

    EXPECT_EQ(a.take(Screen, limit * 1000 + 5000), screen(search::DatabaseFailureAnswer("7893")));
    EXPECT_GE(clock.elapsed(), limit * 1000) << "never before the limit";
    // The failure is named in the connection log, never with the password.
    const auto& log = t.service->connectionLog();
    const auto failure = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("Banco de dados: ", 0) == 0;
    });
    EXPECT_NE(failure, log.end());
    for (const std::string& line : log) {
        EXPECT_EQ(line.find(PostgresServer::Password), std::string::npos) << line;
    }
}

} // namespace
