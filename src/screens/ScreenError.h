#pragma once

#include <stdexcept>
#include <string>

// A failure of the screen subsystem that its caller reports: a screen folder or file that
// cannot be written, or a background picture that cannot be read.
class ScreenError : public std::runtime_error {
public:
    explicit ScreenError(const std::string& what) : std::runtime_error(what) {}
};
