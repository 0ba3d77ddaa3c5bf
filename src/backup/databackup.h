#pragma once

#include "backup/sqlitefile.h"

#include <QDateTime>
#include <QString>

class Database;

// Replaces `target` by `part` in one step (a rename): either the old file or the new one is
// there, never half of either. Throws DbError.
void replaceFile(const QString &part, const QString &target);

// Copies of the shop's database: the automatic copy into the day's folder when the program
// ends and the copies made on demand. A copy is taken while other workstations go on writing
// and is a consistent snapshot of one moment: SQLite's online backup API (a file copy would
// miss what is still in the write-ahead log and could catch a half-written page), or pg_dump
// on PostgreSQL. It is written under a temporary name, checked, and only then renamed over
// the previous copy, so a failed or interrupted backup never replaces a good one.
class DataBackup
{
public:
    explicit DataBackup(Database &db);

    // The name of a copy in its folder: mzbd.mdb for SQLite, a pg_dump archive for PostgreSQL.
    static QString fileName(const Database &db);
    // The text bk_time holds for a moment, and the text shown for it with its weekday
    // ("2026-12-13 18:05:00 周日"); a text that is not such a time is shown as it is.
    static QString timeText(const QDateTime &when);
    static QString shownTime(const QString &stored);

    // bktime: when and into which folder the last copy was made (empty texts when never).
    struct Last
    {
        QString time;
        QString path;
    };
    Last last();
    // Overwrites the one row of bktime (adding it when the table is empty).
    void record(const QDateTime &when, const QString &folder);

    // Bytes to copy, for the progress bar (0 when not known beforehand).
    qint64 size();
    // Writes the copy into `folder` (made when missing) and checks it; returns the file.
    // Throws DbError saying what went wrong; the copy that was there before stays as it was.
    QString backupTo(const QString &folder, const CopyProgress &progress = {});
    // backupTo() then record(): the copy at the end of a run and the 备份 button.
    QString backupAndRecord(const QString &folder, const QDateTime &when, const CopyProgress &progress = {});

    // Pages copied per step between two progress reports (tests make it small).
    void setPagesPerStep(int pages) { m_pagesPerStep = pages; }

private:
    QString backupSqlite(const QString &target, const CopyProgress &progress);
    Database &m_db;
    int m_pagesPerStep = 256;
};
