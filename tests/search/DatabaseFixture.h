#pragma once

#include "search/PostgresServer.h"
#include "search/SqlFixture.h"
#include "settings/Settings.h"

#include <QString>
#include <QStringList>
#include <string>

// What the database search's tests share: the settings of the search on an SQLite file or
// on the test's PostgreSQL server, and an SQLite file made of statements.

inline Settings SqliteSearchSettings(const std::string& file, int limitSeconds) {
    Settings s;
    s.Sistema_Pesquisa = 3;
    s.BancoDriver = "QSQLITE";
    s.BancoBase = file;
    s.BancoTempoLimite = limitSeconds;
    return s;
}

inline Settings PostgresSearchSettings(const PostgresServer& pg, int limitSeconds) {
    Settings s;
    s.Sistema_Pesquisa = 3;
    s.BancoDriver = "QPSQL";
    s.BancoServidor = "127.0.0.1";
    s.BancoPorta = pg.port();
    s.BancoBase = PostgresServer::Base;
    s.BancoUsuario = PostgresServer::User;
    s.BancoSenha = PostgresServer::Password;
    s.BancoTempoLimite = limitSeconds;
    return s;
}

// Runs statements on the SQLite file (created when missing); the first error, or empty.
inline std::string MakeSqlite(const std::string& file, const QStringList& statements) {
    return RunSql(QStringLiteral("QSQLITE"), QString::fromStdString(file), statements);
}
