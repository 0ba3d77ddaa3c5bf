#pragma once

#include "backup/sqlitefile.h"

#include <QDateTime>
#include <QString>

class Database;

// Puts a backup back in place of the live database without ever risking it. The chosen file
// is checked first (a database of this program, passing SQLite's integrity check, or a
// pg_dump archive of one) and refused otherwise with the live data untouched. Before anything
// is replaced a safety copy of the live database is kept beside it, named with the date and
// time. Every connection of the program is closed (the list readers' too) and the restore
// refuses while another program is connected; the data is replaced in one step (a rename on
// SQLite, one transaction of pg_restore on PostgreSQL) and the connection reopened.
class DataRestore
{
public:
    // The safety copy goes beside the SQLite file, or into `dataDir` for PostgreSQL.
    DataRestore(Database &db, const QString &dataDir);

    // The file proposed for a backup folder, as the last backup left it.
    QString proposedFile(const QString &backupFolder) const;

    struct Result
    {
        QString safetyCopy; // where the data as it was before now is
    };
    // Throws DbError: a refusal (nothing changed) or a failure saying what state the data is
    // in. `now` names the safety copy.
    Result restore(const QString &file, const QDateTime &now, const CopyProgress &progress = {});

    // Removes what restores that died left beside the SQLite file `liveFile` (the chosen backup's
    // copy, full-size); a restore still running, here or on another computer, keeps its own.
    static void clearLeftovers(const QString &liveFile);

private:
    Result restoreSqlite(const QString &file, const QDateTime &now, const CopyProgress &progress);
    Result restorePg(const QString &file, const QDateTime &now, const CopyProgress &progress);
    Database &m_db;
    QString m_dataDir;
};
