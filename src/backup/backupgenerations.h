#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Database;

// The copies of the database that the program itself keeps in the data folder, and which of
// them go once they are old. Only files with the names the program gives are ever looked at:
//   数据备份/yyyyMMdd/mzbd.mdb              the day's copy (the last backup made into that day's
//                                           folder: at the end of a run or by 数据备份)
//   mzbd-恢复前-yyyyMMdd-HHmmss.mdb         the data as it was before a restore, beside the database
// (with mzbd.pgdump and .pgdump on PostgreSQL). Kept are the day copies of the seven newest days
// that have one, the newest copy of each of the twelve newest months that have one, and the
// safety copies of the last seven days; a copy dated today or later is never removed. Days and
// months are counted among those that have a copy, not on the calendar: after a closed month
// the shop still has its last seven days' copies.
class BackupGenerations
{
public:
    // `dataDir` holds 数据备份 (empty: no day copies are looked at); `safetyFolder` is where a
    // restore keeps the data before; `copyName` the name of a day copy (mzbd.mdb, mzbd.pgdump).
    BackupGenerations(const QString &dataDir, const QString &safetyFolder, const QString &copyName);
    // The copies of this database's engine: safety copies beside an SQLite file, or in the
    // data folder for PostgreSQL.
    static BackupGenerations of(const Database &db, const QString &dataDir);

    // The folder of the day's copy, below 数据备份 of the data folder.
    static QString dayFolder(const QString &dataDir, const QDate &day);
    // The name of the safety copy a restore at `when` keeps ("mzbd-恢复前-20261213-093015.mdb").
    static QString safetyCopyName(const QDateTime &when, const QString &extension);

    enum class Kept
    {
        Day,           // one of the seven newest days
        Month,         // the newest copy of its month
        BeforeRestore, // a safety copy of the last seven days
        No,            // to be removed
    };
    struct Copy
    {
        QString file;
        bool safety = false; // a restore's safety copy, else a day copy
        QDateTime made;      // from the name: the day (at midnight) or the time of the restore
        qint64 size = 0;
        QDateTime written; // the file's last change
        Kept kept = Kept::No;
    };
    // Every copy there is, the newest first, each with why it is kept on `today`.
    QList<Copy> copies(const QDate &today) const;
    // Decides `kept` for each copy; the list is in any order.
    static void decide(QList<Copy> &copies, const QDate &today);
    // Removes the copies no longer kept (a day folder left empty goes too); a file that cannot
    // be removed is left for the next time. Returns the files removed.
    QStringList prune(const QDate &today) const;

private:
    QString m_dataDir;
    QString m_safetyFolder;
    QString m_copyName;
};
