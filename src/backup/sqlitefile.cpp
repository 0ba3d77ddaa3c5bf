/*
 * Wraps a raw SQLite connection used for backups and checks, kept apart from the program's own
 * connection. The constructor opens the file in the chosen mode, and every failure goes through
 * fail or a direct DbError, so callers see one exception type with the path in its text. copy
 * opens a read snapshot on the source, streams its pages into a freshly created target with the
 * online backup API, reports bytes through the progress callback, then switches the copy to
 * rollback-journal mode. check runs integrity_check or quick_check under a progress handler that
 * can interrupt it.
 */
#include "backup/sqlitefile.h"

#include "db/dberror.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

namespace {

// A null handle means sqlite3_open_v2 could not allocate a connection at all, so there is no
// connection message to read.
QString message(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Ends a statement whatever happens.
struct Statement
{
    // sqlite3_finalize accepts a null statement, so a failed prepare still ends cleanly.
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

SqliteFile::SqliteFile(const QString &path, Mode mode) : m_path(path)
{
    // NOMUTEX gives the connection no locking of its own, so one SqliteFile must be used from one
    // thread at a time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("无法打开"));
    // Another program that holds a lock for a moment is waited for, as the program's own
    // connection does.
    sqlite3_busy_timeout(m_db, 15000);
}

SqliteFile::~SqliteFile()
{
    sqlite3_close_v2(m_db);
}

void SqliteFile::fail(const QString &what)
{
    throw DbError(QStringLiteral("%1 %2：%3").arg(what, m_path, message(m_db)));
}

void SqliteFile::exec(const char *sql)
{
    char *error = nullptr;
    // SQLite's own error text is preferred; without it the connection's last message is used, and
    // the buffer is freed before the throw.
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = error ? QString::fromUtf8(error) : message(m_db);
        sqlite3_free(error);
        throw DbError(QStringLiteral("%1：%2").arg(m_path, text));
    }
}

QString SqliteFile::text(const char *sql)
{
    Statement s;
    // Only the first row is stepped; any further rows are discarded when the statement is
    // finalized.
    if (sqlite3_prepare_v2(m_db, sql, -1, &s.stmt, nullptr) != SQLITE_OK)
        fail(QStringLiteral("无法读取"));
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0)));
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("无法读取"));
    return {};
}

qint64 SqliteFile::dataSize()
{
    // For example, 250 pages of 4096 bytes give 1,024,000; free pages still inside the file are
    // counted too.
    return text("PRAGMA page_count").toLongLong() * text("PRAGMA page_size").toLongLong();
}

namespace {

struct Watch
{
    const CopyProgress *progress;
};

// SQLite calls this every 20000 virtual-machine steps; the callback gets (0, 0) because a check
// has no known total.
int watchCheck(void *data)
{
    const auto *watch = static_cast<Watch *>(data);
    // Nonzero interrupts the statement.
    return (*watch->progress)(0, 0) ? 0 : 1;
}

} // namespace

QString SqliteFile::check(bool full, const CopyProgress &progress)
{
    Watch watch{&progress};
    if (progress)
        sqlite3_progress_handler(m_db, 20000, watchCheck, &watch);
    Statement s;
    QStringList findings;
    // At most 10 findings are collected; a sound file yields the single row "ok".
    int rc = sqlite3_prepare_v2(m_db, full ? "PRAGMA integrity_check(10)" : "PRAGMA quick_check(10)", -1,
                                &s.stmt, nullptr);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
            findings << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0)));
    // The handler points at the local watch, so it is removed before any return or throw.
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    if (rc == SQLITE_INTERRUPT)
        throw DbError(QStringLiteral("检查已中止。"));
    if (rc != SQLITE_DONE)
        return message(m_db); // a file too damaged to be checked page by page
    if (findings == QStringList{QStringLiteral("ok")})
        return {};
    // Two findings come back as two lines; a check that produced no row at all is reported as such
    // rather than as sound.
    return findings.isEmpty() ? QStringLiteral("no result") : findings.join(QLatin1Char('\n'));
}

bool SqliteFile::hasTables(const QStringList &tables)
{
    QStringList found;
    Statement s;
    if (sqlite3_prepare_v2(m_db, "SELECT lower(name) FROM sqlite_master WHERE type = 'table'", -1, &s.stmt,
                           nullptr) != SQLITE_OK)
        fail(QStringLiteral("无法读取"));
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
        found << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s.stmt, 0)));
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("无法读取"));
    // Both sides are compared in lower case, so "Orders" matches "orders"; an empty list always
    // gives true.
    for (const QString &t : tables)
        if (!found.contains(t.toLower()))
            return false;
    return true;
}

void SqliteFile::copy(SqliteFile &source, const QString &target, const CopyProgress &progress,
                      int pagesPerStep)
{
    // A snapshot for the whole copy: without it every write of another connection between two
    // steps would restart the copy, and a busy shop would never get one.
    const bool ownTransaction = sqlite3_get_autocommit(source.m_db) != 0;
    // A plain BEGIN is deferred: the read that follows is what takes the snapshot. When the caller
    // already has a transaction open, that one serves and is left to the caller.
    if (ownTransaction) {
        source.exec("BEGIN");
        source.text("SELECT count(*) FROM sqlite_master");
    }
    struct EndRead
    {
        SqliteFile &source;
        bool active;
        // Ends the read transaction on every way out, including the throws below, but only a
        // transaction opened here.
        ~EndRead()
        {
            if (active)
                sqlite3_exec(source.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } endRead{source, ownTransaction};

    // The old target goes first so that Create makes a new empty database rather than opening the
    // old one.
    QFile::remove(target);
    SqliteFile dest(target, Mode::Create);
    sqlite3_backup *backup = sqlite3_backup_init(dest.m_db, "main", source.m_db, "main");
    if (!backup)
        dest.fail(QStringLiteral("无法写入"));
    const qint64 pageSize = source.text("PRAGMA page_size").toLongLong();
    int rc = SQLITE_OK;
    bool stopped = false;
    while (true) {
        // SQLITE_OK means pages remain and SQLITE_DONE means the copy is complete; busy or locked
        // pages are retried after 20 ms without counting as a failure.
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            QThread::msleep(20);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        const qint64 total = sqlite3_backup_pagecount(backup);
        const qint64 left = sqlite3_backup_remaining(backup);
        // With 1000 pages in total, 250 left and 4096-byte pages, this reports 3,072,000 of
        // 4,096,000 bytes.
        if (progress && !progress((total - left) * pageSize, total * pageSize)) {
            stopped = true;
            break;
        }
    }
    // The backup object is released before any throw; the result of the last step, not of finish,
    // decides success.
    sqlite3_backup_finish(backup);
    if (stopped)
        throw DbError(QStringLiteral("复制已中止。"));
    if (rc != SQLITE_DONE)
        throw DbError(QStringLiteral("无法写入 %1：%2").arg(target, QString::fromUtf8(sqlite3_errstr(rc))));
    // The loop stops on DONE without reporting, so the full size is sent once here.
    if (progress) {
        const qint64 size = dest.dataSize();
        progress(size, size);
    }
    // The pages carry the source's write-ahead-log mode; a copy is one file on its own.
    if (dest.text("PRAGMA journal_mode = DELETE").compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        dest.fail(QStringLiteral("无法写入"));
}
