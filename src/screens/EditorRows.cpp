/*
 * Converts between box texts, numbers and the MSG fields string for the editor's rows, without
 * keeping state.
 */
#include "screens/EditorRows.h"

#include "platform/ProfileFile.h"
#include "screens/ScreenFields.h"

#include <algorithm>
#include <cstdio>

namespace screens::editor {

std::optional<int> BoxNumber(std::string_view text) {
    return parseProfileInteger(text);
}

int UpDownPosition(std::string_view text, const UpDownLimits& limits) {
    // With XLimits, "200" gives 130 and an empty text gives 1.
    return std::clamp(BoxNumber(text).value_or(limits.min), limits.min, limits.max);
}

int StepUpDown(std::string_view text, const UpDownLimits& limits, int direction) {
    // The text is limited before the step and the result again after it: with SizeLimits, "99"
    // stepped up gives 100, and "abc" counts as 6 and gives 8.
    return std::clamp(UpDownPosition(text, limits) + direction * limits.step, limits.min,
                      limits.max);
}

int StyleItemOf(bool bold, bool italic, bool underline, bool strikeOut) {
    if (underline || strikeOut) {
        return 0;
    }
    return (bold ? 1 : 0) + (italic ? 2 : 0);
}

void ResetRows(EditorRows& rows, bool fill) {
    for (EditorRow& row : rows) {
        row = fill ? EditorRow{"", "1", "1", "10", "Arial", 0} : EditorRow{};
    }
}

void FieldsToRows(std::string_view fields, EditorRows& rows) {
    ForEachField(fields, [&](int number, std::string_view text) {
        // The check guards the array index. A number that occurs twice leaves the text of the
        // later call.
        if (number >= 0 && number < RowCount) {
            rows[static_cast<std::size_t>(number)].Text = std::string(text);
        }
    });
}

std::string RowsToFields(const EditorRows& rows) {
    std::string fields;
    for (int n = 0; n < RowCount; ++n) {
        const std::string& text = rows[static_cast<std::size_t>(n)].Text;
        if (!text.empty()) {
            char number[8];
            // Texts "A" in row 0 and "B" in row 3 give "[00,A];[03,B];".
            std::snprintf(number, sizeof number, "[%2.2d,", n);
            fields += number + text + "];";
        }
    }
    return fields;
}

} // namespace screens::editor
