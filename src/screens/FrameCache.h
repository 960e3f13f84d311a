#pragma once

#include "screens/BackgroundPicture.h"
#include "screens/BitmapCommand.h"
#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace screens {

// Finished bitmap commands of answer screens, so that an answer asked again is sent without
// drawing it again: the same fields on the same screen, with the same rows and background,
// give the same 1053 bytes.
//
// A kept command is given again only while everything its picture was drawn from is as it
// was then:
// - the set's generation (any load, read, emptying or release of the set drops every
//   command: a reload cannot be missed, whoever triggers it);
// - the entry's rows, Invertido and background path, compared in full with a copy taken
//   at the drawing (no hash: rows changed in place, as the standby message changes rows 3
//   and 4 of the not-found screen, can never read as unchanged);
// - the background file's version (size and modification time, one stat per call, as the
//   renderer's BackgroundCache checks it).
// A rendering that throws keeps nothing.
//
// Memory bound: at most capacity() commands (DefaultCapacity 1024), least recently used
// dropped first, each with a fields string of at most MaxFieldsBytes; fields longer than
// that are drawn every time and not kept. A kept command costs about 1.3 KB (1053 bytes,
// its key and the list and table nodes), so 1024 of them take about 1.3 MB, never more than
// about 1.5 MB: small beside the index of a large product table, whose server must stay
// under 50 MB at 1,000,000 lines (4096 frames cost about 7 MB there and broke that bound).
class FrameCache {
public:
    static constexpr std::size_t DefaultCapacity = 1024;
    static constexpr std::size_t MaxFieldsBytes = 256;

    explicit FrameCache(std::size_t capacity = DefaultCapacity);

    // The bitmap command of fields drawn on screen `screen` of set, byte for byte what
    // renderer.RenderScreen gives: the kept one when it is still valid, else drawn by
    // renderer and kept. Empty when there is nothing to send (a screen outside the set).
    // Throws ScreenError as RenderScreen does. The bytes stay valid until the next call.
    std::string_view Render(ScreenRenderer& renderer, ScreenSet& set, int screen,
                            std::string_view fields);

    // Drops every command.
    void Clear();
    // At most capacity commands from now on; 0 draws every command and keeps none.
    void setCapacity(std::size_t capacity);

    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return frames_.size(); }
    // Commands given from the cache and commands drawn, since construction.
    std::uint64_t hits() const { return hits_; }
    std::uint64_t misses() const { return misses_; }

private:
    using Command = std::array<char, BitmapCommandSize>;

    // What a screen's picture is drawn from, besides the fields.
    struct Look {
        bool valid = false;
        bool inverted = false;
        std::array<StructLinha, 10> rows;
        std::string background;      // the entry's Arquivo (Windows-1252)
        std::string backgroundLocal; // the same as a local path
        FileVersion version;
        std::uint64_t number = 0; // names this look in the keys
    };

    struct Key {
        std::uint64_t look = 0;
        std::string_view fields; // points into the frame's own string
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    struct Frame {
        std::uint64_t look = 0;
        std::string fields;
        Command command{};
    };

    // The number of the look that screen `screen` has now; a new number when anything of
    // it differs from the copy taken before.
    std::uint64_t CurrentLook(int screen, const StructBase& base);
    // Drops the least recently used frames until at most count are left.
    void KeepAtMost(std::size_t count);

    std::size_t capacity_;
    std::uint64_t generation_ = 0;
    bool generationKnown_ = false;
    std::uint64_t nextLook_ = 1;
    std::vector<Look> looks_; // by screen index
    // Most recently used first.
    std::list<Frame> frames_;
    std::unordered_map<Key, std::list<Frame>::iterator, KeyHash> index_;
    BitmapBuffer scratch_{};
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
};

} // namespace screens
