#include "screens/ScreenRenderer.h"

#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "screens/BackgroundPicture.h"
#include "screens/ScreenFields.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Dots of columns 0 and 1 that are not exactly white become black.
void CleanFirstColumns(QImage& picture) {
    const int rows = std::min(picture.height(), screens::ScreenHeight);
    const int columns = std::min(picture.width(), 2);
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < columns; ++x) {
            if ((row[x] & 0x00FFFFFFu) != 0x00FFFFFFu) {
                row[x] = screens::Black;
            }
        }
    }
}

} // namespace

ScreenRenderer::ScreenRenderer() {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    const QString all = win1252::toUnicode(bytes);
    std::copy(all.begin(), all.end(), unicode_.begin());
    text_.reserve(static_cast<qsizetype>(MaxFieldCharacters));
}

std::optional<QRgb> ScreenRenderer::DrawScreen(ScreenSet& set, int screen,
                                               std::string_view fields) {
    if (screen < 0 || screen >= set.count()) {
        return std::nullopt;
    }
    return DrawScreen(set.entry(screen), fields);
}

QRgb ScreenRenderer::DrawScreen(StructBase& base, std::string_view fields) {
    PrepareBackground(base);
    family_ = QString::fromLatin1(FontCache::DefaultFace);
    {
        // Begun at the first field only: an empty string costs no painter.
        std::optional<QPainter> painter;
        screens::ForEachField(fields, [&](int number, std::string_view text) {
            if (number < 0 || number >= static_cast<int>(base.Linhas.size())) {
                return;
            }
            if (!painter) {
                painter.emplace(&base.Imagem);
                painter->setRenderHint(QPainter::TextAntialiasing, false);
                painter->setPen(Qt::black);
            }
            DrawField(*painter, base.Imagem, base.Linhas[static_cast<std::size_t>(number)], text);
        });
    }
    CleanFirstColumns(base.Imagem);
    return base.Invertido ? screens::Black : screens::White;
}

int ScreenRenderer::RenderScreen(ScreenSet& set, int screen, std::string_view fields,
                                 screens::BitmapBuffer& buffer) {
    const std::optional<QRgb> background = DrawScreen(set, screen, fields);
    if (!background) {
        return 0;
    }
    return screens::EncodeBitmap(set.entry(screen).Imagem, *background, buffer);
}

void ScreenRenderer::PrepareBackground(StructBase& base) {
    if (!base.Arquivo.empty()) {
        const std::string path = win1252::toLocalPath(base.Arquivo);
        if (platform::FileExists(path)) {
            base.Imagem = screens::ReadBackgroundBmp(path);
            return;
        }
    }
    if (base.Imagem.width() != screens::ScreenWidth ||
        base.Imagem.height() != screens::ScreenHeight ||
        base.Imagem.format() != QImage::Format_RGB32) {
        base.Imagem = QImage(screens::ScreenWidth, screens::ScreenHeight, QImage::Format_RGB32);
    }
    base.Imagem.fill(Qt::white);
}

void ScreenRenderer::DrawField(QPainter& painter, const QImage& picture, const StructLinha& slot,
                               std::string_view text) {
    // Each field sets face, size and style afresh; an empty face keeps the previous one.
    if (!slot.Fonte.empty()) {
        family_ = fonts_.Family(slot.Fonte);
    }
    const FontCache::Font& font =
        fonts_.Get(family_, FontCache::PixelHeight(slot.Size), slot.Style);
    if (text.empty()) {
        return;
    }
    text = text.substr(0, MaxFieldCharacters);
    const std::optional<int> glyphWidth = LayOutGlyphs(font, text);
    if (!glyphWidth) {
        ToUnicode(text);
    }
    const int width = glyphWidth ? *glyphWidth : font.metrics.horizontalAdvance(text_);
    // The cell is checked in 64 bits: X and Y come from a file and may be anything.
    const std::int64_t left = slot.X;
    const std::int64_t top = slot.Y;
    if (left + width <= 0 || top + font.height <= 0 || left >= picture.width() ||
        top >= picture.height()) {
        return;
    }
    // Black characters on an opaque white cell as wide as the text and as high as the
    // font, so that a text covers the background under it.
    painter.fillRect(QRect(slot.X, slot.Y, width, font.height), Qt::white);
    const QPoint baseline(slot.X, slot.Y + font.ascent);
    if (glyphWidth) {
        run_.setRawFont(font.raw);
        run_.setRawData(glyphs_.data(), positions_.data(), static_cast<int>(text.size()));
        painter.drawGlyphRun(baseline, run_);
    } else {
        painter.setFont(font.font);
        painter.drawText(baseline, text_);
    }
}

std::optional<int> ScreenRenderer::LayOutGlyphs(const FontCache::Font& font,
                                                std::string_view text) {
    qreal x = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!font.direct[byte]) {
            return std::nullopt;
        }
        glyphs_[i] = font.glyph[byte];
        positions_[i] = QPointF(x, 0);
        x += font.advance[byte];
    }
    return qRound(x);
}

void ScreenRenderer::ToUnicode(std::string_view text) {
    text_.resize(static_cast<qsizetype>(text.size()));
    QChar* out = text_.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = unicode_[static_cast<unsigned char>(text[i])];
    }
}
