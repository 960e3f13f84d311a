#include "settings/SettingsFile.h"

#include "platform/ProfileFile.h"
#include "settings/LanguageCode.h"
#include "settings/SettingsKeys.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {
namespace {

using namespace keys;

std::string read(const ProfileFile& ini, Key key, const char* fallback) {
    return ini.readString(key.section, key.name, fallback);
}
int read(const ProfileFile& ini, Key key, int fallback) {
    return ini.readInteger(key.section, key.name, fallback);
}
void write(ProfileFile& ini, Key key, const std::string& value) {
    ini.writeString(key.section, key.name, value);
}

// The [Banco_Dados] keys that the database page shows. The password is written only when
// one was typed: the window never shows the stored one, and an empty box keeps it.
void writeDatabase(ProfileFile& ini, SettingsFields& f, const std::string& end) {
    if (f.edBancoDriver.empty()) {
        f.edBancoDriver = "QSQLITE";
    }
    if (f.edBancoConsulta.empty()) {
        f.edBancoConsulta = Settings().BancoConsulta;
    }
    if (f.edBancoTempoLimite.empty() || f.edBancoTempoLimite == "0") {
        f.edBancoTempoLimite = "5";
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

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int TempoLimiteOf(const std::string& text) {
    const int seconds = parseProfileInteger(text).value_or(0);
    return seconds > 0 ? seconds : DefaultTempoLimite;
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
    s.Sistema_Pesquisa = static_cast<std::uint8_t>(read(ini, Tipo, 0) & 0xFF);
    s.Tabela = read(ini, Tabela, "");
    s.PortaPesquisa = read(ini, PortaPesquisa, 5050);
    s.Permitidos = read(ini, Permitidos, "");
    if (s.Permitidos.empty()) {
        // An empty list would shut every search program out without a word.
        s.Permitidos = DefaultPermitidos;
    }
    s.TempoLimite = TempoLimiteOf(read(ini, TempoLimite, ""));
    s.URL = read(ini, URL, "");
    s.Arquivo = read(ini, Arquivo, "");
    s.Recurso = "?" + read(ini, Recurso, "") + "=";
    if (s.Sistema_Pesquisa == 2 && !s.URL.empty()) {
        if (s.URL.find("http://") == std::string::npos) {
            s.URL = "http://" + s.URL;
        }
        if (s.URL.back() != '/') {
            s.URL += '/';
        }
    }
    s.Consulta = read(ini, Consulta, 6);
    s.Standby = read(ini, Standby, 4);
    s.NumCaractereLinha = read(ini, NumCaractereLinha, 13);
    s.Moeda = read(ini, Moeda, "R$");
    s.Linguagem = read(ini, Linguagem, CodeOf(LanguageCode::Portuguese));
    s.LanguageChosen = IsLanguageCode(read(ini, Linguagem, 0));
    std::tie(s.FoundScreenFile, s.NotFoundScreenFile) = AnswerScreenFiles(s.Linguagem);
    s.Porta = read(ini, Porta, 1001);
    s.BancoDriver = read(ini, BancoDriver, "QSQLITE");
    s.BancoServidor = read(ini, BancoServidor, "");
    s.BancoPorta = read(ini, BancoPorta, 0);
    s.BancoBase = read(ini, BancoBase, "");
    s.BancoUsuario = read(ini, BancoUsuario, "");
    s.BancoSenha = read(ini, BancoSenha, "");
    s.BancoConsulta = read(ini, BancoConsulta, s.BancoConsulta.c_str());
    s.BancoTempoLimite = read(ini, BancoTempoLimite, 5);
    if (s.BancoTempoLimite <= 0) {
        s.BancoTempoLimite = 5;
    }
    s.RegistroAtivo = read(ini, RegistroAtivo, 1) != 0;
    s.RegistroDias = read(ini, RegistroDias, 90);
    return s;
}

SettingsFields LoadSettingsFields(const std::string& folder) {
    const ProfileFile ini(folder + FileName);
    SettingsFields f;
    f.edPorta = read(ini, Porta, "1001");
    f.cbSistemaPSQ = read(ini, Tipo, 0) & 0xFF;
    switch (f.cbSistemaPSQ) {
    case 0:
        f.cbTipoDoArquivo = read(ini, Formato, 0);
        f.TabelaPath = read(ini, Tabela, "");
        f.edTabelaProduto = nameOf(f.TabelaPath);
        break;
    case 1:
        f.edPSQ_Externa = read(ini, PortaPesquisa, "5050");
        f.edPermitidos = read(ini, Permitidos, DefaultPermitidos);
        break;
    case 2:
        f.edURL = read(ini, URL, DefaultWebURL);
        f.edArquivoHtml = read(ini, Arquivo, "consultarphp.php");
        f.edRecurso = read(ini, Recurso, "CODIGO");
        f.edTempoLimite = read(ini, TempoLimite, std::to_string(DefaultTempoLimite).c_str());
        break;
    case 3:
        f.edBancoDriver = read(ini, BancoDriver, "QSQLITE");
        f.edBancoServidor = read(ini, BancoServidor, "");
        f.edBancoPorta = read(ini, BancoPorta, "");
        f.edBancoBase = read(ini, BancoBase, "");
        f.edBancoUsuario = read(ini, BancoUsuario, "");
        f.edBancoSenha = read(ini, BancoSenha, "");
        f.edBancoConsulta = read(ini, BancoConsulta, Settings().BancoConsulta.c_str());
        f.edBancoTempoLimite = read(ini, BancoTempoLimite, "5");
        break;
    default:
        break;
    }
    f.edTempoConsulta = read(ini, Consulta, "6");
    f.edTempoStandBy = read(ini, Standby, "4");
    f.edQtdeChar = read(ini, NumCaractereLinha, "13");
    f.edMoeda = read(ini, Moeda, "$");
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
        f.edPorta = "1001";
    }
    write(ini, Porta, f.edPorta + closing(newPrograma));
    const std::string end = closing(newPesquisa);
    // From 3 on, Tipo is the section's last key.
    write(ini, Tipo, std::to_string(sistemaPesquisa) + (sistemaPesquisa >= 3 ? end : ""));
    switch (sistemaPesquisa) {
    case 0:
        if (f.edTabelaProduto.empty() && chooseTable) {
            chooseTable(f);
        }
        if (f.cbTipoDoArquivo < 0) {
            f.cbTipoDoArquivo = 0;
        }
        write(ini, Formato, std::to_string(f.cbTipoDoArquivo));
        write(ini, Tabela, f.TabelaPath + end);
        break;
    case 1:
        if (f.edPSQ_Externa.empty()) {
            f.edPSQ_Externa = "5050";
        }
        if (f.edPermitidos.empty()) {
            f.edPermitidos = DefaultPermitidos;
        }
        write(ini, PortaPesquisa, f.edPSQ_Externa);
        write(ini, Permitidos, f.edPermitidos + end);
        break;
    case 2:
        write(ini, URL, f.edURL);
        write(ini, Arquivo, f.edArquivoHtml);
        if (TempoLimiteOf(f.edTempoLimite) == DefaultTempoLimite) {
            f.edTempoLimite = std::to_string(DefaultTempoLimite);
        }
        write(ini, Recurso, f.edRecurso);
        write(ini, TempoLimite, f.edTempoLimite + end);
        break;
    case 3:
        // The database's keys have a section of their own.
        writeDatabase(ini, f, closing(created(BancoDriver.section)));
        break;
    default:
        break;
    }
    auto orDefault = [](std::string& field, const char* fallback) {
        if (field.empty() || field == "0") {
            field = fallback;
        }
    };
    orDefault(f.edTempoConsulta, "6");
    orDefault(f.edTempoStandBy, "4");
    orDefault(f.edQtdeChar, "13");
    write(ini, Consulta, f.edTempoConsulta);
    write(ini, Standby, f.edTempoStandBy);
    write(ini, NumCaractereLinha, f.edQtdeChar);
    write(ini, Moeda, f.edMoeda);
    // A file holding the database password (typed now, or kept from before) is readable by
    // its owner only, whatever its mode was: the new content is written at 0600 and renamed
    // into place, so the password is never readable by others, not even for a moment.
    const bool secret = !read(ini, BancoSenha, "").empty();
    if (!WriteFileAtomically(path, ini.toBytes(), secret ? 0600 : -1)) {
        return fail();
    }
    return true;
}

} // namespace settings
