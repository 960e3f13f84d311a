#pragma once

#include <bitset>

// The 128x64 dots of a terminal's display; a set dot is dark.
class DisplayDots {
public:
    static constexpr int Width = 128;
    static constexpr int Height = 64;

    bool at(int x, int y) const { return bits_[static_cast<std::size_t>(y * Width + x)]; }
    void set(int x, int y, bool dark) { bits_[static_cast<std::size_t>(y * Width + x)] = dark; }
    int darkCount() const { return static_cast<int>(bits_.count()); }
    bool operator==(const DisplayDots& other) const = default;

private:
    std::bitset<Width * Height> bits_;
};
