#pragma once

#include "screens/ScreenSet.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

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

    // One row's run of black dots of a glyph: row is counted from the baseline (negative
    // above it), [left, right) from the pen position.
    struct Run {
        std::int16_t row;
        std::int16_t left;
        std::int16_t right;
    };

    struct Font {
        Font(QString family, int pixelHeight, FontStyle style, const QFont& font,
             FT_LibraryRec_* library);
        ~Font();
        Font(const Font&) = delete;
        Font& operator=(const Font&) = delete;

        // Rasterises the glyph of a direct byte on its first use: its whole-dot advance and
        // black dots, fitted to the dot grid by FreeType's auto-hinter for one-bit output.
        // Fitting keeps a letter's stems on whole dots and its side bearings inside its
        // advance, so a character has the same dots wherever it stands on a line and
        // neighbours stay apart where the design keeps them apart (the text engine's native
        // hinting may widen a "0" over its whole advance).
        void Prepare(unsigned char byte);
        // The black dots of a direct byte (after Prepare).
        const std::vector<Run>& Dots(unsigned char byte) const { return dots_[byte]; }

        QString family;
        int pixelHeight;
        FontStyle style;
        QFont font;
        QFontMetrics metrics;
        int ascent = 0;
        int height = 0; // ascent + descent: the height of a text's cell
        // Whole-dot advance of every Windows-1252 byte (after Prepare), so that plain text
        // is laid out without the full text engine; direct is false for bytes that need it
        // (controls, characters the face lacks) and for every byte when the face's file
        // cannot be opened.
        std::array<int, 256> advance{};
        std::array<bool, 256> direct{};

    private:
        FT_FaceRec_* face_ = nullptr;
        bool embolden_ = false; // the face has no bold of its own
        std::array<quint32, 256> glyph_{};
        std::array<std::vector<Run>, 256> dots_;
        std::array<bool, 256> prepared_{};
    };

    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The installed family that draws face (Windows-1252 bytes, not empty). A name with
    // its foundry after it, as Qt lists families found in two foundries ("Nimbus Sans
    // [urw]"), draws the family of that name.
    const QString& Family(const std::string& face);
    // The installed scalable families under the names that draw them: each family once, by
    // the name that both Family and the font files' lookup resolve to that family (no
    // foundry after it), in name order. The screen editor offers these.
    static QStringList Families();
    // The family part of a face name: "Nimbus Sans [urw]" gives "Nimbus Sans".
    static QString PlainFamily(QString name);
    // The font of family at pixelHeight in style, fully hinted and drawn without smoothing:
    // the display has one bit per dot, and smoothed grey edges would all become black dots.
    Font& Get(const QString& family, int pixelHeight, FontStyle style);

    // Pixel height of a size in points at 96 dots per inch, to the nearest whole pixel
    // (8 -> 11, 10 -> 13, 12 -> 16, 14 -> 19).
    static int PixelHeight(int points);

private:
    // Screen files name a few faces and sizes; the bound only guards against a set of
    // files that names thousands.
    static constexpr std::size_t MaxEntries = 1024;

    FT_LibraryRec_* library_ = nullptr; // outlives every Font (declared first)
    std::vector<std::pair<std::string, QString>> families_;
    std::vector<std::unique_ptr<Font>> fonts_;
};
