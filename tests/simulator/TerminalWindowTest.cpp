/*
 * Drives a real TerminalWindow against a TCP server in the same process and checks what it draws,
 * sends, measures and saves. The fixture starts listening, then shows the window and tells it to
 * connect; a test first waits for that connection and then writes to its socket. Network traffic
 * arrives through the Qt event loop, so tests wait for a condition before they check a result.
 * Sent keys gather in one buffer shared by all connections.
 */
#include "TerminalWindow.h"
#include "DisplayView.h"
#include "DotsPicture.h"
#include "Fixtures.h"
#include "support/Loopback.h"
#include "support/TempFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The server side of the test: collects the connections and what each one sent.
struct Server {
    // Port 0 lets the system choose a free port, which the fixture reads back with serverPort().
    Server() {
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = listener.nextPendingConnection();
            // The socket is also the context object, so the handler is disconnected when the
            // socket is destroyed.
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { received += socket->readAll(); });
            sockets.push_back(socket);
        });
    }
    // Closed sockets stay in the list, so count is the number of connections since the start: 2
    // means that the window has connected again.
    bool waitConnections(std::size_t count) {
        return WaitUntil([&] { return sockets.size() >= count; });
    }
    // Needs at least one connection, so call waitConnections first. The listener owns the sockets
    // as their Qt parent.
    QTcpSocket* last() const { return sockets.back(); }

    QTcpServer listener;
    std::vector<QTcpSocket*> sockets;
    QByteArray received;
};

class Window : public ::testing::Test {
protected:
    Window() : window("127.0.0.1", server.listener.serverPort(), "127.0.0.9", 3, 100) {
        window.show();
        window.connectToServer();
    }
    // The server must be declared before the window: the window's constructor needs the port, and
    // members are destroyed in reverse, so the window goes first.
    Server server;
    TerminalWindow window;
};

TEST_F(Window, ShowsAReceivedPictureDotForDot) {
    ASSERT_TRUE(server.waitConnections(1));
    EXPECT_EQ(server.last()->peerAddress().toString(), "127.0.0.9");
    // A picture split in two pieces, as TCP may deliver it.
    const QByteArray command = fixtures::Command(fixtures::TextScreen());
    server.last()->write(command.first(600));
    // Flushing and pausing give the first 600 bytes time to arrive on their own; otherwise both
    // writes could be read as one.
    server.last()->flush();
    Pump(50);
    server.last()->write(command.sliced(600));
    const DisplayDots expected = fixtures::ExpectedDots(fixtures::TextScreen(), screens::White);
    ASSERT_TRUE(WaitUntil([&] { return window.screen().dots() == expected; }));

    const QImage shot = window.display()->grab().toImage();
    // Each dot is 3 by 3 pixels. The size holds for a device pixel ratio of 1, and the loop below
    // relies on it.
    ASSERT_EQ(shot.size(), QSize(128 * 3, 64 * 3));
    int wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Adding 1 picks the middle pixel of a dot: dot 127 spans columns 381 to 383 and is
            // read at 382.
            const QColor seen = shot.pixelColor(x * 3 + 1, y * 3 + 1);
            const QColor want = expected.at(x, y) ? dotspicture::Dot : dotspicture::Panel;
            wrong += seen != want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Window, ShowsTextLinesAndAClearScreenErasesThePicture) {
    ASSERT_TRUE(server.waitConnections(1));
    server.last()->write(fixtures::Command(fixtures::Checkerboard()));
    // A checkerboard darkens half of the 8192 dots. Waiting for it proves that there was a picture
    // to erase.
    ASSERT_TRUE(WaitUntil([&] { return window.screen().dots().darkCount() == 4096; }));
    server.last()->write("\x1b[H\x1b[J\x1b[1m\r\n\r\n     AGUARDE...");
    ASSERT_TRUE(WaitUntil([&] { return window.textLines()->text().contains("AGUARDE"); }));
    // The label holds HTML, where leading spaces would collapse, so they must be written as &nbsp;
    // to keep the text in its column.
    EXPECT_TRUE(
        window.textLines()->text().contains("<b>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;AGUARDE...</b>"))
        << window.textLines()->text().toStdString();
    EXPECT_EQ(window.display()->dots().darkCount(), 0);
}

TEST_F(Window, SendsKeysOneByOneAndAScanAtOnce) {
    ASSERT_TRUE(server.waitConnections(1));
    // The server can accept the connection before the window has noticed it, so both sides are
    // awaited before typing.
    ASSERT_TRUE(WaitUntil([&] { return window.connection().isConnected(); }));
    QTest::keyClicks(window.display(), "12");
    QTest::keyClick(window.display(), Qt::Key_Return);
    QTest::keyClick(window.display(), Qt::Key_Delete);
    QTest::keyClick(window.display(), Qt::Key_Backspace);
    QTest::keyClick(window.display(), Qt::Key_Shift); // no byte
    ASSERT_TRUE(WaitUntil([&] { return server.received.size() >= 5; }));
    // The wait above ends at five bytes; this pause gives a wrong sixth one, such as from Shift,
    // time to show up.
    Pump(50);
    EXPECT_EQ(server.received, QByteArray("12\r\x7f\b"));

    server.received.clear();
    QTest::keyClicks(window.scanBox(), "7891000100103");
    QTest::keyClick(window.scanBox(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return server.received.endsWith('\r'); }));
    EXPECT_EQ(server.received, QByteArray("7891000100103\r"));
    EXPECT_TRUE(window.scanBox()->text().isEmpty());
}

// After a scan the window tells how long the answer took, shows the bytes that came since
// in hexadecimal, and saves the display as a picture.
TEST_F(Window, ShowsTheAnswerTimeItsBytesAndSavesThePicture) {
    ASSERT_TRUE(server.waitConnections(1));
    const QByteArray standby = fixtures::Command(fixtures::Checkerboard());
    server.last()->write(standby);
    // The standby picture must be on screen before the scan, so that its repetition can be
    // recognised as no change.
    ASSERT_TRUE(WaitUntil([&] { return window.screen().showsPicture(); }));
    window.scan(QStringLiteral("7891"));
    EXPECT_TRUE(window.rawBytes()->toPlainText().isEmpty());
    server.last()->write(standby); // the standby screen again: no answer yet
    Pump(100);
    EXPECT_FALSE(window.answerTime()->text().contains("Answered")) << "the same picture again";
    const QByteArray answer = fixtures::Command(fixtures::TextScreen());
    server.last()->write(answer);
    const DisplayDots expected = fixtures::ExpectedDots(fixtures::TextScreen(), screens::White);
    ASSERT_TRUE(WaitUntil([&] { return window.screen().dots() == expected; }));
    EXPECT_TRUE(window.answerTime()->text().startsWith("Answered in "))
        << window.answerTime()->text().toStdString();
    // Only the end is compared, because the repeated standby picture also came after the scan and
    // stands before the answer.
    EXPECT_TRUE(
        window.rawBytes()->toPlainText().endsWith(QString::fromLatin1(answer.right(8).toHex(' '))));

    TempFolder folder;
    const QString file = QString::fromStdString(folder.file("shown.png"));
    ASSERT_TRUE(window.savePicture(file));
    const QImage saved(file);
    ASSERT_EQ(saved.size(), QSize(128 * 3, 64 * 3));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Comparing with the dark colour alone is enough to tell a dot's state; the first
            // wrong dot ends the test.
            ASSERT_EQ(saved.pixelColor(3 * x + 1, 3 * y + 1) == QColor(dotspicture::Dot),
                      expected.at(x, y))
                << x << "," << y;
        }
    }
}

TEST_F(Window, ConnectsAgainWhenTheServerGoesAway) {
    ASSERT_TRUE(server.waitConnections(1));
    server.last()->write("\x1b[H\x1b[JAGUARDE");
    // Text on the screen shows that the first connection worked before it is closed.
    ASSERT_TRUE(WaitUntil([&] { return !window.screen().lines().isEmpty(); }));
    server.last()->close();
    ASSERT_TRUE(server.waitConnections(2)) << "a new connection after the retry pause";
    EXPECT_EQ(server.last()->peerAddress().toString(), "127.0.0.9");
}

} // namespace
