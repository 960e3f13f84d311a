#pragma once

#include <string>

// plinvard --report [--days N] [--csv] [--loja NAME|all]: the report of the query log of
// folder over the last days, on standard output; with a shop, of the chain's database that
// [Registro] of folder's Configuracao.ini names. Returns the process exit code.
int RunReport(const std::string& folder, int days, bool csv, const std::string& shop = {});
