#pragma once

#include "settings/LanguageCode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The report of plinvard --report over the query log: four sections, each one table.
namespace querylog {

enum class ReportSection { NotFound, MostAsked, Terminals, Times };

inline constexpr std::array<ReportSection, 4> ReportSections{
    ReportSection::NotFound, ReportSection::MostAsked, ReportSection::Terminals,
    ReportSection::Times};

// The name that --csv takes for a section, the same in every language: "not-found",
// "most-asked", "terminals", "times".
const char* SectionName(ReportSection section);
// The section of a name as SectionName gives it (exact, lower case); nullopt otherwise.
std::optional<ReportSection> SectionNamed(std::string_view name);
// Every name, in report order: "not-found, most-asked, terminals, times".
std::string SectionNameList();

// The words of the report in one language, UTF-8: each section's title and column
// headings, and the search systems' names by the Tipo that the log stores (0 to 3).
struct ReportTexts {
    std::array<std::string, 4> titles;
    std::array<std::vector<std::string>, 4> headings;
    std::array<std::string, 4> systems;
};
// The titles and headings of language; systems are the names the caller gives (as the
// configuration window's list shows them).
ReportTexts TextsOf(LanguageCode language, const std::array<std::string, 4>& systems);

// What the rows of the last days before now (milliseconds since the epoch) hold.
struct ReportData {
    struct CodeCount {
        std::string code; // UTF-8 (the terminal's Windows-1252 bytes converted)
        long count = 0;
        std::int64_t last = 0; // time of the last row, milliseconds since the epoch
    };
    struct SystemTimes {
        int system = 0; // the stored Tipo
        long answers = 0;
        std::int64_t p50 = 0;
        std::int64_t p99 = 0;
    };
    std::vector<CodeCount> notFound;                     // most counted first
    std::vector<CodeCount> mostAsked;                    // the 20 most counted
    std::vector<std::pair<std::string, long>> terminals; // by address
    std::vector<SystemTimes> times;                      // by system
};

// Reads the log at path (read-only). nullopt with the reason in error when it cannot be
// opened or read.
std::optional<ReportData> ReadReport(const std::string& path, int days, std::int64_t now,
                                     std::string& error);

// One section as a table: the row of headings, then one row per entry (UTF-8). Times are
// local, "yyyy-MM-dd HH:mm:ss"; a system the texts do not name shows its number.
std::vector<std::vector<std::string>> SectionTable(const ReportData& data, ReportSection section,
                                                   const ReportTexts& texts);

// Every section under its title in aligned columns (counted in characters), one empty
// line between sections. UTF-8.
std::string PlainReport(const ReportData& data, const ReportTexts& texts);

// A table as CSV (RFC 4180): fields separated by ",", records ended by CR LF; a field
// holding ",", ";", a quote, CR or LF is enclosed in quotes with its quotes doubled. A field
// that a spreadsheet would take for a formula (starting with "=", "+", "-", "@", a tab or
// CR) gets a "'" in front, so that a code a terminal sent cannot run as one.
std::string CsvTable(const std::vector<std::vector<std::string>>& table);

} // namespace querylog
