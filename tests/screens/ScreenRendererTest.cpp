/*
 * Checks, dot by dot, the pictures that reach a terminal, by rendering through a running service
 * and reading the bytes on a connected client. The fixture connects the client and takes off the
 * greeting; a test then usually writes a standby screen with UseScreen, which refreshes the
 * service, and calls Render, which checks the frame of the command and hands back its 1024 data
 * bytes. Byte and Dot read single positions from these. Failing backgrounds must raise ScreenError
 * and leave the connection silent. The last test starts a service of its own, because there the
 * start itself has to fail.
 */
#include "screens/Pictures.h"
#include "screens/ScreenError.h"
#include "support/FreePort.h"
#include "support/HostileFiles.h"
#include "support/Loopback.h"
#include "support/TestService.h"

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The renderer seen from a terminal: every case reads the bitmap command that a real
// loopback client receives from a terminal service.
namespace {

// 25 header bytes, 1024 data bytes and 4 trailer bytes; Render cuts the command at 25 and 1049
// accordingly.
constexpr int CommandSize = 1053;
const std::string Header = "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024";
const std::string Trailer = "\x1b[4i";
// 128 columns times 8 bands, one byte each. The zeros need the count constructor, as a literal
// made of NULs would give an empty string.
const std::string Zeros(1024, '\0');
const std::string Ones(1024, '\xff');

// The data run band by band, left to right, and one byte covers eight rows of one column. The
// unsigned result keeps 0xff from turning into -1 in comparisons and shifts.
unsigned char Byte(const std::string& data, int column, int band) {
    return static_cast<unsigned char>(data[static_cast<std::size_t>(band * 128 + column)]);
}

// Bit 0 is the top row of a band: row 10 lies in band 1 (10 / 8) at bit 2 (10 % 8).
bool Dot(const std::string& data, int column, int row) {
    return (Byte(data, column, row / 8) >> (row % 8)) & 1;
}

class RenderOverLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.started);
        client = std::make_unique<LoopbackClient>("127.0.0.9", service.port());
        ASSERT_TRUE(client->connected());
        // These 29 bytes must be taken off first, or the first Render would find them where it
        // expects the header of its command.
        ASSERT_EQ(client->take(6 + 23).size(), 29u) << "clear screen and greeting";
        // Standby steps would send screens of their own.
        service.service->StopStandby();
        // Renderings are addressed by table slot, which is looked up by the address given to the
        // client above.
        slot = service.service->table().FindSlot("127.0.0.9");
        ASSERT_NE(slot, NoSlot);
    }

    // Makes screen 2 a standby screen whose ten slots all sit at (20, 24) in 8 points,
    // so that any field that draws shows. background: a BMP file's bytes, or none.
    void UseScreen(bool inverted, const std::string& background = "") {
        std::string cfg = "[Arquivo Base]\r\n";
        if (!background.empty()) {
            service.folder.write("Telas/fundo.bmp", background);
            cfg += "Arquivo=" + service.folder.file("Telas/fundo.bmp") + "\r\n";
        }
        cfg += inverted ? "Invertido=1\r\n" : "";
        for (int n = 0; n < 10; ++n) {
            cfg += "[Texto" + std::to_string(n) + "]\r\nX=20\r\nY=24\r\nSize=8\r\n";
        }
        service.folder.write("Telas/Tela_Grafica_0.cfg", cfg);
        service.service->Refresh();
        // The two answer screens take indexes 0 and 1, so one standby file makes three entries and
        // the new screen has index 2. A failing ASSERT leaves this function only; the calling test
        // goes on.
        ASSERT_EQ(service.service->screens().count(), 3);
    }

    // The data bytes of the command that the client receives for one rendering.
    std::string Render(int screen, const std::string& fields) {
        service.service->serverForTest().RenderScreen(slot, screen, fields);
        const std::string command = client->take(CommandSize);
        EXPECT_EQ(command.size(), static_cast<std::size_t>(CommandSize));
        // substr(1049) throws on a string shorter than that, so a command cut short ends here,
        // after the check above has recorded the failure.
        if (command.size() != CommandSize) {
            return {};
        }
        EXPECT_EQ(command.substr(0, 25), Header);
        EXPECT_EQ(command.substr(1049), Trailer);
        return command.substr(25, 1024);
    }

    // True when nothing arrives within a short while.
    bool NothingMoreArrives() {
        Pump(100);
        return client->received().isEmpty();
    }

    // Members are destroyed in reverse order, so the client goes first, while the service it is
    // connected to still exists.
    TestService service;
    std::unique_ptr<LoopbackClient> client;
    int slot = NoSlot;
};

// A white dot is sent as 0 on a normal screen and as 1 on an inverted one, so the same blank
// picture gives opposite bytes.
TEST_F(RenderOverLoopback, EmptyFieldsGiveABlankScreen) {
    UseScreen(false);
    EXPECT_EQ(Render(2, ""), Zeros);
    UseScreen(true);
    EXPECT_EQ(Render(2, ""), Ones);
}

// The slots start at row 24, and a cell of up to 16 rows ends at row 39 at the latest. That is
// band 3 (24 / 8) to band 4 (39 / 8); ink elsewhere, or left of column 20, means a misplaced text.
TEST_F(RenderOverLoopback, TextTouchesOnlyTheBandsOfItsCell) {
    UseScreen(false);
    const std::string data = Render(2, "[00,ABC];");
    int inked = 0;
    for (int band = 0; band < 8; ++band) {
        for (int column = 0; column < 128; ++column) {
            if (Byte(data, column, band) == 0) {
                continue;
            }
            ++inked;
            EXPECT_TRUE(band == 3 || band == 4) << "band " << band << " column " << column;
            EXPECT_GE(column, 20) << "band " << band;
        }
    }
    // Without this, a rendering that drew nothing would pass the loop above.
    EXPECT_GT(inked, 5);
    // The letters are black on white, everything else white: an inverted screen sends the
    // exact complement, which also shows that no grey edge pixel was drawn.
    UseScreen(true);
    std::string complement = data;
    for (char& byte : complement) {
        byte = static_cast<char>(~byte);
    }
    EXPECT_EQ(Render(2, "[00,ABC];"), complement);
}

struct NothingCase {
    const char* name;
    std::string fields;
};

void PrintTo(const NothingCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter comes through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class MalformedField : public RenderOverLoopback,
                       public ::testing::WithParamInterface<NothingCase> {};

TEST_P(MalformedField, DrawsNothing) {
    UseScreen(false);
    EXPECT_EQ(Render(2, GetParam().fields), Zeros);
}

// Two kinds are mixed here. Strings such as [0,ABC]; or [00;ABC]; contain no field at all.
// [15,X];, [-1,X]; and [$F,X]; (15) are fields to the parser, but their numbers match none of the
// ten slots, and [03,]; is a field without text; these have to be dropped when drawing.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedField,
                         ::testing::Values(NothingCase{"OneDigitNumber", "[0,ABC];"},
                                           NothingCase{"NinetyNine", "[99,ABC];"},
                                           NothingCase{"SemicolonForComma", "[00;ABC];"},
                                           NothingCase{"NoClosingSemicolon", "[00,ABC]"},
                                           NothingCase{"EmptyText", "[03,];"},
                                           NothingCase{"NumberAboveNine", "[15,X];[10,X];"},
                                           NothingCase{"NegativeNumber", "[-1,X];"},
                                           NothingCase{"HexadecimalAboveNine", "[$F,X];"},
                                           NothingCase{"NoFieldAtAll", "ABC;]];[[,"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderOverLoopback, LeadingJunkIsSkippedAndBracketsBelongToTheText) {
    UseScreen(false);
    const std::string plain = Render(2, "[01,ABC];");
    EXPECT_NE(plain, Zeros);
    EXPECT_EQ(Render(2, "x[01,ABC];"), plain);

    const std::string a = Render(2, "[00,A];");
    const std::string aBracketB = Render(2, "[00,A]B];");
    int lastInkOfA = -1;
    int lastInk = -1;
    // Columns are visited left to right and each hit overwrites the one before, so both variables
    // end at the rightmost inked column.
    for (int column = 0; column < 128; ++column) {
        for (int band = 0; band < 8; ++band) {
            if (Byte(a, column, band)) {
                lastInkOfA = column;
            }
            if (Byte(aBracketB, column, band)) {
                lastInk = column;
            }
        }
    }
    ASSERT_GT(lastInkOfA, 20);
    EXPECT_GT(lastInk, lastInkOfA + 4) << "]B is drawn after A";
    for (int column = 0; column <= lastInkOfA; ++column) {
        for (int band = 0; band < 8; ++band) {
            // Masking with A's byte compares A's own dots and allows extra ones, so ink of the
            // following characters in the same column does no harm.
            EXPECT_EQ(Byte(aBracketB, column, band) & Byte(a, column, band), Byte(a, column, band))
                << "every dot of A stays in A]B, column " << column;
        }
    }
}

// On a black background the white cell of a text shows as 0 dots.
TEST_F(RenderOverLoopback, LaterFieldPaintsItsWhiteCellOverAnEarlierOne) {
    UseScreen(false, BmpBytes(Picture(Qt::black)));
    EXPECT_EQ(Render(2, ""), Ones);
    const std::string b = Render(2, "[00,B];");
    // Three letters at the same position reach further right than B, so a part of them must
    // survive beside B's cell.
    const std::string aaa = Render(2, "[00,AAA];");
    const std::string both = Render(2, "[00,AAA];[00,B];");
    int cellEnd = 20;
    while (cellEnd < 128 && !Dot(b, cellEnd, 25)) {
        ++cellEnd; // the cell's row 25 is white except where B's letter is
    }
    for (int column = 20; column < 128; ++column) {
        // A column belongs to B's cell if a dot in its rows 24 to 39 is white when B is drawn
        // alone. There the later field must have replaced the A's completely; in the other columns
        // they must be untouched.
        bool inCell = false;
        for (int row = 24; row < 40; ++row) {
            inCell = inCell || !Dot(b, column, row);
        }
        for (int band = 0; band < 8; ++band) {
            const std::string& expected = inCell ? b : aaa;
            EXPECT_EQ(Byte(both, column, band), Byte(expected, column, band))
                << "column " << column << (inCell ? " in" : " beside") << " the B cell";
        }
    }
    // Differing from both pictures shows that the overlap was partial, so both branches of the
    // loop were put to use.
    EXPECT_NE(both, b);
    EXPECT_NE(both, aaa);
}

struct GreyDotCase {
    const char* name;
    bool inverted;
    int column;
    // The bit expected for the grey dot, which the test puts in row 10 of the column.
    bool sent;
};

void PrintTo(const GreyDotCase& c, std::ostream* os) {
    *os << c.name;
}

class GreyBackgroundDot : public RenderOverLoopback,
                          public ::testing::WithParamInterface<GreyDotCase> {};

// A grey dot differs from both backgrounds; in columns 0 and 1 the clean-up first makes
// it black, which an inverted screen sends as 0.
TEST_P(GreyBackgroundDot, IsSentAsTheCleanUpLeavesIt) {
    const GreyDotCase& c = GetParam();
    QImage background = Picture(Qt::white);
    background.setPixel(c.column, 10, qRgb(128, 128, 128));
    UseScreen(c.inverted, BmpBytes(background));
    const std::string data = Render(2, "");
    EXPECT_EQ(Dot(data, c.column, 10), c.sent);
    // Row 10 lies in band 1, so its byte is at 128 + column. Overwriting that byte with background
    // white lets the remaining dots be compared with a blank screen in one step.
    std::string others = data;
    others[static_cast<std::size_t>(128 + c.column)] = c.inverted ? '\xff' : '\0';
    EXPECT_EQ(others, c.inverted ? Ones : Zeros) << "every other dot is background white";
}

// On a normal screen grey and black are both sent as 1, so only the inverted cases show the
// clean-up: columns 0 and 1 give 0 there, while column 2, the first one left alone, still gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, GreyBackgroundDot,
                         ::testing::Values(GreyDotCase{"Column5Normal", false, 5, true},
                                           GreyDotCase{"Column5Inverted", true, 5, true},
                                           GreyDotCase{"Column0Normal", false, 0, true},
                                           GreyDotCase{"Column0Inverted", true, 0, false},
                                           GreyDotCase{"Column1Inverted", true, 1, false},
                                           GreyDotCase{"Column2Inverted", true, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 100 white columns give 0 in each band; the 28 columns without a picture give 1, as black
// does on a normal screen.
TEST_F(RenderOverLoopback, ColumnsBeyondANarrowBackgroundAreOne) {
    UseScreen(false, BmpBytes(Picture(Qt::white, 100, 64)));
    const std::string data = Render(2, "");
    for (int band = 0; band < 8; ++band) {
        EXPECT_EQ(data.substr(static_cast<std::size_t>(band) * 128, 128),
                  std::string(100, '\0') + std::string(28, '\xff'))
            << "band " << band;
    }
}

TEST_F(RenderOverLoopback, BackgroundIsReloadedForEveryRendering) {
    QImage background = Picture(Qt::white);
    // One black dot in the top row proves that the background itself is back, and not merely a
    // cleared screen. It is expected as bit 0 of byte 64.
    background.setPixel(64, 0, qRgb(0, 0, 0));
    UseScreen(false, BmpBytes(background));
    std::string expected = Zeros;
    expected[64] = '\x01';
    // The result is not needed: this rendering only puts wide text over the picture before the
    // next one.
    Render(2, "[00,WWWWWWWWWWWWWWWWWWWWWWW];");
    EXPECT_EQ(Render(2, ""), expected) << "nothing of the earlier text remains";
}

// Only the top-left 128x64 dots are used; the size of a readable file is bounded by its dot
// count, not by a side.
TEST_F(RenderOverLoopback, LongOneBitBackgroundIsCutToTheDisplay) {
    // One side is longer than 4096, yet the strip has only 4097 * 64 = 262208 dots. At one bit per
    // dot a row takes 516 bytes, padded to a multiple of four, so the dots alone fill 33024 bytes.
    QImage strip(4097, 64, QImage::Format_Mono);
    strip.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    strip.fill(0);
    strip.setPixel(3, 9, 1);
    strip.setPixel(4096, 9, 1); // beyond the display
    const std::string bytes = BmpBytes(strip);
    ASSERT_GT(bytes.size(), 32000u);
    UseScreen(false, bytes);
    std::string expected = Zeros;
    // Dot (3, 9) is in band 1 at bit 1, hence byte 128 + 3 with the value 2. The dot at column
    // 4096 must not turn up anywhere.
    expected[128 + 3] = '\x02';
    EXPECT_EQ(Render(2, ""), expected);
}

// The decoded picture is kept while the file keeps its size and modification time.
TEST_F(RenderOverLoopback, BackgroundIsDecodedAgainOnlyWhenItsFileChanges) {
    QImage first = Picture(Qt::white);
    first.setPixel(10, 0, qRgb(0, 0, 0));
    QImage second = Picture(Qt::white);
    second.setPixel(20, 0, qRgb(0, 0, 0));
    UseScreen(false, BmpBytes(first));
    std::string showsFirst = Zeros;
    showsFirst[10] = '\x01';
    std::string showsSecond = Zeros;
    showsSecond[20] = '\x01';
    // If text were drawn on the kept picture itself, the next rendering without fields would still
    // show it.
    EXPECT_EQ(Render(2, "[00,ABC];"), Render(2, "[00,ABC];")) << "the kept picture is not drawn on";
    EXPECT_EQ(Render(2, ""), showsFirst);

    const std::filesystem::path path = service.folder.file("Telas/fundo.bmp");
    const auto modified = std::filesystem::last_write_time(path);
    service.folder.write("Telas/fundo.bmp", BmpBytes(second)); // same size
    // Writing the file changed its time; putting the old one back leaves the content as the sole
    // difference, which must go unnoticed.
    std::filesystem::last_write_time(path, modified);
    EXPECT_EQ(Render(2, ""), showsFirst) << "same size and time: not decoded again";

    // Now the time alone differs. A step of two seconds remains visible even where a file system
    // stores times coarsely.
    std::filesystem::last_write_time(path, modified + std::chrono::seconds(2));
    EXPECT_EQ(Render(2, ""), showsSecond);

    service.folder.write("Telas/fundo.bmp", BmpBytes(Picture(Qt::white, 100, 64)));
    // This time the modification time is the one already seen and the size differs, so the size
    // has to be compared as well. The ones in columns 100 to 127 identify the narrower picture.
    std::filesystem::last_write_time(path, modified + std::chrono::seconds(2));
    EXPECT_EQ(Render(2, "").substr(100, 28), std::string(28, '\xff')) << "another size";

    // A missing file is no error, unlike an unreadable one: the kept picture is dropped and the
    // screen is drawn on white.
    std::filesystem::remove(path);
    EXPECT_EQ(Render(2, ""), Zeros) << "a removed file leaves a blank screen";
}

// UseScreen is not called here, so only the two answer screens exist and index 2 is the first one
// out of range. Such indexes, negative ones included, are ignored without an exception.
TEST_F(RenderOverLoopback, ScreenIndexEqualToTheCountSendsNothing) {
    const int count = service.service->screens().count();
    ASSERT_EQ(count, 2);
    service.service->serverForTest().RenderScreen(slot, count, "[00,ABC];");
    service.service->serverForTest().RenderScreen(slot, 255, "[00,ABC];");
    service.service->serverForTest().RenderScreen(slot, -1, "[00,ABC];");
    EXPECT_TRUE(NothingMoreArrives());
    // With the set emptied, even index 0 is out of range.
    service.service->screensForTest().Empty();
    service.service->serverForTest().RenderScreen(slot, 0, "");
    EXPECT_TRUE(NothingMoreArrives()) << "an emptied set renders nothing";
}

TEST_F(RenderOverLoopback, NotFoundScreenOfAFreshFolderShowsItsText) {
    const std::string& msg = service.service->screens().entry(0).MSG;
    ASSERT_EQ(msg, "[00,N\xc3O];[01,LOCALIZADO!];");
    const std::string data = Render(0, msg);
    // NÃO at (45, 10) and LOCALIZADO! at (3, 32), 14 points: bands 1 to 6 only.
    for (int column = 0; column < 128; ++column) {
        // Band 0 is rows 0 to 7, above the first text at row 10; band 7 starts at row 56, so the
        // second text, at row 32, must end before it.
        EXPECT_EQ(Byte(data, column, 0), 0) << column;
        EXPECT_EQ(Byte(data, column, 7), 0) << column;
    }
    EXPECT_NE(data, Zeros);
}

struct BadBackgroundCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadBackgroundCase& c, std::ostream* os) {
    *os << c.name;
}

class BadBackground : public RenderOverLoopback,
                      public ::testing::WithParamInterface<BadBackgroundCase> {};

// The failure reaches the caller (which shows its failure text) and nothing is sent.
TEST_P(BadBackground, FailsBeforeAnythingIsSent) {
    // Refreshing with a spoiled background succeeds, since UseScreen still finds three screens;
    // the picture fails only when it is rendered.
    UseScreen(false, GetParam().bytes);
    EXPECT_THROW(service.service->serverForTest().RenderScreen(slot, 2, "[00,A];"), ScreenError);
    EXPECT_TRUE(NothingMoreArrives());
    // Render also checks the header, so this shows that no part of the failed command was left in
    // the stream.
    EXPECT_EQ(Render(0, ""), Zeros) << "other screens still render";
}

// Overwrites the claimed width at offset 18 and height at offset 22 of a BMP header, both
// little-endian, and leaves the pixels alone. 4097 (0x1001) becomes 01 10 00 00. The argument is a
// copy, so GoodBmp stays intact, and it must be at least 26 bytes long.
std::string WithSize(std::string bmp, std::int32_t width, std::int32_t height) {
    for (int i = 0; i < 4; ++i) {
        bmp[static_cast<std::size_t>(18 + i)] = static_cast<char>((width >> (8 * i)) & 0xFF);
        bmp[static_cast<std::size_t>(22 + i)] = static_cast<char>((height >> (8 * i)) & 0xFF);
    }
    return bmp;
}

// Stands above the cases that are cut from it, because namespace-scope objects of one source file
// are initialised in order of definition.
const std::string GoodBmp = BmpBytes(Picture(Qt::white));

// The cases spoil the format, the length or the claimed size. 54 bytes are the 14-byte file header
// and the 40-byte picture header without any pixel. A negative height is legal in a BMP and means
// rows from the top down, so its magnitude has to be bounded too, while a negative width is
// refused. 4097 * 4096 claims 16781312 dots, and 2 rows of 1 << 24 claim 33554432, although the
// files hold no more pixels than GoodBmp.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBackground,
    ::testing::Values(BadBackgroundCase{"TextFile", "not a picture at all\r\n"},
                      BadBackgroundCase{"PngBytes",
                                        [] {
                                            // A well-formed picture in another format must fail
                                            // too, even under a .bmp name.
                                            QByteArray bytes;
                                            QBuffer buffer(&bytes);
                                            buffer.open(QIODevice::WriteOnly);
                                            Picture(Qt::white).save(&buffer, "PNG");
                                            return bytes.toStdString();
                                        }()},
                      BadBackgroundCase{"OnlyTheMagic", "BM"},
                      BadBackgroundCase{"HeaderOnly", GoodBmp.substr(0, 54)},
                      BadBackgroundCase{"TruncatedPixels", GoodBmp.substr(0, GoodBmp.size() / 2)},
                      BadBackgroundCase{"LastByteMissing", GoodBmp.substr(0, GoodBmp.size() - 1)},
                      BadBackgroundCase{"HugeClaimedSize", WithSize(GoodBmp, 100000, 100000)},
                      BadBackgroundCase{"HugeTopDown", WithSize(GoodBmp, 100000, -100000)},
                      BadBackgroundCase{"OneDotOverTheBound", WithSize(GoodBmp, 4097, 4096)},
                      BadBackgroundCase{"LongStripOverTheBound", WithSize(GoodBmp, 1 << 24, 2)},
                      BadBackgroundCase{"ZeroWidth", WithSize(GoodBmp, 0, 64)},
                      BadBackgroundCase{"NegativeWidth", WithSize(GoodBmp, -128, 64)},
                      BadBackgroundCase{"UnknownHeaderSize",
                                        [] {
                                            std::string bytes = GoodBmp;
                                            // Offset 14 is the lowest byte of the picture header's
                                            // own size, normally 40.
                                            bytes[14] = 7;
                                            return bytes;
                                        }()}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostileBackgroundCase {
    Hostile kind;
    const char* problem; // after "background <path>: "; "" when the picture is drawn
};

void PrintTo(const HostileBackgroundCase& c, std::ostream* os) {
    *os << HostileName(c.kind);
}

class HostileBackground : public RenderOverLoopback,
                          public ::testing::WithParamInterface<HostileBackgroundCase> {};

// A background that cannot be read fails the rendering at once, naming the file, and the
// connection log says so once however often the screen is drawn: again only after the
// screen was drawn in between.
TEST_P(HostileBackground, FailsAtOnceAndIsLoggedOnce) {
    const HostileBackgroundCase& c = GetParam();
    // The screen is set up with a readable file first, so the bad one is met by the rendering and
    // not by the refresh.
    UseScreen(false, GoodBmp);
    MakeHostile(service.folder, "Telas/fundo.bmp", c.kind, GoodBmp);
    const std::string expected =
        "background " + service.folder.file("Telas/fundo.bmp") + ": " + c.problem;
    TerminalServer& server = service.service->serverForTest();
    // A reference, so that logged() also counts lines added later. Lines are compared whole, which
    // means the log holds exactly the text of the exception.
    const auto& log = service.service->connectionLog();
    auto logged = [&] { return std::count(log.begin(), log.end(), expected); };
    auto render = [&] {
        // Opening a FIFO can block until a writer comes, and /dev/zero never ends, so the call
        // runs under a time limit. The exception is turned into its text, and an empty result
        // stands for a drawn screen.
        return WithinTimeLimit([&]() -> std::string {
            try {
                server.RenderScreen(slot, 2, "[00,A];");
                return {};
            } catch (const ScreenError& error) {
                return error.what();
            }
        });
    };
    // A picture that can be drawn has no failure to count; its command is read and the case ends.
    if (*c.problem == '\0') {
        EXPECT_EQ(render(), "");
        EXPECT_EQ(client->take(CommandSize).size(), static_cast<std::size_t>(CommandSize));
        return;
    }
    EXPECT_EQ(render(), expected);
    EXPECT_EQ(render(), expected);
    EXPECT_EQ(logged(), 1);
    EXPECT_TRUE(NothingMoreArrives());
    // The bad entry has to go before the good file is written: a write would otherwise go into the
    // FIFO or device, or fail on the symbolic link loop.
    std::filesystem::remove(service.folder.file("Telas/fundo.bmp"));
    service.folder.write("Telas/fundo.bmp", GoodBmp);
    // This success is what allows the same failure to be logged a second time. Its command is
    // taken off so that it does not stay in the client's buffer.
    EXPECT_EQ(render(), "");
    client->take(CommandSize);
    MakeHostile(service.folder, "Telas/fundo.bmp", c.kind, GoodBmp);
    EXPECT_EQ(render(), expected);
    EXPECT_EQ(logged(), 2);
}

// The texts are matched exactly; the one for the link loop is the system's own message for that
// error.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBackground,
    ::testing::Values(
        HostileBackgroundCase{Hostile::Fifo, "is a FIFO, not a regular file"},
        HostileBackgroundCase{Hostile::DevZero, "is a character device, not a regular file"},
        HostileBackgroundCase{Hostile::SymlinkLoop, "Too many levels of symbolic links"},
        // The header of a good picture, then zeros: only the header and the rows that
        // reach the display are read.
        HostileBackgroundCase{Hostile::Sparse4GB, ""},
        HostileBackgroundCase{Hostile::Garbage, "not a BMP file"},
        HostileBackgroundCase{Hostile::Truncated, "truncated"}),
    [](const auto& info) { return std::string(HostileName(info.param.kind)); });

TEST_F(RenderOverLoopback, TenMegabyteFieldStringsRenderOnce) {
    UseScreen(false);
    std::string unclosed;
    unclosed.reserve(10u << 20);
    while (unclosed.size() < (10u << 20)) {
        unclosed += "[00,";
    }
    // No "];" occurs anywhere, so none of the more than two million starts becomes a field.
    EXPECT_EQ(Render(2, unclosed), Zeros);
    // From column 20 only 108 columns are left, which 100 letters already overrun, so ten million
    // of them must give the same dots.
    const std::string longText = "[00," + std::string(10u << 20, 'W') + "];";
    const std::string data = Render(2, longText);
    EXPECT_EQ(data, Render(2, "[00," + std::string(100, 'W') + "];"))
        << "the text runs off the display";
    // Each call must have sent exactly one command; a second one would still be waiting here.
    EXPECT_TRUE(NothingMoreArrives());
}

TEST_F(RenderOverLoopback, PositionsFarOutsideTheDisplayDrawNothing) {
    // The positions are the ends of the 32-bit int range, where adding a width or height to them
    // in an int could overflow. The fifth slot lies moderately outside the display but asks for
    // the largest possible size.
    std::string cfg = "[Texto0]\r\nX=2147483647\r\nY=0\r\n[Texto1]\r\nX=-2147483648\r\nY=0\r\n"
                      "[Texto2]\r\nX=0\r\nY=2147483647\r\n[Texto3]\r\nX=0\r\nY=-2147483648\r\n"
                      "[Texto4]\r\nX=-1000\r\nY=-1000\r\nSize=2147483647\r\n";
    service.folder.write("Telas/Tela_Grafica_0.cfg", cfg);
    service.service->Refresh();
    EXPECT_EQ(Render(2, "[00,ABC];[01,ABC];[02,ABC];[03,ABC];"), Zeros);
    // The dots themselves are not checked, only that a complete command arrives despite the size.
    EXPECT_EQ(Render(2, "[04,.];").size(), 1024u) << "a huge size is drawn bounded";
}

// The fixture cannot serve here because it requires a started service. A regular file named Telas
// blocks the folder even for a user with full rights, which removed permissions would not.
TEST(ScreenSetAtStart, FolderThatCannotBeWrittenKeepsTheServersOff) {
    TempFolder folder;
    // A free port is configured so that a port already in use cannot be what keeps the servers
    // off.
    folder.write("Configuracao.ini",
                 "[Programa]\r\nPorta=" + FreePortText() + "\r\n[Sistema_Pesquisa]\r\nTipo=2\r\n");
    folder.write("Telas", "a file where the folder should be");
    TerminalService service(folder.path());
    EXPECT_THROW(service.Start(), ScreenError);
    EXPECT_FALSE(service.serversOn());
    EXPECT_FALSE(service.server().isListening());
    EXPECT_EQ(service.screens().count(), 0);
    // A failed start is not papered over later: refreshing meets the same obstacle and reports it
    // again.
    EXPECT_THROW(service.Refresh(), ScreenError);
}

} // namespace
