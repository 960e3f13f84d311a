#include "app/QueryReport.h"

#include "querylog/QueryLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int RunReport(const std::string& folder, int days, bool csv) {
    const std::string path = folder + querylog::FileName;
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        std::fprintf(stderr, "plinvard: no query log %s\n", path.c_str());
        return 1;
    }
    const std::string text = querylog::Report(path, days, csv, QDateTime::currentMSecsSinceEpoch());
    const bool failed = text.rfind("plinvard:", 0) == 0;
    std::fwrite(text.data(), 1, text.size(), failed ? stderr : stdout);
    return failed ? 1 : 0;
}
