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
    // 0 product table, 1 external program, 3 database, other: web
    std::uint8_t Sistema_Pesquisa = 0;
    std::string Tabela;
    int PortaPesquisa = 5050;
    std::string Permitidos = "127.0.0.1"; // addresses allowed as search program, comma-separated
    std::string URL;
    std::string Arquivo;
    std::string Recurso = "?=";
    int TempoLimite = 8; // seconds the web search may take
    int Consulta = 6;
    int Standby = 4;
    int NumCaractereLinha = 13;
    std::string Moeda = "R$";
    // [Banco_Dados]: the database search (Sistema_Pesquisa 3). Consulta is a SELECT with the
    // placeholder :codigo giving description, price and note; TempoLimite in seconds.
    std::string BancoDriver = "QSQLITE";
    std::string BancoServidor;
    int BancoPorta = 0;
    std::string BancoBase;
    std::string BancoUsuario;
    std::string BancoSenha;
    std::string BancoConsulta =
        "SELECT descricao, preco, observacao FROM produtos WHERE codigo = :codigo";
    int BancoTempoLimite = 5;
    // [Registro]: the query log Consultas.db, kept for RegistroDias days.
    bool RegistroAtivo = true;
    int RegistroDias = 90;
    std::string FoundScreenFile = "Localizado.cfg";
    std::string NotFoundScreenFile = "Nao_Localizado.cfg";
};

// The field texts of the settings window, as LoadSettings fills them and SaveSettings
// reads them. The window only copies its controls into and out of this record.
struct SettingsFields {
    std::string edPorta;
    int cbSistemaPSQ = 0;
    int cbTipoDoArquivo = -1;    // -1: no selection
    std::string TabelaPath;      // the file chooser's full path
    std::string edTabelaProduto; // the name part shown in the window
    std::string edPSQ_Externa;
    std::string edPermitidos;
    std::string edURL;
    std::string edArquivoHtml;
    std::string edRecurso;
    std::string edTempoLimite;
    std::string edTempoConsulta;
    std::string edTempoStandBy;
    std::string edQtdeChar;
    std::string edMoeda;
    // The database search's keys, written when it is selected.
    std::string edBancoDriver;
    std::string edBancoServidor;
    std::string edBancoPorta;
    std::string edBancoBase;
    std::string edBancoUsuario;
    std::string edBancoSenha;
    std::string edBancoConsulta;
    std::string edBancoTempoLimite;

    bool operator==(const SettingsFields&) const = default;
};
