#pragma once

#include "screens/BackgroundPicture.h"
#include "screens/ScreenSchedule.h"
#include "settings/Settings.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool operator==(const FontStyle&) const = default;
};

// One text slot of a screen. Fonte is Windows-1252 bytes; "Default" (any case) stands for
// the default face.
struct StructLinha {
    int X = 0;
    int Y = 0;
    std::string Fonte;
    int Size = 0; // points
    FontStyle Style;
    bool operator==(const StructLinha&) const = default;
};

// One screen. Texts are Windows-1252 bytes exactly as the .cfg file gives them;
// ArquivoCFG is a local path.
struct StructBase {
    bool Invertido = false;
    std::array<StructLinha, 10> Linhas;
    std::string MSG;
    std::string Arquivo;
    std::string ArquivoCFG;
    // When a standby screen is shown ([Agenda]); always for the answer screens.
    screens::Schedule Agenda;
    // Scratch surface of the renderer: every rendering of this screen overwrites it.
    QImage Imagem;
    // The decoded background file, the starting picture of every rendering until the file
    // changes.
    screens::BackgroundCache Fundo;
};

namespace screens {

inline constexpr int ScreenWidth = 128;
inline constexpr int ScreenHeight = 64;

// Low 8 bits of number: 1 bold, 2 italic, 3 both, anything else regular.
FontStyle StyleFromNumber(int number);

} // namespace screens

// The screen set: entry 0 the not-found screen, entry 1 the found screen, entries 2 and up
// the standby screens in ascending order of their file numbers. The array may be longer
// than the count; entries past the count are left from an earlier load and reused by the
// next one.
class ScreenSet {
public:
    // Builds the set from folder + "Telas/" (folder is a local path ending with "/"): on the
    // first load (count below 2) the answer screens named by settings, written with their
    // defaults when missing; on a reload entries 0 and 1 keep the paths of the first load.
    // Then the standby files, then every file is read. When writing a default file fails,
    // the entries listed so far are still read and the ScreenError is then rethrown.
    void LoadScreenSet(const std::string& folder, const Settings& settings);
    // Reads the .cfg file of every entry below the count. A missing or malformed file reads
    // as empty: values take their defaults and nothing is reported. A file that cannot be
    // read (not a regular file, past platform::MaxProfileFileBytes, a read error) reads as
    // empty too, and is named in problems().
    void ReadScreenFiles();
    // "<path>: <reason>" for each screen file of the last read that could not be read.
    const std::vector<std::string>& problems() const { return problems_; }
    // "<path>: [Agenda] <Key=value>" (Windows-1252) for each standby screen of the last read
    // whose schedule is not understood (that screen is never shown).
    const std::vector<std::string>& scheduleProblems() const { return scheduleProblems_; }
    // Releases every entry with its picture; count 0.
    void FreeScreenSet();
    // Count 0 with the entries kept for reuse: nothing can be rendered until the next load,
    // which then runs as a first load.
    void Empty() {
        count_ = 0;
        ++generation_;
    }

    std::uint8_t count() const { return count_; }
    // Changes with every load, read, emptying or release of the set, so that what was made
    // from an earlier set is known to be out of date. Changes made to an entry's fields in
    // place (the standby message moves rows of entry 0) do not change it.
    std::uint64_t generation() const { return generation_; }
    StructBase& entry(int i) { return entries_.at(static_cast<std::size_t>(i)); }
    const StructBase& entry(int i) const { return entries_.at(static_cast<std::size_t>(i)); }

private:
    void FirstLoad(const std::string& screenFolder, const Settings& settings);
    void AddStandbyScreens(const std::string& screenFolder, std::uint8_t oldCount);
    // Makes entry count_ hold path (reusing it when reuse is true) and counts it.
    void UseEntry(const std::string& path, bool reuse);
    void ReadEntry(StructBase& base, bool standby);

    std::vector<StructBase> entries_;
    std::uint8_t count_ = 0;
    std::vector<std::string> problems_;
    std::vector<std::string> scheduleProblems_;
    std::uint64_t generation_ = 0;
};
