/*
 * Turns the bytes of a bitmap command into display dots: DecodeCommand() checks the frame around
 * the data, then DecodeData() unpacks the bits.
 */
#include "BitmapDecoder.h"

namespace bitmap {
namespace {

constexpr char HeaderBytes[] = "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024";
constexpr char TrailerBytes[] = "\x1b[4i";
// sizeof also counts the closing NUL of the literal, which is no part of the command.
static_assert(sizeof HeaderBytes - 1 == HeaderSize);
static_assert(sizeof TrailerBytes - 1 == TrailerSize);

} // namespace

QByteArrayView Header() {
    return QByteArrayView(HeaderBytes, HeaderSize);
}

QByteArrayView Trailer() {
    return QByteArrayView(TrailerBytes, TrailerSize);
}

std::optional<DisplayDots> DecodeData(QByteArrayView data) {
    if (data.size() != DataSize) {
        return std::nullopt;
    }
    DisplayDots dots;
    for (int band = 0; band < DisplayDots::Height / 8; ++band) {
        for (int x = 0; x < DisplayDots::Width; ++x) {
            // Byte 300 is band 2, column 44 (2 * 128 + 44); a value of 0x05 there darkens rows 16
            // and 18.
            const auto byte = static_cast<unsigned char>(data[band * DisplayDots::Width + x]);
            for (int k = 0; k < 8; ++k) {
                dots.set(x, band * 8 + k, (byte >> k) & 1u);
            }
        }
    }
    return dots;
}

std::optional<DisplayDots> DecodeCommand(QByteArrayView command) {
    // The length is tested first because first() and last() require that many bytes to be present.
    if (command.size() != CommandSize || command.first(HeaderSize) != Header() ||
        command.last(TrailerSize) != Trailer()) {
        return std::nullopt;
    }
    return DecodeData(command.sliced(HeaderSize, DataSize));
}

} // namespace bitmap
