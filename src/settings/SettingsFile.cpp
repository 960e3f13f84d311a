#include "settings/SettingsFile.h"

#include "platform/ProfileFile.h"

namespace settings {
namespace {

constexpr const char* Programa = "Programa";
constexpr const char* Pesquisa = "Sistema_Pesquisa";
constexpr const char* Mensagem = "Mensagem";

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::pair<std::string, std::string> AnswerScreenFiles(int languageCode) {
    switch (languageCode) {
    case 10:
        return {"Found.cfg", "Not_Found.cfg"};
    case 11:
        return {"Ubicado.cfg", "No_Ubicado.cfg"};
    default:
        return {"Localizado.cfg", "Nao_Localizado.cfg"};
    }
}

Settings LoadSettings(const std::string& folder) {
    const ProfileFile ini(folder + FileName);
    Settings s;
    s.Sistema_Pesquisa = static_cast<std::uint8_t>(ini.readInteger(Pesquisa, "Tipo", 0) & 0xFF);
    s.Tabela = ini.readString(Pesquisa, "Tabela", "");
    s.PortaPesquisa = ini.readInteger(Pesquisa, "Porta", 5050);
    s.URL = ini.readString(Pesquisa, "URL", "");
    s.Arquivo = ini.readString(Pesquisa, "Arquivo", "");
    s.Recurso = "?" + ini.readString(Pesquisa, "Recurso", "") + "=";
    if (s.Sistema_Pesquisa == 2 && !s.URL.empty()) {
        if (s.URL.find("http://") == std::string::npos) {
            s.URL = "http://" + s.URL;
        }
        if (s.URL.back() != '/') {
            s.URL += '/';
        }
    }
    s.Consulta = ini.readInteger(Mensagem, "Consulta", 6);
    s.Standby = ini.readInteger(Mensagem, "Standby", 4);
    s.NumCaractereLinha = ini.readInteger(Mensagem, "NumCaractereLinha", 13);
    s.Moeda = ini.readString(Mensagem, "Moeda", "R$");
    s.Linguagem = ini.readInteger(Programa, "Linguagem", 9);
    std::tie(s.FoundScreenFile, s.NotFoundScreenFile) = AnswerScreenFiles(s.Linguagem);
    s.Porta = ini.readInteger(Programa, "Porta", 1001);
    return s;
}

SettingsFields LoadSettingsFields(const std::string& folder) {
    const ProfileFile ini(folder + FileName);
    SettingsFields f;
    f.edPorta = ini.readString(Programa, "Porta", "1001");
    f.cbSistemaPSQ = ini.readInteger(Pesquisa, "Tipo", 0) & 0xFF;
    switch (f.cbSistemaPSQ) {
    case 0:
        f.cbTipoDoArquivo = ini.readInteger(Pesquisa, "Formato", 0);
        f.TabelaPath = ini.readString(Pesquisa, "Tabela", "");
        f.edTabelaProduto = nameOf(f.TabelaPath);
        break;
    case 1:
        f.edPSQ_Externa = ini.readString(Pesquisa, "Porta", "5050");
        break;
    case 2:
        f.edURL = ini.readString(Pesquisa, "URL", DefaultWebURL);
        f.edArquivoHtml = ini.readString(Pesquisa, "Arquivo", "consultarphp.php");
        f.edRecurso = ini.readString(Pesquisa, "Recurso", "CODIGO");
        break;
    default:
        break;
    }
    f.edTempoConsulta = ini.readString(Mensagem, "Consulta", "6");
    f.edTempoStandBy = ini.readString(Mensagem, "Standby", "4");
    f.edQtdeChar = ini.readString(Mensagem, "NumCaractereLinha", "13");
    f.edMoeda = ini.readString(Mensagem, "Moeda", "$");
    return f;
}

bool SaveSettings(const std::string& folder, int languageCode, std::uint8_t sistemaPesquisa,
                  SettingsFields& f, const std::function<void(SettingsFields&)>& chooseTable) {
    // Built from nothing: keys of the search systems not selected leave the file.
    ProfileFile ini = ProfileFile::fromBytes("");
    ini.writeString(Programa, "Linguagem", std::to_string(languageCode));
    if (f.edPorta.empty()) {
        f.edPorta = "1001";
    }
    // The CR LF after the last key of a section leaves an empty line before the next one.
    ini.writeString(Programa, "Porta", f.edPorta + "\r\n");
    ini.writeString(Pesquisa, "Tipo", std::to_string(sistemaPesquisa));
    switch (sistemaPesquisa) {
    case 0:
        if (f.edTabelaProduto.empty() && chooseTable) {
            chooseTable(f);
        }
        if (f.cbTipoDoArquivo < 0) {
            f.cbTipoDoArquivo = 0;
        }
        ini.writeString(Pesquisa, "Formato", std::to_string(f.cbTipoDoArquivo));
        ini.writeString(Pesquisa, "Tabela", f.TabelaPath + "\r\n");
        break;
    case 1:
        if (f.edPSQ_Externa.empty()) {
            f.edPSQ_Externa = "5050";
        }
        ini.writeString(Pesquisa, "Porta", f.edPSQ_Externa + "\r\n");
        break;
    case 2:
        ini.writeString(Pesquisa, "URL", f.edURL);
        ini.writeString(Pesquisa, "Arquivo", f.edArquivoHtml);
        ini.writeString(Pesquisa, "Recurso", f.edRecurso + "\r\n");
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
    ini.writeString(Mensagem, "Consulta", f.edTempoConsulta);
    ini.writeString(Mensagem, "Standby", f.edTempoStandBy);
    ini.writeString(Mensagem, "NumCaractereLinha", f.edQtdeChar);
    ini.writeString(Mensagem, "Moeda", f.edMoeda);
    return WriteFileAtomically(folder + FileName, ini.toBytes());
}

} // namespace settings
