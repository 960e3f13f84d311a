#pragma once

#include "terminal/TerminalTable.h"

#include <QDateTime>
#include <array>
#include <string>
#include <string_view>

class ScreenSet;

// What idle terminals show. With standby screens in the set, each terminal steps through
// screens 2 .. count-1 in turn, passing over those outside their schedule; with only the two
// answer screens (or none in its schedule), a built-in message on screen 0 alternates between
// phase A ("read the product") in the language in force and phase B, moving down the display
// and blinking between bold and regular.
namespace standby {

// Built-in screen fields: Portuguese, English, Spanish, each phase A then phase B.
extern const std::array<std::string_view, 6> StandbyTexts;

struct Step {
    int screen;
    std::string fields;
};

// The next standby screen of slot and the fields to draw on it at the local time now.
// Advances the slot's StandbyScreen past the screens outside their schedule to the one shown
// and the one after it; or, without standby screens or with none in its schedule, the shared
// message state: StandbyTextIndex and the Y and Style of text slots 3 and 4 of screen 0
// (kept until the set is reloaded).
Step NextStep(TerminalTable& table, ScreenSet& screens, int slot, int languageCode,
              const QDateTime& now);

} // namespace standby
