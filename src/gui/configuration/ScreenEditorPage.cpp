#include "gui/configuration/ScreenEditorPage.h"

#include "gui/configuration/MessageTab.h"

#include <QToolButton>

void ScreenEditorPage::SaveSettings(SettingsFields&) {
    // The editor offers no command that only disables its save button; the button is the
    // editor's own component "sbSalvar", found as the language files find it.
    if (auto* save = editor_.findChild<QToolButton*>(QStringLiteral("sbSalvar"))) {
        save->setEnabled(false);
    }
}

bool ScreenEditorPage::Changed() const {
    return editor_.HasUnsavedChanges();
}
