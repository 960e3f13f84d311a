/*
 * Sends datagrams through a SetupSender to a socket on the loopback address and reads them back,
 * so no set-up packet goes out on the network. The tests cover the default destination, the bytes
 * on arrival, and the error text left by a failed send.
 */
#include "settings/SetupSender.h"
#include "settings/NetworkSetup.h"

#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

TEST(SetupSender, AddressesTheLimitedBroadcastOnPort4444ByDefault) {
    const SetupSender sender;
    EXPECT_EQ(sender.address(), QHostAddress(QHostAddress::Broadcast));
    EXPECT_EQ(sender.port(), 4444);
}

TEST(SetupSender, TheDatagramArrivesWholeAndOnce) {
    QUdpSocket receiver;
    // Port 0 lets the system pick a free one. The bind must come before the send, because a
    // datagram to an unbound port is lost.
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    SetupSender sender;
    sender.setDestination(QHostAddress::LocalHost, receiver.localPort());

    SetupFields f;
    f.edMac = "02C3D9000A1B";
    f.edIPLocal = "127.0.0.20";
    f.edPortaLocal = "1001";
    f.cbIPRemoto = "127.0.0.1";
    f.edPortaRemota = "1001";
    f.edMask = "255.0.0.0";
    f.edGateway = "0.0.0.0";
    // A byte above 0x7F and a semicolon inside the password check that the sender passes bytes on
    // unchanged.
    f.edSSID = "Caf\xe9";
    f.edSenha = "s;enha";
    const std::string packet = netsetup::SetupPacket(f);
    ASSERT_TRUE(sender.Send(packet)) << sender.error().toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 5000));
    QByteArray received(static_cast<int>(receiver.pendingDatagramSize()), '\0');
    QHostAddress from;
    ASSERT_EQ(receiver.readDatagram(received.data(), received.size(), &from), received.size());
    EXPECT_EQ(received.toStdString(), packet);
    // Where char is signed, 0x82 would read as -126 and the comparison would fail without the
    // cast.
    EXPECT_EQ(static_cast<unsigned char>(received.front()), 0x82);
    EXPECT_EQ(static_cast<unsigned char>(received.back()), 0x83);
    EXPECT_TRUE(from.isLoopback());

    // Leaves time for a second copy to arrive before its absence is checked.
    QTest::qWait(100);
    EXPECT_FALSE(receiver.hasPendingDatagrams()) << "sent once";
}

TEST(SetupSender, AFailedSendSaysWhy) {
    SetupSender sender;
    // A datagram larger than UDP can carry cannot leave.
    sender.setDestination(QHostAddress::LocalHost, 9);
    EXPECT_FALSE(sender.Send(std::string(70000, 'x')));
    EXPECT_FALSE(sender.error().isEmpty());
}

} // namespace
