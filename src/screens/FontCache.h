#pragma once

#include "screens/ScreenSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The fonts of the renderer, made once and kept between renderings: looking a face up in
// the font database and building a QFont with its metrics costs far more than drawing a
// short text.
class FontCache {
  public:
    // The face that "Default" (any case) and faces that are not installed stand for: the
    // metric twin of Arial, narrow enough for 13 characters on the 128-dot display.
    static constexpr const char* DefaultFace = "Liberation Sans";
    // Height of a slot whose size is 0 or negative: 8 points, the default size of the
    // platform's user-interface face.
    static constexpr int DefaultPixelHeight = 11;
    // Taller text than this cannot show more of itself on a 64-row display.
    static constexpr int MaxPixelHeight = 256;

    struct Font {
        Font(QString family, int pixelHeight, FontStyle style, const QFont& font);

        QString family;
        int pixelHeight;
        FontStyle style;
        QFont font;
        QFontMetrics metrics;
        int ascent = 0;
        int height = 0; // ascent + descent: the height of a text's cell
        // Glyph and advance of every Windows-1252 byte, so that plain text is laid out
        // without the full text engine; direct is false for bytes that need it (controls,
        // the soft hyphen, characters the face lacks).
        QRawFont raw;
        std::array<quint32, 256> glyph{};
        std::array<qreal, 256> advance{};
        std::array<bool, 256> direct{};
    };

    // The installed family that draws face (Windows-1252 bytes, not empty).
    const QString& Family(const std::string& face);
    // The font of family at pixelHeight in style, drawn without smoothing: the display has
    // one bit per dot, and smoothed grey edges would all become black dots.
    const Font& Get(const QString& family, int pixelHeight, FontStyle style);

    // Pixel height of a size in points at 96 dots per inch, to the nearest whole pixel
    // (8 -> 11, 10 -> 13, 12 -> 16, 14 -> 19).
    static int PixelHeight(int points);

  private:
    // Screen files name a few faces and sizes; the bound only guards against a set of
    // files that names thousands.
    static constexpr std::size_t MaxEntries = 1024;

    std::vector<std::pair<std::string, QString>> families_;
    std::vector<std::unique_ptr<Font>> fonts_;
};
