#include "terminal/StandbyRotation.h"

#include "screens/ScreenSet.h"

namespace standby {

const std::array<std::string_view, 6> StandbyTexts = {
    "[03,             LEIA O];[04,         PRODUTO];",
    "[03,******************************];[04,        PLINVARD     ];",
    "[03,           READ    ];[04,       PRODUCT];",
    "[03,******************************];[04,        PLINVARD     ];",
    "[03,             LEA EL];[04,        PRODUCTO];",
    "[03,******************************];[04,        PLINVARD     ];",
};

namespace {

// Phase A of a language, then B, then A again; other languages keep the index as it is.
std::uint8_t nextTextIndex(std::uint8_t index, int languageCode) {
    int phaseA;
    switch (languageCode) {
    case 9:
        phaseA = 0;
        break;
    case 10:
        phaseA = 2;
        break;
    case 11:
        phaseA = 4;
        break;
    default:
        return index;
    }
    return static_cast<std::uint8_t>(index == phaseA ? phaseA + 1 : phaseA);
}

} // namespace

Step NextStep(TerminalTable& table, ScreenSet& screens, int slot, int languageCode,
              const QDateTime& now) {
    const int count = screens.count();
    // Each standby screen is tried once, from the slot's next one on; those outside their
    // schedule are passed over. When none is in its schedule the slot's position comes back
    // where it was, and the terminal shows what a set without standby screens shows.
    std::int32_t& next = table.StandbyScreen[slot];
    for (int tried = 0; tried < count - 2; ++tried) {
        const std::int32_t screen = next;
        next = next > count - 2 ? 2 : next + 1;
        const bool inSet = screen >= 0 && screen < count;
        if (!inSet || screen < 2 || screens.entry(screen).Agenda.Shows(now)) {
            return {screen, inSet ? screens.entry(screen).MSG : std::string()};
        }
    }
    if (count == 0) {
        return {0, {}}; // nothing can be rendered until the set is loaded again
    }
    StructBase& notFound = screens.entry(0);
    StructLinha& line3 = notFound.Linhas[3];
    StructLinha& line4 = notFound.Linhas[4];
    const FontStyle bold{true, false};
    line3.Style = line3.Style == bold ? FontStyle{} : bold;
    line4.Style = line3.Style;
    if (line3.Y >= 25) {
        line3.Y = 1;
        line4.Y = 16;
    } else {
        line3.Y += 10;
        line4.Y += 10;
    }
    table.StandbyTextIndex = nextTextIndex(table.StandbyTextIndex, languageCode);
    return {0, std::string(StandbyTexts[table.StandbyTextIndex % StandbyTexts.size()])};
}

} // namespace standby
