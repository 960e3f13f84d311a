#pragma once

#include <QImage>
#include <string>

namespace screens {

// Largest width or height of a background file that is decoded at all.
inline constexpr int MaxBackgroundSide = 4096;

// Reads a background picture for the renderer.
// Accepts a Windows BMP file ("BM", a header of 12 to 124 bytes, width 1..4096, height
// 1..4096 top-down or bottom-up) whose uncompressed pixel rows lie wholly inside the file.
// Anything else (another format, a truncated file, a huge size claimed in the header)
// throws ScreenError, checked from the header before any pixel memory is taken.
// Gives a Format_RGB32 picture of at most 128x64 dots: only the top-left 128x64 dots ever
// reach a terminal, so a larger picture is cut to them.
QImage ReadBackgroundBmp(const std::string& localPath);

} // namespace screens
