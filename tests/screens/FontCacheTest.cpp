#include "screens/FontCache.h"

#include <QFontDatabase>
#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(FontCache, PixelHeightIsPointsAt96DotsPerInchRounded) {
    struct Case {
        int points;
        int pixels;
    };
    for (const Case& c :
         {Case{8, 11}, Case{10, 13}, Case{12, 16}, Case{14, 19}, Case{1, 1}, Case{9, 12},
          Case{0, FontCache::DefaultPixelHeight}, Case{-10, FontCache::DefaultPixelHeight},
          Case{192, 256}, Case{INT_MAX, FontCache::MaxPixelHeight}}) {
        EXPECT_EQ(FontCache::PixelHeight(c.points), c.pixels) << c.points << " points";
    }
}

TEST(FontCache, DefaultAndMissingFacesFallBackToTheDefaultFace) {
    ASSERT_TRUE(QFontDatabase::hasFamily(FontCache::DefaultFace))
        << "the default face must be installed for the renderer to look as intended";
    FontCache fonts;
    const QString fallback = QString::fromLatin1(FontCache::DefaultFace);
    EXPECT_EQ(fonts.Family("Default"), fallback);
    EXPECT_EQ(fonts.Family("dEFAULT"), fallback);
    EXPECT_EQ(fonts.Family("No Such Face \xe7"), fallback);
    EXPECT_EQ(fonts.Family("Default "), fallback) << "not installed either";
    if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"))) {
        EXPECT_EQ(fonts.Family("DejaVu Sans"), QStringLiteral("DejaVu Sans"));
    }
}

TEST(FontCache, FontsAreMadeOnceAndDrawnWithoutSmoothing) {
    FontCache fonts;
    const QString family = fonts.Family("Default");
    const FontCache::Font& bold = fonts.Get(family, 16, {true, false});
    EXPECT_EQ(&fonts.Get(family, 16, {true, false}), &bold);
    EXPECT_NE(&fonts.Get(family, 16, {false, false}), &bold);
    EXPECT_TRUE(bold.font.bold());
    EXPECT_FALSE(bold.font.italic());
    EXPECT_EQ(bold.font.pixelSize(), 16);
    EXPECT_TRUE(bold.font.styleStrategy() & QFont::NoAntialias);
    EXPECT_EQ(bold.height, bold.ascent + bold.metrics.descent());
}

} // namespace
