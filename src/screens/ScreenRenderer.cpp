#include "screens/ScreenRenderer.h"

#include "platform/Win1252.h"
#include "screens/BackgroundPicture.h"
#include "screens/ScreenFields.h"

#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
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

// Paints the rows [top, top + height) from column left, width dots wide, in colour, cut to
// the picture. Positions may lie anywhere: they come from a file.
void FillRow(QImage& picture, std::int64_t left, std::int64_t top, std::int64_t width,
             std::int64_t height, QRgb colour) {
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + width, picture.width());
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t y1 = std::min<std::int64_t>(top + height, picture.height());
    for (std::int64_t y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(static_cast<int>(y)));
        std::fill(row + x0, row + std::max(x0, x1), colour);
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
    screens::ForEachField(fields, [&](int number, std::string_view text) {
        if (number < 0 || number >= static_cast<int>(base.Linhas.size())) {
            return;
        }
        DrawField(base.Imagem, base.Linhas[static_cast<std::size_t>(number)], text);
    });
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
    const QImage* background =
        base.Arquivo.empty() ? nullptr : base.Fundo.Get(win1252::toLocalPath(base.Arquivo));
    const QSize size =
        background ? background->size() : QSize(screens::ScreenWidth, screens::ScreenHeight);
    // The surface is reused: a rendering copies the kept picture into it instead of
    // sharing it, so that drawing never detaches a fresh copy.
    if (base.Imagem.size() != size || base.Imagem.format() != QImage::Format_RGB32) {
        base.Imagem = QImage(size, QImage::Format_RGB32);
    }
    if (!background) {
        base.Imagem.fill(Qt::white);
        return;
    }
    const auto rowBytes = static_cast<std::size_t>(size.width()) * sizeof(QRgb);
    for (int y = 0; y < size.height(); ++y) {
        std::memcpy(base.Imagem.scanLine(y), background->constScanLine(y), rowBytes);
    }
}

void ScreenRenderer::DrawField(QImage& picture, const StructLinha& slot, std::string_view text) {
    // Each field sets face, size and style afresh; an empty face keeps the previous one.
    if (!slot.Fonte.empty()) {
        family_ = fonts_.Family(slot.Fonte);
    }
    FontCache::Font& font = fonts_.Get(family_, FontCache::PixelHeight(slot.Size), slot.Style);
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
    FillRow(picture, slot.X, slot.Y, width, font.height, screens::White);
    const int baseline = slot.Y + font.ascent;
    if (glyphWidth) {
        int pen = slot.X;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            for (const FontCache::Run& run : font.Dots(byte)) {
                FillRow(picture, pen + run.left, baseline + run.row, run.right - run.left, 1,
                        screens::Black);
            }
            pen += font.advance[byte];
            if (pen >= picture.width()) {
                break;
            }
        }
    } else {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setPen(Qt::black);
        painter.setFont(font.font);
        painter.drawText(QPoint(slot.X, baseline), text_);
    }
}

std::optional<int> ScreenRenderer::LayOutGlyphs(FontCache::Font& font, std::string_view text) {
    std::int64_t x = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!font.direct[byte]) {
            return std::nullopt;
        }
        font.Prepare(byte);
        x += font.advance[byte];
    }
    return static_cast<int>(std::clamp<std::int64_t>(x, INT_MIN / 2, INT_MAX / 2));
}

void ScreenRenderer::ToUnicode(std::string_view text) {
    text_.resize(static_cast<qsizetype>(text.size()));
    QChar* out = text_.data();
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = unicode_[static_cast<unsigned char>(text[i])];
    }
}
