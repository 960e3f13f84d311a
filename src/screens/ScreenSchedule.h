#pragma once

#include <QDate>
#include <QDateTime>
#include <cstdint>
#include <string>

class ProfileFile;

// When a standby screen is shown: the keys of section [Agenda] of its .cfg file. Every key
// is optional and an empty value counts as absent; a screen without any is shown always.
//
//   De, Ate   first and last day, both included: "2026-12-01" or "01/12/2026" (day first);
//             without the year ("01/12") the days come back every year, and De after Ate
//             ("20/12" to "06/01") runs over the new year. Both with a year or both without.
//   Dias      days of the week, separated by commas or blanks: 1 Monday .. 7 Sunday, or
//             names in Portuguese, English or Spanish ("sab", "sáb", "sábado", "sat", "dom"),
//             and ranges of either ("1-5", "seg-sex", "sex-seg" runs over the weekend).
//   Inicio    first minute, "07:00", "7:00", "7h" or "7h30"; Fim the minute the screen goes
//             (not included), "24:00" for the end of the day. Inicio alone runs to the end of
//             the day, Fim alone from midnight. Fim before Inicio ("22:00" to "06:00") is a
//             night: it belongs to the day it starts, so Dias, De and Ate are those of the
//             evening ("Dias=6" shows Saturday 22:00 to Sunday 06:00).
//
// A value that is not one of these, De after Ate, a year on one date only, or Inicio equal
// to Fim makes the schedule broken: the screen is never shown, and problem() names the key.
namespace screens {

// The keys as the file gives them (Windows-1252, blanks around them dropped).
struct ScheduleText {
    std::string De;
    std::string Ate;
    std::string Dias;
    std::string Inicio;
    std::string Fim;
    bool empty() const {
        return De.empty() && Ate.empty() && Dias.empty() && Inicio.empty() && Fim.empty();
    }
    bool operator==(const ScheduleText&) const = default;
};

// Section [Agenda] of file; a file without it gives all keys empty.
ScheduleText ReadScheduleText(const ProfileFile& file);

class Schedule {
public:
    // No keys: shown always.
    Schedule() = default;
    static Schedule Parse(const ScheduleText& text);

    // Whether the screen is shown at the local date and time now (to the minute).
    bool Shows(const QDateTime& now) const;
    // No key given: shown at every moment, as a screen file of before schedules.
    bool always() const { return always_; }
    bool broken() const { return !problem_.empty(); }
    // The first key that is not understood, as "Key=value" (Windows-1252); empty when the
    // schedule is understood.
    const std::string& problem() const { return problem_; }
    // The name of that key ("Dias"), empty when understood: the editor marks its box.
    const std::string& problemKey() const { return problemKey_; }

private:
    bool ShowsOnDay(const QDate& day) const;

    bool always_ = true;
    std::string problem_;
    std::string problemKey_;
    // Dates: with years as Julian day numbers, without as month * 100 + day.
    bool yearly_ = false;
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    bool hasFrom_ = false;
    bool hasTo_ = false;
    std::uint8_t days_ = 0x7F; // bit d - 1 for day d of the week, 1 Monday .. 7 Sunday
    int start_ = 0;            // minutes after midnight, included
    int end_ = 24 * 60;        // minutes after midnight, not included
};

} // namespace screens
