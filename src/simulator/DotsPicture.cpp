/*
 * Renders the dots as an image or as lines of text, reading them row by row from the top.
 */
#include "DotsPicture.h"

#include <QPainter>

namespace dotspicture {

QImage ToImage(const DisplayDots& dots, int scale) {
    QImage image(DisplayDots::Width * scale, DisplayDots::Height * scale, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the loop paints dark dots only, so the panel colour
    // must be laid first.
    image.fill(Panel);
    QPainter painter(&image);
    for (int y = 0; y < DisplayDots::Height; ++y) {
        for (int x = 0; x < DisplayDots::Width; ++x) {
            if (dots.at(x, y)) {
                painter.fillRect(x * scale, y * scale, scale, scale, Dot);
            }
        }
    }
    return image;
}

QString ToAscii(const DisplayDots& dots) {
    QString text;
    // One more character per row for the line end: 129 * 64 = 8256.
    text.reserve((DisplayDots::Width + 1) * DisplayDots::Height);
    for (int y = 0; y < DisplayDots::Height; ++y) {
        for (int x = 0; x < DisplayDots::Width; ++x) {
            text.append(dots.at(x, y) ? QLatin1Char('#') : QLatin1Char('.'));
        }
        text.append(QLatin1Char('\n'));
    }
    return text;
}

} // namespace dotspicture
