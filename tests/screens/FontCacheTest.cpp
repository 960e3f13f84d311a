/*
 * Checks how FontCache turns a face name and a point size from a screen file into a font ready for
 * drawing. PixelHeight converts the size, Family settles on an installed face or the default one,
 * and Get takes the two results and keeps the font it makes. The outcome for other faces depends
 * on the fonts of the machine, so those checks run only where the face is installed.
 */
#include "screens/FontCache.h"

#include "platform/Win1252.h"

#include <QFontDatabase>
#include <QSet>
#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(FontCache, PixelHeightIsPointsAt96DotsPerInchRounded) {
    struct Case {
        int points;
        int pixels;
    };
    // The rule is points x 96 / 72, rounded: 8 gives 10.67 and so 11, 10 gives 13.33 and so 13.
    // Zero and negative sizes take the default height, and INT_MAX must end at the cap without
    // overflowing on the way.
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

// The names the screen editor offers are the names that draw their own face, and a name
// saved with its foundry (as Qt lists a family of two foundries) draws the family too.
TEST(FontCache, OfferedFamiliesDrawThemselves) {
    const QStringList families = FontCache::Families();
    ASSERT_TRUE(families.contains(QString::fromLatin1(FontCache::DefaultFace)));
    FontCache fonts;
    for (const QString& family : families) {
        EXPECT_FALSE(family.contains(QLatin1Char('['))) << family.toStdString();
        EXPECT_EQ(fonts.Family(family.toStdString()), family) << family.toStdString();
    }
    // A set drops duplicates, so equal sizes mean that no family is offered twice.
    EXPECT_EQ(families.size(), QSet<QString>(families.begin(), families.end()).size());
    const QString other = QStringLiteral("DejaVu Serif");
    if (families.contains(other)) {
        EXPECT_EQ(fonts.Family("DejaVu Serif [PfEd]"), other);
    }
    // The names Qt gives a family found in two foundries, as a font dialog returns them.
    for (const QString& listed : QFontDatabase::families()) {
        const qsizetype open = listed.indexOf(QLatin1String(" ["));
        if (open > 0) {
            EXPECT_EQ(fonts.Family(win1252::fromUnicode(listed)), listed.left(open))
                << listed.toStdString();
        }
    }
}

TEST(FontCache, FontsAreMadeOnceAndDrawnWithoutSmoothing) {
    FontCache fonts;
    const QString family = fonts.Family("Default");
    // The reference is used again after another Get has added a second font, so adding entries
    // must not move those already kept.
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
