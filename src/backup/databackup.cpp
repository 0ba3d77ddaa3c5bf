/*
 * Copies the database into a backup folder, and records when and where the last backup went.
 * backupTo first writes a part file named with the process id. It checks that file, with an SQLite
 * integrity check or the PostgreSQL archive check, and only then renames it over the target. So
 * any failure leaves the previous backup in place. backupAndRecord writes the bktime row only
 * after the copy has succeeded; last reads it back, and shownTime adds the weekday for display.
 */
#include "backup/databackup.h"

#include "backup/pgarchive.h"
#include "db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <filesystem>

namespace {

const char *const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

// A part file of this run; one left by a run that was killed is cleared by a later backup
// into the same folder once it is old enough not to be another program's copy under way.
QString partName(const QString &target)
{
    // The process id keeps two running programs from writing the same part file.
    return target + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
}

void clearOldParts(const QString &target)
{
    const QFileInfo info(target);
    const QDir dir = info.absoluteDir();
    const QStringList parts =
        dir.entryList({info.fileName() + QStringLiteral(".part-*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : parts)
        if (QFileInfo(dir.filePath(name)).lastModified().secsTo(QDateTime::currentDateTime()) > 6 * 3600)
            QFile::remove(dir.filePath(name));
}

// Whether two folders are one, however they are named: a symbolic link, "..", or a second mount
// of the same folder all lead to the same file identity (device and inode).
bool sameFolder(const QString &a, const QString &b)
{
    std::error_code error;
    const bool same =
        std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                    std::filesystem::path(QFile::encodeName(b).toStdString()), error);
    // When equivalent cannot compare the two, for example because a folder does not exist,
    // canonical paths are compared instead. A first path that cannot be resolved counts as a
    // different folder.
    if (!error)
        return same;
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

} // namespace

void replaceFile(const QString &part, const QString &target)
{
    std::error_code error;
    // The rename replaces an existing target, so the old backup stays in place until the new file
    // takes its name.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(part).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), error);
    if (error)
        throw DbError(QStringLiteral("无法把 %1 改名为 %2：%3")
                          .arg(QDir::toNativeSeparators(part), QDir::toNativeSeparators(target),
                               QString::fromLocal8Bit(error.message().c_str())));
}

DataBackup::DataBackup(Database &db) : m_db(db) {}

QString DataBackup::fileName(const Database &db)
{
    return db.engine() == Engine::SQLite ? ConnectionSpec::databaseFileName() : PgArchive::fileName();
}

QString DataBackup::timeText(const QDateTime &when)
{
    return when.toString(QString::fromLatin1(kTimeFormat));
}

QString DataBackup::shownTime(const QString &stored)
{
    const QDateTime when = QDateTime::fromString(stored, QString::fromLatin1(kTimeFormat));
    if (!when.isValid())
        return stored;
    return stored + QLatin1Char(' ') + QLocale().toString(when.date(), QStringLiteral("ddd"));
}

DataBackup::Last DataBackup::last()
{
    SqlQuery q(m_db, QStringLiteral("SELECT bk_time, bk_path FROM bktime"));
    q.exec();
    if (!q.next())
        return {};
    // record keeps a single row in bktime; when there is none, an empty Last is returned.
    return {q.value(0).toString(), q.value(1).toString()};
}

void DataBackup::record(const QDateTime &when, const QString &folder)
{
    const QVariantMap params{{QStringLiteral("t"), timeText(when)},
                             {QStringLiteral("p"), QDir::toNativeSeparators(folder)}};
    Transaction t(m_db);
    // Tries an update first and inserts only when no row existed, all inside one transaction.
    if (m_db.execCount(QStringLiteral("UPDATE bktime SET bk_time = :t, bk_path = :p"), params) == 0)
        m_db.exec(QStringLiteral("INSERT INTO bktime (bk_time, bk_path) VALUES (:t, :p)"), params);
    t.commit();
}

qint64 DataBackup::size()
{
    if (m_db.engine() == Engine::SQLite)
        return QFileInfo(m_db.target().sqliteFile).size();
    // No file size is taken for a PostgreSQL database, so the result is 0.
    return 0;
}

QString DataBackup::backupTo(const QString &folder, const CopyProgress &progress)
{
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("无法建立备份文件夹 %1，数据没有备份。\n请选择一个可以写入的文件夹。")
                          .arg(QDir::toNativeSeparators(folder)));
    const QString target = QDir(folder).absoluteFilePath(fileName(m_db));
    const QFileInfo live(m_db.target().sqliteFile);
    // Refuses a backup that would overwrite the live SQLite file: the same file name in the same
    // folder, however that folder is spelled.
    if (m_db.engine() == Engine::SQLite && live.fileName() == fileName(m_db) &&
        sameFolder(folder, live.absolutePath()))
        throw DbError(
            QStringLiteral("备份文件夹就是数据文件夹，备份会覆盖正在使用的数据库。\n请选择另一个文件夹。"));
    clearOldParts(target);
    const QString part = partName(target);
    try {
        if (m_db.engine() == Engine::SQLite) {
            const QString problem = backupSqlite(part, progress);
            // A copy that fails its check never replaces an earlier backup.
            if (!problem.isEmpty())
                throw DbError(QStringLiteral("备份的副本没有通过完整性检查，没有使用它：\n%1").arg(problem));
        } else {
            PgArchive::dump(m_db.target(), part, progress);
            PgArchive::checkOurs(part);
        }
        replaceFile(part, target);
    } catch (const DbError &e) {
        QFile::remove(part);
        throw DbError(QStringLiteral("数据没有备份到 %1：\n%2\n原有的备份没有改动。")
                          .arg(QDir::toNativeSeparators(target), e.message()));
    }
    return target;
}

QString DataBackup::backupSqlite(const QString &target, const CopyProgress &progress)
{
    {
        // The source is closed at the end of this block, before the copy is reopened and checked.
        SqliteFile source(m_db.target().sqliteFile, SqliteFile::Mode::ReadOnly);
        SqliteFile::copy(source, target, progress, m_pagesPerStep);
    }
    SqliteFile copy(target, SqliteFile::Mode::ReadWrite);
    // check returns an empty string when the copy passes, or else a description of the problem.
    return copy.check(true, progress);
}

QString DataBackup::backupAndRecord(const QString &folder, const QDateTime &when,
                                    const CopyProgress &progress)
{
    const QString file = backupTo(folder, progress);
    // Recorded only after the copy succeeded, because backupTo throws otherwise.
    record(when, folder);
    return file;
}
