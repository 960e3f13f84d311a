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

constexpr unsigned Differs(QRgb pixel, QRgb rgb, int k) {
    return static_cast<unsigned>(((pixel ^ rgb) & RgbMask) != 0) << k;
}

// A whole band of a picture at least 128 dots wide, unrolled over its eight rows and of
// fixed length, so that the compiler can do several columns at once.
// The output never overlaps the picture (__restrict says so), which lets the loop go without
// a run-time overlap check.
void EncodeFullBand(const QRgb* const rows[8], QRgb rgb, unsigned char* __restrict out) {
    const QRgb* __restrict r0 = rows[0];
    const QRgb* __restrict r1 = rows[1];
    const QRgb* __restrict r2 = rows[2];
    const QRgb* __restrict r3 = rows[3];
    const QRgb* __restrict r4 = rows[4];
    const QRgb* __restrict r5 = rows[5];
    const QRgb* __restrict r6 = rows[6];
    const QRgb* __restrict r7 = rows[7];
    for (int x = 0; x < ScreenWidth; ++x) {
        out[x] = static_cast<unsigned char>(Differs(r0[x], rgb, 0) | Differs(r1[x], rgb, 1) |
                                            Differs(r2[x], rgb, 2) | Differs(r3[x], rgb, 3) |
                                            Differs(r4[x], rgb, 4) | Differs(r5[x], rgb, 5) |
                                            Differs(r6[x], rgb, 6) | Differs(r7[x], rgb, 7));
    }
}

// One band at a time: each data byte gathers its column's eight rows, so every byte is
// written once. Rows below the picture and columns right of it are 1.
void EncodeRows(const QImage& picture, QRgb background, unsigned char* data) {
    const int width = std::min(picture.width(), ScreenWidth);
    const int height = std::min(picture.height(), ScreenHeight);
    const QRgb rgb = background & RgbMask;
    for (int band = 0; band < ScreenHeight / 8; ++band) {
        const int present = std::clamp(height - band * 8, 0, 8);
        const unsigned missing = 0xFFu & ~((1u << present) - 1u);
        const QRgb* rows[8] = {};
        for (int k = 0; k < present; ++k) {
            rows[k] = reinterpret_cast<const QRgb*>(picture.constScanLine(band * 8 + k));
        }
        unsigned char* out = data + band * ScreenWidth;
        if (present == 8 && width == ScreenWidth) {
            EncodeFullBand(rows, rgb, out);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            unsigned byte = missing;
            for (int k = 0; k < present; ++k) {
                byte |= Differs(rows[k][x], rgb, k);
            }
            out[x] = static_cast<unsigned char>(byte);
        }
        std::memset(out + width, 0xFF, static_cast<std::size_t>(ScreenWidth - width));
    }
}

} // namespace

int EncodeBitmap(const QImage& picture, QRgb background, BitmapBuffer& buffer) {
    char* out = buffer.data();
    std::memcpy(out, Header, BitmapHeaderSize);
    auto* data = reinterpret_cast<unsigned char*>(out + BitmapHeaderSize);
    const QImage::Format format = picture.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32) {
        EncodeRows(picture, background, data);
    } else {
        EncodeRows(picture.convertToFormat(QImage::Format_RGB32), background, data);
    }
    std::memcpy(out + BitmapHeaderSize + BitmapDataSize, Trailer, BitmapTrailerSize);
    return BitmapCommandSize;
}

bool IsBitmapCommand(std::string_view bytes) {
    return bytes.size() == static_cast<std::size_t>(BitmapCommandSize) &&
           bytes.substr(0, BitmapHeaderSize) == std::string_view(Header, BitmapHeaderSize) &&
           bytes.substr(BitmapHeaderSize + BitmapDataSize) ==
               std::string_view(Trailer, BitmapTrailerSize);
}

std::optional<QImage> DecodeBitmap(std::string_view command) {
    if (!IsBitmapCommand(command)) {
        return std::nullopt;
    }
    QImage picture(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    const auto* data = reinterpret_cast<const unsigned char*>(command.data() + BitmapHeaderSize);
    for (int y = 0; y < ScreenHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const unsigned char* band = data + (y / 8) * ScreenWidth;
        const unsigned bit = 1u << (y % 8);
        for (int x = 0; x < ScreenWidth; ++x) {
            row[x] = (band[x] & bit) != 0 ? Black : White;
        }
    }
    return picture;
}

} // namespace screens
