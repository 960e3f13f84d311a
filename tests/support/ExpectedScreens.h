#pragma once

#include "screens/ScreenRenderer.h"
#include "screens/ScreenSet.h"
#include "settings/SettingsFile.h"

#include <string>

// The bitmap command that a terminal should receive for fields drawn on screen `screen` of
// the screen set in folder, rendered apart from the service under test.
inline std::string ExpectedBitmap(const std::string& folder, int screen,
                                  const std::string& fields) {
    ScreenSet set;
    set.LoadScreenSet(folder, settings::LoadSettings(folder));
    ScreenRenderer renderer;
    screens::BitmapBuffer buffer{};
    const int size = renderer.RenderScreen(set, screen, fields, buffer);
    return std::string(buffer.data(), static_cast<std::size_t>(size));
}
