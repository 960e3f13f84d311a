/*
 * Checks the record LiveView keeps for each terminal slot, first by calling it directly and then
 * through a running service. Bytes given to Sent are sorted into text or a whole picture, each
 * recorded change raises the slot's count and emits slotChanged, and live::TextPicture draws text
 * as an image. The direct cases are tables of inputs with the state expected after them. The last
 * test compares what a loopback client received with what the view holds.
 */
#include "terminal/LiveView.h"
#include "screens/BitmapCommand.h"
#include "support/FreePort.h"
#include "support/Loopback.h"
#include "support/TempFolder.h"
#include "support/TestService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

// Cursor home, then erase to the end of the display: six bytes that empty a slot's text and are
// not kept in it.
const std::string ClearScreen = "\x1b[H\x1b[J";
// These 25 bytes open a picture and end with the count of data bytes, one bit for each dot of
// 128x64. With Trailer a whole picture is 25 + 1024 + 4 = 1053 bytes.
const std::string Header = "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024";
const std::string Trailer = "\x1b[4i";

std::string Bitmap(char fill) {
    return Header + std::string(1024, fill) + Trailer;
}

std::string PictureOf(const live::SlotView& view) {
    return std::string(view.picture.data(), view.picture.size());
}

// What a slot shows after a sequence of sends.
struct SendCase {
    const char* name;
    std::vector<std::string> sends;
    live::Shows shows;
    std::string text;
    char pictureFill; // the data byte of the picture kept; 0 when none was sent
};

void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveViewSends : public ::testing::TestWithParam<SendCase> {};

TEST_P(LiveViewSends, KeepWhatTheDisplayShows) {
    const SendCase& c = GetParam();
    LiveView view;
    QSignalSpy changed(&view, &LiveView::slotChanged);
    for (const std::string& bytes : c.sends) {
        view.Sent(3, bytes);
    }
    const live::SlotView& slot = view.slot(3);
    EXPECT_EQ(slot.shows, c.shows);
    EXPECT_EQ(slot.text, c.text);
    // A zero fill skips the comparison, so a case without a picture checks nothing about it. When
    // text follows a picture, the slot shows Text but must still keep the picture.
    if (c.pictureFill != 0) {
        EXPECT_EQ(PictureOf(slot), Bitmap(c.pictureFill));
    }
    // One change per send, even when it only clears or its text is cut: the clear, 200 bytes and
    // 100 bytes of the last case count as 3.
    EXPECT_EQ(slot.changes, c.sends.size());
    EXPECT_EQ(view.generation(), c.sends.size());
    ASSERT_EQ(changed.size(), static_cast<qsizetype>(c.sends.size()));
    for (const auto& signal : changed) {
        EXPECT_EQ(signal.at(0).toInt(), 3);
    }
    EXPECT_EQ(view.slot(2).changes, 0u) << "other slots stay as they were";
}

// MaxTextBytes works out at 256: 200 a's leave room for 56 of the 100 b's. The cut picture lacks
// the final i of Trailer, so its 1052 bytes are treated as text and only the first MaxTextBytes
// stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveViewSends,
    ::testing::Values(
        SendCase{"Nothing", {}, live::Shows::Nothing, "", 0},
        SendCase{"Greeting",
                 {ClearScreen, "\x1b[1m\r\n\r\n     AGUARDE..."},
                 live::Shows::Text,
                 "\x1b[1m\r\n\r\n     AGUARDE...",
                 0},
        SendCase{"ClearEmptiesTheText", {"AB", ClearScreen}, live::Shows::Text, "", 0},
        SendCase{"TextAddsUp", {ClearScreen, "AB", "CD"}, live::Shows::Text, "ABCD", 0},
        SendCase{"PictureReplacesText",
                 {ClearScreen, "AB", Bitmap('\x11')},
                 live::Shows::Picture,
                 "",
                 '\x11'},
        SendCase{"LaterPictureReplacesEarlier",
                 {Bitmap('\x11'), Bitmap('\x22')},
                 live::Shows::Picture,
                 "",
                 '\x22'},
        SendCase{
            "TextAfterAPictureStartsAfresh", {Bitmap('\x11'), "X"}, live::Shows::Text, "X", '\x11'},
        // One byte short of a picture is no picture: kept as text, cut at the bound.
        SendCase{"ACutPictureIsNoPicture",
                 {ClearScreen, Bitmap('A').substr(0, 1052)},
                 live::Shows::Text,
                 Bitmap('A').substr(0, live::MaxTextBytes),
                 0},
        SendCase{"TextStopsAtItsBound",
                 {ClearScreen, std::string(200, 'a'), std::string(100, 'b')},
                 live::Shows::Text,
                 std::string(200, 'a') + std::string(56, 'b'),
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveView, ConnectionsAndAnswersAreRecordedPerSlot) {
    LiveView view;
    QSignalSpy changed(&view, &LiveView::slotChanged);
    view.Connected(5, "10.0.0.7");
    view.Answered(5, "7891", 12, 1000);
    view.Disconnected(5);
    view.Disconnected(5); // already off: no change
    const live::SlotView& slot = view.slot(5);
    EXPECT_EQ(slot.address, "10.0.0.7") << "the address stays with the slot";
    EXPECT_FALSE(slot.connected);
    EXPECT_EQ(slot.code, "7891");
    EXPECT_EQ(slot.answerMs, 12);
    EXPECT_EQ(slot.answeredAt, 1000);
    EXPECT_EQ(slot.changes, 3u);
    EXPECT_EQ(changed.size(), 3);
    // Slots outside the table are no slots.
    view.Connected(-1, "x");
    // Slots run from 0 to MaxTerminals - 1, so this is the first number past the end; the signal
    // count must stay at 3.
    view.Connected(MaxTerminals, "x");
    view.Sent(MaxTerminals, "x");
    view.Answered(-1, "1", 1, 1);
    EXPECT_EQ(changed.size(), 3);
    view.Reset();
    EXPECT_TRUE(view.slot(5).address.empty());
    EXPECT_EQ(view.slot(5).changes, 4u) << "a reset is a change: readers redraw the slot";
}

// The 6x8 cells of the 21x8 text grid that hold any black dot.
std::set<std::pair<int, int>> InkedCells(const QImage& picture) {
    std::set<std::pair<int, int>> cells;
    for (int y = 0; y < 64; ++y) {
        // Stops at 126 = 21 x 6, leaving out the two rightmost dot columns of the 128. A dot at x
        // 13, y 17 falls in row 17 / 8 = 2, column 13 / 6 = 2, the cell the NewLines case expects.
        for (int x = 0; x < 126; ++x) {
            if (picture.pixel(x, y) != screens::White) {
                cells.insert({y / 8, x / 6});
            }
        }
    }
    return cells;
}

struct TextCase {
    const char* name;
    std::string text;
    std::set<std::pair<int, int>> cells; // {row, column}
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextPicture : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextPicture, DrawsCharactersInTheirCells) {
    const QImage picture = live::TextPicture(GetParam().text);
    ASSERT_EQ(picture.size(), QSize(128, 64));
    EXPECT_EQ(InkedCells(picture), GetParam().cells);
}

// 21 blanks fill columns 0 to 20, so the X wraps to row 1, column 0. Eight line feeds lead past
// the last row, 7, and nothing is drawn. After ABC and a return, the X lands on the cell of the A,
// hence three cells and not four.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextPicture,
    ::testing::Values(TextCase{"Empty", "", {}}, TextCase{"Blanks", "     ", {}},
                      TextCase{"FirstCell", "X", {{0, 0}}},
                      TextCase{"EscapesDrawNothing", "\x1b[1mX\x1b[0m", {{0, 0}}},
                      TextCase{"NewLines", "\r\n\r\n  X", {{2, 2}}},
                      TextCase{"ReturnGoesToColumnZero", "ABC\rX", {{0, 0}, {0, 1}, {0, 2}}},
                      TextCase{"HomeAndClear", "ABC\x1b[H\x1b[JX", {{0, 0}}},
                      TextCase{"WrapsPastColumn21", std::string(21, ' ') + "X", {{1, 0}}},
                      TextCase{"DropsPastRow8", "\n\n\n\n\n\n\n\nX", {}},
                      TextCase{"UnfinishedEscapeEndsTheText", "X\x1b[1", {{0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

std::string tableIni(TempFolder& folder) {
    folder.write("produtos.txt", "7891;ARROZ TIPO 1 5KG;1990;OFERTA\r\n");
    return "[Programa]\r\nPorta=" + FreePortText() +
           "\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=" + folder.file("produtos.txt") +
           "\r\n[Mensagem]\r\nConsulta=30\r\nStandby=30\r\n";
}

// Over a real loopback terminal: the view holds byte for byte what the terminal got, the
// pictures drawn and the ones from the frame cache alike, and the code it asked.
TEST(LiveView, HoldsWhatTheTerminalReceived) {
    TestService t("", [](TempFolder& f) { f.write("Configuracao.ini", tableIni(f)); });
    ASSERT_TRUE(t.started);
    // A standby screen would replace the greeting in the slot, so standby stops before the client
    // connects.
    t.service->StopStandby();
    const LiveView& view = t.service->liveView();
    LoopbackClient terminal(QStringLiteral("127.0.0.41"), t.port());
    // The greeting is the 6 bytes of ClearScreen and 23 of text; the view keeps just the 23.
    ASSERT_EQ(terminal.take(29).size(), 29u);
    ASSERT_TRUE(WaitUntil([&] { return view.slot(0).connected; }));
    EXPECT_EQ(view.slot(0).address, "127.0.0.41");
    EXPECT_EQ(view.slot(0).shows, live::Shows::Text);
    EXPECT_EQ(view.slot(0).text, "\x1b[1m\r\n\r\n     AGUARDE...");

    // Hits are counted from here: 7891 is drawn, 4242 gives another screen, and the second 7891
    // must raise the count.
    const std::uint64_t before = t.service->server().frameCache().hits();
    for (const char* code : {"7891", "4242", "7891"}) {
        terminal.send(std::string(code) + "\r");
        const std::string screen = terminal.take(1053);
        ASSERT_TRUE(WaitUntil([&] { return view.slot(0).code == code; })) << code;
        EXPECT_EQ(view.slot(0).shows, live::Shows::Picture) << code;
        EXPECT_EQ(PictureOf(view.slot(0)), screen) << code;
        EXPECT_GE(view.slot(0).answerMs, 0) << code;
        EXPECT_GT(view.slot(0).answeredAt, 0) << code;
        // Decodes the bytes taken from the socket, so live::Picture is measured against what the
        // terminal got and not against the view's own copy.
        const std::optional<QImage> decoded = screens::DecodeBitmap(screen);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(live::Picture(view.slot(0)), *decoded) << code;
    }
    EXPECT_GT(t.service->server().frameCache().hits(), before)
        << "the last answer came from the frame cache";

    terminal.socket().disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return !view.slot(0).connected; }));
    EXPECT_EQ(view.slot(0).address, "127.0.0.41");
}

} // namespace
