#pragma once

#include "DisplayDots.h"
#include "screens/BitmapCommand.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <string>

// Pictures for the simulator's tests, and their commands made by the server's encoder.
namespace fixtures {

inline QImage Plain(QRgb colour) {
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

inline QImage Checkerboard() {
    QImage picture = Plain(screens::White);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            if ((x + y) % 2 == 0) {
                picture.setPixel(x, y, screens::Black);
            }
        }
    }
    return picture;
}

inline QImage TextScreen() {
    QImage picture = Plain(screens::White);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, 20, QStringLiteral("ARROZ 5KG"));
    painter.drawText(30, 50, QStringLiteral("R$ 19,90"));
    return picture;
}

// What a terminal should show for picture: a dot is dark where the pixel is not background.
inline DisplayDots ExpectedDots(const QImage& picture, QRgb background) {
    DisplayDots dots;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            dots.set(x, y, (picture.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF));
        }
    }
    return dots;
}

inline QByteArray Command(const QImage& picture, QRgb background = screens::White) {
    screens::BitmapBuffer buffer{};
    const int size = screens::EncodeBitmap(picture, background, buffer);
    return QByteArray(buffer.data(), size);
}

} // namespace fixtures
