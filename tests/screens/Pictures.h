#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <string>

// Pictures for renderer tests: a plain 32-bit picture and its bytes as a BMP file.
inline QImage Picture(QColor colour, int width = 128, int height = 64) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

inline std::string BmpBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "BMP"));
    return bytes.toStdString();
}
