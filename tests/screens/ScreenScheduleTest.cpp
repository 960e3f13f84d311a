/*
 * Checks how a schedule text of five values is parsed and then asked whether a screen shows at a
 * given moment. One table holds texts that parse, each with moments and the answers expected; the
 * other holds texts that do not, with the problem text and the key to be named. Both go through
 * Schedule::Parse and then Shows, and the cases share no state. The last test covers the step
 * before that, where ReadScheduleText takes the five values out of the bytes of a profile file.
 */
#include "screens/ScreenSchedule.h"
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using screens::Schedule;
using screens::ScheduleText;

// "2026-12-05 23:00" in local time.
QDateTime At(const char* text) {
    // A text that does not fit the format gives an invalid QDateTime. The expectation then fails
    // with the text in its message, so a typing error in a table is not mistaken for a wrong
    // answer from Shows.
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm");
    EXPECT_TRUE(at.isValid()) << text;
    return at;
}

// One question to a parsed schedule: a local time in the format At reads, and whether the screen
// is shown then.
struct Moment {
    const char* at;
    bool shown;
};

// The five values of text stand in the order De, Ate, Dias, Inicio, Fim, and "" stands for a key
// not given. The name becomes part of the test's name, so it must be unique in its table and made
// of letters and digits.
struct ShowCase {
    const char* name;
    ScheduleText text;
    std::vector<Moment> moments;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShowCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.name;
}

class ScheduleShows : public ::testing::TestWithParam<ShowCase> {};

// 2026-12-04 is a Friday, 12-05 a Saturday, 12-06 a Sunday, 12-07 a Monday.
TEST_P(ScheduleShows, AtEachMoment) {
    // The text is parsed once and the same schedule answers for all the moments, so an answer may
    // not depend on the ones before it.
    const Schedule schedule = Schedule::Parse(GetParam().text);
    // An expectation rather than an assertion: the moments are still checked after a failure, and
    // the message carries the problem the parser named.
    EXPECT_FALSE(schedule.broken()) << schedule.problem();
    for (const Moment& m : GetParam().moments) {
        EXPECT_EQ(schedule.Shows(At(m.at)), m.shown) << m.at;
    }
}

// Ate is a day that still counts, while Fim is the first minute that no longer does: with
// Fim=10:00, 09:59 shows and 10:00 does not. Ranges may wrap. Days 5-1 run from Friday to Monday,
// 20/12 to 06/01 crosses the new year, and 22:00 to 06:00 crosses midnight. Such a night is judged
// by the day it began: with Dias=6, Sunday 02:00 shows because Saturday is listed, and Saturday
// 02:00 does not because Friday is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleShows,
    ::testing::Values(
        ShowCase{"NoKeysAlways", {}, {{"2026-12-05 00:00", true}, {"1999-02-28 13:37", true}}},
        ShowCase{"DatesIncludeBothDays",
                 {"2026-12-01", "2026-12-24", "", "", ""},
                 {{"2026-11-30 23:59", false},
                  {"2026-12-01 00:00", true},
                  {"2026-12-24 23:59", true},
                  {"2026-12-25 00:00", false},
                  {"2027-12-10 12:00", false}}},
        ShowCase{"DayFirstDatesWithYear",
                 {"01/12/2026", "24/12/2026", "", "", ""},
                 {{"2026-11-30 12:00", false}, {"2026-12-01 12:00", true}}},
        ShowCase{"DatesWithoutYearComeBackEveryYear",
                 {"01/12", "24/12", "", "", ""},
                 {{"2026-12-24 12:00", true},
                  {"2031-12-01 00:00", true},
                  {"2031-11-30 23:59", false},
                  {"2031-12-25 00:00", false}}},
        ShowCase{"DatesWithoutYearOverTheNewYear",
                 {"20/12", "06/01", "", "", ""},
                 {{"2026-12-19 12:00", false},
                  {"2026-12-31 12:00", true},
                  {"2027-01-06 23:59", true},
                  {"2027-01-07 00:00", false},
                  {"2027-07-01 12:00", false}}},
        ShowCase{"OnlyAFirstDay",
                 {"2026-12-01", "", "", "", ""},
                 {{"2026-11-30 12:00", false}, {"2040-01-01 12:00", true}}},
        ShowCase{"OnlyALastDay",
                 {"", "2026-12-24", "", "", ""},
                 {{"2000-01-01 12:00", true}, {"2026-12-25 00:00", false}}},
        ShowCase{"WeekendByNumbers",
                 {"", "", "6,7", "", ""},
                 {{"2026-12-04 23:59", false},
                  {"2026-12-05 00:00", true},
                  {"2026-12-06 23:59", true},
                  {"2026-12-07 00:00", false}}},
        ShowCase{
            "WeekendByPortugueseNamesWithAccentsInWindows1252",
            {"", "",
             "S\xE1"
             "b, DOM",
             "", ""},
            {{"2026-12-05 12:00", true}, {"2026-12-06 12:00", true}, {"2026-12-04 12:00", false}}},
        ShowCase{"WeekendByNamesSavedAsUtf8",
                 {"", "",
                  "s\xC3\xA1"
                  "bado domingo",
                  "", ""},
                 {{"2026-12-05 12:00", true}, {"2026-12-07 12:00", false}}},
        ShowCase{"EnglishAndSpanishNames",
                 {"", "", "saturday;mi\xE9", "", ""},
                 {{"2026-12-05 12:00", true},
                  {"2026-12-02 12:00", true}, // a Wednesday
                  {"2026-12-06 12:00", false}}},
        ShowCase{
            "RangeOfWorkingDays",
            {"", "", "seg-sex", "", ""},
            {{"2026-12-07 12:00", true}, {"2026-12-04 12:00", true}, {"2026-12-05 12:00", false}}},
        ShowCase{"RangeOverTheWeekend",
                 {"", "", "5-1", "", ""},
                 {{"2026-12-04 12:00", true},
                  {"2026-12-06 12:00", true},
                  {"2026-12-07 12:00", true},
                  {"2026-12-08 12:00", false}}},
        ShowCase{"BreakfastHoursEndBeforeFim",
                 {"", "", "", "07:00", "10:00"},
                 {{"2026-12-05 06:59", false},
                  {"2026-12-05 07:00", true},
                  {"2026-12-05 09:59", true},
                  {"2026-12-05 10:00", false}}},
        ShowCase{
            "HoursWrittenWithH",
            {"", "", "", "7h", "9h30"},
            {{"2026-12-05 06:59", false}, {"2026-12-05 09:29", true}, {"2026-12-05 09:30", false}}},
        ShowCase{
            "OnlyInicioRunsToMidnight",
            {"", "", "", "18:00", ""},
            {{"2026-12-05 17:59", false}, {"2026-12-05 23:59", true}, {"2026-12-06 00:00", false}}},
        ShowCase{"OnlyFimRunsFromMidnight",
                 {"", "", "", "", "12:00"},
                 {{"2026-12-05 00:00", true}, {"2026-12-05 12:00", false}}},
        ShowCase{"FimAtTheEndOfTheDay",
                 {"", "", "", "20:00", "24:00"},
                 {{"2026-12-05 23:59", true}, {"2026-12-06 00:00", false}}},
        ShowCase{"NightBelongsToTheDayItStarts",
                 {"", "", "6", "22:00", "06:00"},
                 {{"2026-12-05 21:59", false},
                  {"2026-12-05 22:00", true},
                  {"2026-12-06 02:00", true}, // Sunday's small hours: Saturday's night
                  {"2026-12-06 06:00", false},
                  {"2026-12-05 02:00", false}, // Saturday's small hours: Friday's night
                  {"2026-12-06 22:30", false}}},
        ShowCase{"NightAfterTheLastDay",
                 {"", "2026-12-24", "", "22:00", "06:00"},
                 {{"2026-12-25 05:59", true}, {"2026-12-25 22:00", false}}},
        ShowCase{
            "NightToMidnight",
            {"", "", "", "22:00", "00:00"},
            {{"2026-12-05 23:59", true}, {"2026-12-06 00:00", false}, {"2026-12-06 21:59", false}}},
        ShowCase{"EveryKey",
                 {"2026-12-01", "2026-12-31", "6,7", "07:00", "10:00"},
                 {{"2026-12-05 08:00", true},
                  {"2026-12-04 08:00", false},
                  {"2026-12-05 11:00", false},
                  {"2027-01-02 08:00", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The problem is the key and its value as written, such as "Dias=0,6". When two values are at odds
// with each other it holds both pairs, and key names the second of them.
struct BrokenCase {
    const char* name;
    ScheduleText text;
    const char* problem;
    const char* key;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// A fixture of its own keeps these cases apart from the ones that parse, since each TEST_P runs
// for all the parameters given to its fixture.
class ScheduleBroken : public ::testing::TestWithParam<BrokenCase> {};

// A value the server cannot read shows the screen never, whatever the moment, and names
// the key: a screen that announces an offer outside its hours costs the shop more than one
// that stays away until its file is mended.
TEST_P(ScheduleBroken, NeverShowsAndNamesTheKey) {
    const Schedule schedule = Schedule::Parse(GetParam().text);
    EXPECT_TRUE(schedule.broken());
    // A broken schedule must not pass for one without keys, which also has no usable limits but
    // shows at all times.
    EXPECT_FALSE(schedule.always());
    EXPECT_EQ(schedule.problem(), GetParam().problem);
    EXPECT_EQ(schedule.problemKey(), GetParam().key);
    // The moments differ in weekday, hour and season, so a schedule that merely dropped the bad
    // key and kept the rest would be likely to show at one of them.
    for (const char* at : {"2026-12-05 08:00", "2026-12-20 23:00", "2027-06-01 00:00"}) {
        EXPECT_FALSE(schedule.Shows(At(at))) << at;
    }
}

// Several values are wrong only in their place. 24:00 is accepted as Fim but not as Inicio, and
// 00:00 is a valid Fim after Inicio=22:00 but not alone, where the hours start at midnight and
// nothing would lie between. Hours are compared by value, not by text, so 08:00 and 8h are equal
// and refused. When Dias and Inicio are both unreadable, Dias is the one named.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleBroken,
    ::testing::Values(
        BrokenCase{"MonthThirteen", {"2026-13-01", "", "", "", ""}, "De=2026-13-01", "De"},
        BrokenCase{"NoSuchDay", {"", "31/02/2026", "", "", ""}, "Ate=31/02/2026", "Ate"},
        BrokenCase{"TwoDigitYear", {"01/12/26", "", "", "", ""}, "De=01/12/26", "De"},
        BrokenCase{"WordsForADate", {"natal", "", "", "", ""}, "De=natal", "De"},
        BrokenCase{"FirstDayAfterLastDay",
                   {"2026-12-24", "2026-12-01", "", "", ""},
                   "De=2026-12-24 Ate=2026-12-01",
                   "Ate"},
        BrokenCase{"YearOnOneDateOnly",
                   {"01/12/2026", "24/12", "", "", ""},
                   "De=01/12/2026 Ate=24/12",
                   "Ate"},
        BrokenCase{"DayZero", {"", "", "0,6", "", ""}, "Dias=0,6", "Dias"},
        BrokenCase{"DayEight", {"", "", "8", "", ""}, "Dias=8", "Dias"},
        BrokenCase{"UnknownName", {"", "", "fds", "", ""}, "Dias=fds", "Dias"},
        BrokenCase{"OnlySeparators", {"", "", ",", "", ""}, "Dias=,", "Dias"},
        BrokenCase{"HalfARange", {"", "", "1-", "", ""}, "Dias=1-", "Dias"},
        BrokenCase{"HourTwentyFive", {"", "", "", "25:00", ""}, "Inicio=25:00", "Inicio"},
        BrokenCase{"MinuteSixty", {"", "", "", "7:60", ""}, "Inicio=7:60", "Inicio"},
        BrokenCase{"NoMinutesAfterColon", {"", "", "", "7:", ""}, "Inicio=7:", "Inicio"},
        BrokenCase{"InicioAtMidnightOfTheEnd", {"", "", "", "24:00", ""}, "Inicio=24:00", "Inicio"},
        BrokenCase{"FimPastTheDay", {"", "", "", "", "24:01"}, "Fim=24:01", "Fim"},
        BrokenCase{"EqualHours", {"", "", "", "08:00", "8h"}, "Inicio=08:00 Fim=8h", "Fim"},
        BrokenCase{"FimAloneAtMidnight", {"", "", "", "", "00:00"}, "Fim=00:00", "Fim"},
        BrokenCase{"FirstBrokenKeyIsNamed", {"", "", "dia", "nunca", ""}, "Dias=dia", "Dias"}),
    [](const auto& info) { return std::string(info.param.name); });

// The section and key names here differ in case from the ones used elsewhere, and one key has
// spaces around its equals sign, which must not end up in the value.
TEST(ScheduleText, ReadFromTheAgendaSectionWithoutRegardToCase) {
    const ProfileFile file = ProfileFile::fromBytes(
        "[Arquivo Base]\r\nMSG=[00,x];\r\n[agenda]\r\nde = 2026-12-01\r\nATE=2026-12-24\r\n"
        "Dias=6,7\r\nInicio=07:00\r\nFim=10:00\r\n");
    EXPECT_EQ(screens::ReadScheduleText(file),
              (ScheduleText{"2026-12-01", "2026-12-24", "6,7", "07:00", "10:00"}));
    // A file without the section gives five empty values, which the first table expects to parse
    // as a schedule that shows at all times.
    EXPECT_TRUE(screens::ReadScheduleText(ProfileFile::fromBytes("[Arquivo Base]\r\n")).empty());
    // Keys written by hand with their accents, in Windows-1252 and in UTF-8.
    EXPECT_EQ(
        screens::ReadScheduleText(ProfileFile::fromBytes("[Agenda]\r\nAt\xE9=24/12\r\nIn\xC3\xAD"
                                                         "cio=7h\r\n")),
        (ScheduleText{"", "24/12", "", "7h", ""}));
    // The plain Ate is taken although the accented key has a value too, while Inicio has just its
    // accented form and is read from that. The literal is split after \xED because a hex escape
    // takes in all the hex digits that follow, and the c of "cio" is one.
    EXPECT_EQ(screens::ReadScheduleText(
                  ProfileFile::fromBytes("[Agenda]\r\nAte=24/12\r\nAt\xE9=01/01\r\nIn\xED"
                                         "cio=8h\r\n")),
              (ScheduleText{"", "24/12", "", "8h", ""}))
        << "the plain key wins";
}

} // namespace
