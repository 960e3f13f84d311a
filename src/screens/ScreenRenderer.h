#pragma once

#include "screens/BitmapCommand.h"
#include "screens/FontCache.h"
#include "screens/ScreenSet.h"

#include <QRgb>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

class QImage;

// Draws a screen-fields string on a screen of the screen set and turns the picture into
// the bitmap command. Keeps its fonts between renderings; a rendering overwrites the
// screen's picture, so renderings of one screen must not interleave (they run on one
// thread, one at a time).
class ScreenRenderer {
public:
    ScreenRenderer();

    // Draws fields on screen `screen` of set and gives its background colour: black for an
    // inverted screen, else white. nullopt, and nothing drawn, when screen is not an index
    // below the set's count. Throws ScreenError when the screen's background file exists
    // but cannot be read as a BMP picture; nothing is drawn then.
    // Fields numbered outside 0..9 name no slot and draw nothing.
    std::optional<QRgb> DrawScreen(ScreenSet& set, int screen, std::string_view fields);
    // The same on a screen that belongs to no screen set (the editor's preview draws its
    // rows this way, so that it shows what a terminal is sent).
    QRgb DrawScreen(StructBase& base, std::string_view fields);

    // DrawScreen, then the bitmap command of the picture into buffer: gives the number of
    // bytes to send (1053), or 0 when there is nothing to send.
    int RenderScreen(ScreenSet& set, int screen, std::string_view fields,
                     screens::BitmapBuffer& buffer);

    // A field's text beyond this many characters cannot reach the 128-dot display.
    static constexpr std::size_t MaxFieldCharacters = 1024;

private:
    // The background file, or a blank white 128x64 surface: nothing of an earlier
    // rendering remains.
    void PrepareBackground(StructBase& base);
    // Draws text in slot: from the font's cached glyph dots at whole-dot advances, or with
    // the text engine when a byte needs it.
    void DrawField(QImage& picture, const StructLinha& slot, std::string_view text);
    // The width of text from the font's whole-dot advances; nullopt when a byte needs the
    // full text engine.
    std::optional<int> LayOutGlyphs(FontCache::Font& font, std::string_view text);
    void ToUnicode(std::string_view text);

    FontCache fonts_;
    QString family_;                   // the face of the previous field of this rendering
    QString text_;                     // conversion buffer, reused between fields
    std::array<QChar, 256> unicode_{}; // Windows-1252 byte -> character
};
