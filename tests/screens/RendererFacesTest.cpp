#include "screens/Pictures.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"
#include "support/TempFolder.h"

#include <QFontDatabase>
#include <QRawFont>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// Hinted text on the one-bit display: a character has the same dots wherever it stands,
// advances are whole dots, and neighbours that the design keeps apart never touch.
class HintedText : public RendererFaces {
protected:
    // The black dots of fields drawn at (X, 20) of slot 0 on a white screen.
    std::vector<std::vector<bool>> Ink(const std::string& text) {
        set.entry(2).Arquivo.clear();
        EXPECT_TRUE(renderer.DrawScreen(set, 2, "[00," + text + "];"));
        const QImage& picture = set.entry(2).Imagem;
        std::vector<std::vector<bool>> dots(64, std::vector<bool>(128));
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                dots[y][x] = picture.pixel(x, y) == screens::Black;
            }
        }
        return dots;
    }
    // The width of the white cell of text on a black screen.
    int CellWidth(const std::string& text) {
        set.entry(2).Arquivo = folder.file("Telas/preto.bmp");
        EXPECT_TRUE(renderer.DrawScreen(set, 2, "[00," + text + "];"));
        const QImage& picture = set.entry(2).Imagem;
        int width = 0;
        for (int x = 0; x < 128; ++x) {
            for (int y = 0; y < 64; ++y) {
                if (picture.pixel(x, y) == screens::White) {
                    ++width;
                    break;
                }
            }
        }
        return width;
    }
    void SetUp() override {
        RendererFaces::SetUp();
        folder.write("Telas/preto.bmp", BmpBytes(Picture(Qt::black)));
    }

    static constexpr int Left = 4;
    static constexpr const char* Faces[] = {"Default", "Arial", "Courier New", "Times New Roman"};
};

using Dots = std::vector<std::vector<bool>>;

// Ink of one character drawn at Left, moved right by shift.
void AddShifted(Dots& into, const Dots& ink, int shift) {
    for (std::size_t y = 0; y < ink.size(); ++y) {
        for (int x = 0; x + shift < 128; ++x) {
            if (x + shift >= 0 && ink[y][static_cast<std::size_t>(x)]) {
                into[y][static_cast<std::size_t>(x + shift)] = true;
            }
        }
    }
}

// Do the dots of a and b (same size) touch, sideways, up, down or across a corner?
bool Touch(const Dots& a, const Dots& b) {
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (!a[y][x]) {
                continue;
            }
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && nx < 128 && ny >= 0 && ny < 64 && b[ny][nx]) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// "000000" is six copies of "0" at one whole-dot advance: the width of the cell of "0".
TEST_F(HintedText, RepeatedCharacterHasTheSameDotsAtWholeDotAdvances) {
    for (const char* face : Faces) {
        for (int size = 6; size <= 16; ++size) {
            for (int style : {0, 1}) {
                for (const char c : std::string("0OARm8")) {
                    Slot(0) = StructLinha{Left, 20, face, size, screens::StyleFromNumber(style)};
                    const std::string one(1, c);
                    const Dots single = Ink(one);
                    const int advance = CellWidth(one);
                    ASSERT_GT(advance, 0);
                    Dots expected(64, std::vector<bool>(128));
                    for (int k = 0; k < 6; ++k) {
                        AddShifted(expected, single, k * advance);
                    }
                    EXPECT_EQ(CellWidth(std::string(6, c)), std::min(6 * advance, 128 - Left));
                    EXPECT_TRUE(Ink(std::string(6, c)) == expected)
                        << face << " " << size << " points, style " << style << ", " << c;
                }
            }
        }
    }
}

// Each pair of neighbours from the descriptions that came out uneven: where the design
// leaves at least one dot between their outlines, their dots do not touch.
TEST_F(HintedText, NeighboursThatTheDesignKeepsApartDoNotTouch) {
    const std::string texts[] = {"ARROZ TIPO 1", "Tamanho", "Promo\xe7\xe3o", "TORRADO",
                                 "500G",         "000000",  "CAF\xc9"};
    FontCache fonts;
    int checked = 0;
    for (const char* face : Faces) {
        for (int size = 6; size <= 16; ++size) {
            for (int style : {0, 1}) {
                const FontStyle fontStyle = screens::StyleFromNumber(style);
                QFont font(fonts.Family(face));
                font.setPixelSize(FontCache::PixelHeight(size));
                font.setBold(fontStyle.bold);
                font.setHintingPreference(QFont::PreferNoHinting);
                const QRawFont design = QRawFont::fromFont(font);
                Slot(0) = StructLinha{Left, 20, face, size, fontStyle};
                for (const std::string& text : texts) {
                    // The text is its characters' dots side by side, as checked below.
                    Dots composed(64, std::vector<bool>(128));
                    int end = 0;
                    for (const char c : text) {
                        AddShifted(composed, Ink(std::string(1, c)), end);
                        end += CellWidth(std::string(1, c));
                    }
                    if (Left + end <= 128) {
                        EXPECT_TRUE(Ink(text) == composed)
                            << face << " " << size << " points, style " << style << ": " << text;
                    }
                    int pen = 0;
                    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
                        const std::string a = text.substr(i, 1);
                        const std::string b = text.substr(i + 1, 1);
                        const int advance = CellWidth(a);
                        Dots first(64, std::vector<bool>(128));
                        Dots second(64, std::vector<bool>(128));
                        AddShifted(first, Ink(a), pen);
                        AddShifted(second, Ink(b), pen + advance);
                        pen += advance;
                        if (pen + CellWidth(b) > 120) {
                            break; // the line runs off the display
                        }
                        const auto glyphs = design.glyphIndexesForString(
                            QString::fromLatin1(text.substr(i, 2).c_str()));
                        const auto advances =
                            design.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
                        const qreal gap = advances[0].x() - design.boundingRect(glyphs[0]).right() +
                                          design.boundingRect(glyphs[1]).left();
                        if (gap < 1.0 || a == " " || b == " ") {
                            continue;
                        }
                        ++checked;
                        EXPECT_FALSE(Touch(first, second))
                            << face << " " << size << " points, style " << style << ": " << a << b
                            << " in " << text << " (design gap " << gap << " dots)";
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 100);
}

} // namespace
