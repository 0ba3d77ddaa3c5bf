#include "backup/datarestore.h"

#include "backup/backupgenerations.h"
#include "backup/databackup.h"
#include "backup/pgarchive.h"
#include "db/database.h"
#include "db/history.h"
#include "db/schema.h"
#include "list/totalsworker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void refuse(const QString &text)
{
    throw DbError(text + QStringLiteral("\n没有恢复，现有数据没有改动。"));
}

void removeWithCompanions(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QString::fromLatin1(suffix));
}

// Copies a file 64 KiB at a time, reporting each piece.
void copyPlain(const QString &from, const QString &to, qint64 offset, qint64 total,
               const CopyProgress &progress)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("无法读取文件 %1：%2").arg(shown(from), in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("无法在数据文件夹中写入 %1：%2\n没有恢复，现有数据没有改动。")
                          .arg(shown(to), out.errorString()));
    qint64 done = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(65536);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            refuse(QStringLiteral("无法读取文件 %1：%2").arg(shown(from), in.errorString()));
        if (out.write(chunk) != chunk.size())
            throw DbError(QStringLiteral("无法写入 %1（磁盘已满？）：%2\n没有恢复，现有数据没有改动。")
                              .arg(shown(to), out.errorString()));
        done += chunk.size();
        if (progress && !progress(offset + done, total))
            refuse(QStringLiteral("恢复已中止。"));
    }
    if (!out.flush())
        throw DbError(QStringLiteral("无法写入 %1：%2\n没有恢复，现有数据没有改动。")
                          .arg(shown(to), out.errorString()));
}

// Closes every connection of the program for the time of the restore and opens them again.
class ConnectionsClosed
{
public:
    explicit ConnectionsClosed(Database &db) : m_db(db)
    {
        TotalsWorker::suspendAll();
        m_db.close();
    }
    ~ConnectionsClosed()
    {
        if (m_resumed)
            return;
        try {
            m_db.reopen();
        } catch (const DbError &) {
            // Reported by the caller, which reopens again when it needs the connection.
        }
        TotalsWorker::resumeAll();
    }
    void reopen()
    {
        resume();
        m_db.reopen();
    }
    // The program's connection is open again on the data as it stays: the readers may follow.
    void resume()
    {
        m_resumed = true;
        TotalsWorker::resumeAll();
    }

private:
    Database &m_db;
    bool m_resumed = false;
};

// What is said of a backup that the program cannot open as its database: one of an older
// version that its upgrade fails on, or one that lacks what the program needs.
QString unusable(const QString &file, int version, const QString &why)
{
    if (version < Schema::currentVersion())
        return QStringLiteral("备份文件 %1 来自本软件的旧版本，无法升级到本版本：\n%2").arg(shown(file), why);
    return QStringLiteral("文件 %1 不是完整的本软件数据库：\n%2").arg(shown(file), why);
}

QString newer(const QString &file)
{
    return QStringLiteral("备份文件 %1 来自更新版本的本软件。\n请先升级本软件。").arg(shown(file));
}

const QString kOthers =
    QStringLiteral("还有其他电脑（或本机上另一个本软件）正在使用数据库。\n请先关闭它们，再恢复。");

} // namespace

DataRestore::DataRestore(Database &db, const QString &dataDir) : m_db(db), m_dataDir(dataDir) {}

QString DataRestore::proposedFile(const QString &backupFolder) const
{
    if (backupFolder.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir(backupFolder).filePath(DataBackup::fileName(m_db)));
}

DataRestore::Result DataRestore::restore(const QString &file, const QDateTime &now,
                                         const CopyProgress &progress)
{
    if (!QFileInfo(file).isFile())
        refuse(QStringLiteral("找不到备份文件 %1。\n请选择备份文件夹中的 %2。")
                   .arg(shown(file), DataBackup::fileName(m_db)));
    const Result result =
        m_db.engine() == Engine::SQLite ? restoreSqlite(file, now, progress) : restorePg(file, now, progress);
    // Recorded in the restored data, whose history runs up to its backup.
    try {
        Transaction t(m_db);
        History::record(m_db, {History::database,
                               QFileInfo(file).fileName(),
                               History::restored,
                               QStringLiteral("安全副本"),
                               {},
                               QFileInfo(result.safetyCopy).fileName()});
        t.commit();
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("数据已恢复，但未能记入操作日志：\n%1").arg(e.message()));
    }
    // The copies that are now too old go once the new safety copy is there.
    BackupGenerations::of(m_db, m_dataDir).prune(now.date());
    return result;
}

void DataRestore::clearLeftovers(const QString &liveFile)
{
    const QFileInfo live(liveFile);
    const QDir dir = live.absoluteDir();
    const QRegularExpression copy(
        QStringLiteral("^%1\\.restore-\\d+$").arg(QRegularExpression::escape(live.fileName())));
    const QStringList names = dir.entryList({live.fileName() + QStringLiteral(".restore-*")}, QDir::Files);
    for (const QString &name : names) {
        if (!copy.match(name).hasMatch())
            continue;
        QLockFile lock(dir.filePath(name) + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (!lock.tryLock())
            continue;
        removeWithCompanions(dir.filePath(name));
        lock.unlock();
    }
}

DataRestore::Result DataRestore::restoreSqlite(const QString &file, const QDateTime &now,
                                               const CopyProgress &progress)
{
    const QFileInfo liveInfo(m_db.target().sqliteFile);
    const QString live = liveInfo.absoluteFilePath();
    if (QFileInfo(file).canonicalFilePath() == liveInfo.canonicalFilePath())
        refuse(QStringLiteral("所选的文件 %1 就是正在使用的数据库。\n请选择一个备份。").arg(shown(file)));
    const QString notOurs =
        QStringLiteral("文件 %1 不是本软件的数据库备份。\n请选择备份文件夹中的 mzbd.mdb。").arg(shown(file));
    const QString damaged =
        QStringLiteral("备份文件 %1 已损坏（没有通过完整性检查）：\n%2\n请选择另一个备份。");

    // The chosen file is copied beside the live one first and every check is made on that
    // copy: what is checked is exactly what goes live, and the chosen file is only read.
    const QString part = live + QStringLiteral(".restore-%1").arg(QCoreApplication::applicationPid());
    // Held while the copy exists, so that a later start tells a leftover of a restore that died
    // (by the process named in the lock being gone) from one under way.
    QLockFile partLock(part + QStringLiteral(".lock"));
    partLock.setStaleLockTime(0);
    if (!partLock.tryLock())
        refuse(QStringLiteral("本软件正在恢复数据，请等它完成。"));
    struct RemovePart
    {
        QString part;
        ~RemovePart() { removeWithCompanions(part); }
    } removePart{part};
    const qint64 chosenSize = QFileInfo(file).size();
    const qint64 total = chosenSize + liveInfo.size();
    copyPlain(file, part, 0, total, progress);
    {
        QFile head(part);
        if (!head.open(QIODevice::ReadOnly) || head.read(16) != QByteArray("SQLite format 3", 16))
            refuse(notOurs);
    }
    try {
        {
            SqliteFile copy(part, SqliteFile::Mode::ReadWrite);
            const QString problem = copy.check(true, progress);
            if (!problem.isEmpty())
                refuse(damaged.arg(shown(file), problem));
        }
        // A database of this program, taken as the program takes its database when it starts:
        // an older schema is brought up to date (in one transaction) and then checked, so what
        // goes live is what the next start would have made of it, and a backup that start-up
        // could not open is refused here instead.
        ConnectionSpec candidate = m_db.target();
        candidate.sqliteFile = part;
        int version = 0;
        {
            auto reader = Database::openReader(candidate);
            if (!reader->tableExists(QStringLiteral("schema_info")))
                refuse(notOurs);
            version = Schema::storedVersion(*reader);
        }
        if (version > Schema::currentVersion())
            refuse(newer(file));
        try {
            Database::open(candidate, Database::PageCheck::Later);
        } catch (const DbError &e) {
            // Said of the chosen file, not of the copy the check was made on.
            refuse(unusable(file, version, QString(e.message()).replace(candidate.describe(), shown(file))));
        }
        // The copy is one file on its own whatever the chosen file was.
        SqliteFile(part, SqliteFile::Mode::ReadWrite).text("PRAGMA journal_mode = DELETE");
    } catch (const DbError &e) {
        if (e.message().endsWith(QStringLiteral("现有数据没有改动。")))
            throw;
        refuse(damaged.arg(shown(file), e.message()));
    }

    ConnectionsClosed closed(m_db);
    Result result;
    {
        // Switching the live file out of write-ahead-log mode needs it to itself: it fails
        // while another program has it open. In exclusive locking mode the lock that switch
        // takes is kept, which keeps others out until the file is replaced.
        SqliteFile lock(live, SqliteFile::Mode::ReadWrite);
        try {
            lock.exec("PRAGMA busy_timeout = 3000; PRAGMA locking_mode = EXCLUSIVE");
            if (lock.text("PRAGMA journal_mode = DELETE")
                    .compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                refuse(kOthers);
        } catch (const DbError &e) {
            if (e.message().endsWith(QStringLiteral("现有数据没有改动。")))
                throw;
            refuse(kOthers);
        }
        result.safetyCopy =
            liveInfo.absoluteDir().filePath(BackupGenerations::safetyCopyName(now, QStringLiteral("mdb")));
        const QString safetyPart = result.safetyCopy + QStringLiteral(".part");
        try {
            SqliteFile::copy(
                lock, safetyPart,
                [&](qint64 done, qint64) { return !progress || progress(chosenSize + done, total); }, 256);
            replaceFile(safetyPart, result.safetyCopy);
        } catch (const DbError &e) {
            QFile::remove(safetyPart);
            refuse(QStringLiteral("无法在数据文件夹中保存现有数据的安全副本：\n%1").arg(e.message()));
        }
        replaceFile(part, live);
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(live + QString::fromLatin1(suffix));
    try {
        closed.reopen();
    } catch (const DbError &e) {
        throw DbError(QStringLiteral(
                          "数据已恢复，但无法重新打开数据库：\n%1\n请重新启动本软件。恢复前的数据保存在 %2。")
                          .arg(e.message(), shown(result.safetyCopy)));
    }
    return result;
}

DataRestore::Result DataRestore::restorePg(const QString &file, const QDateTime &now,
                                           const CopyProgress &progress)
{
    int version = 0;
    try {
        PgArchive::checkOurs(file);
        version = PgArchive::version(file);
    } catch (const DbError &e) {
        refuse(QStringLiteral("文件 %1 不是本软件数据库的备份：\n%2").arg(shown(file), e.message()));
    }
    if (version > Schema::currentVersion())
        refuse(newer(file));
    ConnectionsClosed closed(m_db);
    // Our own connection is needed once more to see who else is connected.
    m_db.reopen();
    const int others = PgArchive::otherSessions(m_db);
    m_db.close();
    if (others > 0)
        refuse(kOthers);
    Result result;
    result.safetyCopy =
        QDir(m_dataDir).absoluteFilePath(BackupGenerations::safetyCopyName(now, QStringLiteral("pgdump")));
    const QString safetyPart = result.safetyCopy + QStringLiteral(".part");
    try {
        PgArchive::dump(m_db.target(), safetyPart, progress);
        PgArchive::checkOurs(safetyPart);
        replaceFile(safetyPart, result.safetyCopy);
    } catch (const DbError &e) {
        QFile::remove(safetyPart);
        refuse(QStringLiteral("无法保存现有数据的安全副本：\n%1").arg(e.message()));
    }
    // Every table of the program is replaced, also one that an archive of an older version
    // does not hold: none keeps rows of the data before beside the archive's.
    QStringList ours;
    for (const TableDef &t : Schema::tables())
        ours << t.name;
    try {
        PgArchive::restore(m_db.target(), file, ours, progress);
    } catch (const DbError &e) {
        // The restore ran in one transaction: it left the data as it was.
        refuse(e.message());
    }
    try {
        // Opened as at start: an older schema is brought up to date in one transaction, then
        // checked.
        m_db.reopen();
    } catch (const DbError &e) {
        // The program could not work on the archive's data: the data before goes back.
        m_db.close();
        try {
            PgArchive::restore(m_db.target(), result.safetyCopy, ours, {});
        } catch (const DbError &back) {
            throw DbError(
                QStringLiteral("%1\n现有数据也无法放回：%2\n恢复前的数据保存在 %3，请恢复它。")
                    .arg(unusable(file, version, e.message()), back.message(), shown(result.safetyCopy)));
        }
        QFile::remove(result.safetyCopy);
        refuse(unusable(file, version, e.message()));
    }
    closed.resume();
    return result;
}
