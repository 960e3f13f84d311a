#pragma once

#include "gui/configuration/ConfigurationPage.h"

class MessageTab;

// The screen editor (MessageTab) as a page of the configuration window. Its screens live in
// their own files, so it loads nothing from the settings; the window's Save closes its
// unsaved edit by disabling its save button sbSalvar (the edit is then saved only by that
// button), and it has changed while that button is enabled.
class ScreenEditorPage : public ConfigurationPage {
public:
    explicit ScreenEditorPage(MessageTab& editor) : editor_(editor) {}

    void LoadSettings(const SettingsFields&) override {}
    void SaveSettings(SettingsFields& settings) override;
    bool Changed() const override;

private:
    MessageTab& editor_;
};
