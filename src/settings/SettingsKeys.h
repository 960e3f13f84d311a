#pragma once

#include <string>

// The keys of Configuracao.ini, each with its default beside its name, declared once for
// the reader, the writer, the settings window's rules and the tests, in the order the
// writer puts them into the file.
namespace settings {

inline constexpr const char* FileName = "Configuracao.ini";

struct Key {
    const char* section;
    const char* name;
};
// An integer key: fallback is what a reader takes when the key is missing or not a whole
// number; shown, when not null, the text the settings window offers instead of it.
struct IntKey : Key {
    int fallback;
    const char* shown = nullptr;
};
// A text key: fallback in memory; shown, when not null, the text the settings window
// offers instead of it.
struct TextKey : Key {
    const char* fallback;
    const char* shown = nullptr;
};

namespace keys {
inline constexpr IntKey Linguagem{{"Programa", "Linguagem"}, 9};
inline constexpr IntKey Porta{{"Programa", "Porta"}, 1001};
inline constexpr IntKey Tipo{{"Sistema_Pesquisa", "Tipo"}, 0};
inline constexpr IntKey Formato{{"Sistema_Pesquisa", "Formato"}, 0};
inline constexpr TextKey Tabela{{"Sistema_Pesquisa", "Tabela"}, ""};
inline constexpr IntKey PortaPesquisa{{"Sistema_Pesquisa", "Porta"}, 5050};
// The addresses allowed to connect as the external search program, comma-separated.
inline constexpr TextKey Permitidos{{"Sistema_Pesquisa", "Permitidos"}, "127.0.0.1"};
inline constexpr TextKey URL{
    {"Sistema_Pesquisa", "URL"}, "", "http://www.example.com/consultarphp.php/"};
inline constexpr TextKey Arquivo{{"Sistema_Pesquisa", "Arquivo"}, "", "consultarphp.php"};
inline constexpr TextKey Recurso{{"Sistema_Pesquisa", "Recurso"}, "", "CODIGO"};
// The web search's time limit in seconds.
inline constexpr IntKey TempoLimite{{"Sistema_Pesquisa", "TempoLimite"}, 8};
inline constexpr IntKey Consulta{{"Mensagem", "Consulta"}, 6};
inline constexpr IntKey Standby{{"Mensagem", "Standby"}, 4};
inline constexpr IntKey NumCaractereLinha{{"Mensagem", "NumCaractereLinha"}, 13};
inline constexpr TextKey Moeda{{"Mensagem", "Moeda"}, "R$", "$"};
inline constexpr TextKey BancoDriver{{"Banco_Dados", "Driver"}, "QSQLITE"};
inline constexpr TextKey BancoServidor{{"Banco_Dados", "Servidor"}, ""};
// 0: the driver's own port; the window then shows the box empty.
inline constexpr IntKey BancoPorta{{"Banco_Dados", "Porta"}, 0, ""};
inline constexpr TextKey BancoBase{{"Banco_Dados", "Base"}, ""};
inline constexpr TextKey BancoUsuario{{"Banco_Dados", "Usuario"}, ""};
inline constexpr TextKey BancoSenha{{"Banco_Dados", "Senha"}, ""};
inline constexpr TextKey BancoConsulta{
    {"Banco_Dados", "Consulta"},
    "SELECT descricao, preco, observacao FROM produtos WHERE codigo = :codigo"};
inline constexpr IntKey BancoTempoLimite{{"Banco_Dados", "TempoLimite"}, 5};
inline constexpr IntKey RegistroAtivo{{"Registro", "Ativo"}, 1};
inline constexpr IntKey RegistroDias{{"Registro", "Dias"}, 90};
// The chain's query log: QSQLITE keeps the rows in Consultas.db only; QPSQL also sends them
// to one PostgreSQL table shared by every shop, each row with this shop's Loja name (empty:
// the machine's host name). Consultas.db stays the queue of the rows not sent yet.
inline constexpr TextKey RegistroDriver{{"Registro", "Driver"}, "QSQLITE"};
inline constexpr TextKey RegistroServidor{{"Registro", "Servidor"}, ""};
inline constexpr IntKey RegistroPorta{{"Registro", "Porta"}, 0, ""};
inline constexpr TextKey RegistroBase{{"Registro", "Base"}, ""};
inline constexpr TextKey RegistroUsuario{{"Registro", "Usuario"}, ""};
inline constexpr TextKey RegistroSenha{{"Registro", "Senha"}, ""};
inline constexpr TextKey RegistroLoja{{"Registro", "Loja"}, ""};
// Weighed goods' labels: read as such only with Ativo=1; the leading digits that mark them
// (comma-separated) and the meaning of each of their 13 digits.
inline constexpr IntKey BalancaAtivo{{"Balanca", "Ativo"}, 0};
inline constexpr TextKey BalancaPrefixos{{"Balanca", "Prefixos"}, "2"};
inline constexpr TextKey BalancaLayout{{"Balanca", "Layout"}, "2CCCCCXPPPPPD"};
// The web console: its port, on (1) or off (0), the addresses served without the token
// (comma-separated), and the token any other address must give (empty: none is served).
inline constexpr IntKey ConsolePorta{{"Console", "Porta"}, 8081};
inline constexpr IntKey ConsoleAtivo{{"Console", "Ativo"}, 1};
inline constexpr TextKey ConsolePermitidos{{"Console", "Permitidos"}, "127.0.0.1"};
inline constexpr TextKey ConsoleToken{{"Console", "Token"}, ""};
} // namespace keys

// The text the settings window offers for a missing key.
inline std::string ShownDefault(const TextKey& key) {
    return key.shown != nullptr ? key.shown : key.fallback;
}
inline std::string ShownDefault(const IntKey& key) {
    return key.shown != nullptr ? key.shown : std::to_string(key.fallback);
}

} // namespace settings
