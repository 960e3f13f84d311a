#pragma once

#include <QImage>
#include <cstdint>
#include <string>

namespace screens {

// Most dots (width x height) of a background file that is decoded at all: decoding holds
// the whole picture in memory, up to 4 bytes a dot (64 MB here), though only its top-left
// 128x64 dots are kept. The bound is on the area, not on a side: a long narrow strip costs
// no more than its dots.
inline constexpr std::int64_t MaxBackgroundDots = std::int64_t{4096} * 4096;

// Reads a background picture for the renderer.
// Accepts a Windows BMP file ("BM", a header of 12 to 124 bytes, width and height at least 1
// (height top-down or bottom-up) with at most MaxBackgroundDots dots) whose uncompressed
// pixel rows lie wholly inside the file.
// Anything else (another format, a truncated file, a huge size claimed in the header, a
// file that is not a regular file or cannot be read) throws ScreenError naming the path,
// checked from the header before any pixel memory is taken.
// Gives a Format_RGB32 picture of at most 128x64 dots: only the top-left 128x64 dots ever
// reach a terminal, so a larger picture is cut to them.
QImage ReadBackgroundBmp(const std::string& localPath);

// What tells one content of a file from another without reading it: its size and its
// modification time in nanoseconds. A path with no file, or a folder, has the version
// Missing (size -1), which no file has.
struct FileVersion {
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileVersion&) const = default;
};
inline constexpr FileVersion Missing{};

// The version of the file at localPath: one stat.
FileVersion VersionOf(const std::string& localPath);

// A screen's background picture, decoded once and kept while its file stays the same:
// decoding a large file costs far more than a rendering.
class BackgroundCache {
public:
    // The picture of the file at localPath (ReadBackgroundBmp), decoded again only when the
    // path, the file's size or its modification time differ from those of the kept picture;
    // one stat per call. nullptr when there is no file at localPath (or a folder). Throws
    // ScreenError as ReadBackgroundBmp does, and when the path cannot be looked at (a link
    // loop); nothing is kept then.
    const QImage* Get(const std::string& localPath);

private:
    std::string path_;
    FileVersion version_;
    QImage picture_;
};

} // namespace screens
