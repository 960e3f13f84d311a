#pragma once

#include <string>

class QWidget;

namespace gui {

// Applies the language file of code (10 English, 11 Spanish, any other Portuguese) in
// folder's "Language" to window, whose object name is its form name P (fmPrincipal,
// fmConfiguracao): the title from key P of [P.Caption], then every named component that
// the window owns, in creation order, by its kind (ComponentKinds.h): captions from
// [P.Caption], tool tips from [P.Hint], combo box items and status bar panels from lists in
// [P.Text], pop-up menu items from lists in [P.Caption]. A missing file, section or key
// leaves the text as it is; a list key that is missing or reads "ERRO" leaves the list.
// Item counts never change. Nothing is kept and nothing is written.
void ApplyLanguage(QWidget& window, const std::string& folder, int code);

} // namespace gui
