/*
 * Checks the conversion between Windows-1252 bytes and Unicode text in both directions.
 */
#include "platform/Win1252.h"

#include <gtest/gtest.h>

namespace {

// Some byte values have no character in Windows-1252, yet they too must come back unchanged.
TEST(Win1252, RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const QString text = win1252::toUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(win1252::fromUnicode(text), all);
}

TEST(Win1252, MapsTheHighRangeAndAccents) {
    EXPECT_EQ(win1252::toUnicode("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(win1252::toUnicode("Pre\xe7o"), QStringLiteral(u"Preço"));
    EXPECT_EQ(win1252::toUnicode("N\xc3O"), QStringLiteral(u"NÃO"));
    EXPECT_EQ(win1252::fromUnicode(QStringLiteral(u"Descrição €")), "Descri\xe7\xe3o \x80");
    // Each character outside the code page becomes one question mark.
    EXPECT_EQ(win1252::fromUnicode(QStringLiteral(u"日本")), "??");
}

} // namespace
