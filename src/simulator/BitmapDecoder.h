#pragma once

#include "DisplayDots.h"

#include <QByteArrayView>
#include <optional>

// The bitmap command that puts a whole picture on the display: a 25-byte header of escape
// sequences, 1024 data bytes and a 4-byte trailer.
namespace bitmap {

inline constexpr int HeaderSize = 25;
inline constexpr int DataSize = DisplayDots::Width * DisplayDots::Height / 8;
inline constexpr int TrailerSize = 4;
inline constexpr int CommandSize = HeaderSize + DataSize + TrailerSize;

// ESC "[?24v" ESC "[25m" ESC "[5i" ESC "[?24W1024": the last number counts the data bytes.
QByteArrayView Header();
// ESC "[4i", right after the last data byte.
QByteArrayView Trailer();

// Reads the data bytes: eight bands of eight rows, top band first; within a band one byte
// per column, left to right; bit k (value 1 << k) of a byte is the dot of row 8b+k.
// Contract: takes exactly DataSize bytes; a shorter or longer input gives no dots.
std::optional<DisplayDots> DecodeData(QByteArrayView data);

// Contract: takes exactly one whole command (CommandSize bytes, the fixed header, the data,
// the fixed trailer); any other length, header or trailer gives no dots.
std::optional<DisplayDots> DecodeCommand(QByteArrayView command);

} // namespace bitmap
