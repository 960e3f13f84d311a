/*
 * Loads a BMP file as a small RGB32 picture and keeps the last one decoded. BackgroundCache::Get
 * compares the path and the result of VersionOf with what it kept, and calls ReadBackgroundBmp
 * only on a difference. That reads the first bytes, has ParseHeader and CheckHeader judge them,
 * and only then lets Qt decode.
 */
#include "screens/BackgroundPicture.h"

#include "screens/ScreenError.h"
#include "screens/ScreenSet.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
// Little-endian, as BMP stores its numbers. The top byte is made unsigned first, since shifting it
// as int could reach the sign bit.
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
    // Guarantees the 26 bytes that the 12-byte header branch reads; the branch for larger headers
    // asks for 54 itself.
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
        // Signed, unlike in the 12-byte header: a top-down height is negative and must stay so
        // when widened to 64 bits.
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
    // In 64 bits even the lowest 32-bit height has a positive counterpart, and width * rows cannot
    // overflow.
    const std::int64_t rows = std::llabs(header.height);
    if (header.width < 1 || rows < 1 || header.width * rows > MaxBackgroundDots) {
        Refuse(path, "size out of range");
    }
    // A row of 10 dots at 24 bits has 240 bits, which makes 8 words or 32 bytes. Other
    // compressions skip the test, as their row length does not follow from the header.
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
    // Only a regular file: a FIFO would wait for a writer and a device never ends. The
    // header checks and the decoding read the same opened file.
    const platform::RegularFile file(localPath);
    if (!file.ok()) {
        throw ScreenError("background " + file.problem());
    }
    const auto fileSize = static_cast<std::uintmax_t>(file.info().st_size);
    unsigned char head[FileHeaderSize + 40] = {};
    std::size_t got = 0;
    // pread may give fewer bytes than asked, so it repeats until head is full or the file ends;
    // ParseHeader judges a short got. The descriptor's position does not move, so the decoder
    // below is unaffected.
    while (got < sizeof head) {
        const ssize_t n =
            ::pread(file.fd(), head + got, sizeof head - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw ScreenError("background " + localPath + ": " + std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    CheckHeader(ParseHeader(head, got, localPath), fileSize, localPath);

    QFile device;
    // DontCloseHandle leaves the descriptor to file, which is declared earlier and so outlives
    // device.
    if (!device.open(file.fd(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        throw ScreenError("background " + localPath + ": " + device.errorString().toStdString());
    }
    QImageReader reader(&device, "bmp");
    reader.setAutoDetectImageFormat(false);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) {
        throw ScreenError("background " + localPath + ": " + reader.errorString().toStdString());
    }
    if (picture.width() > ScreenWidth || picture.height() > ScreenHeight) {
        // The minimum is taken per side: a 200x40 picture becomes 128x40, where copying a full
        // 128x64 would add blank rows.
        picture = picture.copy(0, 0, std::min(picture.width(), ScreenWidth),
                               std::min(picture.height(), ScreenHeight));
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

FileVersion VersionOf(const std::string& localPath) {
    struct stat info {};
    if (localPath.empty()) {
        return Missing;
    }
    if (::stat(localPath.c_str(), &info) != 0) {
        // Nothing there is no background; a path that cannot be looked at (a link loop,
        // a folder without access) is a background that cannot be read.
        if (errno == ENOENT || errno == ENOTDIR) {
            return Missing;
        }
        throw ScreenError("background " + localPath + ": " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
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
    // Taken before the file is read: should it change in between, the older version is kept and
    // the next call decodes again.
    const FileVersion version = VersionOf(localPath);
    if (version == Missing) {
        return nullptr;
    }
    if (picture_.isNull() || localPath != path_ || version != version_) {
        // Emptied first because reading may throw; the null picture then makes the next call try
        // again.
        path_.clear();
        picture_ = QImage();
        picture_ = ReadBackgroundBmp(localPath);
        path_ = localPath;
        version_ = version;
    }
    // Points into the cache, so a later Get that decodes again changes what the caller sees.
    return &picture_;
}

} // namespace screens
