#pragma once

#include "settings/Settings.h"

#include <string>

// The rules of the settings tab of the configuration window, apart from its widgets.
namespace settings {

// The search-system sub-page for a choice of cbSistemaPSQ: 0 "Texto", 1 "Rede", 3 "Banco de
// dados", 2 ("HTML") for any other value, also for no choice (-1): the dispatcher sends every
// other value to the web search.
int SubPageOf(int choice);

// The user chose fullPath as the product table: the box shows its name, the held path and
// the tool tip the full path; the web and external search ports are emptied, and a format
// is chosen if none was.
void ChooseTable(SettingsFields& fields, const std::string& fullPath);

// First step of a save on sub-page 1 or 2: empty fields of that system get the window's
// defaults. Returns the object name of the last field filled, which takes the focus to show
// the user what was filled; empty when nothing was. Sub-page 0 fills nothing here (an empty
// table runs the file chooser instead).
std::string FillSearchDefaults(int subPage, SettingsFields& fields);

// Whether a save must stop the terminal server before the refresh and start it again after
// it: only when it was running and the port text changed since the window was activated.
bool PortChangeNeedsRestart(bool serverWasRunning, const std::string& savedPort,
                            const std::string& port);

} // namespace settings
