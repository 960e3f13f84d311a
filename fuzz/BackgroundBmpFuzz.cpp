// The BMP background loader on any file: a picture of 1x1 to 128x64 dots in 32-bit RGB,
// or ScreenError; never more memory than the header's checked size allows.

#include "FuzzSupport.h"
#include "screens/BackgroundPicture.h"
#include "screens/ScreenError.h"
#include "screens/ScreenSet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchFolder() + "fundo.bmp";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    QImage picture;
    try {
        picture = screens::ReadBackgroundBmp(path);
    } catch (const ScreenError&) {
        return 0;
    }
    FUZZ_CHECK(!picture.isNull());
    FUZZ_CHECK(picture.format() == QImage::Format_RGB32);
    FUZZ_CHECK(picture.width() >= 1 && picture.width() <= screens::ScreenWidth);
    FUZZ_CHECK(picture.height() >= 1 && picture.height() <= screens::ScreenHeight);
    // Every dot is readable: the rows the loader filled lie inside the picture.
    unsigned sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            sum += row[x];
        }
    }
    // Kept from the optimiser: the reads must happen.
    asm volatile("" : : "r"(sum) : "memory");
    return 0;
}
