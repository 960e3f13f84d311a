#pragma once

// The keys of Configuracao.ini, declared once for the reader, the writer and the tests,
// in the order the writer puts them into the file.
namespace settings {

inline constexpr const char* FileName = "Configuracao.ini";

struct Key {
    const char* section;
    const char* name;
};

namespace keys {
inline constexpr Key Linguagem{"Programa", "Linguagem"};
inline constexpr Key Porta{"Programa", "Porta"};
inline constexpr Key Tipo{"Sistema_Pesquisa", "Tipo"};
inline constexpr Key Formato{"Sistema_Pesquisa", "Formato"};
inline constexpr Key Tabela{"Sistema_Pesquisa", "Tabela"};
inline constexpr Key PortaPesquisa{"Sistema_Pesquisa", "Porta"};
// The addresses allowed to connect as the external search program, comma-separated.
inline constexpr Key Permitidos{"Sistema_Pesquisa", "Permitidos"};
inline constexpr Key URL{"Sistema_Pesquisa", "URL"};
inline constexpr Key Arquivo{"Sistema_Pesquisa", "Arquivo"};
inline constexpr Key Recurso{"Sistema_Pesquisa", "Recurso"};
// The web search's time limit in seconds.
inline constexpr Key TempoLimite{"Sistema_Pesquisa", "TempoLimite"};
inline constexpr Key Consulta{"Mensagem", "Consulta"};
inline constexpr Key Standby{"Mensagem", "Standby"};
inline constexpr Key NumCaractereLinha{"Mensagem", "NumCaractereLinha"};
inline constexpr Key Moeda{"Mensagem", "Moeda"};
inline constexpr Key BancoDriver{"Banco_Dados", "Driver"};
inline constexpr Key BancoServidor{"Banco_Dados", "Servidor"};
inline constexpr Key BancoPorta{"Banco_Dados", "Porta"};
inline constexpr Key BancoBase{"Banco_Dados", "Base"};
inline constexpr Key BancoUsuario{"Banco_Dados", "Usuario"};
inline constexpr Key BancoSenha{"Banco_Dados", "Senha"};
inline constexpr Key BancoConsulta{"Banco_Dados", "Consulta"};
inline constexpr Key BancoTempoLimite{"Banco_Dados", "TempoLimite"};
inline constexpr Key RegistroAtivo{"Registro", "Ativo"};
inline constexpr Key RegistroDias{"Registro", "Dias"};
} // namespace keys

// Defaults of the keys that have one default both in memory and in the window.
inline constexpr const char* DefaultPermitidos = "127.0.0.1";
inline constexpr int DefaultTempoLimite = 8;

} // namespace settings
