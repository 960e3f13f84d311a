#pragma once

#include "DisplayDots.h"

#include <QColor>
#include <QImage>
#include <QString>

// Pictures and text of the display's dots, for screens, files and scripts.
namespace dotspicture {

// The display's look: dark dots on a light-green panel.
inline const QColor Panel{0xB4, 0xD7, 0x8C};
inline const QColor Dot{0x1E, 0x2D, 0x1E};

// Each dot a square of scale pixels.
QImage ToImage(const DisplayDots& dots, int scale);
// 64 lines of 128 characters, '#' for a dark dot and '.' for a light one, each ended by "\n".
QString ToAscii(const DisplayDots& dots);

} // namespace dotspicture
