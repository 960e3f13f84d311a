#pragma once

#include "platform/Win1252.h"

#include <QLineEdit>
#include <QString>
#include <string>

// Texts between the windows' widgets and the Windows-1252 bytes the logic keeps.
namespace gui {

// A text of a window's design (Windows-1252), shown before a language is applied.
inline QString design(const char* win1252Text) {
    return win1252::toUnicode(win1252Text);
}

// What an edit box shows, as Windows-1252 bytes.
inline std::string text(const QLineEdit* box) {
    return win1252::fromUnicode(box->text());
}

} // namespace gui
