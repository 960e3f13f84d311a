#include "screens/BackgroundPicture.h"

#include "screens/ScreenError.h"
#include "screens/ScreenSet.h"

#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace screens {
namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12; // OS/2 header: 16-bit width and height
constexpr std::uint32_t LargestInfoHeader = 124;
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionBitFields = 3;

[[noreturn]] void Refuse(const std::string& path, const char* why) {
    throw ScreenError("background " + path + ": " + why);
}

std::uint32_t U16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct BmpHeader {
    std::uint32_t dataOffset = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: top-down
    std::uint32_t bitCount = 0;
    std::uint32_t compression = CompressionNone;
};

// The header of the BMP bytes in head (the first bytes of the file); throws when they are
// not one.
BmpHeader ParseHeader(const unsigned char* head, std::size_t size, const std::string& path) {
    if (size < FileHeaderSize + CoreHeaderSize || head[0] != 'B' || head[1] != 'M') {
        Refuse(path, "not a BMP file");
    }
    BmpHeader header;
    header.dataOffset = U32(head + 10);
    const std::uint32_t infoSize = U32(head + 14);
    if (infoSize == CoreHeaderSize) {
        header.width = U16(head + 18);
        header.height = U16(head + 20);
        header.bitCount = U16(head + 24);
    } else if (infoSize >= 40 && infoSize <= LargestInfoHeader && size >= FileHeaderSize + 40) {
        header.width = static_cast<std::int32_t>(U32(head + 18));
        header.height = static_cast<std::int32_t>(U32(head + 22));
        header.bitCount = U16(head + 28);
        header.compression = U32(head + 30);
    } else {
        Refuse(path, "unknown BMP header");
    }
    return header;
}

void CheckHeader(const BmpHeader& header, std::uintmax_t fileSize, const std::string& path) {
    const std::int64_t rows = std::llabs(header.height);
    if (header.width < 1 || rows < 1 || header.width * rows > MaxBackgroundDots) {
        Refuse(path, "size out of range");
    }
    if (header.compression == CompressionNone || header.compression == CompressionBitFields) {
        // Rows are padded to whole 32-bit words.
        const std::int64_t rowBytes = (header.width * header.bitCount + 31) / 32 * 4;
        if (header.bitCount == 0 ||
            static_cast<std::int64_t>(fileSize) < header.dataOffset + rowBytes * rows) {
            Refuse(path, "truncated");
        }
    }
}

} // namespace

QImage ReadBackgroundBmp(const std::string& localPath) {
    std::ifstream in(localPath, std::ios::binary | std::ios::ate);
    if (!in) {
        Refuse(localPath, "cannot be opened");
    }
    const auto fileSize = static_cast<std::uintmax_t>(in.tellg());
    in.seekg(0);
    unsigned char head[FileHeaderSize + 40] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    CheckHeader(ParseHeader(head, static_cast<std::size_t>(in.gcount()), localPath), fileSize,
                localPath);

    QImageReader reader(QString::fromStdString(localPath), "bmp");
    reader.setAutoDetectImageFormat(false);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        throw ScreenError("background " + localPath + ": " + reader.errorString().toStdString());
    }
    if (picture.width() > ScreenWidth || picture.height() > ScreenHeight) {
        picture = picture.copy(0, 0, std::min(picture.width(), ScreenWidth),
                               std::min(picture.height(), ScreenHeight));
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

FileVersion VersionOf(const std::string& localPath) {
    struct stat info {};
    if (localPath.empty() || ::stat(localPath.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return Missing;
    }
#ifdef _WIN32
    const std::int64_t modifiedNs = std::int64_t{info.st_mtime} * 1000000000;
#else
    const std::int64_t modifiedNs =
        std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
#endif
    return {static_cast<std::int64_t>(info.st_size), modifiedNs};
}

const QImage* BackgroundCache::Get(const std::string& localPath) {
    const FileVersion version = VersionOf(localPath);
    if (version == Missing) {
        return nullptr;
    }
    if (picture_.isNull() || localPath != path_ || version != version_) {
        path_.clear();
        picture_ = QImage();
        picture_ = ReadBackgroundBmp(localPath);
        path_ = localPath;
        version_ = version;
    }
    return &picture_;
}

} // namespace screens
