#pragma once

// Qt's own texts (the standard buttons of message boxes, the file and font dialogs) in the
// language in force: Portuguese (Brazil) for 9 and any unknown code, Spanish for 11, Qt's
// built-in English for 10. Call again at a language switch; the previous ones go.
namespace gui {

// False when Qt's translation for the language is not installed (its texts stay English).
bool UseQtTranslations(int languageCode);

} // namespace gui
