#pragma once

#include <cstdint>
#include <string>

// The in-memory values of Configuracao.ini, named after their keys, plus what the loader
// derives from them. Texts are Windows-1252 bytes.
struct Settings {
    int Porta = 1001;
    int Linguagem = 9;
    // Derived: whether Configuracao.ini names one of the languages (the first start asks
    // for one otherwise).
    bool LanguageChosen = false;
    std::uint8_t Sistema_Pesquisa = 0; // 0 product table, 1 external program, other: web
    std::string Tabela;
    int PortaPesquisa = 5050;
    std::string URL;
    std::string Arquivo;
    std::string Recurso = "?=";
    // Seconds a web search may take before it fails; 0, negative or not a number: 8.
    int TempoLimite = 8;
    int Consulta = 6;
    int Standby = 4;
    int NumCaractereLinha = 13;
    std::string Moeda = "R$";
    std::string FoundScreenFile = "Localizado.cfg";
    std::string NotFoundScreenFile = "Nao_Localizado.cfg";
};

// The field texts of the settings window, as LoadSettings fills them and SaveSettings
// reads them. The window only copies its controls into and out of this record.
struct SettingsFields {
    std::string edPorta;
    int cbSistemaPSQ = 0;
    int cbTipoDoArquivo = -1; // -1: no selection
    std::string TabelaPath;    // the file chooser's full path
    std::string edTabelaProduto; // the name part shown in the window
    std::string edPSQ_Externa;
    std::string edURL;
    std::string edArquivoHtml;
    std::string edRecurso;
    std::string edTempoConsulta;
    std::string edTempoStandBy;
    std::string edQtdeChar;
    std::string edMoeda;
};
