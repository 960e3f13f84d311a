#pragma once

// The keys of Configuracao.ini, declared once: the reader, the writer, the windows that
// write a single key and the tests all name a key by these constants.
namespace settings {

inline constexpr const char* FileName = "Configuracao.ini";

struct Key {
    const char* section;
    const char* name;
};

// In the order SaveSettings writes them.
inline constexpr Key Linguagem{"Programa", "Linguagem"};
inline constexpr Key Porta{"Programa", "Porta"};
inline constexpr Key Tipo{"Sistema_Pesquisa", "Tipo"};
inline constexpr Key Formato{"Sistema_Pesquisa", "Formato"};
inline constexpr Key Tabela{"Sistema_Pesquisa", "Tabela"};
inline constexpr Key PortaPesquisa{"Sistema_Pesquisa", "Porta"};
inline constexpr Key URL{"Sistema_Pesquisa", "URL"};
inline constexpr Key Arquivo{"Sistema_Pesquisa", "Arquivo"};
inline constexpr Key Recurso{"Sistema_Pesquisa", "Recurso"};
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

} // namespace settings
