#pragma once

#include "language/LanguageFiles.h"
#include "support/FreePort.h"
#include "support/TempFolder.h"
#include "terminal/TerminalService.h"

#include <functional>
#include <memory>
#include <string>

// A terminal service on a temporary program folder, listening on a free port.
// extraIni is appended to a Configuracao.ini that sets [Programa] Porta to a free port.
struct TestService {
    // prepare may put files into the folder before the service starts; clock, when given,
    // is the standby timer's.
    explicit TestService(const std::string& extraIni = "[Sistema_Pesquisa]\r\nTipo=2\r\n",
                         const std::function<void(TempFolder&)>& prepare = {},
                         StandbyTimer::Clock clock = {}) {
        folder.write("Configuracao.ini",
                     "[Programa]\r\nPorta=" + FreePortText() + "\r\n" + extraIni);
        if (prepare) {
            prepare(folder);
        }
        service = std::make_unique<TerminalService>(folder.path(), std::move(clock));
        service->UseLanguage(language::Portuguese);
        started = service->Start();
    }
    quint16 port() const { return service->server().listeningPort(); }

    TempFolder folder;
    std::unique_ptr<TerminalService> service;
    bool started = false;
};
