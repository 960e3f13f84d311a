/*
 * Swaps the translation of Qt's own texts to match a language code; the old translator is removed
 * before the new one is loaded, so a failed load leaves none installed by this function.
 */
#include "gui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "settings/LanguageCode.h"

namespace gui {

bool UseQtTranslations(int languageCode) {
    // Kept between calls because installTranslator does not take ownership: the object must live
    // while it is installed.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    QString file;
    switch (LanguageOf(languageCode)) {
    case LanguageCode::English:
        return true; // Qt's texts are English already
    case LanguageCode::Spanish:
        file = QStringLiteral("qtbase_es");
        break;
    case LanguageCode::Portuguese:
        file = QStringLiteral("qtbase_pt_BR");
        break;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace gui
