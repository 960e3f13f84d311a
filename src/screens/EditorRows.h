#pragma once

#include "screens/ScreenSchedule.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The screen editor's rows: row n edits text slot n of a screen (section "Texto<n>" of a
// .cfg file and field n of its MSG). The values are the texts of the row's boxes as the user
// typed them (Windows-1252 bytes); nothing converts them until they are drawn or saved.
namespace screens::editor {

inline constexpr int RowCount = 10;

struct EditorRow {
    std::string Text;
    std::string X;
    std::string Y;
    std::string Size;
    std::string Fonte;
    int Style = -1; // index of the chosen style item, -1 when none is chosen
    bool operator==(const EditorRow&) const = default;
};

using EditorRows = std::array<EditorRow, RowCount>;

// What a screen in the editor holds besides its rows.
struct EditorScreen {
    EditorRows Rows;
    bool Invertido = false;
    std::string Arquivo; // full local path of the chosen background, empty for none
    // The [Agenda] keys as the boxes hold them; all empty for a screen shown always.
    ScheduleText Agenda;
    // Why the file could not be read ("<path>: <reason>"); empty when it was read or is
    // missing.
    std::string Problem;
};

// Limits of a box with up-down arrows: they step between min and max and do not wrap.
struct UpDownLimits {
    int min;
    int max;
    int step;
};
inline constexpr UpDownLimits XLimits{1, 130, 1};
inline constexpr UpDownLimits YLimits{1, 60, 1};
inline constexpr UpDownLimits SizeLimits{6, 100, 2};

// The arrows' position for the text of their box: its number kept within the limits, the
// minimum when the text is not a whole number.
int UpDownPosition(std::string_view text, const UpDownLimits& limits);
// The position after one press of the up (+1) or down (-1) arrow.
int StepUpDown(std::string_view text, const UpDownLimits& limits, int direction);

// Every row's text empty; with fill: X "1", Y "1", size "10", font "Arial", style 0; without
// fill: X, Y, size and font empty and no style chosen.
void ResetRows(EditorRows& rows, bool fill);

// Puts the text of each field of fields (parsed as the renderer parses them) into the text
// of the row with the field's number. Numbers outside 0..9 name no row; rows that no field
// names keep their text.
void FieldsToRows(std::string_view fields, EditorRows& rows);

// The screen-fields string of the rows: "[%2.2d,%s];" for each row with text, in row order.
std::string RowsToFields(const EditorRows& rows);

// The style item that a font dialog's choice gives: 1 exactly bold, 2 exactly italic, 3
// exactly bold and italic, 0 for anything else (underline or strike-out, alone or with
// others, give 0).
int StyleItemOf(bool bold, bool italic, bool underline, bool strikeOut);

// A box's text as a whole number (the profile files' integer rules), nullopt otherwise.
std::optional<int> BoxNumber(std::string_view text);

} // namespace screens::editor
