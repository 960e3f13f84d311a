#pragma once

#include "screens/EditorRows.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"

#include <QImage>
#include <QRgb>

// The screen editor's preview: the rows drawn by the renderer's own drawing on the working
// picture (128x64), then shown three times the size in the terminal's two colours. It
// differs from what a terminal is sent in three points only: it draws from the rows, not
// from a file; every dot that is not pure white counts as black (the renderer does so only
// in the first two columns and sends any colour but the background colour as 1); and its
// background is the picture chosen in the editor.
class EditorPreview {
public:
    static constexpr int Width = 400;
    static constexpr int Height = 210;
    static constexpr int Scale = 3;
    // The 384x192 screen sits centred in the preview, with white margins.
    static constexpr int Left = 8;
    static constexpr int Top = 9;
    // A terminal's unlit dots; the dots it would show lit appear black.
    static constexpr QRgb Olive = 0xFF808000u;

    EditorPreview();

    // Draws screen: its background (the chosen picture, or white when there is none or it
    // cannot be read), then each row with text, at the row's X and Y (0 when not a whole
    // number) in its face and size (7 points when not a whole number) and style.
    void Draw(const screens::editor::EditorScreen& screen);
    // Both pictures cleared: the working picture white 128x64, the preview white.
    void Clear();

    const QImage& mini() const { return base_.Imagem; } // IMG_MINI
    const QImage& full() const { return full_; }        // IMG_FULL

    // The preview colour of a dot of the working picture.
    static QRgb PreviewColour(bool whiteDot, bool inverted);

    static constexpr int DefaultSize = 7;

private:
    void Scale3(bool inverted);

    ScreenRenderer renderer_;
    StructBase base_;
    QImage full_;
};
