#pragma once

#include <QImage>
#include <array>
#include <cstddef>

// The bitmap command that puts a 128x64 picture on a terminal: 25 header bytes, 1024 data
// bytes and 4 trailer bytes.
namespace screens {

inline constexpr int BitmapHeaderSize = 25;
inline constexpr int BitmapDataSize = 1024;
inline constexpr int BitmapTrailerSize = 4;
inline constexpr int BitmapCommandSize = BitmapHeaderSize + BitmapDataSize + BitmapTrailerSize;
inline constexpr std::size_t BitmapBufferSize = 1200;

// A caller-owned buffer with room for one command.
using BitmapBuffer = std::array<char, BitmapBufferSize>;

inline constexpr QRgb White = 0xFFFFFFFFu;
inline constexpr QRgb Black = 0xFF000000u;

// Writes the command for the top-left 128x64 dots of picture into buffer and returns its
// length, 1053. Data: eight bands of eight rows, top band first; in a band one byte per
// column, left to right, bit k (value 1 << k) being row 8b+k. A dot is 1 when its pixel's
// RGB differs from background's RGB in any way, grey included; dots outside the picture
// (a picture smaller than 128x64) match no colour and are 1.
int EncodeBitmap(const QImage& picture, QRgb background, BitmapBuffer& buffer);

} // namespace screens
