#pragma once

#include "gui/ComponentKinds.h"
#include "gui/TfmPrincipal.h"
#include "language/LanguageFiles.h"
#include "support/FreePort.h"
#include "support/TempFolder.h"
#include "terminal/TerminalService.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A main window over a service in its own program folder, with the language files written
// and loaded as start-up leaves them. The folder's Configuracao.ini is the test's to write
// before create(); desktop programs are recorded instead of started.
class PrincipalWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(language::CreateLanguageFolder(folder.path())); }

    // Porta: a free port for the servers; Tipo=2 (web search) switches them on at start.
    void writeIni(const std::string& programa = "", const std::string& pesquisa = "Tipo=2") {
        folder.write("Configuracao.ini", "[Programa]\r\nPorta=" + FreePortText() + "\r\n" +
                                             programa + "\r\n[Sistema_Pesquisa]\r\n" + pesquisa +
                                             "\r\n");
    }

    void create() {
        service = std::make_unique<TerminalService>(folder.path());
        service->UseLanguage(service->settings().Linguagem);
        window = std::make_unique<TfmPrincipal>(*service);
        window->OpenFolder = [this](const std::string& path) {
            opened.push_back("folder " + path);
            return true;
        };
        window->OpenTextFile = [this](const std::string& path) {
            opened.push_back("text " + path);
            return true;
        };
    }

    quint16 port() const { return service->server().listeningPort(); }

    QStringList log() const {
        const QString text = window->mmConexoes->toPlainText();
        return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
    }
    QStringList panels() const {
        QStringList texts;
        for (int i = 0; i < 4; ++i) {
            texts << window->StatusPanel(i)->text();
        }
        return texts;
    }
    QStringList menuItems() const {
        QStringList texts;
        for (const QAction* item : window->pmPrincipal->actions()) {
            texts << gui::MenuItemCaption(*item);
        }
        return texts;
    }

    TempFolder folder;
    std::unique_ptr<TerminalService> service;
    std::unique_ptr<TfmPrincipal> window;
    std::vector<std::string> opened;
};
