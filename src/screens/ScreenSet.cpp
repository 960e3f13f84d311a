#include "screens/ScreenSet.h"

#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Win1252.h"
#include "screens/DefaultScreens.h"
#include "screens/ScreenFile.h"

#include <cstdio>
#include <exception>

namespace screens {

FontStyle StyleFromNumber(int number) {
    switch (number & 0xFF) {
    case 1:
        return {true, false};
    case 2:
        return {false, true};
    case 3:
        return {true, true};
    default:
        return {};
    }
}

} // namespace screens

namespace {

// A fresh surface as the renderer expects it: 128x64, 32-bit RGB, white.
QImage NewPicture() {
    QImage picture(screens::ScreenWidth, screens::ScreenHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

std::string StandbyFileName(const std::string& screenFolder, int number) {
    char name[32];
    std::snprintf(name, sizeof name, screens::cfg::StandbyNameFormat, number);
    if (platform::FileExists(screenFolder + name)) {
        return name;
    }
    std::snprintf(name, sizeof name, screens::cfg::StandbyNameFormat2, number);
    if (platform::FileExists(screenFolder + name)) {
        return name;
    }
    return {};
}

} // namespace

void ScreenSet::LoadScreenSet(const std::string& folder, const Settings& settings) {
    const std::uint8_t oldCount = count_;
    const std::string screenFolder = folder + screens::cfg::FolderName;
    // A failure to write a default screen must not leave the entries already listed
    // unread: they are read first, then the failure goes to the caller.
    std::exception_ptr failure;
    try {
        // A set left with a single entry by a failed first load has no entry 1 to keep,
        // so it is loaded as a first load again.
        if (oldCount < 2) {
            FirstLoad(folder, settings);
        } else {
            count_ = 2;
        }
        AddStandbyScreens(screenFolder, oldCount);
    } catch (...) {
        failure = std::current_exception();
    }
    ReadScreenFiles();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ScreenSet::FirstLoad(const std::string& folder, const Settings& settings) {
    const std::string screenFolder = folder + screens::cfg::FolderName;
    count_ = 0;
    const std::string notFound = screenFolder + settings.NotFoundScreenFile;
    if (!platform::FileExists(notFound)) {
        screens::WriteDefaultScreen(folder, 0, settings);
    }
    entries_.resize(1); // entry 0 keeps its picture; entries after it are dropped
    UseEntry(notFound, true);
    const std::string found = screenFolder + settings.FoundScreenFile;
    if (!platform::FileExists(found)) {
        screens::WriteDefaultScreen(folder, 1, settings);
    }
    UseEntry(found, false);
}

void ScreenSet::AddStandbyScreens(const std::string& screenFolder, std::uint8_t oldCount) {
    for (int number = 0; number < screens::cfg::StandbyFileCount; ++number) {
        const std::string name = StandbyFileName(screenFolder, number);
        if (!name.empty()) {
            UseEntry(screenFolder + name, count_ < oldCount);
        }
    }
}

void ScreenSet::UseEntry(const std::string& path, bool reuse) {
    if (!reuse || entries_.size() <= count_) {
        // A new entry is all zero, even where the array still holds a leftover.
        entries_.resize(count_);
        entries_.emplace_back();
    }
    StructBase& base = entries_[count_];
    base.ArquivoCFG = path;
    if (base.Imagem.isNull()) {
        base.Imagem = NewPicture();
    }
    ++count_;
}

void ScreenSet::ReadScreenFiles() {
    problems_.clear();
    scheduleProblems_.clear();
    ++generation_;
    for (int i = 0; i < count_; ++i) {
        StructBase& base = entries_[static_cast<std::size_t>(i)];
        if (!base.ArquivoCFG.empty()) {
            ReadEntry(base, i >= 2);
        }
    }
}

void ScreenSet::ReadEntry(StructBase& base, bool standby) {
    namespace cfg = screens::cfg;
    const ProfileFile file(base.ArquivoCFG);
    if (!file.problem().empty()) {
        problems_.push_back(file.problem());
    }
    base.Arquivo = file.readString(cfg::BaseSection, cfg::Arquivo, "");
    base.MSG = file.readString(cfg::BaseSection, cfg::MSG, "");
    base.Invertido = file.readInteger(cfg::BaseSection, cfg::Invertido, 0) != 0;
    base.Agenda =
        standby ? screens::Schedule::Parse(screens::ReadScheduleText(file)) : screens::Schedule();
    if (base.Agenda.broken()) {
        // The path as the file system names it, the value as the file holds it: both
        // Windows-1252 for the connection log.
        scheduleProblems_.push_back(
            win1252::fromUnicode(QString::fromLocal8Bit(base.ArquivoCFG.c_str())) + ": [" +
            cfg::AgendaSection + "] " + base.Agenda.problem());
    }
    // Slots without a Y stack up from row 1, 16 rows apart; a slot placed elsewhere does
    // not move the stack.
    int runningY = cfg::FirstDefaultY;
    for (int n = 0; n < static_cast<int>(base.Linhas.size()); ++n) {
        char section[16];
        std::snprintf(section, sizeof section, cfg::SlotSectionFormat, n);
        // A standby screen defines only the slots its file names; answer screens get
        // defaults for all ten, since the standby message relies on slots 3 and 4 of 0.
        if (standby && !file.sectionExists(section)) {
            continue;
        }
        StructLinha& slot = base.Linhas[static_cast<std::size_t>(n)];
        slot.X = file.readInteger(section, cfg::X, cfg::DefaultX);
        slot.Y = file.readInteger(section, cfg::Y, runningY);
        slot.Size = file.readInteger(section, cfg::Size, cfg::DefaultSize);
        slot.Fonte = file.readString(section, cfg::Fonte, cfg::DefaultFonte);
        slot.Style =
            screens::StyleFromNumber(file.readInteger(section, cfg::Style, cfg::DefaultStyle));
        if (slot.Y == runningY) {
            runningY += cfg::YStep;
        }
    }
    if (&base == &entries_[static_cast<std::size_t>(screens::FoundScreen)]) {
        screens::PlaceMissingPromotionRows(file, base);
    }
}

void ScreenSet::FreeScreenSet() {
    entries_.clear();
    entries_.shrink_to_fit();
    count_ = 0;
    ++generation_;
}
