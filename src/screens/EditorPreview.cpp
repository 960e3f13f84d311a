/*
 * Turns the editor's rows into two pictures: the renderer draws them on the working picture in
 * base_, and Scale3 enlarges that into full_. Draw refills the slots, the background and the
 * inversion from the screen it is given, so it can be repeated after each edit.
 */
#include "screens/EditorPreview.h"

#include "screens/BitmapCommand.h"
#include "screens/ScreenError.h"

EditorPreview::EditorPreview() {
    Clear();
}

void EditorPreview::Clear() {
    base_.Imagem = QImage(screens::ScreenWidth, screens::ScreenHeight, QImage::Format_RGB32);
    base_.Imagem.fill(Qt::white);
    full_ = QImage(Width, Height, QImage::Format_RGB32);
    full_.fill(Qt::white);
}

QRgb EditorPreview::PreviewColour(bool whiteDot, bool inverted) {
    // A white dot is olive on a normal screen and black on an inverted one; a black dot is the
    // reverse.
    return whiteDot != inverted ? Olive : screens::Black;
}

void EditorPreview::Draw(const screens::editor::EditorScreen& screen) {
    namespace editor = screens::editor;
    for (int n = 0; n < editor::RowCount; ++n) {
        const editor::EditorRow& row = screen.Rows[static_cast<std::size_t>(n)];
        StructLinha& slot = base_.Linhas[static_cast<std::size_t>(n)];
        slot.X = editor::BoxNumber(row.X).value_or(0);
        slot.Y = editor::BoxNumber(row.Y).value_or(0);
        slot.Size = editor::BoxNumber(row.Size).value_or(DefaultSize);
        slot.Fonte = row.Fonte;
        slot.Style = screens::StyleFromNumber(row.Style);
    }
    base_.Invertido = screen.Invertido;
    base_.Arquivo = screen.Arquivo;
    // The same fields string that a save writes as MSG, so the preview draws what the
    // server will draw.
    const std::string fields = editor::RowsToFields(screen.Rows);
    try {
        renderer_.DrawScreen(base_, fields);
    } catch (const ScreenError&) {
        base_.Arquivo.clear(); // an unreadable picture previews as no picture
        // This call is outside the try block, so a ScreenError thrown here reaches Draw's caller.
        renderer_.DrawScreen(base_, fields);
    }
    Scale3(screen.Invertido);
}

void EditorPreview::Scale3(bool inverted) {
    QImage& mini = base_.Imagem;
    full_.fill(Qt::white);
    for (int y = 0; y < screens::ScreenHeight; ++y) {
        for (int x = 0; x < screens::ScreenWidth; ++x) {
            // A dot outside a smaller background picture is no colour at all: black.
            const bool inside = x < mini.width() && y < mini.height();
            // The mask drops the alpha byte, so only red, green and blue decide.
            const bool white = inside && (mini.pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
            if (inside && !white) {
                // Written back so that mini() holds the same two-colour dots as the enlarged
                // picture.
                mini.setPixel(x, y, screens::Black);
            }
            const QRgb colour = PreviewColour(white, inverted);
            for (int dy = 0; dy < Scale; ++dy) {
                // The cast needs full_ to stay Format_RGB32, with one QRgb a pixel. Dot (127,63)
                // fills columns 389 to 391 and rows 198 to 200, leaving margins of 8 and 9.
                auto* line = reinterpret_cast<QRgb*>(full_.scanLine(Top + Scale * y + dy));
                for (int dx = 0; dx < Scale; ++dx) {
                    line[Left + Scale * x + dx] = colour;
                }
            }
        }
    }
}
