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
    const QFontMetrics metrics(font);
    fonts_.push_back(std::make_unique<Font>(
        Font{family, pixelHeight, style, font, metrics, metrics.ascent(), metrics.height()}));
    return *fonts_.back();
}

int FontCache::PixelHeight(int points) {
    if (points <= 0) {
        return DefaultPixelHeight;
    }
    const std::int64_t pixels = (static_cast<std::int64_t>(points) * 96 + 36) / 72;
    return static_cast<int>(std::clamp<std::int64_t>(pixels, 1, MaxPixelHeight));
}
