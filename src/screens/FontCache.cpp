#include "screens/FontCache.h"

#include "platform/Win1252.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstdint>

namespace {

bool IsDefaultName(const std::string& face) {
    constexpr std::string_view name = "default";
    return face.size() == name.size() &&
           std::equal(face.begin(), face.end(), name.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

} // namespace

const QString& FontCache::Family(const std::string& face) {
    for (const auto& [name, family] : families_) {
        if (name == face) {
            return family;
        }
    }
    if (families_.size() >= MaxEntries) {
        families_.clear();
    }
    QString family = QString::fromLatin1(DefaultFace);
    if (!IsDefaultName(face)) {
        const QString wanted = win1252::toUnicode(face);
        if (QFontDatabase::hasFamily(wanted)) {
            family = wanted;
        }
    }
    families_.emplace_back(face, std::move(family));
    return families_.back().second;
}

const FontCache::Font& FontCache::Get(const QString& family, int pixelHeight, FontStyle style) {
    for (const auto& font : fonts_) {
        if (font->pixelHeight == pixelHeight && font->style == style && font->family == family) {
            return *font;
        }
    }
    if (fonts_.size() >= MaxEntries) {
        fonts_.clear();
    }
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    // Characters stand at their own advances, as a plain text output of the platform puts
    // them; pair kerning would move them.
    font.setKerning(false);
    fonts_.push_back(std::make_unique<Font>(family, pixelHeight, style, font));
    return *fonts_.back();
}

FontCache::Font::Font(QString family, int pixelHeight, FontStyle style, const QFont& font)
    : family(std::move(family)), pixelHeight(pixelHeight), style(style), font(font), metrics(font),
      ascent(metrics.ascent()), height(metrics.height()), raw(QRawFont::fromFont(font)) {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(win1252::toUnicode(bytes));
    if (!raw.isValid() || glyphs.size() != 256) {
        return; // every byte then goes through the text engine
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    for (int i = 0; i < 256; ++i) {
        const auto byte = static_cast<std::size_t>(i);
        const bool control =
            i < 0x20 || i == 0x7F || i == 0x81 || i == 0x8D || i == 0x8F || i == 0x90 || i == 0x9D;
        // The soft hyphen shows only where a line breaks; the text engine hides it.
        direct[byte] = !control && i != 0xAD && glyphs[i] != 0 && i < advances.size();
        glyph[byte] = glyphs[i];
        advance[byte] = advances.value(i).x();
    }
}

int FontCache::PixelHeight(int points) {
    if (points <= 0) {
        return DefaultPixelHeight;
    }
    const std::int64_t pixels = (static_cast<std::int64_t>(points) * 96 + 36) / 72;
    return static_cast<int>(std::clamp<std::int64_t>(pixels, 1, MaxPixelHeight));
}
