#include "app/QueryReport.h"

#include "querylog/ChainReport.h"
#include "querylog/QueryLog.h"
#include "settings/SettingsFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int print(const std::string& text) {
    const bool failed = text.rfind("plinvard:", 0) == 0;
    std::fwrite(text.data(), 1, text.size(), failed ? stderr : stdout);
    return failed ? 1 : 0;
}

int chainReport(const std::string& folder, int days, bool csv, const std::string& shop) {
    std::string problem;
    const Settings s = settings::LoadSettings(folder, &problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "plinvard: %s\n", problem.c_str());
        return 1;
    }
    if (s.RegistroDriver != "QPSQL") {
        std::fprintf(stderr,
                     "plinvard: --loja reads the chain's query log, but [Registro] Driver is %s "
                     "in %s%s: set Driver=QPSQL and the server's keys\n",
                     s.RegistroDriver.c_str(), folder.c_str(), settings::FileName);
        return 1;
    }
    const querylog::ChainTarget target{s.RegistroServidor, s.RegistroPorta, s.RegistroBase,
                                       s.RegistroUsuario,  s.RegistroSenha, s.RegistroLoja};
    return print(
        querylog::ChainReport(target, shop, days, csv, QDateTime::currentMSecsSinceEpoch()));
}

} // namespace

int RunReport(const std::string& folder, int days, bool csv, const std::string& shop) {
    if (!shop.empty()) {
        return chainReport(folder, days, csv, shop);
    }
    const std::string path = folder + querylog::FileName;
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        std::fprintf(stderr, "plinvard: no query log %s\n", path.c_str());
        return 1;
    }
    return print(querylog::Report(path, days, csv, QDateTime::currentMSecsSinceEpoch()));
}
