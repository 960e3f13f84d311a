/*
 * Checks the bitmap decoder from two sides: against the server's encoder, by encoding a picture
 * and decoding it again, and against single bytes placed by hand. The second check is needed
 * because an encoder and a decoder sharing the same layout mistake would still agree with each
 * other. Further tests make sure that the pictures have real content and that damaged commands are
 * refused.
 */
#include "BitmapDecoder.h"
#include "Fixtures.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct PictureCase {
    const char* name;
    // A function rather than an image, so the picture is drawn while the test runs and not when
    // the cases are listed. Drawing text needs a running QGuiApplication.
    QImage (*picture)();
    // Goes to both the encoder and the expected dots. The same black picture has 8192 dark dots
    // against white and none against black.
    QRgb background;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class DecoderRoundTrip : public ::testing::TestWithParam<PictureCase> {};

// The server's encoder and this decoder are inverse: every dot comes back where it was.
TEST_P(DecoderRoundTrip, GivesBackTheEncodedDots) {
    const QImage picture = GetParam().picture();
    const QByteArray command = fixtures::Command(picture, GetParam().background);
    ASSERT_EQ(command.size(), bitmap::CommandSize);
    const auto dots = bitmap::DecodeCommand(command);
    ASSERT_TRUE(dots.has_value());
    const DisplayDots expected = fixtures::ExpectedDots(picture, GetParam().background);
    for (int y = 0; y < DisplayDots::Height; ++y) {
        for (int x = 0; x < DisplayDots::Width; ++x) {
            // ASSERT stops at the first wrong dot, where EXPECT could report up to 8192 of them.
            ASSERT_EQ(dots->at(x, y), expected.at(x, y)) << "dot " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecoderRoundTrip,
    ::testing::Values(
        PictureCase{"AllWhite", [] { return fixtures::Plain(screens::White); }, screens::White},
        PictureCase{"AllBlack", [] { return fixtures::Plain(screens::Black); }, screens::White},
        PictureCase{"AllBlackInverted", [] { return fixtures::Plain(screens::Black); },
                    screens::Black},
        PictureCase{"Checkerboard", fixtures::Checkerboard, screens::White},
        PictureCase{"TextScreen", fixtures::TextScreen, screens::White},
        PictureCase{"TextScreenInverted", fixtures::TextScreen, screens::Black}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the round trip against passing on a blank picture, for example if the text were not
// drawn. The screen has 128 x 64 = 8192 dots, and the checkerboard darkens half of them, 4096.
TEST(DecoderRoundTrip, FixturesAreNotTrivial) {
    const DisplayDots text = fixtures::ExpectedDots(fixtures::TextScreen(), screens::White);
    EXPECT_GT(text.darkCount(), 100);
    EXPECT_LT(text.darkCount(), 8192 - 100);
    EXPECT_EQ(fixtures::ExpectedDots(fixtures::Checkerboard(), screens::White).darkCount(), 4096);
}

// Bit k of the byte for column x of band b is the dot at (x, 8b + k): one byte set by hand.
TEST(DecodeData, PlacesEachBitByBandColumnAndRow) {
    struct Case {
        int offset;
        unsigned char byte;
        int x;
        int y;
    };
    // Offset 128 + 5 is band 1, column 5, and 0x02 is bit 1, so the dot lies at y = 8 * 1 + 1 = 9.
    // The last case, offset 1023 with bit 7, reaches the bottom right corner at (127, 63).
    for (const Case c : {Case{0, 0x01, 0, 0}, Case{0, 0x80, 0, 7}, Case{128 + 5, 0x02, 5, 9},
                         Case{127, 0x01, 127, 0}, Case{7 * 128 + 127, 0x80, 127, 63}}) {
        QByteArray data(bitmap::DataSize, '\0');
        data[c.offset] = static_cast<char>(c.byte);
        const auto dots = bitmap::DecodeData(data);
        ASSERT_TRUE(dots.has_value());
        EXPECT_TRUE(dots->at(c.x, c.y)) << c.x << "," << c.y;
        // With at() true and a count of one, no other dot can have been set.
        EXPECT_EQ(dots->darkCount(), 1) << c.x << "," << c.y;
    }
}

TEST(DecodeCommand, RefusesAnythingButOneWholeCommand) {
    const QByteArray good = fixtures::Command(fixtures::Checkerboard());
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each bad command is the good one with a single change, so a refusal can be put down to that
    // change.
    QByteArray badHeader = good;
    badHeader[21] = '2'; // ESC "[?24W2024"
    QByteArray badTrailer = good;
    badTrailer[bitmap::CommandSize - 2] = '5';
    const Case cases[] = {
        {"empty", QByteArray()},       {"one byte short", good.first(bitmap::CommandSize - 1)},
        {"one byte more", good + 'x'}, {"other header", badHeader},
        {"other trailer", badTrailer},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(bitmap::DecodeCommand(c.bytes).has_value()) << c.name;
    }
    // Shows that the refusals above do not come from a base command that was bad to begin with.
    EXPECT_TRUE(bitmap::DecodeCommand(good).has_value());
    EXPECT_FALSE(bitmap::DecodeData(QByteArray(bitmap::DataSize - 1, '\0')).has_value());
}

} // namespace
