#pragma once

#include <QImage>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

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

// Whether bytes are one whole bitmap command: BitmapCommandSize bytes starting with the fixed
// header and ending with the fixed trailer.
bool IsBitmapCommand(std::string_view bytes);

// The picture a terminal shows for a bitmap command as it went on the wire: 128x64,
// RGB32, a dot whose bit is 1 Black and every other White (the encoding above read back, so
// EncodeBitmap(DecodeBitmap(c), White) gives c again). Contract: takes exactly one whole
// command (IsBitmapCommand); anything else gives nullopt.
std::optional<QImage> DecodeBitmap(std::string_view command);

} // namespace screens
