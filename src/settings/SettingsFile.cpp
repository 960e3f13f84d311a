#include "settings/SettingsFile.h"

#include "platform/ProfileFile.h"
#include "settings/LanguageCode.h"
#include "settings/SettingsKeys.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace settings {
namespace {

using namespace keys;

// The value in memory: the key's fallback when it is missing (or not a whole number).
int read(const ProfileFile& ini, const IntKey& key) {
    return ini.readInteger(key.section, key.name, key.fallback);
}
std::string read(const ProfileFile& ini, const TextKey& key) {
    return ini.readString(key.section, key.name, key.fallback);
}
// The text the settings window shows: the key's shown default when it is missing.
template <typename K> std::string shown(const ProfileFile& ini, const K& key) {
    return ini.readString(key.section, key.name, ShownDefault(key));
}
// A text key whose empty value is no value of its own: the default stands.
std::string readOrDefault(const ProfileFile& ini, const TextKey& key) {
    std::string value = read(ini, key);
    return value.empty() ? std::string(key.fallback) : value;
}
// The text as written, empty when missing.
std::string text(const ProfileFile& ini, Key key) {
    return ini.readString(key.section, key.name, "");
}
void write(ProfileFile& ini, Key key, const std::string& value) {
    ini.writeString(key.section, key.name, value);
}

// The [Banco_Dados] keys that the database page shows. The password is written only when
// one was typed: the window never shows the stored one, and an empty box keeps it.
void writeDatabase(ProfileFile& ini, SettingsFields& f, const std::string& end) {
    if (f.edBancoDriver.empty()) {
        f.edBancoDriver = ShownDefault(BancoDriver);
    }
    if (f.edBancoConsulta.empty()) {
        f.edBancoConsulta = ShownDefault(BancoConsulta);
    }
    if (f.edBancoTempoLimite.empty() || f.edBancoTempoLimite == "0") {
        f.edBancoTempoLimite = ShownDefault(BancoTempoLimite);
    }
    write(ini, BancoDriver, f.edBancoDriver);
    write(ini, BancoServidor, f.edBancoServidor);
    write(ini, BancoPorta, f.edBancoPorta);
    write(ini, BancoBase, f.edBancoBase);
    write(ini, BancoUsuario, f.edBancoUsuario);
    if (!f.edBancoSenha.empty()) {
        write(ini, BancoSenha, f.edBancoSenha);
    }
    write(ini, BancoConsulta, f.edBancoConsulta);
    write(ini, BancoTempoLimite, f.edBancoTempoLimite + end);
}

// The keys of the query log, web console and weighed labels pages, section by section in
// the order a new key joins its section. shown: what the window shows for a missing key.
struct ServiceKey {
    Key key;
    std::string shown;
    std::optional<std::string> SettingsFields::*field;
    // An empty box takes the shown default (the reader takes it for an empty value too).
    bool orDefault = false;
    // Never shown: written only when typed, an empty box keeps the stored one.
    bool secret = false;
};

const std::vector<ServiceKey>& ServiceKeys() {
    using F = SettingsFields;
    static const std::vector<ServiceKey> table = {
        {RegistroAtivo, ShownDefault(RegistroAtivo), &F::ckRegistroAtivo},
        {RegistroDias, ShownDefault(RegistroDias), &F::edRegistroDias, true},
        {RegistroDriver, ShownDefault(RegistroDriver), &F::cbRegistroDriver, true},
        {RegistroServidor, ShownDefault(RegistroServidor), &F::edRegistroServidor},
        {RegistroPorta, ShownDefault(RegistroPorta), &F::edRegistroPorta},
        {RegistroBase, ShownDefault(RegistroBase), &F::edRegistroBase},
        {RegistroUsuario, ShownDefault(RegistroUsuario), &F::edRegistroUsuario},
        {RegistroSenha, ShownDefault(RegistroSenha), &F::edRegistroSenha, false, true},
        {RegistroLoja, ShownDefault(RegistroLoja), &F::edRegistroLoja},
        {ConsoleAtivo, ShownDefault(ConsoleAtivo), &F::ckConsoleAtivo},
        {ConsolePorta, ShownDefault(ConsolePorta), &F::edConsolePorta, true},
        {ConsolePermitidos, ShownDefault(ConsolePermitidos), &F::edConsolePermitidos},
        {ConsoleToken, ShownDefault(ConsoleToken), &F::edConsoleToken, false, true},
        {BalancaAtivo, ShownDefault(BalancaAtivo), &F::ckBalancaAtivo},
        {BalancaPrefixos, ShownDefault(BalancaPrefixos), &F::edBalancaPrefixos, true},
        {BalancaLayout, ShownDefault(BalancaLayout), &F::edBalancaLayout, true},
    };
    return table;
}

// Stands for a key the file does not have: no line of a profile file holds it.
constexpr const char* Missing = "\x01";

// The service pages' keys whose box differs from the file (a missing key: from its shown
// default). A section that this save creates gets an empty line after its last key.
void writeServiceKeys(ProfileFile& ini, SettingsFields& f) {
    const std::vector<ServiceKey>& keys = ServiceKeys();
    for (std::size_t first = 0; first < keys.size();) {
        const char* section = keys[first].key.section;
        const bool created = !ini.sectionExists(section);
        std::vector<std::pair<Key, std::string>> changed;
        std::size_t next = first;
        for (; next < keys.size() && std::strcmp(keys[next].key.section, section) == 0; ++next) {
            const ServiceKey& k = keys[next];
            std::optional<std::string>& value = f.*k.field;
            if (!value || (k.secret && value->empty())) {
                continue;
            }
            const std::string inFile = ini.readString(section, k.key.name, Missing);
            if (*value == (inFile == Missing ? k.shown : inFile)) {
                continue;
            }
            if (k.orDefault && value->empty()) {
                *value = k.shown;
            }
            changed.emplace_back(k.key, *value);
        }
        if (created && !changed.empty()) {
            changed.back().second += "\r\n";
        }
        for (const auto& [key, value] : changed) {
            write(ini, key, value);
        }
        first = next;
    }
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool IsOn(const IntKey& key, const std::string& text) {
    const int value = parseProfileInteger(text).value_or(key.fallback);
    // Weighed labels are read only with exactly 1: any other value keeps codes as they are.
    const bool onlyOne = std::strcmp(key.section, BalancaAtivo.section) == 0 &&
                         std::strcmp(key.name, BalancaAtivo.name) == 0;
    return onlyOne ? value == 1 : value != 0;
}

int TempoLimiteOf(const std::string& text) {
    const int seconds = parseProfileInteger(text).value_or(0);
    return seconds > 0 ? seconds : TempoLimite.fallback;
}

std::pair<std::string, std::string> AnswerScreenFiles(int languageCode) {
    switch (LanguageOf(languageCode)) {
    case LanguageCode::English:
        return {"Found.cfg", "Not_Found.cfg"};
    case LanguageCode::Spanish:
        return {"Ubicado.cfg", "No_Ubicado.cfg"};
    case LanguageCode::Portuguese:
        break;
    }
    return {"Localizado.cfg", "Nao_Localizado.cfg"};
}

Settings LoadSettings(const std::string& folder, std::string* problem) {
    const ProfileFile ini(folder + FileName);
    if (problem) {
        *problem = ini.problem();
    }
    Settings s;
    s.Sistema_Pesquisa = static_cast<std::uint8_t>(read(ini, Tipo) & 0xFF);
    s.Tabela = read(ini, Tabela);
    s.PortaPesquisa = read(ini, PortaPesquisa);
    s.Permitidos = read(ini, Permitidos);
    if (s.Permitidos.empty()) {
        // An empty list would shut every search program out without a word.
        s.Permitidos = Permitidos.fallback;
    }
    s.TempoLimite = TempoLimiteOf(text(ini, TempoLimite));
    s.URL = read(ini, URL);
    s.Arquivo = read(ini, Arquivo);
    s.Recurso = "?" + read(ini, Recurso) + "=";
    // Only a Tipo of exactly 2 completes the URL, though every other value searches the web.
    if (s.Sistema_Pesquisa == TipoOf(SearchSystem::Web) && !s.URL.empty()) {
        if (s.URL.find("http://") == std::string::npos) {
            s.URL = "http://" + s.URL;
        }
        if (s.URL.back() != '/') {
            s.URL += '/';
        }
    }
    s.Consulta = read(ini, Consulta);
    s.Standby = read(ini, Standby);
    s.NumCaractereLinha = read(ini, NumCaractereLinha);
    s.Moeda = read(ini, Moeda);
    s.Linguagem = read(ini, Linguagem);
    s.LanguageChosen = IsLanguageCode(ini.readInteger(Linguagem.section, Linguagem.name, 0));
    std::tie(s.FoundScreenFile, s.NotFoundScreenFile) = AnswerScreenFiles(s.Linguagem);
    s.Porta = read(ini, Porta);
    s.BancoDriver = read(ini, BancoDriver);
    s.BancoServidor = read(ini, BancoServidor);
    s.BancoPorta = read(ini, BancoPorta);
    s.BancoBase = read(ini, BancoBase);
    s.BancoUsuario = read(ini, BancoUsuario);
    s.BancoSenha = read(ini, BancoSenha);
    s.BancoConsulta = read(ini, BancoConsulta);
    s.BancoTempoLimite = read(ini, BancoTempoLimite);
    if (s.BancoTempoLimite <= 0) {
        s.BancoTempoLimite = BancoTempoLimite.fallback;
    }
    s.RegistroAtivo = IsOn(RegistroAtivo, text(ini, RegistroAtivo));
    s.RegistroDias = read(ini, RegistroDias);
    s.RegistroDriver = readOrDefault(ini, RegistroDriver);
    s.RegistroServidor = read(ini, RegistroServidor);
    s.RegistroPorta = read(ini, RegistroPorta);
    s.RegistroBase = read(ini, RegistroBase);
    s.RegistroUsuario = read(ini, RegistroUsuario);
    s.RegistroSenha = read(ini, RegistroSenha);
    s.RegistroLoja = read(ini, RegistroLoja);
    s.BalancaAtivo = IsOn(BalancaAtivo, text(ini, BalancaAtivo));
    s.BalancaPrefixos = readOrDefault(ini, BalancaPrefixos);
    s.BalancaLayout = readOrDefault(ini, BalancaLayout);
    s.ConsolePorta = read(ini, ConsolePorta);
    s.ConsoleAtivo = IsOn(ConsoleAtivo, text(ini, ConsoleAtivo));
    s.ConsolePermitidos = read(ini, ConsolePermitidos);
    s.ConsoleToken = read(ini, ConsoleToken);
    return s;
}

SettingsFields LoadSettingsFields(const std::string& folder) {
    const ProfileFile ini(folder + FileName);
    SettingsFields f;
    f.edPorta = shown(ini, Porta);
    f.cbSistemaPSQ = read(ini, Tipo) & 0xFF;
    // Any other Tipo keeps no search system's keys.
    const std::optional<SearchSystem> named = NamedSystem(f.cbSistemaPSQ);
    switch (named ? *named : SearchSystem::Table) {
    case SearchSystem::Table:
        if (!named) {
            break;
        }
        f.cbTipoDoArquivo = read(ini, Formato);
        f.TabelaPath = read(ini, Tabela);
        f.edTabelaProduto = nameOf(f.TabelaPath);
        break;
    case SearchSystem::Relay:
        f.edPSQ_Externa = shown(ini, PortaPesquisa);
        f.edPermitidos = shown(ini, Permitidos);
        break;
    case SearchSystem::Web:
        f.edURL = shown(ini, URL);
        f.edArquivoHtml = shown(ini, Arquivo);
        f.edRecurso = shown(ini, Recurso);
        f.edTempoLimite = shown(ini, TempoLimite);
        break;
    case SearchSystem::Database:
        f.edBancoDriver = shown(ini, BancoDriver);
        f.edBancoServidor = shown(ini, BancoServidor);
        f.edBancoPorta = shown(ini, BancoPorta);
        f.edBancoBase = shown(ini, BancoBase);
        f.edBancoUsuario = shown(ini, BancoUsuario);
        f.edBancoSenha = shown(ini, BancoSenha);
        f.edBancoConsulta = shown(ini, BancoConsulta);
        f.edBancoTempoLimite = shown(ini, BancoTempoLimite);
        break;
    }
    f.edTempoConsulta = shown(ini, Consulta);
    f.edTempoStandBy = shown(ini, Standby);
    f.edQtdeChar = shown(ini, NumCaractereLinha);
    f.edMoeda = shown(ini, Moeda);
    for (const ServiceKey& k : ServiceKeys()) {
        f.*k.field = ini.readString(k.key.section, k.key.name, k.shown);
    }
    return f;
}

bool SaveSettings(const std::string& folder, int languageCode, std::uint8_t sistemaPesquisa,
                  SettingsFields& f, const std::function<void(SettingsFields&)>& chooseTable,
                  std::string* problem) {
    const std::string path = folder + FileName;
    // The file as it stands: only the keys the window shows are written, every other
    // section, key and line keeps its bytes. A file that cannot be read is not replaced,
    // since its keys would be lost.
    ProfileFile ini(path);
    if (!ini.problem().empty()) {
        if (problem) {
            *problem = ini.problem();
        }
        return false;
    }
    const auto fail = [problem] {
        if (problem) {
            *problem = std::strerror(errno);
        }
        return false;
    };
    // A section that this save creates gets an empty line after its last key (the CR LF
    // after the value), so that a new file has its sections apart; a section that exists
    // keeps its own layout.
    const auto created = [&ini](const char* section) { return !ini.sectionExists(section); };
    const bool newPrograma = created(Porta.section);
    const bool newPesquisa = created(Tipo.section);
    const auto closing = [](bool newSection) { return newSection ? "\r\n" : ""; };

    write(ini, Linguagem, std::to_string(languageCode));
    if (f.edPorta.empty()) {
        f.edPorta = ShownDefault(Porta);
    }
    write(ini, Porta, f.edPorta + closing(newPrograma));
    const std::string end = closing(newPesquisa);
    // From 3 on, Tipo is the section's last key.
    write(ini, Tipo, std::to_string(sistemaPesquisa) + (sistemaPesquisa >= 3 ? end : ""));
    // Any other Tipo writes no search system's keys.
    const std::optional<SearchSystem> named = NamedSystem(sistemaPesquisa);
    switch (named ? *named : SearchSystem::Table) {
    case SearchSystem::Table:
        if (!named) {
            break;
        }
        if (f.edTabelaProduto.empty() && chooseTable) {
            chooseTable(f);
        }
        if (f.cbTipoDoArquivo < 0) {
            f.cbTipoDoArquivo = 0;
        }
        write(ini, Formato, std::to_string(f.cbTipoDoArquivo));
        write(ini, Tabela, f.TabelaPath + end);
        break;
    case SearchSystem::Relay:
        if (f.edPSQ_Externa.empty()) {
            f.edPSQ_Externa = ShownDefault(PortaPesquisa);
        }
        if (f.edPermitidos.empty()) {
            f.edPermitidos = ShownDefault(Permitidos);
        }
        write(ini, PortaPesquisa, f.edPSQ_Externa);
        write(ini, Permitidos, f.edPermitidos + end);
        break;
    case SearchSystem::Web:
        write(ini, URL, f.edURL);
        write(ini, Arquivo, f.edArquivoHtml);
        if (TempoLimiteOf(f.edTempoLimite) == TempoLimite.fallback) {
            f.edTempoLimite = ShownDefault(TempoLimite);
        }
        write(ini, Recurso, f.edRecurso);
        write(ini, TempoLimite, f.edTempoLimite + end);
        break;
    case SearchSystem::Database:
        // The database's keys have a section of their own.
        writeDatabase(ini, f, closing(created(BancoDriver.section)));
        break;
    }
    auto orDefault = [](std::string& field, const IntKey& key) {
        if (field.empty() || field == "0") {
            field = ShownDefault(key);
        }
    };
    orDefault(f.edTempoConsulta, Consulta);
    orDefault(f.edTempoStandBy, Standby);
    orDefault(f.edQtdeChar, NumCaractereLinha);
    write(ini, Consulta, f.edTempoConsulta);
    write(ini, Standby, f.edTempoStandBy);
    write(ini, NumCaractereLinha, f.edQtdeChar);
    write(ini, Moeda, f.edMoeda);
    writeServiceKeys(ini, f);
    // A file holding a secret (the database's password, typed now or kept from before, the
    // chain log's password or the console's token) is readable by its owner only, whatever
    // its mode was: the new content is written at 0600 and renamed into place, so the secret
    // is never readable by others, not even for a moment.
    const bool secret = !text(ini, BancoSenha).empty() || !text(ini, RegistroSenha).empty() ||
                        !text(ini, ConsoleToken).empty();
    if (!WriteFileAtomically(path, ini.toBytes(), secret ? 0600 : -1)) {
        return fail();
    }
    return true;
}

} // namespace settings
