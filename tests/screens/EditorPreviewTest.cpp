/*
 * Checks the image the editor shows while a screen is edited: 128 by 64 dots, each drawn as a 3x3
 * block in olive or black, inside a white margin. Draw renders an EditorScreen and full() returns
 * the picture, which the helpers below sample dot by dot. The last test saves the same screen,
 * loads it as the server does and compares the bytes to be sent with the preview.
 */
#include "screens/EditorPreview.h"

#include "screens/EditorFiles.h"
#include "screens/Pictures.h"
#include "screens/ScreenFolder.h"
#include "screens/ScreenRenderer.h"

#include <QRect>
#include <gtest/gtest.h>

namespace {

using namespace screens::editor;

constexpr QRgb Olive = EditorPreview::Olive;
constexpr QRgb Black = 0xFF000000u;

// The preview colour of dot (x, y) of the screen: the middle of its 3x3 block.
QRgb Dot(const QImage& full, int x, int y) {
    // With the screen's corner at (8, 9), dot (10, 2) is read at pixel (39, 16): 8 + 30 + 1 and 9
    // + 6 + 1.
    return full.pixel(EditorPreview::Left + 3 * x + 1, EditorPreview::Top + 3 * y + 1);
}

// Every pixel of the 3x3 blocks is the block's colour, and the margins stay white.
void ExpectBlocksAndWhiteMargins(const QImage& full) {
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // statement.
    ASSERT_EQ(full.size(), QSize(400, 210));
    // 128 x 3 is 384 and 64 x 3 is 192, which leaves 8 pixels at the left and right and 9 at the
    // top and bottom.
    const QRect screen(8, 9, 384, 192);
    for (int y = 0; y < 210; ++y) {
        for (int x = 0; x < 400; ++x) {
            const QRgb pixel = full.pixel(x, y);
            if (!screen.contains(x, y)) {
                ASSERT_EQ(pixel, 0xFFFFFFFFu) << x << "," << y;
            } else {
                // Integer division maps pixels 8, 9 and 10 to dot 0, so each pixel is compared
                // with the centre of its own block.
                ASSERT_EQ(pixel, Dot(full, (x - 8) / 3, (y - 9) / 3)) << x << "," << y;
            }
        }
    }
}

// Looks at block centres alone, so it says nothing about margins or uneven blocks;
// ExpectBlocksAndWhiteMargins covers those.
int CountDots(const QImage& full, QRgb colour) {
    int count = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            count += Dot(full, x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

EditorScreen NewScreen() {
    EditorScreen screen;
    ResetRows(screen.Rows, true);
    return screen;
}

TEST(EditorPreview, NoTextIsAllOliveOrAllBlackInsideAWhiteMargin) {
    EditorPreview preview;
    EXPECT_EQ(preview.full().pixel(200, 100), 0xFFFFFFFFu) << "white until the first redraw";
    EditorScreen screen = NewScreen();
    preview.Draw(screen);
    ExpectBlocksAndWhiteMargins(preview.full());
    EXPECT_EQ(CountDots(preview.full(), Olive), 128 * 64);
    screen.Invertido = true;
    preview.Draw(screen);
    ExpectBlocksAndWhiteMargins(preview.full());
    EXPECT_EQ(CountDots(preview.full(), Black), 128 * 64);
}

TEST(EditorPreview, BoldTextInTheCornerAndItsInversion) {
    EditorPreview preview;
    EditorScreen screen = NewScreen();
    screen.Rows[0] = {"ABC", "1", "1", "10", "Arial", 1};
    preview.Draw(screen);
    // Kept as a copy, because the later Draw calls replace the preview's picture and the inverted
    // one is compared with this.
    const QImage normal = preview.full();
    ExpectBlocksAndWhiteMargins(normal);
    int letters = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (Dot(normal, x, y) == Black) {
                ++letters;
                // The text is placed at (1, 1), so row 0 and column 0 must stay free of ink.
                EXPECT_TRUE(x >= 1 && x < 40 && y >= 1 && y < 15)
                    << "outside ABC: " << x << "," << y;
            } else {
                EXPECT_EQ(Dot(normal, x, y), Olive);
            }
        }
    }
    EXPECT_GT(letters, 40);

    screen.Rows[0].Style = 0;
    preview.Draw(screen);
    EXPECT_LT(CountDots(preview.full(), Black), letters) << "regular letters are thinner";

    screen.Rows[0].Style = 1;
    screen.Invertido = true;
    preview.Draw(screen);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Inversion must be an exact complement of the normal picture, dot for dot, not just a
            // change of the background.
            ASSERT_EQ(Dot(preview.full(), x, y), Dot(normal, x, y) == Black ? Olive : Black)
                << "letters olive, their cell and the rest black: " << x << "," << y;
        }
    }
}

TEST(EditorPreview, BoxesThatAreNoNumbersDrawAtSevenPointsAndColumnZero) {
    EditorPreview preview;
    // One preview serves all the calls, and the lambda returns its image by value, so two results
    // can be compared although the second call redraws the first.
    auto draw = [&](const EditorRow& row) {
        EditorScreen screen = NewScreen();
        screen.Rows[2] = row;
        preview.Draw(screen);
        return preview.full();
    };
    // Each EXPECT_EQ is paired with an EXPECT_NE, since equal pictures would prove nothing if the
    // size or column had no effect. Letters in X count as 0 here, whereas StepUpDown counts them
    // as the minimum of 1.
    EXPECT_EQ(draw({"Wide", "5", "5", "", "Arial", 0}), draw({"Wide", "5", "5", "7", "Arial", 0}));
    EXPECT_NE(draw({"Wide", "5", "5", "", "Arial", 0}), draw({"Wide", "5", "5", "10", "Arial", 0}));
    EXPECT_EQ(draw({"Wide", "abc", "x", "10", "Arial", -1}),
              draw({"Wide", "0", "0", "10", "Arial", 0}));
    EXPECT_NE(draw({"Wide", "abc", "x", "10", "Arial", -1}),
              draw({"Wide", "9", "0", "10", "Arial", 0}));
}

TEST(EditorPreview, BackgroundPictureAndItsGreyDots) {
    ScreenFolder folder;
    QImage picture = Picture(Qt::white);
    for (int y = 0; y < 64; ++y) {
        picture.setPixel(100, y, Black);
        picture.setPixel(110, y, qRgb(128, 128, 128));
    }
    folder.write("fundo.bmp", BmpBytes(picture));
    // The bytes start with the BMP signature but hold no picture. The preview must draw on
    // regardless, while the server's renderer throws a ScreenError for the same content.
    folder.write("broken.bmp", "BM not a picture");
    EditorPreview preview;
    EditorScreen screen = NewScreen();
    screen.Arquivo = folder.telas("fundo.bmp");
    preview.Draw(screen);
    EXPECT_EQ(Dot(preview.full(), 100, 20), Black);
    EXPECT_EQ(Dot(preview.full(), 110, 20), Black) << "grey is black in the preview";
    EXPECT_EQ(Dot(preview.full(), 50, 20), Olive);
    screen.Invertido = true;
    preview.Draw(screen);
    EXPECT_EQ(Dot(preview.full(), 110, 20), Olive)
        << "a grey dot shows olive on an inverted screen, though the terminal is sent 1";
    screen.Invertido = false;
    screen.Arquivo = folder.telas("broken.bmp");
    preview.Draw(screen);
    EXPECT_EQ(CountDots(preview.full(), Olive), 128 * 64) << "an unreadable picture is white";
}

// A screen saved by the editor and loaded by the server is sent as the preview showed it.
TEST(EditorRoundTrip, ServerSendsWhatThePreviewShows) {
    ScreenFolder folder;
    QImage picture = Picture(Qt::white);
    for (int x = 0; x < 128; ++x) {
        for (int y = 40; y < 64; ++y) {
            // A checkerboard of 4x4 squares in rows 40 to 63 gives a pattern in which a shifted or
            // flipped dot shows up; the rows above stay white.
            picture.setPixel(x, y, (x / 4 + y / 4) % 2 ? Black : 0xFFFFFFFFu);
        }
    }
    folder.write("fundo.bmp", BmpBytes(picture));
    for (const bool inverted : {false, true}) {
        EditorScreen screen = NewScreen();
        screen.Invertido = inverted;
        screen.Arquivo = folder.telas("fundo.bmp");
        screen.Rows[0] = {"Caf\xe9 & P\xe3o", "3", "2", "10", "Arial", 1};
        screen.Rows[4] = {"R$ 9,99", "40", "30", "14", "Default", 3};
        screen.Rows[9] = {"over", "100", "50", "8", "Arial", 2};
        // The file is removed at the end of each round, so both rounds get the same name and the
        // set holds exactly one standby screen.
        const auto path = FirstFreeStandbyFile(folder.telas(""));
        ASSERT_TRUE(path);
        ASSERT_TRUE(WriteEditorScreen(*path, screen));

        ScreenSet set;
        set.LoadScreenSet(folder.path(), SettingsOf(9));
        ASSERT_EQ(set.count(), 3);
        ScreenRenderer renderer;
        screens::BitmapBuffer buffer{};
        ASSERT_EQ(renderer.RenderScreen(set, 2, set.entry(2).MSG, buffer), 1053);

        EditorPreview preview;
        preview.Draw(screen);
        int lit = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                // The dots start at byte 25, in bands of eight rows with 128 bytes each, the
                // lowest bit being the top row. Dot (5, 20) is in band 2: byte 25 + 256 + 5 = 286,
                // bit 4. With 1024 such bytes, 4 more follow to make 1053.
                const auto byte = static_cast<unsigned char>(buffer[25 + 128 * (y / 8) + x]);
                const bool sent = (byte >> (y % 8)) & 1;
                lit += sent ? 1 : 0;
                ASSERT_EQ(Dot(preview.full(), x, y) == Black, sent)
                    << "inverted " << inverted << " at " << x << "," << y;
            }
        }
        EXPECT_GT(lit, 100);
        std::remove(path->c_str());
    }
}

} // namespace
