#pragma once

#include "settings/SearchSystem.h"
#include "settings/SettingsKeys.h"

#include <cstdint>
#include <optional>
#include <string>

// The in-memory values of Configuracao.ini, named after their keys, plus what the loader
// derives from them. Texts are Windows-1252 bytes. Each field starts at its key's default.
struct Settings {
    int Porta = settings::keys::Porta.fallback;
    int Linguagem = settings::keys::Linguagem.fallback;
    // Derived: whether Configuracao.ini names one of the languages (the first start asks
    // for one otherwise).
    bool LanguageChosen = false;
    // Tipo as stored (modulo 256); system() is the search system it chooses.
    std::uint8_t Sistema_Pesquisa = settings::keys::Tipo.fallback;
    std::string Tabela = settings::keys::Tabela.fallback;
    int PortaPesquisa = settings::keys::PortaPesquisa.fallback;
    // Addresses allowed as search program, comma-separated.
    std::string Permitidos = settings::keys::Permitidos.fallback;
    std::string URL = settings::keys::URL.fallback;
    std::string Arquivo = settings::keys::Arquivo.fallback;
    std::string Recurso = std::string("?") + settings::keys::Recurso.fallback + "=";
    int TempoLimite = settings::keys::TempoLimite.fallback; // seconds the web search may take
    int Consulta = settings::keys::Consulta.fallback;
    int Standby = settings::keys::Standby.fallback;
    int NumCaractereLinha = settings::keys::NumCaractereLinha.fallback;
    std::string Moeda = settings::keys::Moeda.fallback;
    // [Banco_Dados]: the database search (Sistema_Pesquisa 3). Consulta is a SELECT with the
    // placeholder :codigo giving description, price and note; TempoLimite in seconds.
    std::string BancoDriver = settings::keys::BancoDriver.fallback;
    std::string BancoServidor = settings::keys::BancoServidor.fallback;
    int BancoPorta = settings::keys::BancoPorta.fallback;
    std::string BancoBase = settings::keys::BancoBase.fallback;
    std::string BancoUsuario = settings::keys::BancoUsuario.fallback;
    std::string BancoSenha = settings::keys::BancoSenha.fallback;
    std::string BancoConsulta = settings::keys::BancoConsulta.fallback;
    int BancoTempoLimite = settings::keys::BancoTempoLimite.fallback;
    // [Registro]: the query log Consultas.db, kept for RegistroDias days.
    bool RegistroAtivo = settings::keys::RegistroAtivo.fallback != 0;
    int RegistroDias = settings::keys::RegistroDias.fallback;
    // [Registro] Driver and its server: where the chain's query log is sent (QPSQL), or
    // nowhere (QSQLITE); Loja names this shop's rows there.
    std::string RegistroDriver = settings::keys::RegistroDriver.fallback;
    std::string RegistroServidor = settings::keys::RegistroServidor.fallback;
    int RegistroPorta = settings::keys::RegistroPorta.fallback;
    std::string RegistroBase = settings::keys::RegistroBase.fallback;
    std::string RegistroUsuario = settings::keys::RegistroUsuario.fallback;
    std::string RegistroSenha = settings::keys::RegistroSenha.fallback;
    std::string RegistroLoja = settings::keys::RegistroLoja.fallback;
    // [Balanca]: the labels of weighed goods, decoded before any search system is asked.
    bool BalancaAtivo = settings::keys::BalancaAtivo.fallback != 0;
    std::string BalancaPrefixos = settings::keys::BalancaPrefixos.fallback;
    std::string BalancaLayout = settings::keys::BalancaLayout.fallback;
    // [Console]: the read-only web console and its metrics.
    int ConsolePorta = settings::keys::ConsolePorta.fallback;
    bool ConsoleAtivo = settings::keys::ConsoleAtivo.fallback != 0;
    std::string ConsolePermitidos = settings::keys::ConsolePermitidos.fallback;
    std::string ConsoleToken = settings::keys::ConsoleToken.fallback;
    std::string FoundScreenFile = "Localizado.cfg";
    std::string NotFoundScreenFile = "Nao_Localizado.cfg";

    // The search system that answers the codes.
    settings::SearchSystem system() const { return settings::DispatchedSystem(Sistema_Pesquisa); }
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
    // The keys of [Registro], [Console] and [Balanca], shown whatever the search system.
    // nullopt leaves a key as the file has it; a value is written only where it differs
    // from the file's (for a missing key, from the default the window shows), so that a
    // save with no edit keeps these sections' bytes. A secret (edRegistroSenha,
    // edConsoleToken) is written only when one was typed: the window never shows it. An
    // on/off key holds its text as the file writes it, or "1"/"0" once switched.
    std::optional<std::string> ckRegistroAtivo;
    std::optional<std::string> edRegistroDias;
    std::optional<std::string> cbRegistroDriver;
    std::optional<std::string> edRegistroServidor;
    std::optional<std::string> edRegistroPorta;
    std::optional<std::string> edRegistroBase;
    std::optional<std::string> edRegistroUsuario;
    std::optional<std::string> edRegistroSenha;
    std::optional<std::string> edRegistroLoja;
    std::optional<std::string> ckConsoleAtivo;
    std::optional<std::string> edConsolePorta;
    std::optional<std::string> edConsolePermitidos;
    std::optional<std::string> edConsoleToken;
    std::optional<std::string> ckBalancaAtivo;
    std::optional<std::string> edBalancaPrefixos;
    std::optional<std::string> edBalancaLayout;

    bool operator==(const SettingsFields&) const = default;
};
