#include "screens/ScreenSchedule.h"

#include "platform/ProfileFile.h"
#include "platform/Win1252.h"
#include "screens/ScreenFile.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace screens {
namespace {

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// A number of 1 to maxDigits digits, nullopt for anything else.
std::optional<int> Number(std::string_view text, std::size_t maxDigits) {
    if (!AllDigits(text) || text.size() > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string_view::npos ? end : end - begin));
        if (end == std::string_view::npos) {
            return parts;
        }
        begin = end + 1;
    }
}

struct Day {
    bool yearly;
    QDate date; // in the year 2000 (a leap year, so 29/02 is a day) when yearly
};

// "2026-12-01", "01/12/2026" or "01/12"; nullopt for anything else or a day the calendar
// lacks.
std::optional<Day> ParseDate(std::string_view text) {
    std::optional<int> year, month, day;
    bool yearly = false;
    if (const auto iso = Split(text, '-'); iso.size() == 3) {
        year = iso[0].size() == 4 ? Number(iso[0], 4) : std::nullopt;
        month = Number(iso[1], 2);
        day = Number(iso[2], 2);
    } else if (const auto dmy = Split(text, '/'); dmy.size() == 3 || dmy.size() == 2) {
        day = Number(dmy[0], 2);
        month = Number(dmy[1], 2);
        yearly = dmy.size() == 2;
        year = yearly ? std::optional<int>(2000)
                      : (dmy[2].size() == 4 ? Number(dmy[2], 4) : std::nullopt);
    }
    if (!year || !month || !day || !QDate::isValid(*year, *month, *day)) {
        return std::nullopt;
    }
    return Day{yearly, QDate(*year, *month, *day)};
}

// Minutes after midnight of "07:00", "7:00", "7h" or "7h30"; "24:00" (or "24h") only where
// the end of the day may be meant.
std::optional<int> ParseTime(std::string_view text, bool endOfDay) {
    std::size_t mark = text.find(':');
    bool colon = mark != std::string_view::npos;
    if (!colon) {
        mark = text.find_first_of("hH");
    }
    if (mark == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<int> hour = Number(text.substr(0, mark), 2);
    const std::string_view rest = text.substr(mark + 1);
    // "7h" gives no minutes; "7:" does not.
    const std::optional<int> minute = !colon && rest.empty()
                                          ? std::optional<int>(0)
                                          : (rest.size() == 2 ? Number(rest, 2) : std::nullopt);
    if (!hour || !minute || *minute > 59 || *hour > 24) {
        return std::nullopt;
    }
    if (*hour == 24 && (*minute != 0 || !endOfDay)) {
        return std::nullopt;
    }
    return *hour * 60 + *minute;
}

// Lower-case ASCII letters and digits of a hand-written value, accents dropped: the file
// may have been saved as Windows-1252 (as the editor writes it) or as UTF-8 by a text
// editor, and "sáb" means Saturday in both.
std::string Folded(const std::string& bytes) {
    // Bytes that are no UTF-8 do not come back the same from a round trip through it.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (text.toStdString() != bytes) {
        text = win1252::toUnicode(bytes);
    }
    std::string folded;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.unicode() < 0x80) {
            folded += static_cast<char>(c.toLower().unicode());
        }
    }
    return folded;
}

// 1 Monday .. 7 Sunday, from a number or a name's first three letters in any of the three
// languages of the program.
std::optional<int> ParseWeekDay(std::string_view item) {
    if (AllDigits(item)) {
        const std::optional<int> number = Number(item, 1);
        return number && *number >= 1 && *number <= 7 ? number : std::nullopt;
    }
    for (const char c : item) {
        if (c < 'a' || c > 'z') {
            return std::nullopt;
        }
    }
    if (item.size() < 3) {
        return std::nullopt;
    }
    static constexpr std::array<std::array<std::string_view, 7>, 3> Names = {{
        {"seg", "ter", "qua", "qui", "sex", "sab", "dom"},
        {"mon", "tue", "wed", "thu", "fri", "sat", "sun"},
        {"lun", "mar", "mie", "jue", "vie", "sab", "dom"},
    }};
    for (const auto& language : Names) {
        for (std::size_t d = 0; d < language.size(); ++d) {
            if (item.substr(0, 3) == language[d]) {
                return static_cast<int>(d) + 1;
            }
        }
    }
    return std::nullopt;
}

// The days of "6,7", "sab dom", "seg-sex" as bits (bit d - 1 for day d); nullopt when an item
// is not a day or no day is named.
std::optional<std::uint8_t> ParseWeekDays(const std::string& bytes) {
    std::string text = Folded(bytes);
    for (char& c : text) {
        if (c == ',' || c == ';' || c == ' ' || c == '\t') {
            c = ',';
        }
    }
    std::uint8_t days = 0;
    for (const std::string_view item : Split(text, ',')) {
        if (item.empty()) {
            continue; // "6, 7" and "6,,7" alike
        }
        const auto ends = Split(item, '-');
        if (ends.size() > 2) {
            return std::nullopt;
        }
        const std::optional<int> first = ParseWeekDay(ends.front());
        const std::optional<int> last = ParseWeekDay(ends.back());
        if (!first || !last) {
            return std::nullopt;
        }
        // A range runs forward through the week: "sex-seg" is Friday to Monday.
        for (int d = *first;; d = d % 7 + 1) {
            days = static_cast<std::uint8_t>(days | (1u << (d - 1)));
            if (d == *last) {
                break;
            }
        }
    }
    return days != 0 ? std::optional<std::uint8_t>(days) : std::nullopt;
}

std::int64_t DateKey(const Day& day) {
    return day.yearly ? day.date.month() * 100 + day.date.day() : day.date.toJulianDay();
}

} // namespace

ScheduleText ReadScheduleText(const ProfileFile& file) {
    // A key written by hand with its accent ("Até", "Início", in Windows-1252 or UTF-8) is
    // taken where the plain one is missing; the editor writes the plain one.
    const auto read = [&](const char* key, std::initializer_list<const char*> accented = {}) {
        std::string value = file.readString(cfg::AgendaSection, key, "");
        for (const char* spelling : accented) {
            if (value.empty()) {
                value = file.readString(cfg::AgendaSection, spelling, "");
            }
        }
        return value;
    };
    return {read(cfg::De), read(cfg::Ate, {"At\xE9", "At\xC3\xA9"}), read(cfg::Dias),
            read(cfg::Inicio, {"In\xED"
                               "cio",
                               "In\xC3\xAD"
                               "cio"}),
            read(cfg::Fim)};
}

Schedule Schedule::Parse(const ScheduleText& typed) {
    // Blanks around a value are no part of it, also where quotes kept them in the file.
    const auto trimmed = [](const std::string& value) {
        const std::size_t first = value.find_first_not_of(" \t");
        return first == std::string::npos
                   ? std::string()
                   : value.substr(first, value.find_last_not_of(" \t") - first + 1);
    };
    const ScheduleText text{trimmed(typed.De), trimmed(typed.Ate), trimmed(typed.Dias),
                            trimmed(typed.Inicio), trimmed(typed.Fim)};
    Schedule schedule;
    if (text.empty()) {
        return schedule;
    }
    schedule.always_ = false;
    const auto broken = [&schedule](const char* key, const std::string& problem) {
        schedule.problemKey_ = key;
        schedule.problem_ = problem;
        return schedule;
    };
    const auto keyValue = [](const char* key, const std::string& value) {
        return std::string(key) + "=" + value;
    };
    std::optional<Day> from, to;
    if (!text.De.empty() && !(from = ParseDate(text.De))) {
        return broken(cfg::De, keyValue(cfg::De, text.De));
    }
    if (!text.Ate.empty() && !(to = ParseDate(text.Ate))) {
        return broken(cfg::Ate, keyValue(cfg::Ate, text.Ate));
    }
    const std::string both = keyValue(cfg::De, text.De) + " " + keyValue(cfg::Ate, text.Ate);
    if (from && to && from->yearly != to->yearly) {
        return broken(cfg::Ate, both);
    }
    if (from && to && !from->yearly && DateKey(*from) > DateKey(*to)) {
        return broken(cfg::Ate, both);
    }
    schedule.yearly_ = (from && from->yearly) || (to && to->yearly);
    schedule.hasFrom_ = from.has_value();
    schedule.hasTo_ = to.has_value();
    schedule.from_ = from ? DateKey(*from) : 0;
    schedule.to_ = to ? DateKey(*to) : 0;
    if (!text.Dias.empty()) {
        const std::optional<std::uint8_t> days = ParseWeekDays(text.Dias);
        if (!days) {
            return broken(cfg::Dias, keyValue(cfg::Dias, text.Dias));
        }
        schedule.days_ = *days;
    }
    if (!text.Inicio.empty()) {
        const std::optional<int> start = ParseTime(text.Inicio, false);
        if (!start) {
            return broken(cfg::Inicio, keyValue(cfg::Inicio, text.Inicio));
        }
        schedule.start_ = *start;
    }
    if (!text.Fim.empty()) {
        const std::optional<int> end = ParseTime(text.Fim, true);
        if (!end) {
            return broken(cfg::Fim, keyValue(cfg::Fim, text.Fim));
        }
        schedule.end_ = *end;
    }
    // Equal hours are no window, or a whole day: too doubtful to guess.
    if (schedule.start_ == schedule.end_) {
        return broken(cfg::Fim, text.Inicio.empty() ? keyValue(cfg::Fim, text.Fim)
                                                    : keyValue(cfg::Inicio, text.Inicio) + " " +
                                                          keyValue(cfg::Fim, text.Fim));
    }
    return schedule;
}

bool Schedule::Shows(const QDateTime& now) const {
    if (always_) {
        return true;
    }
    if (broken()) {
        return false;
    }
    QDate day = now.date();
    const int minute = now.time().hour() * 60 + now.time().minute();
    if (start_ < end_) {
        if (minute < start_ || minute >= end_) {
            return false;
        }
    } else if (minute < end_) {
        day = day.addDays(-1); // the small hours of the night that began yesterday
    } else if (minute < start_) {
        return false;
    }
    return ShowsOnDay(day);
}

bool Schedule::ShowsOnDay(const QDate& day) const {
    if (!day.isValid() || (days_ & (1u << (day.dayOfWeek() - 1))) == 0) {
        return false;
    }
    const std::int64_t key = yearly_ ? day.month() * 100 + day.day() : day.toJulianDay();
    if (yearly_ && hasFrom_ && hasTo_ && from_ > to_) {
        return key >= from_ || key <= to_; // over the new year
    }
    return (!hasFrom_ || key >= from_) && (!hasTo_ || key <= to_);
}

} // namespace screens
