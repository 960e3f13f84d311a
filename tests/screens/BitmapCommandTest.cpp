/*
 * Pins the byte layout of the command that carries a 128x64 one-bit picture and checks encoder and
 * decoder against it. Encode turns a QImage into the whole command and Data cuts out its 1024 data
 * bytes, so a test can compare either. Many expected commands are built by hand from Header, data
 * and Trailer, so a mistake shared by both directions cannot cancel itself out. One table of
 * single dots drives encoding and decoding alike, and a table of malformed commands drives the
 * rejections.
 */
#include "screens/BitmapCommand.h"

#include <QImage>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

// These are 25 bytes (6 + 5 + 4 + 10), ending in the data length in decimal: 128 columns x 8 bands
// = 1024. The offsets 25 and 1049 used below depend on this length.
const std::string Header = "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024";
const std::string Trailer = "\x1b[4i";

// The buffer is prefilled with 0x55 so that a write to index 1053, the first past 25 + 1024 + 4,
// shows up. The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
std::string Encode(const QImage& picture, QRgb background) {
    screens::BitmapBuffer buffer;
    buffer.fill('\x55');
    const int size = screens::EncodeBitmap(picture, background, buffer);
    EXPECT_EQ(size, 1053);
    EXPECT_EQ(buffer[1053], '\x55') << "nothing is written past the command";
    return std::string(buffer.data(), static_cast<std::size_t>(size));
}

std::string Data(const std::string& command) {
    return command.substr(25, 1024);
}

// RGB32 matters: in this format setPixel takes a colour, while in an indexed one the same argument
// would be a palette index. The fill is needed because a new QImage starts with uninitialised
// pixels.
QImage Blank(QColor colour = Qt::white, int width = 128, int height = 64) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

TEST(EncodeBitmap, FramesTheDataWithHeaderAndTrailer) {
    const std::string command = Encode(Blank(), screens::White);
    EXPECT_EQ(command.substr(0, 25), Header);
    EXPECT_EQ(command.substr(1049), Trailer);
    // A bit is 1 where the pixel differs from the background: white on white gives 0x00, white
    // against black 0xff, black on black 0x00 again.
    EXPECT_EQ(Data(command), std::string(1024, '\0'));
    EXPECT_EQ(Data(Encode(Blank(), screens::Black)), std::string(1024, '\xff'));
    EXPECT_EQ(Data(Encode(Blank(Qt::black), screens::Black)), std::string(1024, '\0'));
}

// The offset is 25 + (y / 8) * 128 + x and the bit is 1 << (y % 8). For InsideABand, x 5 and y 10
// give 25 + 128 + 5 = 158 and bit 2, which is 0x04.
struct DotCase {
    const char* name;
    int x, y;
    int offset; // of the data byte, from the start of the command
    unsigned char bit;
};

// gtest finds this through argument-dependent lookup, so it must stay in the namespace of DotCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const DotCase& c, std::ostream* os) {
    *os << c.name;
}

class OneDot : public ::testing::TestWithParam<DotCase> {};

// One black dot on white sets exactly one bit: band y/8, column x, bit y%8.
TEST_P(OneDot, SetsItsBitOnly) {
    const DotCase& c = GetParam();
    QImage picture = Blank();
    picture.setPixel(c.x, c.y, qRgb(0, 0, 0));
    std::string expected = Header + std::string(1024, '\0') + Trailer;
    expected[static_cast<std::size_t>(c.offset)] = static_cast<char>(c.bit);
    EXPECT_EQ(Encode(picture, screens::White), expected);
}

// The command of one dot reads back as that dot alone, black on white.
TEST_P(OneDot, DecodesToItsDotOnly) {
    const DotCase& c = GetParam();
    std::string command = Header + std::string(1024, '\0') + Trailer;
    command[static_cast<std::size_t>(c.offset)] = static_cast<char>(c.bit);
    const std::optional<QImage> picture = screens::DecodeBitmap(command);
    // Has to be fatal, because the lines below dereference the optional.
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->size(), QSize(128, 64));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const QRgb expected = x == c.x && y == c.y ? screens::Black : screens::White;
            ASSERT_EQ(picture->pixel(x, y), expected) << x << "," << y;
        }
    }
}

// Rows 7 and 8 hold the step from one band to the next, and BottomRight's 1048 is the last data
// byte before the trailer. The names become part of the test names, so they must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, OneDot,
                         ::testing::Values(DotCase{"TopLeft", 0, 0, 25, 0x01},
                                           DotCase{"BottomOfFirstBand", 0, 7, 25, 0x80},
                                           DotCase{"SecondBand", 0, 8, 25 + 128, 0x01},
                                           DotCase{"InsideABand", 5, 10, 25 + 128 + 5, 0x04},
                                           DotCase{"TopRight", 127, 0, 25 + 127, 0x01},
                                           DotCase{"BottomRight", 127, 63, 1048, 0x80},
                                           DotCase{"LastBandFirstColumn", 0, 56, 25 + 896, 0x01}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeBitmap, AnyColourOtherThanTheBackgroundIsOne) {
    QImage picture = Blank();
    picture.setPixel(3, 0, qRgb(128, 128, 128));
    // One step of red away from white already sets the bit: the comparison is exact, without a
    // threshold.
    picture.setPixel(4, 0, qRgb(254, 255, 255));
    picture.setPixel(5, 0, qRgb(0, 0, 1));
    picture.setPixel(6, 0, qRgb(0, 0, 0));
    const std::string normal = Data(Encode(picture, screens::White));
    // Against black only the dot in column 6 is background, so only that byte loses its bit 0 and
    // becomes 0xfe.
    const std::string inverted = Data(Encode(picture, screens::Black));
    // The explicit length is needed because the literal starts with a zero byte and would
    // otherwise give an empty string.
    EXPECT_EQ(normal.substr(0, 8), std::string("\0\0\0\1\1\1\1\0", 8));
    EXPECT_EQ(inverted.substr(0, 8), std::string("\xff\xff\xff\xff\xff\xff\xfe\xff", 8));
}

TEST(EncodeBitmap, DotsOutsideASmallerPictureAreOne) {
    const std::string narrow = Data(Encode(Blank(Qt::white, 100, 64), screens::White));
    const std::string low = Data(Encode(Blank(Qt::white, 128, 60), screens::White));
    for (int band = 0; band < 8; ++band) {
        const std::string row = narrow.substr(static_cast<std::size_t>(band) * 128, 128);
        EXPECT_EQ(row, std::string(100, '\0') + std::string(28, '\xff')) << "band " << band;
        // With 60 rows, band 7 has rows 56 to 59 in the picture and 60 to 63 outside it, so bits 4
        // to 7 are set: 0xf0.
        EXPECT_EQ(low.substr(static_cast<std::size_t>(band) * 128, 128),
                  std::string(128, band == 7 ? '\xf0' : '\0'))
            << "band " << band;
    }
    EXPECT_EQ(Data(Encode(Blank(Qt::black, 100, 64), screens::Black)).substr(90, 38),
              std::string(10, '\0') + std::string(28, '\xff'));
    // A null image has no dots at all, so it counts as wholly outside.
    EXPECT_EQ(Data(Encode(QImage(), screens::White)), std::string(1024, '\xff'));
}

TEST(EncodeBitmap, OnlyTheTopLeftDotsOfALargerPictureCount) {
    QImage picture = Blank(Qt::white, 300, 200);
    // This dot and the next lie one step beyond the right and lower edges and must leave no trace.
    // Only (127, 63) counts: byte 7 * 128 + 127 = 1023, bit 7.
    picture.setPixel(128, 0, qRgb(0, 0, 0));
    picture.setPixel(0, 64, qRgb(0, 0, 0));
    picture.setPixel(127, 63, qRgb(0, 0, 0));
    std::string expected(1024, '\0');
    expected[1023] = '\x80';
    EXPECT_EQ(Data(Encode(picture, screens::White)), expected);
}

TEST(EncodeBitmap, PicturesOfOtherFormatsGiveTheSameBytes) {
    QImage picture = Blank();
    for (int i = 0; i < 64; ++i) {
        picture.setPixel((i * 37) % 128, i, qRgb(0, 0, 0));
        picture.setPixel((i * 11) % 128, 63 - i, qRgb(90, 90, 90));
    }
    const std::string expected = Encode(picture, screens::White);
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                  QImage::Format_RGB888, QImage::Format_Indexed8}) {
        EXPECT_EQ(Encode(picture.convertToFormat(format), screens::White), expected) << format;
    }
    // Mono keeps two colours, so the grey dots are lost and the earlier bytes no longer apply. The
    // reference is the same mono picture converted back to RGB32.
    const QImage mono = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    EXPECT_EQ(Encode(mono, screens::Black),
              Encode(mono.convertToFormat(QImage::Format_RGB32), screens::Black));
}

TEST(EncodeBitmap, AlphaOfTheBackgroundIsIgnored) {
    EXPECT_EQ(Data(Encode(Blank(), qRgba(255, 255, 255, 0))), std::string(1024, '\0'));
}

// Any data bytes survive a decode and a new encode unchanged: every bit has its own dot.
TEST(DecodeBitmap, ReadsBackWhatTheEncoderWrites) {
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random(31);
    for (int round = 0; round < 20; ++round) {
        std::string data(1024, '\0');
        for (char& byte : data) {
            byte = static_cast<char>(random() & 0xFF);
        }
        const std::string command = Header + data + Trailer;
        const std::optional<QImage> picture = screens::DecodeBitmap(command);
        ASSERT_TRUE(picture);
        EXPECT_EQ(Encode(*picture, screens::White), command) << "round " << round;
    }
    // The opposite direction, from picture to command and back. The comparison covers size and
    // format as well as pixels, so the decoder has to return RGB32.
    QImage drawn = Blank();
    for (int i = 0; i < 64; ++i) {
        drawn.setPixel((i * 37) % 128, i, qRgb(0, 0, 0));
    }
    const std::optional<QImage> back = screens::DecodeBitmap(Encode(drawn, screens::White));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, drawn);
}

struct MalformedCase {
    const char* name;
    std::string command;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedCommand : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedCommand, GivesNoPicture) {
    EXPECT_FALSE(screens::IsBitmapCommand(GetParam().command));
    EXPECT_FALSE(screens::DecodeBitmap(GetParam().command));
}

// Must stay below Header and Trailer: objects at namespace scope in one file are initialised in
// the order of their definitions.
const std::string Whole = Header + std::string(1024, '\x0f') + Trailer;

// NoEscape and TrailerCut keep the full 1053 bytes, so a check of the length alone would let them
// through. OneByteShort and OneByteMore, with 1052 and 1054 bytes, start with an intact header and
// need that length check.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedCommand,
    ::testing::Values(MalformedCase{"Empty", ""}, MalformedCase{"HeaderOnly", Header},
                      MalformedCase{"OneByteShort", Whole.substr(0, 1052)},
                      MalformedCase{"OneByteMore", Whole + "x"},
                      MalformedCase{"OtherCount", "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1023" +
                                                      std::string(1025, '\0') + Trailer},
                      MalformedCase{"NoEscape", "x" + Whole.substr(1)},
                      MalformedCase{"TrailerCut", Whole.substr(0, 1049) + "\x1b[4j"}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the rejections above, which a check that refuses everything would also pass.
TEST(DecodeBitmap, AWholeCommandIsOne) {
    EXPECT_TRUE(screens::IsBitmapCommand(Whole));
}

} // namespace
