#include "screens/BitmapCommand.h"

#include "screens/ScreenSet.h"

#include <algorithm>
#include <cstring>

namespace screens {
namespace {

// ESC "[?24v", ESC "[25m", ESC "[5i", ESC "[?24W1024": the last number is the count of
// data bytes that follow.
constexpr char Header[] = "\x1b[?24v\x1b[25m\x1b[5i\x1b[?24W1024";
// ESC "[4i", right after the last data byte.
constexpr char Trailer[] = "\x1b[4i";
static_assert(sizeof Header - 1 == BitmapHeaderSize);
static_assert(sizeof Trailer - 1 == BitmapTrailerSize);
static_assert(BitmapDataSize == ScreenWidth * ScreenHeight / 8);
static_assert(BitmapCommandSize <= static_cast<int>(BitmapBufferSize));

constexpr QRgb RgbMask = 0x00FFFFFFu;

void EncodeRows(const QImage& picture, QRgb background, unsigned char* data) {
    const int width = std::min(picture.width(), ScreenWidth);
    const int height = std::min(picture.height(), ScreenHeight);
    const QRgb rgb = background & RgbMask;
    for (int y = 0; y < ScreenHeight; ++y) {
        unsigned char* band = data + (y / 8) * ScreenWidth;
        const auto bit = static_cast<unsigned char>(1u << (y % 8));
        int x = 0;
        if (y < height) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (; x < width; ++x) {
                if ((row[x] ^ rgb) & RgbMask) {
                    band[x] |= bit;
                }
            }
        }
        for (; x < ScreenWidth; ++x) {
            band[x] |= bit;
        }
    }
}

} // namespace

int EncodeBitmap(const QImage& picture, QRgb background, BitmapBuffer& buffer) {
    char* out = buffer.data();
    std::memcpy(out, Header, BitmapHeaderSize);
    auto* data = reinterpret_cast<unsigned char*>(out + BitmapHeaderSize);
    std::memset(data, 0, BitmapDataSize);
    const QImage::Format format = picture.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        EncodeRows(picture, background, data);
    } else {
        EncodeRows(picture.convertToFormat(QImage::Format_RGB32), background, data);
    }
    std::memcpy(out + BitmapHeaderSize + BitmapDataSize, Trailer, BitmapTrailerSize);
    return BitmapCommandSize;
}

} // namespace screens
