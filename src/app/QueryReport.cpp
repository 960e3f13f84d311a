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

// plinvard --report [--days N] [--csv]: -1 when --report is not asked for.
int ReportFromArguments(int argc, char** argv, const std::string& folder) {
    bool report = false, csv = false;
    int days = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0) {
            report = true;
        } else if (std::strcmp(argv[i], "--csv") == 0) {
            csv = true;
        } else if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc) {
            days = std::atoi(argv[++i]);
        }
    }
    if (!report) {
        return -1;
    }
    if (days <= 0) {
        std::fprintf(stderr, "usage: plinvard --report [--days N] [--csv]\n");
        return 1;
    }
    return RunReport(folder, days, csv);
}
