#include "screens/Pictures.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"
#include "support/TempFolder.h"

#include <QFontDatabase>
#include <gtest/gtest.h>
#include <string>

namespace {

// The renderer on its own, on a standby screen whose slots a test sets in memory.
class RendererFaces : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.write("Telas/Tela_Grafica_0.cfg", "[Texto0]\r\n[Texto1]\r\n");
        set.LoadScreenSet(folder.path(), Settings{});
        ASSERT_EQ(set.count(), 3);
        for (StructLinha& slot : set.entry(2).Linhas) {
            slot = StructLinha{10, 20, "Default", 10, {}};
        }
    }
    std::string Render(const std::string& fields) {
        screens::BitmapBuffer buffer;
        const int size = renderer.RenderScreen(set, 2, fields, buffer);
        EXPECT_EQ(size, screens::BitmapCommandSize);
        return std::string(buffer.data() + 25, 1024);
    }
    StructLinha& Slot(int n) { return set.entry(2).Linhas[static_cast<std::size_t>(n)]; }

    TempFolder folder;
    ScreenSet set;
    ScreenRenderer renderer;
};

TEST_F(RendererFaces, DefaultInAnyCaseAndMissingFacesDrawTheDefaultFace) {
    const std::string expected = Render("[00,Wage 19,90];");
    for (const char* face : {"DEFAULT", "default", "No Such Face"}) {
        Slot(0).Fonte = face;
        EXPECT_EQ(Render("[00,Wage 19,90];"), expected) << face;
    }
    Slot(0).Fonte = "DejaVu Serif";
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif"))) {
        EXPECT_NE(Render("[00,Wage 19,90];"), expected) << "an installed face is used";
    }
}

TEST_F(RendererFaces, EmptyFaceKeepsTheFaceOfThePreviousField) {
    if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif"))) {
        GTEST_SKIP() << "needs a second installed face";
    }
    Slot(0).Fonte = "DejaVu Serif";
    Slot(1).Fonte = "DejaVu Serif";
    const std::string serif = Render("[01,Wage];");
    Slot(1).Fonte = "";
    EXPECT_EQ(Render("[00,];[01,Wage];"), serif);
    Slot(0).Fonte = "Default";
    const std::string plain = Render("[00,];[01,Wage];");
    EXPECT_NE(plain, serif);
    EXPECT_EQ(Render("[01,Wage];"), plain) << "the first field starts from the default face";
}

TEST_F(RendererFaces, SizeAndStyleOfTheSlotApply) {
    const std::string regular = Render("[00,Wage];");
    Slot(0).Style = {true, false};
    const std::string bold = Render("[00,Wage];");
    Slot(0).Style = {false, true};
    const std::string italic = Render("[00,Wage];");
    Slot(0).Style = {};
    Slot(0).Size = 14;
    const std::string large = Render("[00,Wage];");
    EXPECT_NE(regular, bold);
    EXPECT_NE(regular, italic);
    EXPECT_NE(bold, italic);
    EXPECT_NE(regular, large);
}

// The display has one bit per dot: every pixel drawn is pure black or pure white.
TEST_F(RendererFaces, TextIsDrawnWithoutGrey) {
    for (int size : {6, 8, 10, 12, 14, 20, 30}) {
        for (int style = 0; style < 4; ++style) {
            Slot(0) = StructLinha{0, 0, "Default", size, screens::StyleFromNumber(style)};
            Slot(1) = StructLinha{3, 30, "DejaVu Serif", size, screens::StyleFromNumber(style)};
            ASSERT_TRUE(renderer.DrawScreen(set, 2, "[00,Wg\xe7\xc3&@%];[01,Rj$9,90];"));
            const QImage& picture = set.entry(2).Imagem;
            ASSERT_EQ(picture.format(), QImage::Format_RGB32);
            int black = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb pixel = picture.pixel(x, y);
                    ASSERT_TRUE(pixel == screens::White || pixel == screens::Black)
                        << size << " points, style " << style << " at " << x << "," << y;
                    black += pixel == screens::Black;
                }
            }
            EXPECT_GT(black, 0) << size << " points, style " << style;
        }
    }
}

// Plain text is laid out from the font's glyph tables; a text with a byte that needs the
// full text engine (here the soft hyphen, which the engine hides) is drawn by the engine.
// Both must put the same dots on the display, white cells included (shown by a black
// background).
TEST_F(RendererFaces, TextEngineAndGlyphTablesDrawTheSame) {
    if (!QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif"))) {
        GTEST_SKIP() << "needs a second installed face";
    }
    folder.write("Telas/preto.bmp", BmpBytes(Picture(Qt::black)));
    set.entry(2).Arquivo = folder.file("Telas/preto.bmp");
    for (const char* face : {"Default", "DejaVu Serif"}) {
        for (int size : {8, 10, 12, 14}) {
            for (int style = 0; style < 4; ++style) {
                Slot(0) = StructLinha{0, 2, face, size, screens::StyleFromNumber(style)};
                Slot(1) = StructLinha{-3, 30, face, size, screens::StyleFromNumber(style)};
                EXPECT_EQ(Render("[00,Descri\xe7\xe3o AV];[01,R$ 1.234,56];"),
                          Render("[00,Descri\xe7\xe3o\xad AV];[01,R$ 1.2\xad\xad\x33\x34,56];"))
                    << face << " " << size << " points, style " << style;
            }
        }
    }
}

} // namespace
