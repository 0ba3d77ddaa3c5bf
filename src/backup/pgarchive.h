#pragma once

#include "backup/sqlitefile.h"
#include "db/connectionspec.h"

#include <QString>

class Database;

// A PostgreSQL database as one archive file, through the server's own tools from the
// postgresql-client package: pg_dump in its custom format, pg_restore in one transaction. They
// find the password where the program's connection does (~/.pgpass, PGPASSWORD). Failures
// throw DbError with the tool's own words.
namespace PgArchive {

QString fileName();
// Writes the database into `file` (replaced).
void dump(const ConnectionSpec &target, const QString &file, const CopyProgress &progress);
// Throws unless `file` is a readable archive that holds this program's tables.
void checkOurs(const QString &file);
// The schema version in the archive's schema_info (0 when it holds none).
int version(const QString &file);
// Replaces the tables of the database by those of the archive, all or nothing. The tables
// named in `dropFirst` go first in the same transaction, so none of them is left with the data
// before beside the archive's when the archive, from an older version, does not hold it.
void restore(const ConnectionSpec &target, const QString &file, const QStringList &dropFirst,
             const CopyProgress &progress);
// Other sessions than this connection on the program's database: other workstations.
int otherSessions(Database &db);

} // namespace PgArchive
