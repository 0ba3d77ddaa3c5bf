#pragma once

#include "db/dialect.h"

#include <QString>

// Where the data lives: the SQLite file mzbd.mdb in a data folder, or a PostgreSQL database.
// A PostgreSQL password is never part of it: libpq takes it from ~/.pgpass or PGPASSWORD.
struct ConnectionSpec
{
    Engine engine = Engine::SQLite;
    QString sqliteFile;
    QString host;
    int port = 5432;
    QString user;
    QString dbName;
    QString options; // libpq connect options such as "sslmode=require", ';'-separated

    static QString databaseFileName() { return QStringLiteral("mzbd.mdb"); }
    static ConnectionSpec sqlite(const QString &dataDir);
    // Parses postgresql://user@host:port/dbname[?key=value&...]. Returns false with a message
    // for anything else, including a URL that carries a password.
    static bool fromUrl(const QString &url, ConnectionSpec *target, QString *error);

    // A human-readable description, safe to show and log.
    QString describe() const;

    bool operator==(const ConnectionSpec &) const = default;
};
