/*
 * Looks a rendering up by the number of the screen's current look together with the fields, and
 * has the renderer draw only on a miss. frames_ owns the commands in order of use and index_
 * points into it, with keys that view the frames' strings, so an index entry must go before its
 * frame does. The generation is compared first, since looks_ is addressed by screen index and
 * describes one load of the set.
 */
#include "screens/FrameCache.h"

#include "platform/Win1252.h"

#include <cstring>
#include <functional>

namespace screens {

std::size_t FrameCache::KeyHash::operator()(const Key& key) const {
    // Look numbers are small and consecutive; the odd multiplier spreads them over the word before
    // they mix with the fields' hash.
    return std::hash<std::string_view>{}(key.fields) ^ (key.look * 0x9E3779B97F4A7C15ull);
}

FrameCache::FrameCache(std::size_t capacity) : capacity_(capacity) {}

std::string_view FrameCache::Render(ScreenRenderer& renderer, ScreenSet& set, int screen,
                                    std::string_view fields) {
    if (!generationKnown_ || set.generation() != generation_) {
        Clear();
        generation_ = set.generation();
        generationKnown_ = true;
    }
    if (screen < 0 || screen >= set.count()) {
        return {};
    }
    if (capacity_ == 0 || fields.size() > MaxFieldsBytes) {
        ++misses_;
        const int size = renderer.RenderScreen(set, screen, fields, scratch_);
        return {scratch_.data(), static_cast<std::size_t>(size)};
    }
    const std::uint64_t look = CurrentLook(screen, set.entry(screen));
    if (const auto found = index_.find(Key{look, fields}); found != index_.end()) {
        ++hits_;
        // Splicing relinks the node without copying it, so the iterator in index_ and the view in
        // its key stay valid.
        frames_.splice(frames_.begin(), frames_, found->second);
        return {found->second->command.data(), found->second->command.size()};
    }
    ++misses_;
    // Drawn before anything is changed here: a rendering that throws leaves no trace.
    const int size = renderer.RenderScreen(set, screen, fields, scratch_);
    if (size != BitmapCommandSize) {
        return {scratch_.data(), static_cast<std::size_t>(size)};
    }
    // Room is made before the insertion, so the new frame cannot be the one dropped.
    KeepAtMost(capacity_ - 1); // capacity_ is at least 1 here
    Frame& frame = frames_.emplace_front();
    frame.look = look;
    frame.fields.assign(fields);
    std::memcpy(frame.command.data(), scratch_.data(), frame.command.size());
    // The key views the frame's own copy, because the caller's fields may be gone after this call.
    index_.emplace(Key{look, frame.fields}, frames_.begin());
    return {frame.command.data(), frame.command.size()};
}

std::uint64_t FrameCache::CurrentLook(int screen, const StructBase& base) {
    const auto i = static_cast<std::size_t>(screen);
    if (looks_.size() <= i) {
        looks_.resize(i + 1);
    }
    Look& look = looks_[i];
    if (!look.valid || look.background != base.Arquivo) {
        look.valid = false;
        look.background = base.Arquivo;
        // The renderer reads the background from the same local path.
        look.backgroundLocal =
            base.Arquivo.empty() ? std::string() : win1252::toLocalPath(base.Arquivo);
    }
    const FileVersion version =
        look.backgroundLocal.empty() ? Missing : VersionOf(look.backgroundLocal);
    if (!look.valid || look.inverted != base.Invertido || look.rows != base.Linhas ||
        look.version != version) {
        // Frames of the older look stay until they are the least recently used: no key
        // can reach them any more, since look numbers are never given twice.
        look.valid = true;
        look.inverted = base.Invertido;
        look.rows = base.Linhas;
        look.version = version;
        // Switching Invertido on and back gives, say, 1, 2, then 3: the first look's frames are
        // not found again.
        look.number = nextLook_++;
    }
    return look.number;
}

void FrameCache::KeepAtMost(std::size_t count) {
    while (frames_.size() > count) {
        const Frame& oldest = frames_.back();
        index_.erase(Key{oldest.look, oldest.fields});
        frames_.pop_back();
    }
}

void FrameCache::Clear() {
    index_.clear();
    frames_.clear();
    looks_.clear();
}

void FrameCache::setCapacity(std::size_t capacity) {
    capacity_ = capacity;
    KeepAtMost(capacity_);
}

} // namespace screens
