#pragma once

#include "settings/Settings.h"

// A page of the configuration window as the window's activation and Save see it. The
// settings are the window's view of Configuracao.ini (SettingsFields): a page shows its part
// of them, puts what it shows back into them, and says whether it shows anything that was
// not saved. A page that keeps nothing in the file (the network setup) loads and saves
// nothing; the screen editor keeps its own files and takes part in the Save only by
// closing its unsaved edit.
class ConfigurationPage {
public:
    virtual ~ConfigurationPage() = default;

    // Shows the stored settings (an activation after a language switch, and after a save
    // whose writer filled defaults).
    virtual void LoadSettings(const SettingsFields& stored) = 0;
    // The page's part of the window's Save, run in page order before the file is written.
    virtual void SaveSettings(SettingsFields& settings) = 0;
    // Whether the page shows something that the last load or save did not.
    virtual bool Changed() const = 0;
};
