/*
 * Sends byte strings through a real StreamParser into a new TerminalScreen and checks the text
 * rows, bold marks and dots that result. Events are applied in the order the parser gives them, so
 * the expectations cover both classes together. Text and pictures share one display, and the last
 * test checks what remains of each when the other arrives.
 */
#include "TerminalScreen.h"
#include "BitmapDecoder.h"
#include "Fixtures.h"
#include "StreamParser.h"

#include <gtest/gtest.h>

namespace {

// finish() is not called, so a sequence left open at the end of bytes does not reach the screen.
TerminalScreen Shown(const QByteArray& bytes) {
    StreamParser parser;
    TerminalScreen screen;
    for (const StreamEvent& event : parser.feed(bytes)) {
        screen.apply(event);
    }
    return screen;
}

TEST(TerminalScreen, ShowsTextLinesAsATerminalDoes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // Empty rows above the text are listed, unused rows below it are not. With 8 rows, a ninth
    // line pushes out the first. Byte 0x80 is the euro sign in Windows-1252 but a control
    // character in Latin-1, so it tells the two apart.
    const Case cases[] = {
        {"greeting", "\x1b[H\x1b[J\x1b[1m\r\n\r\n     AGUARDE...", {"", "", "     AGUARDE..."}},
        {"a clear screen erases the greeting",
         "\x1b[H\x1b[J\x1b[1m\r\n\r\n     AGUARDE...\x1b[H\x1b[J"
         "\r\nPesquisa externa\r\nOff line",
         {"", "Pesquisa externa", "Off line"}},
        {"CR goes back and overwrites", "ABCDE\rxy", {"xyCDE"}},
        {"backspace steps back", "AB\bC", {"AC"}},
        {"a long line wraps after 21 columns",
         QByteArray(25, 'a'),
         {QString(21, 'a'), QString(4, 'a')}},
        {"below the last row the text scrolls",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9",
         {"2", "3", "4", "5", "6", "7", "8", "9"}},
        {"Windows-1252 letters", "N\xc3O LOCALIZADO \x80", {QString::fromUtf8("NÃO LOCALIZADO €")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shown(c.bytes).lines(), c.lines) << c.name;
    }
}

TEST(TerminalScreen, BoldMarksTheRowsWrittenAfterIt) {
    const TerminalScreen screen = Shown("plain\r\n\x1b[1mbold");
    EXPECT_FALSE(screen.rowBold(0));
    EXPECT_TRUE(screen.rowBold(1));
}

TEST(TerminalScreen, PicturesAndClearScreensShareTheDisplay) {
    const QByteArray picture = fixtures::Command(fixtures::Checkerboard());
    const DisplayDots checkerboard = *bitmap::DecodeCommand(picture);

    const TerminalScreen overText = Shown("AGUARDE" + picture);
    EXPECT_TRUE(overText.showsPicture());
    EXPECT_EQ(overText.dots(), checkerboard);
    EXPECT_TRUE(overText.lines().isEmpty()) << "the picture covers the text";

    const TerminalScreen cleared = Shown(picture + "\x1b[H\x1b[JFalha na pesquisa!");
    EXPECT_FALSE(cleared.showsPicture());
    // Text does not count as dots: the sum is 0 although a line is shown.
    EXPECT_EQ(cleared.dots().darkCount(), 0);
    EXPECT_EQ(cleared.lines(), QStringList{"Falha na pesquisa!"});

    // The second command is right for 1049 of its 1053 bytes and ends in four wrong ones.
    const TerminalScreen damaged = Shown(picture + picture.first(1049) + "XXXX");
    EXPECT_EQ(damaged.dots(), checkerboard) << "a malformed picture changes nothing";
}

} // namespace
