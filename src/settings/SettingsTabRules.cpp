/*
 * Decides what the settings tab shows, fills in and restarts, working on the fields passed in and
 * keeping no state between calls.
 */
#include "settings/SettingsTabRules.h"

#include "settings/SettingsFile.h"

namespace settings {

int SubPageOf(int choice) {
    return choice >= 0 && choice <= 3 ? choice : 2;
}

void ChooseTable(SettingsFields& fields, const std::string& fullPath) {
    // Both separators count and the later one wins: "C:\dados/prod.txt" gives "prod.txt". A path
    // without a separator is taken whole as the name.
    const std::size_t slash = fullPath.find_last_of("/\\");
    fields.edTabelaProduto = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    fields.TabelaPath = fullPath;
    fields.edURL.clear();
    fields.edPSQ_Externa.clear();
    if (fields.cbTipoDoArquivo < 0) {
        fields.cbTipoDoArquivo = 0;
    }
}

std::string FillSearchDefaults(int subPage, SettingsFields& fields) {
    std::string focus;
    // Typed text survives because only an empty field is written. A later fill overwrites focus,
    // so the order of the calls below decides which box gets it.
    auto fill = [&focus](std::string& field, const std::string& value, const char* name) {
        if (field.empty()) {
            field = value;
            focus = name;
        }
    };
    if (subPage == 1) {
        fill(fields.edPSQ_Externa, ShownDefault(keys::PortaPesquisa), "edPSQ_Externa");
    } else if (subPage == 2) {
        // In this order, so that the URL box keeps the focus when all three were empty.
        fill(fields.edRecurso, ShownDefault(keys::Recurso), "edRecurso");
        fill(fields.edArquivoHtml, ShownDefault(keys::Arquivo), "edArquivoHtml");
        fill(fields.edURL, DefaultWebHost, "edURL");
    }
    return focus;
}

bool PortChangeNeedsRestart(bool serverWasRunning, const std::string& savedPort,
                            const std::string& port) {
    // The ports are compared as text, so "01001" against "1001" counts as a change.
    return serverWasRunning && port != savedPort;
}

} // namespace settings
