#pragma once

#include "querylog/QueryReport.h"

#include <optional>
#include <string>

// plinvard --report [--days N] [--csv SECTION] [--loja NAME|all]: the report of the query
// log of folder over the last days, on standard output, in the language of [Programa]
// Linguagem; with a shop, of the chain's database that [Registro] of folder's
// Configuracao.ini names. Without a section every section in columns, in the terminal's
// character set; with one, that section alone as CSV in UTF-8. Returns the process exit
// code.
int RunReport(const std::string& folder, int days, std::optional<querylog::ReportSection> csv,
              const std::string& shop = {});
